# The campaign's mission scripts, run through the mission tool and compared with the mesh
# pack the build makes.
if(TARGET flakton-mission AND TARGET flakton-pack AND TARGET art_meshes)
  flak_test(NAME missions_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/missions_test.cpp)
  add_dependencies(missions_tests flakton-mission flakton-pack packs)
endif()
