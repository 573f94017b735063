# torvel_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [ENVIRONMENT ...] [TIMEOUT s] [NEEDS target...]
#                 [DEFINES ...] [USES target...])
# One Qt Test class registered with CTest under <name>, headless by default. The test classes of one
# folder share one executable, tests_<folder> (tests/support/test_main.h): each test file registers
# its class under its own name, and the CTest entry runs `tests_<folder> <name>`. A folder then costs
# one moc pass, one precompiled-header reuse and one link of the application library instead of one
# per test. SOURCES, LIBS, DEFINES (compile definitions) and USES (executables the test starts when
# the build has them) go to the folder's executable. NEEDS names the Linux-side targets the test
# cannot run without (the local service, the stand-in core, the Linux fixtures); a build that leaves
# them out (the Windows cross build) registers the test as skipped, with the reason.

# Instrumented code runs several times slower: under the sanitizers every test gets this many times
# its time limit, and its watchdogs read the same factor from TORVEL_TEST_TIME_SCALE.
set(TORVEL_SANITIZE_TIME_SCALE 3 CACHE STRING "Time limit factor for tests in a sanitizer build")
if(TORVEL_SANITIZE)
  set(TORVEL_TEST_TIME_SCALE ${TORVEL_SANITIZE_TIME_SCALE})
else()
  set(TORVEL_TEST_TIME_SCALE 1)
endif()

# Under Wine (the Windows build's tests) host variables starting with QT_ are dropped; WINEQT_x
# arrives as QT_x. There the offscreen platform reads fonts from one folder (the host's CJK fonts
# stand in for the system's), and test output goes to the console instead of the debugger.
set(TORVEL_TEST_QT_ENV "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software")
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(TORVEL_TEST_FONT_DIR "/usr/share/fonts/opentype/noto" CACHE PATH "Fonts of the Windows tests under Wine")
  set(TORVEL_TEST_QT_ENV "WINEQT_QPA_PLATFORM=offscreen;WINEQT_QUICK_BACKEND=software;WINEQT_QPA_FONTDIR=${TORVEL_TEST_FONT_DIR};WINEQT_FORCE_STDERR_LOGGING=1")
endif()

# The zone of UTC+8 for tests that check local times: Windows' C runtime reads TZ in its own form.
if(WIN32)
  set(TORVEL_TEST_TZ_UTC8 "TZ=CST-8")
else()
  set(TORVEL_TEST_TZ_UTC8 "TZ=Asia/Shanghai")
endif()

function(torvel_add_skipped_test name reason)
  add_test(NAME ${name} COMMAND "${CMAKE_COMMAND}" -E echo "SKIPPED: ${reason}")
  set_tests_properties(${name} PROPERTIES LABELS "${ARGN}" SKIP_REGULAR_EXPRESSION "SKIPPED: ")
endfunction()

function(torvel_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT;NEEDS;DEFINES;USES" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  set(_missing)
  foreach(_need IN LISTS T_NEEDS)
    if(NOT TARGET ${_need})
      list(APPEND _missing ${_need})
    endif()
  endforeach()
  if(_missing)
    list(JOIN _missing ", " _missing)
    torvel_add_skipped_test(${name} "needs ${_missing}, which this build leaves out (Linux-side)" ${T_LABELS})
    return()
  endif()
  get_filename_component(_folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  set(_exe tests_${_folder})
  if(NOT TARGET ${_exe})
    add_executable(${_exe})
    # The support library holds the executable's main, which runs the test named on the command line.
    target_link_libraries(${_exe} PRIVATE ${TORVEL_TEST_SUPPORT})
    target_precompile_headers(${_exe} REUSE_FROM torvel_test_pch)
  endif()
  target_sources(${_exe} PRIVATE ${T_SOURCES})
  target_link_libraries(${_exe} PRIVATE ${T_LIBS})
  target_compile_definitions(${_exe} PRIVATE ${T_DEFINES})
  foreach(_need IN LISTS T_NEEDS T_USES)
    if(TARGET ${_need})
      get_target_property(_type ${_need} TYPE)
      if(_type STREQUAL "EXECUTABLE")
        add_dependencies(${_exe} ${_need})
      endif()
    endif()
  endforeach()
  add_test(NAME ${name} COMMAND ${_exe} ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${TORVEL_TEST_TIME_SCALE}")
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${TORVEL_TEST_QT_ENV};QML_IMPORT_PATH=${CMAKE_BINARY_DIR}/qml;TORVEL_TEST_BINARY_DIR=${CMAKE_BINARY_DIR};TORVEL_TEST_TIME_SCALE=${TORVEL_TEST_TIME_SCALE};${T_ENVIRONMENT}")
endfunction()
