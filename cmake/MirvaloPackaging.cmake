# Installs Mirvalo as a desktop application (cmake --install) and packs it as a Debian package
# (cpack -G DEB in the build folder gives mirvalo_<version>_<arch>.deb).
include_guard(GLOBAL)
include(GNUInstallDirs)

# One id for the desktop entry, the AppStream component and the icon.
set(MIRVALO_APP_ID "org.example.Mirvalo")
# The day of the release named by the project version; change both together.
set(MIRVALO_RELEASE_DATE "2026-12-15")
# The same day as the Debian changelog writes it.
set(MIRVALO_CHANGELOG_DATE "Tue, 15 Dec 2026 00:00:00 +0000")
# The rule that lets the user at the seat open mice; the permission notice names it.
set(MIRVALO_UDEV_RULE "70-mirvalo-mouse.rules")

set(_packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(_generated_dir ${PROJECT_BINARY_DIR}/packaging)

configure_file(${_packaging_dir}/mirvalo.desktop.in
  ${_generated_dir}/${MIRVALO_APP_ID}.desktop @ONLY)
configure_file(${_packaging_dir}/mirvalo.metainfo.xml.in
  ${_generated_dir}/${MIRVALO_APP_ID}.metainfo.xml @ONLY)
configure_file(${_packaging_dir}/mirvalo.1.in ${_generated_dir}/mirvalo.1 @ONLY)

# Debian ships manual pages compressed; -n keeps the package reproducible.
add_custom_command(OUTPUT ${_generated_dir}/mirvalo.1.gz
  COMMAND gzip -9n -c ${_generated_dir}/mirvalo.1 > ${_generated_dir}/mirvalo.1.gz
  DEPENDS ${_generated_dir}/mirvalo.1 ${_packaging_dir}/mirvalo.1.in
  VERBATIM)
add_custom_target(mirvalo_manpage ALL DEPENDS ${_generated_dir}/mirvalo.1.gz)

# What Debian asks of every package: the copyright file, machine-readable, and the changelog.
configure_file(${_packaging_dir}/debian/copyright.in ${_generated_dir}/copyright @ONLY)
configure_file(${_packaging_dir}/debian/changelog.in ${_generated_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${_generated_dir}/changelog.gz
  COMMAND gzip -9n -c ${_generated_dir}/changelog > ${_generated_dir}/changelog.gz
  DEPENDS ${_generated_dir}/changelog ${_packaging_dir}/debian/changelog.in
  VERBATIM)
add_custom_target(mirvalo_changelog ALL DEPENDS ${_generated_dir}/changelog.gz)

install(FILES ${_generated_dir}/${MIRVALO_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_generated_dir}/${MIRVALO_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_packaging_dir}/mirvalo.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${MIRVALO_APP_ID}.svg)
install(FILES ${_generated_dir}/mirvalo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# udev reads rules below the prefix's lib/, never below a multiarch library folder.
install(FILES ${_packaging_dir}/${MIRVALO_UDEV_RULE} DESTINATION lib/udev/rules.d)
install(FILES ${_generated_dir}/copyright ${_generated_dir}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mirvalo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirvalo)
set(CPACK_PACKAGE_VENDOR "${MIRVALO_DEVELOPER}")
set(CPACK_PACKAGE_CONTACT "${MIRVALO_DEVELOPER} <${MIRVALO_CONTACT}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drive a telescope mount with a dedicated mouse")
# Debian wants the lines of the long description within 80 columns. One string: separate
# arguments would be joined by semicolons.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Mirvalo reserves one external mouse for the telescope: it grabs the mouse\n"
  "exclusively, so it no longer moves the desktop pointer, and turns its buttons\n"
  "and wheel into commands for a telescope mount, sent to an INDI server. A udev\n"
  "rule lets the user at the seat open mice, so it runs without root.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libevdev is opened at run time, so dpkg-shlibdeps cannot see it; nor Qt's own Hungarian
# (qtbase_hu.qm), read at start for a field's menu and the standard buttons.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libevdev2, qttranslations5-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "indi-bin")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${_packaging_dir}/debian/postinst ${_packaging_dir}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
