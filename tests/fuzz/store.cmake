flak_fuzz(NAME store_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/store_fuzz.cpp DEPS flak_store)
