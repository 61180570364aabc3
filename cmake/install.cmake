# cmake --install build --prefix P: the program, the server program and the
# tools in P/bin, the sound library in P/lib/korvane (where the program looks
# beside its own directory), the data tree in P/share/korvane/data (found by the installed
# program from any directory), the server's documents and unit file in
# P/share/doc/korvane.
include(GNUInstallDirs)
install(TARGETS korvane korvane-server RUNTIME DESTINATION bin)
foreach(tool korvane-config korvane-admin korvane_mapc korvane_mapinfo korvane_mappic korvane_lobby_script)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION bin)
  endif()
endforeach()
install(TARGETS ezds LIBRARY DESTINATION lib/korvane)
# The generated tree; a run's own file in it (the dialog's countdown) stays behind.
install(DIRECTORY ${KORVANE_RUN_DIR}/data/ DESTINATION share/korvane/data
        PATTERN "rwt.dat" EXCLUDE)
install(FILES docs/server.md docs/fleet.md docs/korvane.cfg docs/korvane.logrotate
        DESTINATION share/doc/korvane)
# The systemd units in P/lib/systemd/system, where systemd looks for units of
# /usr/local and of /usr, made at install time from their templates so that
# they name the prefix the files went to, also one given to cmake --install.
file(READ ${CMAKE_SOURCE_DIR}/dist/unit-hardening.txt KORVANE_UNIT_HARDENING)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/dist/unit-hardening.txt)
foreach(unit korvane.service korvane@.service)
  install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(CMAKE_INSTALL_PREFIX \"\${prefix}\")
    set(KORVANE_BIN_DIR \"\${prefix}/bin\")
    set(KORVANE_DATA_DIR \"\${prefix}/share/korvane/data\")
    set(KORVANE_DOC_DIR \"\${prefix}/share/doc/korvane\")
    set(KORVANE_UNIT_DIR \"\${prefix}/lib/systemd/system\")
    set(KORVANE_UNIT_HARDENING [==[${KORVANE_UNIT_HARDENING}]==])
    set(target \"\$ENV{DESTDIR}\${KORVANE_UNIT_DIR}/${unit}\")
    message(STATUS \"Installing: \${target}\")
    configure_file(\"${CMAKE_SOURCE_DIR}/dist/${unit}.in\" \"\${target}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${target}\")
  ")
endforeach()
