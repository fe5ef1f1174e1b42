# Window and events on SDL2, the app timer, system services and embedded resources.
# GLOBAL so the tests (and the device code of this folder) can use the same SDL target.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
target_sources(flak_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_headless.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_sdl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources.cpp)
target_link_libraries(flak_platform PRIVATE PkgConfig::SDL2)
