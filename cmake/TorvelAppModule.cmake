# The application module: a static library holding all logic plus the QML module "Torvel".
# Sources are collected from the module's folders so that adding a file needs no edit here.
set(_torvel_dirs app core services features controls)
set(_torvel_cpp)
set(_torvel_qml)
foreach(_dir IN LISTS _torvel_dirs)
  file(GLOB_RECURSE _cpp CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${_dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${_dir}/*.h")
  file(GLOB_RECURSE _qml CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/${_dir}/*.qml")
  list(APPEND _torvel_cpp ${_cpp})
  list(APPEND _torvel_qml ${_qml})
endforeach()
# Platform code sits in *_win.cpp / *_linux.cpp files; each is compiled only for its own system.
if(NOT WIN32)
  list(FILTER _torvel_cpp EXCLUDE REGEX "_win\\.(cpp|h)$")
endif()
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  list(FILTER _torvel_cpp EXCLUDE REGEX "_linux\\.(cpp|h)$")
endif()

# QML files are flattened to their file names so every component is a type of "Torvel".
foreach(_q IN LISTS _torvel_qml)
  get_filename_component(_name "${_q}" NAME)
  set_source_files_properties("${_q}" PROPERTIES QT_RESOURCE_ALIAS "${_name}")
  if(_name MATCHES "^Torvel(Colors|Theme)\\.qml$" OR _name MATCHES "Singleton\\.qml$")
    set_source_files_properties("${_q}" PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
  endif()
endforeach()

qt_add_library(torvel_app STATIC)
target_sources(torvel_app PRIVATE ${_torvel_cpp})
qt_add_qml_module(torvel_app
  URI Torvel
  VERSION 1.0
  RESOURCE_PREFIX /qt/qml
  # Lets qmllint resolve the QtQuick types (QColor, anchors, ...) used by the C++ types.
  DEPENDENCIES QtQuick
  QML_FILES ${_torvel_qml}
)
target_include_directories(torvel_app PUBLIC "${CMAKE_SOURCE_DIR}")
# The generated QML type registration includes each QML_ELEMENT header by its bare file name.
set(_torvel_header_dirs)
foreach(_f IN LISTS _torvel_cpp)
  if(_f MATCHES "\\.h$")
    get_filename_component(_d "${_f}" DIRECTORY)
    list(APPEND _torvel_header_dirs "${_d}")
  endif()
endforeach()
list(REMOVE_DUPLICATES _torvel_header_dirs)
target_include_directories(torvel_app PRIVATE ${_torvel_header_dirs})
target_compile_definitions(torvel_app PUBLIC
  TORVEL_API_BASE_URL_DEFAULT="${TORVEL_API_BASE_URL}"
  TORVEL_VERSION="${TORVEL_RELEASE_VERSION}"
  $<$<BOOL:${TORVEL_ALLOW_PLAIN_HTTP}>:TORVEL_ALLOW_PLAIN_HTTP>)
# Widgets: the system's own save dialog (QFileDialog); Qt Quick Dialogs is not part of the Windows Qt.
target_link_libraries(torvel_app PUBLIC
  Qt6::Core Qt6::Network Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::Svg Qt6::Widgets
  QCoro6::Core QCoro6::Network QCoro6::Qml
  nlohmann_json::nlohmann_json PkgConfig::SODIUM)

# Artwork (logo, tray icons, flags, icons) as resources under ":/assets/...".
file(GLOB_RECURSE _torvel_assets CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}"
  "${CMAKE_SOURCE_DIR}/assets/*.png" "${CMAKE_SOURCE_DIR}/assets/*.svg")
qt_add_resources(torvel_app torvel_assets PREFIX "/" FILES ${_torvel_assets})

if(WIN32)
  # Known folders and the executable's version resource (data folder lookup).
  target_link_libraries(torvel_app PUBLIC version shell32 ole32)
endif()
