// Enemy aircraft: construction by type and skill, birth with rotors and flames, and the
// engine sound's choice of copy.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/random.h"
#include "mission/mission.h"
#include "world/enemy/enemy.h"
#include "world/objects.h"

namespace {

// Each test starts from empty display lists that hold just their stubs, a default mission and a
// fixed random seed, so neither objects nor random draws carry over from one test to the next.
class Enemy : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lists are emptied before the stubs go in; clearing them afterwards would take the stubs
    // out again, and the tests count on one stub at the head of each list they read.
    ClearDisplayLists();
    g_MissionInfo = MissionInfo{};
    CreateListStubs();
    SeedRandom(1234);
  }
  void TearDown() override {
    ClearDisplayLists();
    g_FixedModels.fill(-1);
    // The hooks are put back here because FakeEngines leaves its lambdas installed when it goes
    // out of scope.
    g_SoundHooks = SilentSoundHooks();
  }

  // Constructed as the script reader does: zero velocity, speed triple 30, 20, 100.
  static CEnemyShip* Make(std::uint32_t type, int skill = SKILL_PRO) {
    // The aircraft lives on the heap because Birth links it into the display lists, and clearing
    // those deletes it. A caller that skips Birth has to delete the aircraft itself.
    return new CEnemyShip(1, 2, 3, 0, 0, 0, type, 30, 20, 100, skill);
  }

  // Walks the next pointers into a snapshot. The stub at the head is included, so a list with one
  // real object gives a size of 2.
  static std::vector<DisplayObject*> List(int n) {
    std::vector<DisplayObject*> objects;
    for (DisplayObject* o = g_pDisplayList[n]; o; o = o->next) objects.push_back(o);
    return objects;
  }
};

// Compares each type with its own row of kAircraftTypes, at pro skill, where the life in the table
// is taken over unscaled.
TEST_F(Enemy, ConstructionTakesTheTypeTable) {
  for (std::uint32_t type = 0; type < AIRCRAFT_TYPE_COUNT; ++type) {
    SCOPED_TRACE(type);
    CEnemyShip ship(1, 2, 3, 0, 0, 0, type, 30, 20, 100, SKILL_PRO);
    const AircraftType& t = kAircraftTypes[type];
    EXPECT_EQ(ship.kind, t.kind);
    EXPECT_GE(ship.kind, KIND_AIRCRAFT_FIRST);
    EXPECT_LE(ship.kind, KIND_AIRCRAFT_LAST);
    EXPECT_EQ(ship.size, t.hitRadius);
    EXPECT_EQ(ship.life, t.life);
    // The kill value is the life cut to a whole number, so it follows the skill as the life does.
    EXPECT_EQ(ship.killValue, static_cast<std::int32_t>(t.life));
    EXPECT_EQ(ship.engineSound, t.engineSound);
    EXPECT_EQ(ship.pos, (Vector3{1, 2, 3}));
    EXPECT_EQ(ship.speed, 30.0f);
    EXPECT_EQ(ship.minSpeed, 20.0f);
    EXPECT_EQ(ship.maxSpeed, 100.0f);
    EXPECT_EQ(ship.world, MatrixIdentity());
    // Both damage marks begin at the current life, so a new aircraft counts as having lost nothing
    // yet.
    EXPECT_EQ(ship.evadeLifeMark, ship.life);
    EXPECT_EQ(ship.skipLifeMark, ship.life);
    EXPECT_EQ(ship.evadeTurnMin, -ship.evadeTurnMax);
    EXPECT_EQ(ship.evadeTurnAdd, 0.5f);
    EXPECT_EQ(ship.evadeClimbMin, 0.0f);
    EXPECT_EQ(ship.smokeInterval, 0.07f);
    EXPECT_EQ(ship.mode, 0);
    EXPECT_EQ(ship.attackDelay, 0.0f);
    EXPECT_EQ(ship.visible, 1);
    // Compares addresses: the accessor has to hand out the ship's own matrix, not a copy that
    // would go stale as it flies.
    EXPECT_EQ(ship.WorldMatrix(), &ship.world);
  }
}

TEST_F(Enemy, KindsPerType) {
  // The table is not one to one: types 6 to 11 alternate between kinds 26 and 27, and types 16 and
  // 18 share kind 32. A type therefore cannot be recovered from a kind.
  const std::array<std::uint32_t, AIRCRAFT_TYPE_COUNT> kinds{20, 21, 22, 23, 24, 25, 26, 27, 26, 27,
                                                             26, 27, 28, 29, 30, 31, 32, 33, 32};
  for (std::uint32_t type = 0; type < AIRCRAFT_TYPE_COUNT; ++type)
    EXPECT_EQ(CEnemyShip(0, 0, 0, 0, 0, 0, type, 0, 0, 0, SKILL_PRO).kind, kinds[type]) << type;
}

