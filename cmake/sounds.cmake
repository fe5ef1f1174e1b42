# The game's sound effects and music are made by tools/sound at build time. What the
# programs that embed them need to know, before tools/ is read: the resource names, the
# folders, and flak_sound_resources.
# The effects by resource name: the segments, then the positional sounds not among them.
set(FLAK_SOUND_NAMES
  BEGINLEVEL BUM1 CHEATACTIVE CHEATDEACTIVE RAIN1 BOMBER BUTTON1 BUTTON2 GUNFIRE GUNFIRE2
  GUNFIRE3 CANNON1 MG_MED1 MG_MED2 MG_BIG1 MG_BIG2 ABOUT
  EXPLODE1 ME109 HELICOPT HELICOPT2 ALIEN_FLY2 DROP_BOMB SU25FLY MISSILE GROM1 GROM2 MISSILE_LOAD
)
set(FLAK_SOUND_DIR ${CMAKE_BINARY_DIR}/sound)
set(FLAK_MUSIC_DIR ${FLAK_DATA_DIR}/music)
set(FLAK_SOUND_LIST ${CMAKE_BINARY_DIR}/sound/sounds.list)
# flak_sound_resources(<executable>): embeds every effect as a "WAV" resource.
function(flak_sound_resources target)
  set(entries)
  foreach(name ${FLAK_SOUND_NAMES})
    list(APPEND entries WAV ${name} ${FLAK_SOUND_DIR}/${name}.wav)
  endforeach()
  flak_resources(TARGET ${target} ENTRIES ${entries})
  add_dependencies(${target} sounds)
endfunction()
