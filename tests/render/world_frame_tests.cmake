# The world frame: its passes on OpenGL under Xvfb (pixels).
flak_test(NAME world_frame_gl_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/world_frame_gl_test.cpp
          DEPS flak_render DISPLAY)
# The land layers drawn in cells: which faces a view draws.
flak_test(NAME land_cells_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/land_cells_test.cpp DEPS flak_render)
