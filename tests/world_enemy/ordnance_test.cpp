// Bombs, missiles and fireballs reach their ground points and blast what is near; debris
// and cartridge cases fall and tumble.
#include <cmath>

#include "world_fixture.h"

namespace {

using fixture::kGroundHeight;
using fixture::g_events;
using fixture::g_sounds;
using fixture::World;

// Drops single projectiles with a chosen ground point, without any aircraft, and then examines the
// fires, debris, lights and damage they leave behind.
class Ordnance : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    // Gives the debris model a recognisable number, so a test can tell that the fragments took
    // this mesh.
    g_FixedModels[FIXED_MUSOR2] = 77;
  }
  void TearDown() override {
    g_FixedModels.fill(-1);
    World::TearDown();
  }

  // The display lists own the object, so the returned pointer is good only until the projectile
  // explodes or vanishes.
  template <class T>
  static T* Drop(const Vector3& at, const Vector3& v, std::int32_t parameter, const Vector3& ground) {
    auto* o = new T(at, v, parameter);
    // Replaces whatever ground point the constructor found, so the place of the explosion is the
    // test's choice.
    o->groundPoint = ground;
    // Fireballs are sprites and go into list 3; bombs and missiles are added as mesh objects and
    // end up in list 0.
    if constexpr (std::is_same_v<T, CFireBall>) {
      AddToDisplayList(o, 3);
    } else {
      AddMeshObject(o, 1);
    }
    return o;
  }

  // Fire sprites of list n, as their sizes.
  static std::vector<float> FireSizes(int n) {
    std::vector<float> sizes;
    for (DisplayObject* o : List(n))
      if (o->kind == KIND_FIREBANG) sizes.push_back(o->size);
    return sizes;
  }
};

// Set off from the origin so that an explosion at (0, 0, 0) could not pass for one at the ground
// point.
const Vector3 kGround{3, kGroundHeight, 4};

TEST_F(Ordnance, ABombExplodesAtItsGroundPointAndHurtsTheBuildingsNear) {
  BuildingDesc& near = AddBuilding(kGround + Vector3{10, 0, 0}, 500);
  BuildingDesc& edge = AddBuilding(kGround + Vector3{0, 0, 20}, 500);
  Drop<CBomb>({3, 100, 4}, {0, -50, 0}, 1, kGround);
  // The bomb has 100 - 0.5 = 99.5 units to fall at 50 a second, which takes 1.99 s. It is
  // therefore still flying at 1.9 s and gone at 2.0 s.
  Run(1.9f, 0.01f);
  ASSERT_EQ(Count(0, KIND_BOMB), 1);
  EXPECT_EQ(CountSounds(SND_EXPLODE1), 0);
  Run(0.1f, 0.01f);
  EXPECT_EQ(Count(0, KIND_BOMB), 0);
  EXPECT_EQ(CountSounds(SND_EXPLODE1), 1);
  // Damage fades with the cosine of the distance over the blast radius. At 10 of 20 units that is
  // 200 x cos(π/4) = 141.4, leaving 358.6; at the full 20 units it is cos(π/2) = 0.
  EXPECT_NEAR(near.life, 500 - 200 * std::cos(kPi / 4), 0.01f);
  EXPECT_EQ(edge.life, 500.0f);
  EXPECT_EQ(FireSizes(2), (std::vector<float>{10, 15}));
  EXPECT_EQ(FireSizes(4), (std::vector<float>{15, 18}));
  EXPECT_EQ(FireSizes(5), (std::vector<float>{10}));
  int debris = 0;
  for (DisplayObject* o : List(0)) {
    if (o->kind != KIND_FRAGMENT) continue;
    ++debris;
    EXPECT_EQ(static_cast<CFragment*>(o)->mesh, 77);
    EXPECT_EQ(static_cast<CFragment*>(o)->finalFire, 0);  // style 5
  }
  EXPECT_GE(debris, 10);
  EXPECT_LE(debris, 24);
  // The flash: one light slot for 0.05 s at the ground point.
  EXPECT_EQ(g_DynamicLights[0].active, 1);
  EXPECT_FLOAT_EQ(g_DynamicLights[0].timer, 0.05f);
  EXPECT_EQ(g_DynamicLights[0].light.Position, kGround);
  EXPECT_EQ(g_DynamicLights[0].light.Range, 100.0f);
  // Both buildings survive, so no destruction is reported.
  EXPECT_EQ(g_events.size(), 0u);
}

