# Window and events on SDL2, the app timer, system services and embedded resources.
# GLOBAL so the tests (and the device code of this folder) can use the same SDL target.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
target_sources(flak_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_headless.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_sdl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_manager_x11.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources.cpp)
# Xlib asks the X server whether a window manager will put the window in full screen.
pkg_check_modules(FLAK_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(flak_platform PRIVATE PkgConfig::SDL2 PkgConfig::FLAK_X11)
