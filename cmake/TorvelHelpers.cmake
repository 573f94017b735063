# torvel_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [ENVIRONMENT ...] [TIMEOUT s])
# One Qt Test executable registered with CTest, headless by default.

# Instrumented code runs several times slower: under the sanitizers every test gets this many times
# its time limit, and its watchdogs read the same factor from TORVEL_TEST_TIME_SCALE.
set(TORVEL_SANITIZE_TIME_SCALE 3 CACHE STRING "Time limit factor for tests in a sanitizer build")
if(TORVEL_SANITIZE)
  set(TORVEL_TEST_TIME_SCALE ${TORVEL_SANITIZE_TIME_SCALE})
else()
  set(TORVEL_TEST_TIME_SCALE 1)
endif()

function(torvel_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE torvel_test_support ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${TORVEL_TEST_TIME_SCALE}")
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QML_IMPORT_PATH=${CMAKE_BINARY_DIR}/qml;TORVEL_TEST_BINARY_DIR=${CMAKE_BINARY_DIR};TORVEL_TEST_TIME_SCALE=${TORVEL_TEST_TIME_SCALE};${T_ENVIRONMENT}")
endfunction()
