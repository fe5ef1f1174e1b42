flak_fuzz(NAME mission_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/mission_fuzz.cpp DEPS flak_mission flak_enemy flak_world)