// The rows further down fill these members by position, so a member added or moved here shifts the
// values in each row.
struct TuningCase {
  std::uint32_t type;
  float accel, decel, fireDelay, aimHeight, attackRange, pullOutRange, evadeDuration, evadeTurnMax,
      evadeClimbMax, evadeDamage, evadeInterval, skipDamage, skipInterval;
};

class Tuning : public Enemy, public ::testing::WithParamInterface<TuningCase> {};

TEST_P(Tuning, BehaviourConstantsOfTheType) {
  const TuningCase& c = GetParam();
  // Position and speeds are zero because the constants compared here depend on the type. The
  // comparison is exact, so they must hold the same float values as the row.
  CEnemyShip s(0, 0, 0, 0, 0, 0, c.type, 0, 0, 0, SKILL_PRO);
  EXPECT_EQ(s.accel, c.accel);
  EXPECT_EQ(s.decel, c.decel);
  EXPECT_EQ(s.fireDelay, c.fireDelay);
  EXPECT_EQ(s.aimHeight, c.aimHeight);
  EXPECT_EQ(s.attackRange, c.attackRange);
  EXPECT_EQ(s.pullOutRange, c.pullOutRange);
  EXPECT_EQ(s.evadeDuration, c.evadeDuration);
  EXPECT_EQ(s.evadeTurnMax, c.evadeTurnMax);
  EXPECT_EQ(s.evadeClimbMax, c.evadeClimbMax);
  EXPECT_EQ(s.evadeDamage, c.evadeDamage);
  EXPECT_EQ(s.evadeInterval, c.evadeInterval);
  EXPECT_EQ(s.skipDamage, c.skipDamage);
  EXPECT_EQ(s.skipInterval, c.skipInterval);
}

// One row of each group of the tuning table.
INSTANTIATE_TEST_SUITE_P(
    Types, Tuning,
    ::testing::Values(TuningCase{0, 35, 30, 0.1f, 70, 300, 150, 1, 0.3f, 1.3f, 10, 0.5f, 30, 1},
                      TuningCase{3, 33, 30, 0.1f, 20, 300, 150, 1, 0.3f, 1.3f, 10, 0.5f, 30, 1},
                      TuningCase{5, 20, 15, 1.1f, 100, 300, 100, 0.8f, 0.3f, 0.1f, 10, 1, 30, 2},
                      TuningCase{9, 23, 20, 1, 50, 300, 100, 0.5f, 0.3f, 0.02f, 5, 0.8f, 10, 1},
                      TuningCase{11, 45, 25, 0.8f, 50, 300, 100, 1, 0.35f, 0.02f, 1, 0.1f, 10, 0.5f},
                      TuningCase{12, 40, 25, 0.9f, 50, 300, 100, 0.8f, 0.3f, 0.02f, 2, 0.5f, 15, 0.6f},
                      TuningCase{13, 40, 100, 1, 40, 800, 200, 0.5f, 0.5f, 0.2f, 3, 0.1f, 5, 0.3f},
                      TuningCase{14, 30, 25, 1, 50, 600, 100, 0.5f, 0.4f, 0.2f, 4, 0.1f, 5, 0.5f},
                      TuningCase{17, 40, 40, 1, 50, 700, 80, 0.5f, 0.3f, 0.2f, 2, 0.5f, 6, 1},
                      TuningCase{18, 10, 10, 1, 160, 650, 100, 0.5f, 0.03f, 0, 10, 0.3f, 20, 1}));

// Novice skill scales life by 0.65: 45 x 0.65 = 29.25, cut to a kill value of 29. Smoke starts at
// 0.6 of the scaled life: 29.25 x 0.6 = 17.55, against 45 x 0.6 = 27 for a pro.
TEST_F(Enemy, NoviceLifeAndKillValue) {
  const CEnemyShip novice(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, SKILL_NOVICE);
  EXPECT_FLOAT_EQ(novice.life, 29.25f);
  EXPECT_FLOAT_EQ(novice.smokeLife, 17.55f);
  EXPECT_EQ(novice.killValue, 29);
  const CEnemyShip pro(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, SKILL_PRO);
  EXPECT_EQ(pro.life, 45.0f);
  EXPECT_FLOAT_EQ(pro.smokeLife, 27.0f);
  EXPECT_EQ(pro.killValue, 45);
  // 15000 x 0.65 = 9750; 85 x 0.65 = 55.25 rounds down.
  EXPECT_EQ(CEnemyShip(0, 0, 0, 0, 0, 0, 18, 0, 0, 0, SKILL_NOVICE).killValue, 9750);
  EXPECT_EQ(CEnemyShip(0, 0, 0, 0, 0, 0, 1, 0, 0, 0, SKILL_NOVICE).killValue, 55);
}

