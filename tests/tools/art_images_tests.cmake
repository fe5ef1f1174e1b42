# The generated images, read back with ImageMagick and libsquish.
if(TARGET flakton-art-images)
  find_path(ART_TEST_SQUISH_INCLUDE_DIR squish.h REQUIRED)
  find_library(ART_TEST_SQUISH_LIBRARY squish REQUIRED)
  flak_test(NAME art_images_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/art_images_test.cpp DEPS ${ART_TEST_SQUISH_LIBRARY})
  target_include_directories(art_images_tests SYSTEM PRIVATE ${ART_TEST_SQUISH_INCLUDE_DIR})
  target_compile_definitions(art_images_tests PRIVATE FLAKTON_ART_IMAGES="$<TARGET_FILE:flakton-art-images>")
  add_dependencies(art_images_tests art_images)
  # The meshes name their skins; with the mesh generator in the build, check them all.
  if(TARGET art_meshes)
    add_dependencies(art_images_tests art_meshes)
  endif()
endif()
