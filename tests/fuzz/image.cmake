flak_fuzz(NAME image_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_fuzz.cpp DEPS flak_assets)
