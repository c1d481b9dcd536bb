# Runs at install time, when the prefix is known (cpack installs into /usr,
# cmake --install into CMAKE_INSTALL_PREFIX): installs the service's settings
# file under <sysconfdir>/default (/etc for the /usr prefix, as
# GNUInstallDirs has it) and the unit that names the program and that file.
# Set by the caller: RAILVOX_SERVICE_SOURCE (the unit's template),
# RAILVOX_SERVICE_DEFAULTS (the settings file), RAILVOX_SERVICE_BUILD (a
# folder to configure into), RAILVOX_BINDIR (relative to the prefix).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(etc /etc)
else()
  set(etc ${CMAKE_INSTALL_PREFIX}/etc)
endif()
set(DEFAULTS_FILE ${etc}/default/railvox-serve)
set(BINDIR ${CMAKE_INSTALL_PREFIX}/${RAILVOX_BINDIR})
configure_file(${RAILVOX_SERVICE_SOURCE} ${RAILVOX_SERVICE_BUILD}/railvox-serve.service @ONLY)
file(INSTALL DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/systemd/system TYPE FILE
     FILES ${RAILVOX_SERVICE_BUILD}/railvox-serve.service)
file(INSTALL DESTINATION ${etc}/default TYPE FILE RENAME railvox-serve
     FILES ${RAILVOX_SERVICE_DEFAULTS})
