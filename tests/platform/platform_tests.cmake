set(platform_test_dir ${CMAKE_CURRENT_LIST_DIR})
# The event tests build SDL events themselves.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
flak_test(NAME platform_tests
  SOURCES ${platform_test_dir}/window_test.cpp ${platform_test_dir}/timer_test.cpp
          ${platform_test_dir}/system_test.cpp ${platform_test_dir}/input_devices_test.cpp
          ${platform_test_dir}/file_test.cpp
  DEPS flak_platform PkgConfig::SDL2)
# Two calls, as a program with resources from several folders makes them.
flak_resources(TARGET platform_tests ENTRIES RCDATA Level101 ${platform_test_dir}/data/level.txt)
flak_resources(TARGET platform_tests ENTRIES WAV Shot ${platform_test_dir}/data/shot.wav)

flak_test(NAME platform_bare_tests SOURCES ${platform_test_dir}/bare_test.cpp DEPS flak_platform)

flak_test(NAME platform_screen_tests SOURCES ${platform_test_dir}/screen_test.cpp
  DEPS flak_platform PkgConfig::SDL2 DISPLAY)
