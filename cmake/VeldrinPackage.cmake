# Installation and the Debian package: the three programs, a menu entry with its icon and the
# documentation. `cpack -G DEB` in the build folder makes veldrine_<version>_<arch>.deb.
include(GNUInstallDirs)

install(TARGETS VeldrinE veldrin-cli veldrin-node RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/invalid.veldrin.VeldrinE.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/invalid.veldrin.VeldrinE.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/veldrin-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME veldrin-cli)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veldrine)

# The changelog compressed as Debian keeps it, and a manual page for each program made from its
# own --help and --version, so the pages say what the programs do. scripts/package turns them on;
# a development build does without.
option(VELDRIN_PACKAGE_DOCS "Make the changelog and the manual pages (help2man) for the package" OFF)
if(VELDRIN_PACKAGE_DOCS)
set(pkg_gen ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(OUTPUT ${pkg_gen}/changelog.gz
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${pkg_gen}
                   COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${pkg_gen}/changelog.gz
                   DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
set(pkg_files ${pkg_gen}/changelog.gz)
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(man_veldrine "the bench engineer's window for the Veldrin PWM positioner")
  set(man_veldrin-cli "the Veldrin PWM positioner's operations from a shell")
  set(man_veldrin-node "a simulated Veldrin PWM positioner for tests and training")
  foreach(prog VeldrinE veldrin-cli veldrin-node)
    string(TOLOWER ${prog} key)
    add_custom_command(OUTPUT ${pkg_gen}/${prog}.1.gz
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${pkg_gen}
                       COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
                               ${HELP2MAN} --no-info --no-discard-stderr --section=1
                               --name=${man_${key}} --output=${pkg_gen}/${prog}.1 $<TARGET_FILE:${prog}>
                       COMMAND gzip -9nf ${pkg_gen}/${prog}.1
                       DEPENDS ${prog} VERBATIM)
    list(APPEND pkg_files ${pkg_gen}/${prog}.1.gz)
    install(FILES ${pkg_gen}/${prog}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
else()
  message(FATAL_ERROR "help2man is needed for the manual pages (scripts/setup installs it)")
endif()
add_custom_target(package_files ALL DEPENDS ${pkg_files})
install(FILES ${pkg_gen}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veldrine)
endif()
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
    "VeldrinE sets and watches a PWM positioner over RS485 or CAN, runs test
plans with verdicts and reports; veldrin-cli does the same from a shell and
veldrin-node simulates a node for tests and training.")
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
