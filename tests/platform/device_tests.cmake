# The device: its contract on the recording backend, and the OpenGL backend's pixels.
flak_test(NAME device_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_recording_test.cpp DEPS flak_platform)
flak_test(NAME device_gl_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_gl_test.cpp DEPS flak_platform PkgConfig::FLAK_EPOXY DISPLAY)
# Full screen, and frames drawn straight into a window, on an X server of the test's own,
# whose whole screen it reads back.
pkg_check_modules(FLAK_TEST_X11 REQUIRED IMPORTED_TARGET x11)
flak_test(NAME full_screen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/full_screen_test.cpp ${CMAKE_SOURCE_DIR}/tests/support/x_server.cpp
  DEPS flak_platform PkgConfig::FLAK_TEST_X11 PkgConfig::SDL2 DISPLAY)
