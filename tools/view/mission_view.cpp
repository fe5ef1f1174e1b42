// A mission's scene as the player first sees it: the script read and its models loaded as
// at mission start, then drawn from the gun by the game's own world frame (no gun, aircraft
// or HUD: nothing has flown yet).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assets/mesh.h"
#include "assets/model_set.h"
#include "mission/mission.h"
#include "render/camera.h"
#include "render/display.h"
#include "render/render_cache.h"
#include "render/world_frame.h"
#include "world/effects.h"
#include "view.h"
#include "world/enemy/enemy.h"
#include "world/mission_start.h"
#include "world/objects.h"

namespace view {

namespace {

// The game's play projection: its aspect is 1 whatever the screen's.
constexpr float kFieldOfView = kPi / 4, kAspect = 1.0f, kNearPlane = 1.0f, kFarPlane = 3000.0f;
constexpr std::uint32_t kShotWidth = 640, kShotHeight = 480;
// Buildings dropped this low found no land and are not drawn.
constexpr float kLostBuildingY = -350.0f;

// A record's count, never past its table (nor below 0).
std::uint32_t Clamped(std::int64_t count, std::size_t size) {
  return std::uint32_t(std::clamp<std::int64_t>(count, 0, std::int64_t(size)));
}

// What mission start does before the script is read, then the reading and the model loads
// in the game's order (the aircraft's own models are not needed here).
void LoadMissionScene(const std::string& script) {
  ResetMissionState();
  EnemyMaker maker;
  ParseMission(script.data(), script.size(), SKILL_PRO, maker);
  if (FAILED(LoadMissionModels()) || FAILED(LoadSkyModels()))
    std::fprintf(stderr, "flakton-view: the mesh registry is full; the scene is incomplete\n");
}

// What of the script will not show: meshes the pack lacks or the game cannot read, and
// buildings that found no land to stand on.
std::string SceneProblems() {
  const MissionInfo& m = g_MissionInfo;
  std::vector<std::string> missing;
  auto check = [&](std::int32_t slot, const std::string& name) {
    const bool shown = slot >= 0 && slot < kMeshSlotCount && g_MeshRegistry[slot].systemMesh;
    if (!shown && std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(name);
  };
  for (std::uint32_t i = 0; i < Clamped(m.landLayerCount, m.landLayers.size()); ++i)
    check(m.landLayers[i].mesh, m.landLayers[i].fileName);
  for (std::uint32_t i = 0; i < Clamped(m.skyLayerCount, m.skyLayers.size()); ++i) {
    const std::int32_t kind = m.skyLayers[i].skyMesh;
    if (kind >= 0 && kind < SKY_MESH_COUNT) check(m.skyLayers[i].mesh, kSkyMeshes[std::size_t(kind)].meshFile);
  }
  int lost = 0;
  for (std::uint32_t i = 0; i < Clamped(m.buildingCount, m.buildings.size()); ++i) {
    const BuildingDesc& b = m.buildings[i];
    if (b.type >= 0 && b.type < BUILDING_TYPE_COUNT) check(b.mesh, kBuildingTypes[std::size_t(b.type)].intactModel);
    if (b.pos.y <= kLostBuildingY) ++lost;
  }
  for (std::uint32_t i = 0; i < Clamped(m.envCount, m.envObjects.size()); ++i)
    check(m.envObjects[i].mesh, m.envObjects[i].fileName);
  for (std::uint32_t i = 0; i < Clamped(m.alphaCount, m.alphaObjects.size()); ++i)
    check(m.alphaObjects[i].mesh, m.alphaObjects[i].fileName);

  std::string problems;
  if (!missing.empty()) {
    problems = "not in the mesh pack or unreadable:";
    for (const std::string& name : missing) problems += " " + name;
  }
  if (lost > 0) {
    if (!problems.empty()) problems += "; ";
    problems += std::to_string(lost) + (lost == 1 ? " building has" : " buildings have") + " no land under it";
  }
  return problems;
}

void FreeMissionScene() {
  ReleaseMissionModels();
  for (LandLayer& layer : g_MissionInfo.landLayers) {
    g_MeshRegistry.Release(layer.mesh);
    layer.mesh = -1;
  }
  for (SkyLayer& layer : g_MissionInfo.skyLayers) {
    g_MeshRegistry.Release(layer.mesh);
    layer.mesh = -1;
  }
  ClearDisplayLists();
  FreeMission();
}

// The light the display sets from the first sun: white, shining from the sun towards the
// origin. A sun at the origin leaves the scene to the ambient colour.
void SetSunLight(Device& device) {
  const Vector3 sun = g_MissionInfo.suns[0].pos;
  if (sun == Vector3{}) {
    device.LightEnable(0, false);
    return;
  }
  D3DLIGHT8 light;
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Position = -sun;
  light.Direction = Vec3Normalize(-sun);
  light.Range = 1000.0f;
  device.SetLight(0, light);
  device.LightEnable(0, true);
}

}  // namespace

void DrawMissionWorld(Device& device, const Vector3& eye, const Vector3& lookAt,
                      const std::function<void(Device&)>& overlay) {
  g_pd3dDevice = &device;
  g_Camera.SetView(eye, lookAt, {0, 1, 0});
  device.SetTransform(D3DTS_PROJECTION, g_Camera.projection);
  g_WorldFrameHooks.hud = overlay;
  DrawDisplayList();
  g_WorldFrameHooks.hud = nullptr;
}

namespace {

// Looking from the origin along the turn.
void DrawMissionWorld(Device& device, const Turn& turn, const std::function<void(Device&)>& overlay = {}) {
  const Vector3 gaze{std::sin(turn.yaw) * std::cos(turn.pitch), std::sin(turn.pitch),
                     std::cos(turn.yaw) * std::cos(turn.pitch)};
  view::DrawMissionWorld(device, Vector3{0, 0, 0}, gaze, overlay);
}

void DrawMissionLabels(Device& device, Labels& labels, const std::string& title, const std::string& problems,
                       const Turn& turn) {
  const MissionInfo& m = g_MissionInfo;
  char text[160];
  std::snprintf(text, sizeof text, "%u land, %u sky layers; %u buildings, %d scenery, %d alpha objects",
                m.landLayerCount, m.skyLayerCount, m.buildingCount, m.envCount, m.alphaCount);
  labels.Draw(device, 6, 6, title + ": " + m.name, 0xFFFFFFFF, 1);
  labels.Draw(device, 6, 6 + Labels::kLineHeight, text, 0xFFD0D8E0, 1);
  labels.Draw(device, 6, 6 + 2 * Labels::kLineHeight, problems, 0xFFFF7060, 1);
  std::snprintf(text, sizeof text, "heading %.0f  pitch %.0f   drag/arrows turn  F12 screenshot  Esc quit",
                double(turn.yaw * 180 / kPi), double(turn.pitch * 180 / kPi));
  const PresentParameters& p = device.GetPresentParameters();
  labels.Draw(device, 6, float(p.backBufferHeight) - Labels::kLineHeight - 4, text, 0xFFD0D8E0, 1);
}

// The scene's life on one device: the tables, the mission's models and the camera.
class MissionScene {
 public:
  MissionScene(Device& device, const std::string& script, const std::string& title) : tables_(device) {
    LoadMissionScene(script);
    problems = SceneProblems();
    if (!problems.empty()) std::fprintf(stderr, "flakton-view: %s: %s\n", title.c_str(), problems.c_str());
    SetSunLight(device);
    g_Camera.SetProjection(kFieldOfView, kAspect, kNearPlane, kFarPlane);
    CreateSuns();
    CreateSunTextures(device, tables_.Textures());
    D3DMATERIAL8 material;
    material.Diffuse = material.Ambient = {1, 1, 1, 1};
    g_MeshRenderCache.SetMaterial(material);
  }
  ~MissionScene() {
    ReleaseSunTextures();
    DeleteSuns();
    FreeMissionScene();
    g_pd3dDevice = nullptr;
  }
  MissionScene(const MissionScene&) = delete;
  MissionScene& operator=(const MissionScene&) = delete;

