# The tools on inputs that are not files and outputs that are not or cannot be written.
if(TARGET flakton-mission AND TARGET flakton-pack AND TARGET flakton-view)
  flak_test(NAME tool_files_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_test.cpp)
  add_dependencies(tool_files_tests flakton-mission flakton-pack flakton-view packs)
endif()
