# Text: the faces, the atlas and the draw calls on the recording device; the pixels on
# OpenGL.
flak_test(NAME font_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_test.cpp DEPS flak_render)
flak_test(NAME font_gl_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_gl_test.cpp DEPS flak_render DISPLAY)
