# Linux install layout and the .deb (scripts/package). The QML is compiled into the program, so
# the program file is all of it; Qt and its QML modules come from the distribution's packages.
#
#   <prefix>/lib/torvelvpn/TorvelVPN        the program; a proxy core goes into lib/torvelvpn/bin/
#   <prefix>/bin/TorvelVPN                  a link to it, for the menu entry and the command line
#   <prefix>/share/applications/<id>.desktop, <prefix>/share/metainfo/<id>.metainfo.xml
#   <prefix>/share/icons/hicolor/<n>x<n>/apps/<id>.png and scalable/apps/<id>.svg
if(NOT UNIX OR APPLE)
  return()
endif()

include(GNUInstallDirs)
set(TORVEL_APP_ID "net.torvel.TorvelVPN")
set(TORVEL_PACKAGE_NAME "torvelvpn")
set(TORVEL_PROGRAM_DIR "${CMAKE_INSTALL_LIBDIR}/torvelvpn")
set(_packaging "${CMAKE_SOURCE_DIR}/packaging/linux")
set(_generated "${CMAKE_BINARY_DIR}/packaging")

# The icon theme's sizes, rendered from the logo's source.
add_executable(torvel-render-icons "${_packaging}/render_icons.cpp")
target_link_libraries(torvel-render-icons PRIVATE Qt6::Gui Qt6::Svg)
set(_icons "${_generated}/hicolor")
add_custom_command(
  OUTPUT "${_icons}/256x256/apps/${TORVEL_APP_ID}.png"
  COMMAND torvel-render-icons "${CMAKE_SOURCE_DIR}/assets/src/logo.svg" "${_icons}" "${TORVEL_APP_ID}"
  DEPENDS torvel-render-icons "${CMAKE_SOURCE_DIR}/assets/src/logo.svg"
  COMMENT "Rendering the hicolor icons")
add_custom_target(torvel_linux_icons ALL DEPENDS "${_icons}/256x256/apps/${TORVEL_APP_ID}.png")

# The release date of the build (SOURCE_DATE_EPOCH, when set, makes it reproducible).
string(TIMESTAMP TORVEL_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file("${_packaging}/TorvelVPN.desktop.in" "${_generated}/${TORVEL_APP_ID}.desktop" @ONLY)
configure_file("${_packaging}/TorvelVPN.metainfo.xml.in" "${_generated}/${TORVEL_APP_ID}.metainfo.xml" @ONLY)

# It links only the system's libraries: no run path to rewrite on install.
set_target_properties(TorvelVPN PROPERTIES INSTALL_RPATH "")
install(TARGETS TorvelVPN RUNTIME DESTINATION "${TORVEL_PROGRAM_DIR}")
install(CODE "
  set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${_bin}\")
  file(CREATE_LINK \"../${TORVEL_PROGRAM_DIR}/TorvelVPN\" \"\${_bin}/TorvelVPN\" SYMBOLIC)
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TORVEL_PROGRAM_DIR}/bin\")")
install(FILES "${_generated}/${TORVEL_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${_generated}/${TORVEL_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(DIRECTORY "${_icons}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
install(FILES "${CMAKE_SOURCE_DIR}/assets/src/logo.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${TORVEL_APP_ID}.svg")

# The .deb. Shared libraries are found by dpkg-shlibdeps; what the program loads at run time
# (QML modules, the platform and image plugins, fonts) is listed here.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "${TORVEL_PACKAGE_NAME}")
set(CPACK_PACKAGE_VENDOR "TorvelVPN")
set(CPACK_PACKAGE_CONTACT "TorvelVPN <support@torvel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "TorvelVPN desktop client")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qtquick-window, qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, qt6-qpa-plugins, libqt6svg6, fonts-noto-cjk, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcap2-bin")
set(TORVEL_CORE_FOLDER "${CPACK_PACKAGING_INSTALL_PREFIX}/${TORVEL_PROGRAM_DIR}/bin")
configure_file("${_packaging}/postinst.in" "${_generated}/deb/postinst" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${_generated}/deb/postinst")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