  std::string problems;  // empty when everything shows

 private:
  MeshTables tables_;
};

}  // namespace

int BrowseMission(Window& window, Device& device, const std::string& script, const std::string& title,
                  const std::string& screenshotFolder) {
  MissionScene scene(device, script, title);
  Labels labels;
  if (!labels.Create(device)) return 1;
  Turn turn;
  Interaction in;
  in.window = &window;
  in.device = &device;
  in.turn = &turn;
  in.screenshotFolder = screenshotFolder;
  in.drawFrame = [&](float) {
    DrawMissionWorld(device, turn, [&](Device& d) { DrawMissionLabels(d, labels, title, scene.problems, turn); });
  };
  RunInteractive(in);
  return 0;
}

int WriteMissionShot(const std::string& script, const std::string& title, const std::string& outPath) {
  std::unique_ptr<Device> device = CreateOffscreenDevice(kShotWidth, kShotHeight);
  if (!device) return 1;
  Image frame;
  {
    MissionScene scene(*device, script, title);
    DrawMissionWorld(*device, Turn{});
    if (!ReadBackBuffer(*device, frame)) {
      std::fprintf(stderr, "flakton-view: cannot read the frame back\n");
      return 1;
    }
  }
  if (!WritePng(outPath, frame)) return 1;
  std::printf("flakton-view: %s (%u x %u)\n", outPath.c_str(), frame.width, frame.height);
  return FinishRun();
}

}  // namespace view
