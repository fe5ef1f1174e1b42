# The effect sprites: the batched lists and list 3 with the lightning bolt.
target_sources(flak_render PRIVATE ${CMAKE_CURRENT_LIST_DIR}/sprites.cpp ${CMAKE_CURRENT_LIST_DIR}/sprites_single.cpp)
target_link_libraries(flak_render PUBLIC flak_world flak_enemy)
