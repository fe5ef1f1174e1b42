# cmake --install: the game binary in libexec (so its data folder is ../share/flakton), a
# `flakton` launcher that runs it in the player's own folder, the packs in share/flakton,
# a desktop entry and the icon.
set(FLAK_INSTALL_LIBEXEC ${CMAKE_INSTALL_FULL_LIBEXECDIR})
configure_file(${CMAKE_SOURCE_DIR}/packaging/flakton.sh.in ${CMAKE_BINARY_DIR}/packaging/flakton @ONLY)
if(TARGET flakton)
  install(TARGETS flakton RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR})
endif()
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/flakton DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${FLAK_DATA_DIR}/levels.dat ${FLAK_DATA_DIR}/Flakton.tpk ${FLAK_DATA_DIR}/Flakton.mpk
        DESTINATION ${CMAKE_INSTALL_DATADIR}/flakton)
# The mission music the sound generator made.
install(DIRECTORY ${FLAK_MUSIC_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/flakton FILES_MATCHING PATTERN "*.ogg")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/flakton.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/art/resources/flakton.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
