flak_fuzz(NAME saves_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/saves_fuzz.cpp DEPS flak_store)
