# The generated sounds and music, read back with libsndfile; the generator run once more.
if(TARGET flakton-sound)
  pkg_check_modules(SOUND_TEST_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
  flak_test(NAME sound_gen_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_gen_test.cpp DEPS PkgConfig::SOUND_TEST_SNDFILE)
  add_dependencies(sound_gen_tests sounds)
  string(REPLACE ";" "," sound_names "${FLAK_SOUND_NAMES}")
  target_compile_definitions(sound_gen_tests PRIVATE
    FLAK_SOUND_DIR="${FLAK_SOUND_DIR}" FLAK_MUSIC_DIR="${FLAK_MUSIC_DIR}" FLAK_SOUND_NAMES="${sound_names}"
    FLAK_SOUND_PROGRAM="$<TARGET_FILE:flakton-sound>")
endif()
