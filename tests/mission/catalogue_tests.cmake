# Where each mission's script comes from: the program's own resources or the pack.
flak_test(NAME catalogue_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/catalogue_test.cpp
          DEPS flak_mission flak_store flak_platform flak_enemy)
flak_builtin_missions(catalogue_tests)
