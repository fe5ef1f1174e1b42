# The generated meshes, read back by a plain structural reader and by Assimp.
pkg_check_modules(FLAK_TEST_ASSIMP REQUIRED IMPORTED_TARGET assimp)
flak_test(NAME art_meshes_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/art_meshes_test.cpp DEPS PkgConfig::FLAK_TEST_ASSIMP)
add_dependencies(art_meshes_tests art_meshes)
target_compile_definitions(art_meshes_tests PRIVATE
  FLAK_ART_MESH_DIR="${CMAKE_BINARY_DIR}/art/meshes"
  FLAK_ART_MESH_LIST="${CMAKE_BINARY_DIR}/art/meshes.list"
  FLAK_ART_MESH_PROGRAM="$<TARGET_FILE:flakton-art-meshes>")
# Reading some 25 MB of text is most of its work; keep it quick in debug builds.
target_compile_options(art_meshes_tests PRIVATE -O2)
