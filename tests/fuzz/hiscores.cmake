flak_fuzz(NAME hiscores_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/hiscores_fuzz.cpp DEPS flak_store)
