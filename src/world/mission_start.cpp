// The game's mission start in its order (the random sequence of the mission depends on
// that order), and the world's end at shutdown.
#include "world/mission_start.h"

#include <chrono>

#include "assets/model_set.h"
#include "core/random.h"
#include "mission/catalogue.h"
#include "mission/mission.h"
#include "world/enemy/enemy.h"
#include "world/game.h"
#include "world/game_local.h"
#include "world/guns.h"
#include "world/input_values.h"
#include "world/lights.h"
#include "world/objects.h"
#include "world/player_hooks.h"
#include "world/rules_hooks.h"
#include "world/sound_hooks.h"


namespace {
std::string g_MissionScript;
}  // namespace

void SetMissionScript(std::string text) { g_MissionScript = std::move(text); }

namespace {

double NoTime() { return 0; }
std::uint32_t ClockSeed() {
  using namespace std::chrono;
  return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
bool NotBriefing() { return false; }
HRESULT TextureMade(int) { return S_OK; }
void NoWindow() {}
void NoError(int) {}

struct Propeller {
  Vector3 offset;
};
struct PropellerSet {
  const Propeller* propellers;
  int count;
  float spinRate;
  float scale;
};
constexpr Propeller kBomber1[] = {{{8.2f, -0.5f, -5.5f}}, {{-8.2f, -0.5f, -5.5f}}};
constexpr Propeller kBomber2[] = {{{6.8f, 0, -5}}, {{-6.8f, 0, -5}}, {{14.5f, 0.55f, -3.8f}}, {{-14.5f, 0.55f, -3.8f}}};
constexpr Propeller kA20[] = {{{9.1f, 0, -5.5f}}, {{-9.1f, 0, -5.5f}}};
constexpr Propeller kB17[] = {{{9, 0.7f, -18}}, {{-9, 0.7f, -18}}, {{18, 1.7f, -15.2f}}, {{-18, 1.7f, -15.2f}}};
constexpr PropellerSet kBomber1Set{kBomber1, 2, 16.6f, 1.5f};
constexpr PropellerSet kBomber2Set{kBomber2, 4, 13.0f, 1.41f};
constexpr PropellerSet kA20Set{kA20, 2, 16.6f, 1.5f};
constexpr PropellerSet kB17Set{kB17, 4, 16.6f, 1.41f};

void AddPropellers(const PropellerSet& set, std::int32_t parentType, std::int32_t index) {
  DisplayObject* previous = nullptr;
  for (int i = 0; i < set.count; ++i) {
    const Vector3& o = set.propellers[i].offset;
    auto* p = new (std::nothrow) CZRotate(0, 0, 0);
    if (!p) continue;
    p->offset = o;
    p->spinRate = set.spinRate;
    p->scale = MatrixScaling(set.scale, set.scale, set.scale);
    p->parentType = parentType;
    p->parentIndex = index;
    p->mesh = g_FixedModels[FIXED_ROTORBOMB1];
    p->angle = 0;
    p->detached = 0;
    if (previous)
      InsertAfter(previous, p);
    else
      AddMeshObject(p, 1);
    previous = p;
  }
}

void AddAllPropellers() {
  const MissionInfo& m = g_MissionInfo;
  for (std::size_t i = 0; i < m.buildings.size(); ++i) {
    if (m.buildings[i].type == BUILDING_BOMBER1) AddPropellers(kBomber1Set, CRotate::PARENT_BUILDING, std::int32_t(i));
    if (m.buildings[i].type == BUILDING_BOMBER2) AddPropellers(kBomber2Set, CRotate::PARENT_BUILDING, std::int32_t(i));
  }
  for (std::size_t i = 0; i < m.envObjects.size(); ++i) {
    const std::string& file = m.envObjects[i].fileName;
    if (file == "a20g_e.x") AddPropellers(kA20Set, CRotate::PARENT_ENVIRONMENT, std::int32_t(i));
    if (file == "b17_e.x") AddPropellers(kB17Set, CRotate::PARENT_ENVIRONMENT, std::int32_t(i));
  }
}

void ChooseGuns() {
  static constexpr std::array<std::pair<std::uint32_t, std::int32_t>, CHEAT_COUNT> kSets{{
      {0, 0}, {0x1FF, 0}, {7, 0}, {0x78, 3}, {0x1E0, 5}}};
  g_Gun.available = g_MissionInfo.availableGuns;
  g_Gun.current = g_MissionInfo.defaultGun;
  for (int set = CHEAT_ALL_WEAPONS; set < CHEAT_COUNT; ++set)
    if (g_CheatFlags[std::size_t(set)]) {
      g_Gun.available = kSets[std::size_t(set)].first;
      g_Gun.current = kSets[std::size_t(set)].second;
    }
  if (g_Gun.current < 0 || g_Gun.current >= GUN_COUNT) g_Gun.current = 0;
  g_Gun.available |= 1u << g_Gun.current;  // the gun in hand is always usable
}

HRESULT MakeSuns() {
  MissionInfo& m = g_MissionInfo;
  const int count = std::min(m.sunCount, MAX_SUNS);
  for (int i = 0; i < count; ++i) {
    SunDesc& sun = m.suns[std::size_t(i)];
    sun.pos = 10.0f * Vec3Normalize(sun.pos);
    if (sun.flare) AddLensFlares(sun.pos);
  }
  // One CSun per sun of the script, in g_pSun by its index; their discs are the display's.
  CreateSuns();
  return S_OK;
}

void SetSunLight() {
  D3DLIGHT8 light;
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Direction = g_MissionInfo.sunCount > 0 ? -Vec3Normalize(g_MissionInfo.suns[0].pos) : Vector3{0, -1, 0};
  g_LightDevice.SetLight(0, light);
  g_LightDevice.LightEnable(0, true);
  ClearLightSlots();
}

}  // namespace

constexpr WorldShell kQuietShell{NoTime, ClockSeed, NotBriefing, TextureMade, NoWindow, NoError};

WorldShell g_WorldShell = kQuietShell;

void ResetWorldShell() { g_WorldShell = kQuietShell; }

HRESULT StartMission(int advance) {
  ConnectRules();
  if (!g_pShip) g_pShip = new (std::nothrow) CShip();
  ReleaseMissionModels();
  // 1.-2. The previous tables go; a retry loses what the failed attempt earned.
  FreeMission();
  g_Campaign.mission += advance;
  if (advance == 1)
    g_Rules.missionStartScore = g_Campaign.score;
  else
    g_Campaign.score = g_Rules.missionStartScore;
  // 3. The mission's random sequence.
  SeedRandom(g_WorldShell.missionSeed());
  g_Rules.lastUpdateTime = 0;
  // 4.-5. Lists and counts.
  ResetMissionState();
  ClearRadio();
  // 6.-7. Bonus flags and the crush chain; the types in use went with the reset.
  g_Rules.accuracyBonusAdded = g_Rules.levelBonusAdded = 0;
  g_Rules.crush = {};
  g_Rules.destroyed = 0;
  g_Rules.friendlyLossTimer = g_Rules.hintTimer = 0;
  g_Rules.soundsStarted = 0;
  g_CheatFlags[CHEAT_NUKE] = 0;
  ResetSceneryAnimation();
  // 8. The script, with its aircraft.
  EnemyMaker maker;
  if (g_MissionScript.empty())
    LoadMission(g_Campaign.episode, g_Campaign.mission, g_Campaign.skill, maker);
  else
    ParseMission(g_MissionScript.data(), g_MissionScript.size(), g_Campaign.skill, maker);
  // 9.-10. Guns and the crosshair.
  ChooseGuns();
  g_WorldShell.aimTexture(AimGroup(g_Gun.current));
  // 11. Models.
  ReleaseEnemyModels();
  LoadEnemyModels(kAircraftBodies);
  LoadMissionModels();
  // The sky layers' meshes, coloured and lowered for this mission (without them the sky
  // is the clear colour alone).
  LoadSkyModels();
  // 12.-13. The launcher's rockets and the gun.
  g_pShip->rocketSlots = {};
  if (g_Gun.current == GUN_ROCKETS) LoadLauncherRockets();
  if (FAILED(LoadGunModel(g_Gun.current))) g_WorldShell.closeWindow();
  // 14. Statistics.
  g_Rules.enemiesAtStart = g_MissionInfo.enemyTotal;
  g_Rules.shots = g_Rules.hits = 0;
  g_Rules.buildingsAtStart = g_Rules.buildingsLeft = std::int32_t(g_MissionInfo.buildingCount);
  // 15.-16. Propellers, grass, snow and rain.
  AddAllPropellers();
  BuildGrass();
  BuildSnow();
  SeedRain();
  // 17.-18. The weather's and the air's loops.
  if (g_MissionInfo.rainCount)
    g_SoundHooks.playSegment(SEG_RAIN1);
  else
    g_SoundHooks.stopSegment(SEG_RAIN1);
  if (g_MissionInfo.landLayerCount > 0 && g_MissionInfo.landLayers[0].landType == LAND_AIR)
    g_SoundHooks.playSegment(SEG_BOMBER);
  else
    g_SoundHooks.stopSegment(SEG_BOMBER);
  // 19.-20. Suns, flares and the sun light.
  if (HRESULT hr = MakeSuns(); FAILED(hr)) return hr;
  SetSunLight();
  // 21. The platform, hidden for 2 s.
  ResetGunPlatform();
  g_InputValues.aimX = g_InputValues.aimY = g_InputValues.joystickX = g_InputValues.joystickY = 0;
  g_InputValues.fire = 0;
  // 22. The music is the shell's (it starts it after this returns).
  return S_OK;
}

void EndWorld() {
  StopGunLoop();
  ClearDisplayLists();
  delete g_pLightning;
  g_pLightning = nullptr;
  DeleteSuns();
  delete g_pShip;
  g_pShip = nullptr;
  ReleaseEnemyModels();
  ReleaseMissionModels();
  FreeWeather();
  FreeMission();
  DropRuleEvents();
  ResetPlayerHooks();
}
