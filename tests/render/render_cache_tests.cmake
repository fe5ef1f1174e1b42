# The device-state cache and the camera.
flak_test(NAME render_cache_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_cache_test.cpp ${CMAKE_CURRENT_LIST_DIR}/camera_test.cpp
  DEPS flak_render)
