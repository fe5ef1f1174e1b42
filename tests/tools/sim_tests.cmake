# flakton-sim as a program: its refusals and its determinism on a built-in mission.
if(TARGET flakton-sim)
  flak_test(NAME sim_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_test.cpp DEPS flak_core)
  target_compile_definitions(sim_tests PRIVATE FLAKTON_SIM="$<TARGET_FILE:flakton-sim>"
                                               FLAKTON_DATA="${FLAK_DATA_DIR}")
  add_dependencies(sim_tests flakton-sim)
endif()
