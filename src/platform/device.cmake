# The 3D device: the OpenGL 3.3 backend (through libepoxy, on the SDL window) and the
# recording backend for tests.
pkg_check_modules(FLAK_EPOXY REQUIRED IMPORTED_TARGET GLOBAL epoxy)
pkg_check_modules(FLAK_GL REQUIRED IMPORTED_TARGET gl)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
target_sources(flak_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/device_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_gl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_recording.cpp)
target_link_libraries(flak_platform PRIVATE PkgConfig::FLAK_EPOXY PkgConfig::FLAK_GL PkgConfig::SDL2)