TEST_F(Ordnance, OverWaterABombThrowsUpSplashesAndStillDamages) {
  // The ground is replaced before the bomb lands, because the surface decides between splashes and
  // the fire and debris seen over land.
  MakeGround(LAND_WATER);
  BuildingDesc& ship = AddBuilding(kGround, 100);
  Drop<CBomb>({3, 1, 4}, {0, -50, 0}, 1, kGround);
  Run(0.05f, 0.01f);
  EXPECT_GE(Count(3, KIND_WATERBANG), 15);
  EXPECT_LE(Count(3, KIND_WATERBANG), 24);
  EXPECT_EQ(Count(0, KIND_FRAGMENT), 0);
  EXPECT_LT(ship.life, 0.0f);
  // A building the blast destroys goes up with sound and fire, and counts once.
  EXPECT_EQ(g_events, (std::vector<fixture::RuleEvent>{{'b', 0}}));
  // One explosion is the bomb's, the other the building's own.
  EXPECT_EQ(CountSounds(SND_EXPLODE1), 2);
  EXPECT_EQ(FireSizes(2), (std::vector<float>{25}));  // the building's, not the bomb's
  EXPECT_EQ(FireSizes(4), (std::vector<float>{55}));
}

TEST_F(Ordnance, ABuildingFallsOnlyOnce) {
  AddBuilding(kGround, 150);
  // The bombs have 0.5, 1.5 and 2.5 units to fall and land at about 0.01, 0.03 and 0.05 s. The
  // first already takes the life of 150 below zero, so the other two must report nothing.
  for (int i = 0; i < 3; ++i) Drop<CBomb>({3, 1 + float(i), 4}, {0, -50, 0}, 1, kGround);
  Run(0.2f, 0.01f);
  EXPECT_EQ(g_events, (std::vector<fixture::RuleEvent>{{'b', 0}}));
}

TEST_F(Ordnance, WithoutGroundItExplodesAtMinusOneWithoutFireOrDebris) {
  BuildingDesc& low = AddBuilding({0, -1, 5}, 500);
  // Without a ground point the explosion height falls back to -1: 11 units at 50 a second, or 0.22
  // s, well inside the half second run.
  Drop<CBomb>({0, 10, 0}, {0, -50, 0}, 1, kNoGroundPoint);
  Run(0.5f, 0.01f);
  EXPECT_EQ(Count(0, KIND_BOMB), 0);
  EXPECT_EQ(CountSounds(SND_EXPLODE1), 1);
  EXPECT_TRUE(FireSizes(2).empty());
  EXPECT_EQ(Count(0, KIND_FRAGMENT), 0);
  EXPECT_LT(low.life, 500.0f);  // the blast around (0, -1, 0)
  EXPECT_EQ(g_DynamicLights[0].active, 1);
}

TEST_F(Ordnance, ABombThrownUpwardNeverComesDown) {
  Drop<CBomb>({0, 100, 0}, {0, 5, 30}, 1, kGround);
  // A bomb has no time limit, unlike a missile, so one that does not descend is still in the list
  // after 100 seconds.
  Run(100, 0.05f);
  EXPECT_EQ(Count(0, KIND_BOMB), 1);
}

TEST_F(Ordnance, AMissileThatDoesNotComeDownVanishesAfterTenSeconds) {
  Drop<CMissile>({0, 100, 0}, {0, 0, 100}, 1, kGround);
  // The two runs bracket the limit: still there at 9.9 s, gone at 10.1 s, and without an
  // explosion.
  Run(9.9f, 0.01f);
  EXPECT_EQ(Count(0, KIND_MISSILE), 1);
  Run(0.2f, 0.01f);
  EXPECT_EQ(Count(0, KIND_MISSILE), 0);
  EXPECT_EQ(CountSounds(SND_EXPLODE1), 0);
}

