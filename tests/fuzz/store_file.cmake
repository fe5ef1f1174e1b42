flak_fuzz(NAME store_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/store_file_fuzz.cpp DEPS flak_store)