// The values are random, so 200 seeds probe their bounds instead of fixed results. Roll and yaw
// may go either way and are checked by magnitude, while pitch has a lower bound above zero.
TEST_F(Enemy, TumbleAndFallTimeStayInTheirRanges) {
  for (int seed = 0; seed < 200; ++seed) {
    // Seeding once per round makes a failure repeatable; the four types then draw one after
    // another from the same sequence, so their order matters when reproducing it.
    SeedRandom(static_cast<std::uint32_t>(seed));
    for (std::uint32_t type : {0u, 6u, 12u, 18u}) {
      const CEnemyShip s(0, 0, 0, 0, 0, 0, type, 0, 0, 0, SKILL_PRO);
      const float rollRange = IsHelicopter(type) ? 0.05f : 0.2f;
      const float yawRange = IsHelicopter(type) ? 0.03f : 0.02f;
      EXPECT_LE(std::abs(s.spinRoll), rollRange);
      EXPECT_LE(std::abs(s.spinYaw), yawRange);
      EXPECT_GE(s.spinPitch, 0.01f);  // always noses down
      EXPECT_LE(s.spinPitch, 0.05f);
      EXPECT_GE(s.fallTime, 0.0f);
      EXPECT_LE(s.fallTime, 2.5f);
    }
  }
}

// spinRates needs one entry for each rotor, because the test indexes it up to the rotor count.
struct PartsCase {
  std::uint32_t type;
  int rotors, burners;
  std::vector<float> spinRates;
};

class BirthParts : public Enemy, public ::testing::WithParamInterface<PartsCase> {};

TEST_P(BirthParts, RotorsAndFlamesOfTheType) {
  const PartsCase& c = GetParam();
  CEnemyShip* ship = Make(c.type);
  // With four intruders the valid numbers run from 0 to 3, so this is the last slot. Both values
  // are set before Birth, which marks that slot as in the air.
  ship->seqNo = 3;
  g_MissionInfo.intruderCount = 4;
  Birth(ship);
  EXPECT_EQ(ship->rotorCount, c.rotors);
  EXPECT_EQ(ship->burnerCount, c.burners);
  EXPECT_EQ(IntruderState(3), INTRUDER_IN_AIR);

  // Mesh list: stub, the aircraft right after it (a new kind), then its rotors together.
  const std::vector<DisplayObject*> meshes = List(0);
  // This stops the test when the count is off, because the indexing below relies on it. For type 5
  // the size is 2 + 4 = 6.
  ASSERT_EQ(meshes.size(), static_cast<std::size_t>(2 + c.rotors));
  EXPECT_EQ(meshes[0]->kind, KIND_STUB);
  EXPECT_EQ(meshes[1], ship);
  for (int i = 0; i < c.rotors; ++i) {
    // The cast gives null if the object after the aircraft is no rotor, which the assertion
    // catches before the pointer is used.
    auto* rotor = dynamic_cast<CRotate*>(meshes[static_cast<std::size_t>(2 + i)]);
    ASSERT_NE(rotor, nullptr);
    // The list and the ship's own array must name the same objects in the same order, since the
    // spin rates are matched by index.
    EXPECT_EQ(rotor, ship->rotors[static_cast<std::size_t>(i)]);
    EXPECT_EQ(rotor->kind, KIND_ROTATE);
    EXPECT_EQ(rotor->parent, ship);
    EXPECT_EQ(rotor->parentType, CRotate::PARENT_OBJECT);
    EXPECT_EQ(rotor->spinRate, c.spinRates[static_cast<std::size_t>(i)]);
    EXPECT_EQ(rotor->detached, 0);
  }

  // Flames are sprites and sit in list 3 after its stub: type 14 with three burners gives a size
  // of 1 + 3 = 4.
  const std::vector<DisplayObject*> sprites = List(3);
  ASSERT_EQ(sprites.size(), static_cast<std::size_t>(1 + c.burners));
  for (int i = 0; i < c.burners; ++i) {
    const CAfterburning* burner = ship->burners[static_cast<std::size_t>(i)];
    ASSERT_NE(burner, nullptr);
    EXPECT_EQ(burner->kind, KIND_AFTERBURNING);
    EXPECT_EQ(burner->parent, ship);
    // A flame is born hidden; its first Move shows it.
    EXPECT_EQ(burner->visible, 0);
  }
}

