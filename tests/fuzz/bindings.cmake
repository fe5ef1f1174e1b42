flak_fuzz(NAME bindings_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/bindings_fuzz.cpp DEPS flak_input)
