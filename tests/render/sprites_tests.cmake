# The sprite passes: on the recording device (draws, buffers, states) and on OpenGL under
# Xvfb (pixels).
flak_test(NAME sprites_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/sprites_test.cpp DEPS flak_render)
flak_test(NAME sprites_gl_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/sprites_gl_test.cpp DEPS flak_render DISPLAY)