TEST_F(Ordnance, MissileBlastsByLauncher) {
  struct Case {
    std::int32_t missile;
    float radius, damage;
  };
  for (const Case& c : {Case{1, 17, 150}, Case{2, 23, 200}, Case{3, 25, 210}, Case{4, 23, 210}, Case{5, 20, 220}}) {
    // The third argument selects the warhead. The missile is a local object outside the display
    // lists, so it does not fly or explode.
    const CMissile m({}, {}, c.missile);
    EXPECT_EQ(m.blastRadius, c.radius) << c.missile;
    EXPECT_EQ(m.damage, c.damage) << c.missile;
    EXPECT_EQ(m.kind, KIND_MISSILE);
    // This is 5/128, which a float holds exactly, so an exact comparison is sound.
    EXPECT_EQ(m.size, 0.0390625f);
  }
  const CBomb bomb({}, {}, 1);
  EXPECT_EQ(bomb.blastRadius, 20.0f);
  EXPECT_EQ(bomb.damage, 200.0f);
}

TEST_F(Ordnance, AMissileOnLandMakesTheBombsFiresAndStyleOneDebris) {
  Drop<CMissile>({3, 2, 4}, {0, -50, 0}, 5, kGround);
  Run(0.1f, 0.01f);
  EXPECT_EQ(FireSizes(2).size(), 2u);
  EXPECT_EQ(FireSizes(4).size(), 2u);
  for (DisplayObject* o : List(0)) {
    if (o->kind != KIND_FRAGMENT) continue;
    EXPECT_EQ(static_cast<CFragment*>(o)->finalFire, 0);
  }
  EXPECT_GE(Count(0, KIND_FRAGMENT), 10);
}

TEST_F(Ordnance, AFireballInTheAirStillExplodesAtItsGroundPointAfterFiveSeconds) {
  BuildingDesc& target = AddBuilding(kGround, 100);
  auto* ball = Drop<CFireBall>({0, 500, 0}, {0, 0, 10}, 2, kGround);
  EXPECT_EQ(ball->launchPoint, (Vector3{0, 500, 0}));
  EXPECT_EQ(ball->hasLight, 0);
  // The ball flies level and cannot reach the ground, so its 5 second limit sets it off; the runs
  // end at 4.9 and 5.1 s.
  Run(4.9f, 0.01f);
  EXPECT_EQ(Count(3, KIND_FIREBALL), 1);
  Run(0.2f, 0.01f);
  EXPECT_EQ(Count(3, KIND_FIREBALL), 0);
  // Everything at the ground point.
  ASSERT_EQ(Count(3, KIND_BANG2), 1);
  for (DisplayObject* o : List(3)) {
    if (o->kind != KIND_BANG2) continue;
    EXPECT_EQ(static_cast<CBang2*>(o)->type, 1);
    // The flash sits half a unit above the ground point, not at the ball, which is some 500 units
    // higher.
    EXPECT_NEAR(Vec3Length(o->pos - (kGround + Vector3{0, 0.5f, 0})), 0, 1e-4f);
  }
  EXPECT_GE(Count(1, KIND_SPARK), 25);
  EXPECT_LE(Count(1, KIND_SPARK), 34);
  // Destroyed by a fireball: the event only, no sound or fire at the building.
  EXPECT_LT(target.life, 0.0f);
  EXPECT_EQ(g_events, (std::vector<fixture::RuleEvent>{{'b', 0}}));
  EXPECT_EQ(CountSounds(SND_EXPLODE1), 1);
  EXPECT_EQ(FireSizes(4), (std::vector<float>{35}));
}

