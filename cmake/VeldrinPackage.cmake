# Installation and the Debian package: the three programs, a menu entry with its icon and the
# documentation. `cpack -G DEB` in the build folder makes veldrine_<version>_<arch>.deb.
include(GNUInstallDirs)

install(TARGETS VeldrinE veldrin-cli veldrin-node RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/veldrine.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/veldrine.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cli/README-cli.md
              ${CMAKE_SOURCE_DIR}/sim/README-node.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veldrine)
# The example test plans, to copy and adapt.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/plans/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veldrine/plans)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veldrine/docs
        FILES_MATCHING PATTERN "*.png")

set(CPACK_PACKAGE_NAME veldrine)
set(CPACK_PACKAGE_VENDOR "Veldrin")
set(CPACK_PACKAGE_CONTACT "Veldrin bench tools <bench@veldrin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service tool for the Veldrin PWM positioner")
set(CPACK_PACKAGE_DESCRIPTION
    "VeldrinE sets and watches a PWM positioner over RS485 or CAN; veldrin-cli does the same
from a shell and veldrin-node simulates a node for tests and training.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The Qt libraries come from the programs' links; the plugins and the font they load at run
# time do not show there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6serialport6, libqt6serialbus6, libqt6charts6, libqt6widgets6, libqt6concurrent6, fonts-wqy-microhei, libqt6sql6-sqlite")
# Qt's own words (file dialogs, message box buttons) in Chinese; without it they stay English.
# The results database shared by the benches of a line needs the PostgreSQL driver.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, libqt6sql6-psql")
include(CPack)