// The rows cover aircraft with no parts at all (types 1 and 13), rotors alone and flames alone.
// The two rotors of type 10 turn in opposite directions, hence the negative rate.
INSTANTIATE_TEST_SUITE_P(Types, BirthParts,
                         ::testing::Values(PartsCase{0, 1, 0, {16.6f}}, PartsCase{1, 0, 0, {}},
                                           PartsCase{4, 2, 0, {16.6f, 16.6f}},
                                           PartsCase{5, 4, 0, {16.6f, 16.6f, 16.6f, 16.6f}},
                                           PartsCase{7, 2, 0, {500, 500}}, PartsCase{10, 2, 0, {500, -500}},
                                           PartsCase{13, 0, 0, {}}, PartsCase{14, 0, 3, {}},
                                           PartsCase{17, 0, 4, {}}, PartsCase{18, 0, 6, {}}));

TEST_F(Enemy, PartsUseTheFixedModelsAndTheirAxes) {
  // The model numbers must be in place before Birth, as the rotors already carry their mesh when
  // it returns. Distinct numbers show which model each rotor took.
  g_FixedModels[FIXED_ROTORHELI1] = 40;
  g_FixedModels[FIXED_ROTORHELI2] = 41;
  g_FixedModels[FIXED_ROTORBOMB1] = 43;
  CEnemyShip* heli = Make(12);
  Birth(heli);
  // The turning axis is a matter of the rotor's class, so the dynamic type is what gets checked:
  // the two rotors of this helicopter differ in it.
  EXPECT_NE(dynamic_cast<CYRotate*>(heli->rotors[0]), nullptr);
  EXPECT_NE(dynamic_cast<CXRotate*>(heli->rotors[1]), nullptr);
  EXPECT_EQ(heli->rotors[0]->mesh, 40);
  EXPECT_EQ(heli->rotors[1]->mesh, 41);
  EXPECT_EQ(heli->rotors[1]->offset, (Vector3{0.3f, 6, 17}));
  EXPECT_EQ(heli->rotors[0]->scale, MatrixIdentity());

  CEnemyShip* bomber = Make(5);
  Birth(bomber);
  EXPECT_NE(dynamic_cast<CZRotate*>(bomber->rotors[3]), nullptr);
  EXPECT_EQ(bomber->rotors[3]->mesh, 43);
  EXPECT_EQ(bomber->rotors[3]->offset, (Vector3{13.5f, -2, -14.5f}));
  EXPECT_EQ(bomber->rotors[3]->scale, MatrixScaling(1.3f, 1.3f, 1.3f));
}

TEST_F(Enemy, PartsFollowTheAircraftsWorldMatrix) {
  CEnemyShip* ship = Make(0);
  Birth(ship);
  ship->world = MatrixTranslation(100, 200, 300);
  // A step of zero time lets the rotor take over the aircraft's matrix without turning, so the
  // result can be compared exactly.
  ASSERT_EQ(ship->rotors[0]->Move(0.0f), 0);
  // Propeller at (0, 0, -8.1) in the aircraft's frame, scale 1, no turn yet.
  EXPECT_EQ(ship->rotors[0]->world, MatrixTranslation(100, 200, 300 - 8.1f));

  CEnemyShip* alien = Make(14);
  alien->visible = 1;
  Birth(alien);
  alien->world = MatrixTranslation(10, 0, 0);
  CAfterburning* flame = alien->burners[1];  // offset (-3.5, 0, 2.5), size 3
  EXPECT_EQ(flame->Move(0.0f), 0);
  EXPECT_EQ(flame->visible, 1);
  // The offset is carried through the aircraft's matrix: 10 - 3.5 = 6.5 in x, and z stays 2.5.
  EXPECT_EQ(flame->world, MatrixTranslation(6.5f, 0, 2.5f));
  EXPECT_EQ(flame->size, 3.0f);
  EXPECT_EQ(flame->pos, (Vector3{-3.5f, 0, 2.5f}));  // stays its offset, whatever the drift
  // Once detached, the flame reports 1 instead of 0 from Move. Move is called directly here, so
  // the return value can be seen.
  flame->detached = 1;
  EXPECT_EQ(flame->Move(0.1f), 1);
}