TEST_F(Ordnance, ANapalmBallCarriesItsLightAndLeavesBurningDebris) {
  auto* ball = Drop<CFireBall>({0, 10, 0}, {0, -20, 0}, 3, kGround);
  ASSERT_EQ(ball->hasLight, 1);
  EXPECT_EQ(ball->lightSlot, 0);
  // The light has its own velocity, equal to the ball's, so both travel together.
  EXPECT_EQ(g_DynamicLights[0].moving, 1);
  EXPECT_EQ(g_DynamicLights[0].velocity, (Vector3{0, -20, 0}));
  EXPECT_FLOAT_EQ(g_DynamicLights[0].light.Diffuse.b, 0.8f);
  MoveDisplayObjects(0.01f);
  EXPECT_GT(FireSizes(2).size(), 0u);  // its trail
  // The ball has 9.5 units to fall at 20 a second and bursts after about 0.48 s. Its light slot
  // has to be free again afterwards.
  Run(1.0f, 0.01f);
  EXPECT_EQ(Count(3, KIND_FIREBALL), 0);
  EXPECT_EQ(g_DynamicLights[0].active, 0);
  int burning = 0;
  // The kind is tested first, so the cast is applied to fragments alone; each burning one adds 1.
  for (DisplayObject* o : List(0)) burning += o->kind == KIND_FRAGMENT && static_cast<CFragment*>(o)->trailFlag;
  EXPECT_GE(burning, 15);
  EXPECT_LE(burning, 24);
}

TEST_F(Ordnance, EightLightSlotsAtMost) {
  // Ten bombs burst at nearly the same time, more than there are light slots; the explosions
  // beyond that go without a light.
  for (int i = 0; i < 10; ++i) Drop<CBomb>({float(i) + 1, 1, 1}, {0, -50, 0}, 1, {float(i) + 1, kGroundHeight, 1});
  Run(0.05f, 0.01f);
  int lit = 0;
  for (const DynamicLight& light : g_DynamicLights) lit += light.active;
  EXPECT_EQ(lit, DYNAMIC_LIGHT_SLOTS);
  // With all slots taken, the one given back is the only free one, so the next request must return
  // 3.
  ReleaseLightSlot(3);
  EXPECT_EQ(TakeLightSlot(PointLight({1, 1, 1}, {}, 10), 1, false, {}), 3);
}

TEST_F(Ordnance, DebrisFallsFasterAtHigherFrameRates) {
  auto* slow = new CFragment({0, 100, 0}, {}, 1);
  auto* fast = new CFragment({0, 100, 0}, {}, 1);
  AddMeshObject(slow, 1);
  AddMeshObject(fast, 1);
  // Both fragments live through one second. Gravity takes 0.5 off the velocity per step whatever
  // its length, so 10 steps give -5 and 100 steps give -50.
  for (int i = 0; i < 10; ++i) slow->Move(0.1f);
  for (int i = 0; i < 100; ++i) fast->Move(0.01f);
  EXPECT_FLOAT_EQ(slow->vel.y, -5.0f);
  EXPECT_FLOAT_EQ(fast->vel.y, -50.0f);
  EXPECT_LT(fast->pos.y, slow->pos.y);
}

TEST_F(Ordnance, AFragmentStandsStillWithoutTime) {
  CFragment piece({1, 2, 3}, {4, 5, 6}, 0);
  // A step of zero time must change nothing. Gravity is applied per step, so without this rule the
  // fragment would gain speed while time stands still.
  EXPECT_EQ(piece.Move(0), 0);
  EXPECT_EQ(piece.pos, (Vector3{1, 2, 3}));
  EXPECT_EQ(piece.vel, (Vector3{4, 5, 6}));
  EXPECT_EQ(piece.tumble, Vector3{});
}

TEST_F(Ordnance, AFragmentBurnsOutWithALastFire) {
  auto* piece = new CFragment({0, 100, 0}, {}, 0);
  AddMeshObject(piece, 1);
  EXPECT_GE(piece->burnTime, 1.5f);
  EXPECT_LE(piece->burnTime, 2.5f);
  EXPECT_LE(std::abs(piece->tumbleRate.x), 0.1f);
  EXPECT_LE(std::abs(piece->tumbleRate.y), 0.2f);
  EXPECT_LE(std::abs(piece->tumbleRate.z), 0.5f);
  // Copied because the fragment is deleted when it burns out, before the last checks.
  const float burn = piece->burnTime;
  // Stops 0.02 s short of the drawn burn time; the next run carries it 0.03 s past.
  Run(burn - 0.02f, 0.01f);
  EXPECT_EQ(Count(0, KIND_FRAGMENT), 1);
  EXPECT_TRUE(FireSizes(2).empty());
  Run(0.05f, 0.01f);
  EXPECT_EQ(Count(0, KIND_FRAGMENT), 0);
  EXPECT_EQ(FireSizes(2), (std::vector<float>{5}));
}

