# The sprite passes: on the recording device (draws, buffers, states) and on OpenGL under
# Xvfb (pixels).
flak_test(NAME sprites_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/sprites_test.cpp DEPS flak_render)
flak_test(NAME sprites_gl_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/sprites_gl_test.cpp DEPS flak_render DISPLAY)
# The weather passes on the recording device (two files: the world's weather vertex and the
# renderer's share a name).
flak_test(NAME weather_draw_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/weather_draw_test.cpp ${CMAKE_CURRENT_LIST_DIR}/rain_draw_test.cpp
  DEPS flak_render)
