# The campaign played through by the simulator's auto-gunner: every mission stays winnable
# at Novice. A whole episode is some forty minutes of game time, which the sanitized Debug
# simulator plays about twenty times slower than a Release build, so these tests run a
# Release flakton-sim of their own, built in release-sim/ beside the tests (again with
# every build of the tests; a no-op when nothing changed). The tables over many seeds are
# docs/campaign-table.md.
if(TARGET flakton-sim)
  include(ExternalProject)
  set(release_sim_dir ${CMAKE_BINARY_DIR}/release-sim)
  ExternalProject_Add(release_sim
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${release_sim_dir}
    CMAKE_ARGS -G Ninja -DCMAKE_BUILD_TYPE=Release -DFLAK_TESTS=OFF -DFLAK_SANITIZE=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${release_sim_dir} --target flakton-sim -j 6
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
  # An episode takes 20 to 70 s on a busy machine; more when it is crowded.
  flak_test(NAME campaign_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/campaign_test.cpp PROPERTIES TIMEOUT 900)
  target_compile_definitions(campaign_tests PRIVATE FLAKTON_RELEASE_SIM="${release_sim_dir}/bin/flakton-sim"
                                                    FLAKTON_RELEASE_DATA="${release_sim_dir}/data")
  add_dependencies(campaign_tests release_sim)
endif()
