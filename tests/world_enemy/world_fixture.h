// What the enemy tests share: a small world (flat ground at y = 0 as the first land layer,
// paths, buildings) and the interfaces of the later parts filled with recorders: the rule
// events, the sounds and the guns' rounds.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "assets/mesh.h"
#include "assets/model_set.h"
#include "core/random.h"
#include "mission/mission.h"
#include "world/effects.h"
#include "world/enemy/enemy.h"
#include "world/enemy/ordnance.h"
#include "world/lights.h"
#include "world/mission_start.h"
#include "world/objects.h"
#include "world/player_hooks.h"
#include "world/rules_hooks.h"
#include "world/sound_hooks.h"

namespace fixture {

struct RuleEvent {
  char what;  // 's' shot down, 'd' destroyed, 'b' building destroyed
  std::int32_t number;
  friend bool operator==(const RuleEvent&, const RuleEvent&) = default;
};
struct SoundPlay {
  int sound;
  Vector3 at;
};
struct RoundFired {
  Vector3 pos, vel;
  int gunType;
};

inline std::vector<RuleEvent> g_events;
inline std::vector<SoundPlay> g_sounds;
inline std::vector<RoundFired> g_rounds;
inline bool g_nuke = false;

// A round of the guns as the sprite pass sees one.
class TestRound : public CTracerRound {
 public:
  TestRound(const Vector3& p, const Vector3& v) : CTracerRound(KIND_GUNBULLET, p.x, p.y, p.z, v.x, v.y, v.z) {}
};

// The slot the ground mesh takes; the tests have no device, so no other mesh is loaded.
constexpr int kGroundSlot = kMeshSlotCount - 1;
constexpr float kGroundHeight = 0.5f;
constexpr std::size_t kBuildingRoom = 64;

class World : public ::testing::Test {
 public:
  void SetUp() override {
    g_MissionInfo = MissionInfo{};
    ResetMissionState();
    // Room for every building a test adds, so the references AddBuilding hands out stay.
    g_MissionInfo.buildings.reserve(kBuildingRoom);
    ClearLightSlots();
    SeedRandom(20240611);
    g_events.clear();
    g_sounds.clear();
    g_rounds.clear();
    g_nuke = false;
    g_RuleEvents = {[](std::int32_t seq, std::int32_t) { g_events.push_back({'s', seq}); },
                    [](std::int32_t seq, std::int32_t) { g_events.push_back({'d', seq}); },
                    [](std::int32_t index) { g_events.push_back({'b', index}); }, [] { return g_nuke; }};
    g_SoundHooks.playSound3D = [](int sound, Vector3 at) { g_sounds.push_back({sound, at}); };
    g_PlayerHooks.NewGunBullet = [](const Vector3& p, const Vector3& v, int gun, const Matrix&) -> DisplayObject* {
      g_rounds.push_back({p, v, gun});
      return new TestRound(p, v);
    };
    MakeGround(LAND_GROUND);
  }
  void TearDown() override {
    ClearDisplayLists();
    delete g_pLightning;
    g_pLightning = nullptr;
    g_MeshRegistry[kGroundSlot].systemMesh.reset();
    g_MissionInfo = MissionInfo{};
    DropRuleEvents();
    g_SoundHooks = SilentSoundHooks();
    ResetPlayerHooks();
    ClearLightSlots();
  }

  // A square of ground 8000 units across at y = 0.5 (ground points with a zero coordinate
  // count as no ground), faces up.
  static void MakeGround(std::int32_t landType) {
    auto mesh = std::make_unique<SystemMesh>();
    mesh->fvf = kMeshFvf;
    mesh->stride = kMeshStride;
    mesh->vertices.resize(4 * kMeshStride);
    constexpr float L = 4000, y = kGroundHeight;
    const Vector3 corners[4] = {{-L, y, -L}, {-L, y, L}, {L, y, -L}, {L, y, L}};
    for (std::uint32_t i = 0; i < 4; ++i) mesh->SetPosition(i, corners[i]);
    mesh->indices = {0, 1, 2, 1, 3, 2};
    g_MeshRegistry[kGroundSlot].systemMesh = std::move(mesh);
    g_MissionInfo.landLayerCount = 1;
    g_MissionInfo.landLayers[0].mesh = kGroundSlot;
    g_MissionInfo.landLayers[0].landType = landType;
  }

  static void AddPath(std::vector<Vector3> points) {
    PathDesc path;
    path.count = std::int32_t(points.size());
    path.points = std::move(points);
    g_MissionInfo.paths.push_back(path);
    g_MissionInfo.pathCount = std::int32_t(g_MissionInfo.paths.size());
  }

  static BuildingDesc& AddBuilding(const Vector3& at, float life) {
    EXPECT_LT(g_MissionInfo.buildings.size(), kBuildingRoom);
    BuildingDesc b;
    b.type = 3;  // HOUSE1
    b.pos = at;
    b.size = 10;
    b.life = life;
    b.damagedLife = 0.7f * life;
    g_MissionInfo.buildings.push_back(b);
    g_MissionInfo.buildingCount = std::uint32_t(g_MissionInfo.buildings.size());
    return g_MissionInfo.buildings.back();
  }

  // An aircraft in the air on path 0, as the script reader makes one and STARTUP births it.
  static CEnemyShip* Launch(std::uint32_t type, const Vector3& at, float yaw = 0, float speed = 60,
                            float maxSpeed = 120, std::int32_t seqNo = 0) {
    auto* ship = new CEnemyShip(at.x, at.y, at.z, 0, 0, 0, type, speed, 30, maxSpeed, SKILL_PRO);
    ship->yaw = yaw;
    ship->pathListLen = 1;
    ship->seqNo = seqNo;
    ++g_MissionInfo.enemiesInAir;
    g_MissionInfo.intruderCount = std::max(g_MissionInfo.intruderCount, seqNo + 1);
    Birth(ship);
    return ship;
  }

  static std::vector<DisplayObject*> List(int n) {
    std::vector<DisplayObject*> objects;
    for (DisplayObject* o = g_pDisplayList[n]; o; o = o->next)
      if (o->kind != KIND_STUB) objects.push_back(o);
    return objects;
  }
  static int Count(int n, std::uint32_t kind) {
    int count = 0;
    for (DisplayObject* o : List(n)) count += o->kind == kind ? 1 : 0;
    return count;
  }
  static bool InList(int n, const DisplayObject* object) {
    for (DisplayObject* o = g_pDisplayList[n]; o; o = o->next)
      if (o == object) return true;
    return false;
  }
  static int CountEvents(char what) {
    int count = 0;
    for (const RuleEvent& e : g_events) count += e.what == what ? 1 : 0;
    return count;
  }
  static int CountSounds(int sound) {
    int count = 0;
    for (const SoundPlay& s : g_sounds) count += s.sound == sound ? 1 : 0;
    return count;
  }

  // Frames of the world's walk at a fixed step.
  static void Run(float seconds, float dt = 0.02f) {
    for (float t = 0; t < seconds; t += dt) MoveDisplayObjects(dt);
  }
};

}  // namespace fixture
