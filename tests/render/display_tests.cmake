# The display device on the recording device, and the shell's use of it. The programs carry
# a stand-in pointer image as the game carries its own.
set(display_pointer ${CMAKE_CURRENT_LIST_DIR}/data/pointer.tga)
flak_test(NAME display_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_test.cpp DEPS flak_render flak_app)
flak_resources(TARGET display_tests ENTRIES BITMAP 107 ${display_pointer})

# The same on OpenGL: the screen's real modes, full screen, a window hidden and shown again.
flak_test(NAME display_gl_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_gl_test.cpp DEPS flak_render flak_app PkgConfig::SDL2
  DISPLAY)
flak_resources(TARGET display_gl_tests ENTRIES BITMAP 107 ${display_pointer})

# A program without the pointer image, as the game is until its art is built in.
flak_test(NAME display_no_pointer_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_no_pointer_test.cpp DEPS flak_render)
