# The HUD over the world, the radar and crosshair, and the screens of their own.
target_sources(flak_render PRIVATE ${CMAKE_CURRENT_LIST_DIR}/hud.cpp ${CMAKE_CURRENT_LIST_DIR}/radar.cpp
               ${CMAKE_CURRENT_LIST_DIR}/screens.cpp)
