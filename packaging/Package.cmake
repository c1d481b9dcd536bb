# The Debian package, made by CPack from the install rules:
#   cmake --build build --target package   ->  build/railvox_<version>_<arch>.deb
# Its dependencies are computed from the programs (dpkg-shlibdeps); it installs
# into /usr, the service's settings into /etc/default.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME railvox)
set(CPACK_PACKAGE_VENDOR "Halvik Engineering")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Halvik Engineering <railvox@halvik.example>" CACHE STRING "The package's maintainer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DCC model railway controller without a command station")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Railvox produces the DCC track signal itself on the transmit-data line of
an ordinary serial port or USB serial adapter: every packet becomes serial
frames whose start, data and stop bits, sent back to back at 16457 or
19200 baud, are the DCC waveform. Put a booster on the port and drive
trains.

The control panel drives locomotives (speed, direction, lights and
functions F1 to F8), sets turnouts, takes up to two joysticks and serves
WiThrottle phone apps and JMRI over the network. railvox-signal checks
and produces the signal from the command line, and railvox-serve.service
runs it as a headless command station.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Announces the network throttle servers by mDNS where it runs.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS avahi-daemon)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
