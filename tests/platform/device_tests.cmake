# The device: its contract on the recording backend, and the OpenGL backend's pixels.
flak_test(NAME device_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_recording_test.cpp DEPS flak_platform)
flak_test(NAME device_gl_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_gl_test.cpp DEPS flak_platform PkgConfig::FLAK_EPOXY DISPLAY)
