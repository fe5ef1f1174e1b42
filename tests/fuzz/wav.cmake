flak_fuzz(NAME wav_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/wav_fuzz.cpp DEPS flak_audio)
