# The Debian package: `cpack` in the build directory writes sonavista_VERSION_ARCH.deb, for
# `apt-get install ./sonavista_*.deb`. dpkg-shlibdeps computes the libraries the programs link
# (Qt, hidapi, X11, XTest, PulseAudio); the Qt plug-ins they load at run time are listed.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sonavista)
set(CPACK_PACKAGE_VENDOR "Sonavista")
set(CPACK_PACKAGE_CONTACT "Sonavista maintainers <sonavista@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remote-control agent for a USB HID remote receiver")
set(CPACK_PACKAGE_DESCRIPTION
    "A tray agent (sonavista) that turns the buttons of a USB remote receiver into key\n\
strokes, volume and mouse actions for media players on the desktop, its setup tool\n\
(keyloom) and a virtual remote for trying it without a receiver (sonavista-remote).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, libpulse0")
# libpulse is loaded when the mixer first connects, so the shared-library scan does not see it.
# Without qt6-wayland, Qt programs on a Wayland session fall back to XWayland; mpv-mpris gives
# mpv the MPRIS player that the bundled map's play/pause for mpv goes to, needing no focus.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, mpv-mpris")
# The configuration in /etc/sonavista and the autostart entry are the administrator's to change
# (cpack makes no file a conffile by itself: data/debian/conffiles names them, so that dpkg keeps
# an administrator's edits across upgrades). The maintainer scripts move the configuration of
# packages that kept it in /usr/lib/sonavista/config, and clear /etc/sonavista on purge.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/debian/conffiles ${CMAKE_CURRENT_LIST_DIR}/debian/preinst
    ${CMAKE_CURRENT_LIST_DIR}/debian/postinst ${CMAKE_CURRENT_LIST_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Installed as with `cmake --install --prefix /usr`, so that the configuration and the autostart
# entry land in /etc.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
include(CPack)
