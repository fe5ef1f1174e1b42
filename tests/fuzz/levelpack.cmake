flak_fuzz(NAME levelpack_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/levelpack_fuzz.cpp DEPS flak_mission flak_store)
