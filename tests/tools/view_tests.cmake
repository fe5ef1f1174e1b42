# flakton-view as a program: its sheet and mission shot on packs the tests write.
if(TARGET flakton-view)
  flak_test(NAME view_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_test.cpp DEPS flak_assets DISPLAY)
  target_compile_definitions(view_tests PRIVATE FLAKTON_VIEW="$<TARGET_FILE:flakton-view>")
  add_dependencies(view_tests flakton-view)
endif()
