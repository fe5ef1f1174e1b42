# The world frame: every pass of the game's 3D picture in its order, with the hooks for
# what is drawn over it.
target_sources(flak_render PRIVATE ${CMAKE_CURRENT_LIST_DIR}/world_frame.cpp ${CMAKE_CURRENT_LIST_DIR}/land_cells.cpp)
target_link_libraries(flak_render PUBLIC flak_world flak_enemy)
# The weather passes: grass and snow (whose particles the running game keeps), and the rain.
target_sources(flak_render PRIVATE ${CMAKE_CURRENT_LIST_DIR}/weather_draw.cpp ${CMAKE_CURRENT_LIST_DIR}/rain_draw.cpp)
target_link_libraries(flak_render PUBLIC flak_game)