TEST_F(Ordnance, BurningPartsTrailFireByTheirAircraft) {
  struct Case {
    std::int32_t aircraft;
    float size;
  };
  for (const Case& c : {Case{0, 5}, Case{13, 5}, Case{14, 10}, Case{16, 20}, Case{17, 10}, Case{18, 30}}) {
    // Fresh lists for each case, so the fire found afterwards can only come from this fragment.
    ClearDisplayLists();
    CreateListStubs();
    auto* part = new CFragment({0, 100, 0}, {}, 1);
    part->trailFlag = 1;
    part->partFlag = 1;
    part->aircraftType = c.aircraft;
    AddMeshObject(part, 1);
    part->Move(0.01f);
    EXPECT_EQ(FireSizes(2), (std::vector<float>{c.size})) << c.aircraft;
  }
  ClearDisplayLists();
  CreateListStubs();
  // Without partFlag the fragment is ordinary debris, and its trail has size 2 instead of one
  // chosen by aircraft type.
  auto* debris = new CFragment({0, 100, 0}, {}, 1);
  debris->trailFlag = 1;
  AddMeshObject(debris, 1);
  debris->Move(0.01f);
  EXPECT_EQ(FireSizes(2), (std::vector<float>{2}));
}

TEST_F(Ordnance, APartTurnsFromTheAircraftsOrientation) {
  CFragment part({10, 20, 30}, {}, 0);
  part.partFlag = 1;
  part.startOrientation = MatrixRotationY(kPi / 2);
  // No tumbling, so the rotation that remains is the one taken over from the aircraft.
  part.tumbleRate = {};
  part.Move(0.001f);
  // Rotation stands before translation: the part turns about its own centre and is then moved to
  // its place. The other order would swing its position around the origin.
  const Matrix expected = MatrixRotationY(kPi / 2) * MatrixTranslation(10, 20, 30);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(part.world(i, j), expected(i, j), 1e-4f);
}

TEST_F(Ordnance, ACartridgeCaseFallsForOneAndAHalfSeconds) {
  g_FixedModels[FIXED_GILZA1] = 55;
  auto* gilza = new CGilza({0, 10, 0}, {1, 2, 0});
  AddMeshObject(gilza, 1);
  EXPECT_EQ(gilza->mesh, 55);
  EXPECT_EQ(gilza->kind, KIND_FRAGMENT);
  MoveDisplayObjects(0.5f);
  // One step takes 0.05 off the upward velocity, giving 1.95.
  EXPECT_FLOAT_EQ(gilza->vel.y, 2 - 0.05f);
  EXPECT_NEAR(gilza->world(3, 1), gilza->pos.y, 1e-4f);
  MoveDisplayObjects(0.5f);
  EXPECT_EQ(Count(0, KIND_FRAGMENT), 1);
  // The third step of 0.5 s brings the age to 1.5 s, and the case is removed.
  MoveDisplayObjects(0.5f);
  EXPECT_EQ(Count(0, KIND_FRAGMENT), 0);
}

TEST_F(Ordnance, TheGroundRayMeetsTheTerrainFromAbove) {
  // From a height of 100 the ray drops 99.5 units at 45 a second while moving 30 a second in z:
  // 99.5 x 30 / 45 = 66.33, so it lands at z = 86.33.
  EXPECT_NEAR(Vec3Length(GroundPoint({10, 100, 20}, {0, -45, 30}) - Vector3{10, kGroundHeight, 20 + 99.5f * 30 / 45}), 0,
              1e-2f);
  // Faces are hit from their front only: climbing or level flight misses the ground.
  EXPECT_EQ(GroundPoint({0, 100, 0}, {0, 10, 10}), kNoGroundPoint);
  EXPECT_EQ(GroundPoint({0, 100, 0}, {0, 0, 10}), kNoGroundPoint);
  // With no land layers there is no terrain to hit, so even a ray pointing straight down finds no
  // ground point.
  g_MissionInfo.landLayerCount = 0;
  EXPECT_EQ(GroundPoint({0, 100, 0}, {0, -10, 0}), kNoGroundPoint);
}

}  // namespace
