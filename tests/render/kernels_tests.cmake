# The line–ellipsoid and ray–triangle kernels, every version.
flak_test(NAME render_kernels_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kernels_test.cpp DEPS flak_render)
