# The display device: the mode table, the device with its textures and buffers, resets and
# mode switches. It takes the game textures from the texture pack, hands the meshes their
# device, and clears the display lists at shutdown.
target_sources(flak_render PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display_modes.cpp)
target_link_libraries(flak_render PUBLIC flak_assets flak_world)
