flak_fuzz(NAME mesh_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/mesh_fuzz.cpp DEPS flak_assets)
