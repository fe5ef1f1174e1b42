# The menu pages and the overlay of the menus over them or over the world.
target_sources(flak_render PRIVATE ${CMAKE_CURRENT_LIST_DIR}/menu_draw.cpp)
