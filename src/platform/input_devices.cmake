# Keyboard, mouse, game controllers and joysticks with force feedback, on SDL2.
target_sources(flak_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/input_devices_sdl.cpp)
