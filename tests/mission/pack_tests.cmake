# The mission pack: cipher, loader and the flakton-pack levels tool.
flak_test(NAME pack_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/pack_test.cpp DEPS flak_mission flak_store flak_platform)
add_dependencies(pack_tests flakton-pack)
target_compile_definitions(pack_tests PRIVATE FLAKTON_PACK_PROGRAM="$<TARGET_FILE:flakton-pack>")
