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
install(FILES docs/server.md docs/korvane.service docs/korvane.cfg docs/korvane.logrotate
        DESTINATION share/doc/korvane)
