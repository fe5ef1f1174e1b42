# The HUD and the screens: the radar's batch, the darkening and the pointer on the
# recording device; the texts, the screens and the crosshair on OpenGL.
flak_test(NAME hud_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/hud_test.cpp DEPS flak_render)
flak_test(NAME hud_gl_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/hud_gl_test.cpp DEPS flak_render DISPLAY)
