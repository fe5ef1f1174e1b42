// A busy mission for a few hundred simulated seconds: every type in the air at once over
// buildings, damaged at random, shot down, nuked and cleared, so the sanitizers see every
// object end in every order the lists can end in.
#include "world_fixture.h"

namespace {

using fixture::g_events;
using fixture::g_sounds;
using fixture::World;

TEST_F(World, ABusyMissionEndsEveryObjectOnce) {
  g_FixedModels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  AddPath({{700, 200, 700}, {700, 160, -700}, {-700, 220, -700}, {-700, 180, 700}});
  AddPath({{0, 300, 1200}, {1200, 250, 0}, {0, 280, -1200}, {-1200, 260, 0}});
  for (int i = 0; i < 12; ++i) AddBuilding({float(i % 4) * 80 - 120, 0.5f, float(i / 4) * 80 - 80}, 2000);
  std::int32_t seq = 0;
  for (int wave = 0; wave < 2; ++wave)
    for (std::uint32_t type = 0; type < AIRCRAFT_TYPE_COUNT; ++type) {
      CEnemyShip* ship = Launch(type, {float(type) * 60 - 540, 250, 1500 + 100.0f * wave}, kPi, 60, 140, seq++);
      ship->pathList[0] = wave;
    }

  int shotDown = 0;
  for (int frame = 0; frame < 300 * 50; ++frame) {
    if (frame == 250 * 50) fixture::g_nuke = true;
    MoveDisplayObjects(0.02f);
    fixture::g_nuke = false;
    // Rounds of the player now and then, several at once on one aircraft.
    if (frame % 37 == 0) {
      for (DisplayObject* o : List(0)) {
        if (o->kind < KIND_AIRCRAFT_FIRST || o->kind > KIND_AIRCRAFT_LAST) continue;
        auto* ship = static_cast<CEnemyShip*>(o);
        if (Random15() % 4 != 0) continue;
        ship->life -= ship->killValue * 0.15f;
        if (Random15() % 3 == 0) ship->life = -10, ship->life = -10;
      }
    }
    int inAir = 0;
    for (DisplayObject* o : List(0)) inAir += o->kind >= KIND_AIRCRAFT_FIRST && o->kind <= KIND_AIRCRAFT_LAST;
    ASSERT_EQ(inAir, g_MissionInfo.enemiesInAir);
    // Sprites pile up, the rounds in list 3 never leave by themselves here: keep them few.
    if (frame % 500 == 0)
      for (DisplayObject* o : List(3))
        if (o->kind == KIND_GUNBULLET) FreeDisplayObject(o);
  }
  for (const fixture::RuleEvent& e : g_events) shotDown += e.what == 's';
  EXPECT_EQ(CountEvents('d'), 2 * AIRCRAFT_TYPE_COUNT);
  EXPECT_LE(shotDown, CountEvents('d'));
  EXPECT_EQ(g_MissionInfo.enemiesInAir, 0);
  for (std::int32_t i = 0; i < seq; ++i) EXPECT_EQ(g_MissionInfo.intruderState[std::size_t(i)], INTRUDER_DESTROYED);
  // Each aircraft raised each event at most once.
  for (char what : {'s', 'd'})
    for (std::int32_t i = 0; i < seq; ++i)
      EXPECT_LE(std::count(g_events.begin(), g_events.end(), fixture::RuleEvent{what, i}), 1);
  g_FixedModels.fill(-1);
}

}  // namespace
