# The screen's modes, desktop mode and work area, and the windowed game's placement, on SDL.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
target_sources(flak_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/display_modes.cpp)
target_link_libraries(flak_platform PRIVATE PkgConfig::SDL2)
