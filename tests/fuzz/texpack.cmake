flak_fuzz(NAME texpack_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/texpack_fuzz.cpp DEPS flak_assets)