// Ten copies per engine sound, as the sound layer keeps them; which are playing is its to
// say. Installed in g_SoundHooks for one test.
struct FakeEngines {
  // The hooks capture nothing and reach the fake through the static g_fake, so one FakeEngines can
  // be in use at a time.
  FakeEngines() {
    g_fake = this;
    g_SoundHooks.soundUp = [] { return true; };
    // Takes the lowest free copy and writes its number. When all are busy it returns false and
    // leaves *copy untouched, which is what lets a test see the old number survive a failed start.
    g_SoundHooks.startLoop3D = [](int sound, std::int32_t* copy) {
      auto& copies = g_fake->playing[static_cast<std::size_t>(sound)];
      for (std::size_t c = 0; c < copies.size(); ++c) {
        if (copies[c]) continue;
        copies[c] = true;
        *copy = static_cast<std::int32_t>(c);
        ++g_fake->plays;
        return true;
      }
      return false;
    };
    // Frees the copy without asking whether it was playing and counts the call, so a stop too many
    // shows up in stops.
    g_SoundHooks.stopLoop3D = [](int sound, std::int32_t copy) {
      g_fake->playing[static_cast<std::size_t>(sound)][static_cast<std::size_t>(copy)] = false;
      ++g_fake->stops;
    };
  }
  // The hooks stay installed after this and would go through a null g_fake. Any aircraft still
  // sounding must therefore be destroyed before the fake is.
  ~FakeEngines() { g_fake = nullptr; }
  std::array<std::array<bool, SOUND3D_COPIES>, SOUND3D_COUNT> playing{};
  int plays = 0, stops = 0;
  static inline FakeEngines* g_fake = nullptr;
};

TEST_F(Enemy, EngineTakesTheFirstFreeCopy) {
  // Declared before the aircraft so that it is destroyed after them: b is still playing when the
  // test ends.
  FakeEngines engines;
  CEnemyShip a(0, 0, 0, 0, 0, 0, 4, 0, 0, 0, SKILL_PRO);  // sound 7
  CEnemyShip b(0, 0, 0, 0, 0, 0, 5, 0, 0, 0, SKILL_PRO);
  // Both types share sound 7. With copy 0 taken, a gets copy 1 and b copy 2; stopping a then frees
  // copy 1 and leaves b's copy alone.
  engines.playing[7][0] = true;
  a.StartSound();
  EXPECT_EQ(a.engineCopy, 1);
  EXPECT_EQ(a.enginePlaying, 1);
  b.StartSound();
  EXPECT_EQ(b.engineCopy, 2);
  a.StopSound();
  EXPECT_FALSE(engines.playing[7][1]);
  EXPECT_EQ(a.enginePlaying, 0);
  EXPECT_TRUE(engines.playing[7][2]);
}

TEST_F(Enemy, AllCopiesBusyStartsNothingAndStopsNothing) {
  FakeEngines engines;
  CEnemyShip ship(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, SKILL_PRO);  // sound 1
  engines.playing[1][0] = true;
  ship.StartSound();
  ASSERT_EQ(ship.engineCopy, 1);
  ship.StopSound();
  // Marks all copies busy, including copy 1, which the aircraft has just given back.
  engines.playing[1].fill(true);
  ship.StartSound();
  EXPECT_EQ(ship.engineCopy, 1);  // the previous copy number stays
  EXPECT_EQ(ship.enginePlaying, 0);
  ship.StopSound();  // must not stop copy 1, which someone else now plays
  EXPECT_TRUE(engines.playing[1][1]);
  // One start succeeded and one stop was passed on. The second StopSound stays silent because
  // enginePlaying is 0, even though engineCopy still reads 1.
  EXPECT_EQ(engines.plays, 1);
  EXPECT_EQ(engines.stops, 1);
}

// No fake is installed, so no engine starts, and StopSound has to cope with an aircraft that is
// not playing.
TEST_F(Enemy, NoSoundSystemNoEngine) {
  CEnemyShip ship(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, SKILL_PRO);
  ship.StartSound();
  EXPECT_EQ(ship.enginePlaying, 0);
  ship.StopSound();
}

TEST_F(Enemy, ClearingTheListsDeletesABornAircraftAndItsParts) {
  FakeEngines engines;
  CEnemyShip* ship = Make(16);
  Birth(ship);
  ship->StartSound();
  // The test clears the lists itself, while the fake still exists: deleting the aircraft stops its
  // engine, and that call goes through g_fake. Waiting for TearDown would be too late.
  ClearDisplayLists();
  EXPECT_EQ(engines.stops, 1);
  EXPECT_FALSE(engines.playing[4][0]);
}

}  // namespace
