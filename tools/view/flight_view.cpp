// A flight test: one aircraft of a type on a loop round the gun over the first episode's
// coast, one house to attack, flown by the game's own pilot, weapons, wrecks and sprites
// at a fixed step, seen by a camera that follows it, drawn by the game's world frame.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "assets/mesh.h"
#include "assets/model_set.h"
#include "assets/texture_create.h"
#include "mission/mission.h"
#include "platform/window.h"
#include "render/camera.h"
#include "render/display.h"
#include "render/render_cache.h"
#include "render/vertex.h"
#include "view.h"
#include "world/effects.h"
#include "world/enemy/enemy.h"
#include "world/enemy/ordnance.h"
#include "world/lights.h"
#include "world/mission_start.h"
#include "world/objects.h"

namespace view {

namespace {

// Builds a small mission from a generated script and flies one aircraft through it, either in a
// window or into PNG shots. A Flight fills the game's global state when it is made and empties it
// when it ends, so only one should exist at a time. Step() moves the world by a fixed time and
// lets the camera follow the aircraft; Draw() shows the result. FlyAircraft() drives both, by the
// frame time in a window and without waiting off screen.
constexpr float kStep = 0.02f;  // seconds of world time per update
constexpr std::uint32_t kShotWidth = 640, kShotHeight = 480;
constexpr float kFieldOfView = kPi / 4, kAspect = 1.0f, kNearPlane = 1.0f, kFarPlane = 3000.0f;

// The first script name of each type.
constexpr const char* kTypeNames[AIRCRAFT_TYPE_COUNT] = {
    "ZERO",        "KI48",   "ME109",  "ME109_2", "BOMBER1",  "BOMBER2",  "AH64A",
    "AH64D",       "EUROCOPTER", "EUROCOPTER2", "KA50", "KA50_2", "MI24", "SU25",
    "A_CRAFT1",    "A_CRAFT2", "A_CRAFT3", "A_CRAFT4", "A_CRAFT5"};

// The loop is wider and higher for the big alien craft.
std::string FlightScript(int type) {
  // type must be from 0 to AIRCRAFT_TYPE_COUNT - 1, because it indexes kTypeNames below without a
  // check.
  const float r = type == 16 || type == 18 ? 900.0f : 450.0f;
  const float h = type == 16 || type == 18 ? 400.0f : 140.0f;
  char text[2048];
  // The path is a square of side 2r round the origin at height h. The aircraft starts 300 units
  // outside the last corner: with r = 450, at x = -750.
  std::snprintf(text, sizeof text,
                "missionname { Flight test }\n"
                "land {\n land_layers 1\n land file \"e1_coast.x\"\n landtype GROUND\n landmove 0 0\n"
                " landlayerblend OFF\n layer argb 255 255 255 255\n layer_y 0 0 0\n viewheight 4.0\n"
                " building count 1\n building HOUSE1\n  pos 0 -3000 220\n  size 8.9\n  scale 1 1 1\n"
                "  rotation 0 0 0\n  life 100000\n}\n"
                "sky {\n clouds_layers 0\n sky argb 255 100 140 205\n ambient 255 110 110 110\n suncount 1\n"
                " sunpos 500 350 1200\n sunsize 60\n suntype sun\n flare off\n raincount 0\n snowcount 0\n}\n"
                "path {\n pathcount 1\n pathpointcount 4\n  %.0f %.0f %.0f  %.0f %.0f %.0f  %.0f %.0f %.0f  %.0f %.0f %.0f\n}\n"
                "aircrafts {\n total on level 1\n intruder type %s\n  pos %.0f %.0f %.0f\n  vel 40 40 110\n"
                "  orient 0 1.57 0\n  paths 1\n  birth STARTUP\n}\n",
                r, h, r, r, h, -r, -r, h, -r, -r, h, r, kTypeNames[type], -r - 300, h, r);
  return text;
}

// The kind range is what makes the cast valid. Callers look the aircraft up afresh and handle
// null, so no pointer is kept while the world moves and objects may go.
CEnemyShip* FlyingAircraft() {
  for (DisplayObject* o = g_pDisplayList[0]; o; o = o->next)
    if (o->kind >= KIND_AIRCRAFT_FIRST && o->kind <= KIND_AIRCRAFT_LAST) return static_cast<CEnemyShip*>(o);
  return nullptr;
}

// The mission, its models, the sprite textures and buffers, on one device for as long as
// the flight lasts.
class Flight {
 public:
  Flight(Device& device, int type) : device_(device), tables_(device) {
    ResetMissionState();
    ClearLightSlots();
    const std::string script = FlightScript(type);
    EnemyMaker maker;
    ParseMission(script.data(), script.size(), SKILL_PRO, maker);
    // The first failure skips the remaining sets, and the flight goes on with what was loaded.
    if (FAILED(LoadFixedModels()) || FAILED(LoadEnemyModels(kAircraftBodies)) || FAILED(LoadMissionModels()))
      std::fprintf(stderr, "flakton-view: the mesh registry is full; the flight is incomplete\n");
    g_Camera.SetProjection(kFieldOfView, kAspect, kNearPlane, kFarPlane);
    MakeSpriteObjects();
    // The callbacks read g_pd3dDevice when they are called, not when they are stored, so the
    // pointer can be set after them.
    g_LightDevice = {[](std::uint32_t i, const D3DLIGHT8& l) { g_pd3dDevice->SetLight(i, l); },
                     [](std::uint32_t i, bool on) { g_pd3dDevice->LightEnable(i, on); }};
    g_pd3dDevice = &device;
    // Needs the parsed mission, because the light's direction comes from its first sun.
    SetSun();
    // Without an aircraft, size_ keeps its default of 10.
    if (CEnemyShip* ship = FlyingAircraft()) size_ = ship->size;
  }
  ~Flight() {
    // Everything is let go while the device still exists, and g_pd3dDevice is cleared last. The
    // caller owns the device and must keep it until this has run.
    ClearDisplayLists();
    delete g_pLightning;
    g_pLightning = nullptr;
    ReleaseEnemyModels();
    ReleaseMissionModels();
    for (LandLayer& layer : g_MissionInfo.landLayers) {
      g_MeshRegistry.Release(layer.mesh);
      // Leaves no stale handle in the layer once its mesh is released.
      layer.mesh = -1;
    }
    FreeMission();
    for (auto& texture : g_pGameTextures) texture.reset();
    g_pSpriteArrayVB.reset();
    g_pSpriteArrayIB.reset();
    g_pSingleQuadVB.reset();
    DisconnectLightDevice();
    ClearLightSlots();
    g_pd3dDevice = nullptr;
  }
  // A copy would tear down the shared globals a second time.
  Flight(const Flight&) = delete;
  Flight& operator=(const Flight&) = delete;

  // One step of the world; the aircraft is shot down once the kill time has come.
  void Step(float killAt) {
    time_ += kStep;
    if (CEnemyShip* ship = FlyingAircraft()) {
      // A negative killAt leaves the aircraft alone. The check on life makes the shot happen once,
      // as -10 no longer passes it.
      if (killAt >= 0 && time_ >= killAt && ship->life > 0) ship->life = -10;
      // The chase camera: behind and above its flight, far enough for its size.
      const Vector3 heading = Vec3Normalize({ship->vel.x, 0, ship->vel.z});
      // The heading turned a quarter in the horizontal plane: flying along +z, (0, 0, 1), gives
      // the side (1, 0, 0).
      const Vector3 side{heading.z, 0, -heading.x};
      lookAt_ = ship->pos;
      // The offset grows with the aircraft: size 10 puts the eye 50 behind, 25 to the side and 18
      // above. Once the aircraft is gone, the camera stays where it last was.
      eye_ = ship->pos + size_ * (-5.0f * heading + 2.5f * side + Vector3{0, 1.8f, 0});
      if (eye_.y < 10) eye_.y = 10;
    }
    MoveDisplayObjects(kStep);
  }
  float Time() const { return time_; }

  void Draw() { DrawMissionWorld(device_, eye_, lookAt_, {}); }

 private:
  void MakeSpriteObjects() {
    if (FAILED(textures_.Open("Flakton.tpk")))
      std::fprintf(stderr, "flakton-view: no Flakton.tpk; the sprites are not drawn\n");
    for (int t : {TEX_SPRITES1, TEX_SPRITES2, TEX_SPRITES3, TEX_SPRITES4, TEX_SPRITES5, TEX_GROUND_COVER}) {
      std::vector<std::byte> file;
      if (textures_.Find(kGameTextureNames[std::size_t(t)], file))
        CreateTextureFromFileInMemory(device_, file, TextureParameters{}, g_pGameTextures[std::size_t(t)]);
    }
    // Direct3D 8 does not allow dynamic buffers in the managed pool, so these two use the default
    // pool; the single quad is not dynamic and can be managed.
    constexpr std::uint32_t kDynamic = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
    device_.CreateVertexBuffer(kSpriteArrayVertices * sizeof(SpriteVertex), kDynamic, SpriteVertex::kFvf,
                               D3DPOOL_DEFAULT, g_pSpriteArrayVB);
    device_.CreateIndexBuffer(kSpriteArrayIndices * 2, kDynamic, D3DFMT_INDEX16, D3DPOOL_DEFAULT, g_pSpriteArrayIB);
    device_.CreateVertexBuffer(4 * sizeof(SpriteVertex), D3DUSAGE_WRITEONLY, SpriteVertex::kFvf, D3DPOOL_MANAGED,
                               g_pSingleQuadVB);
  }
  void SetSun() {
    D3DLIGHT8 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    // Light travels from the sun towards the origin, so its direction is the sun's position
    // negated.
    light.Direction = Vec3Normalize(-g_MissionInfo.suns[0].pos);
    device_.SetLight(0, light);
    device_.LightEnable(0, true);
    D3DMATERIAL8 material;
    material.Diffuse = material.Ambient = {1, 1, 1, 1};
    g_MeshRenderCache.SetMaterial(material);
  }

  Device& device_;
  MeshTables tables_;
  TexturePack textures_;
  float time_ = 0;
  float size_ = 10;
  Vector3 eye_{0, 10, 0}, lookAt_{0, 10, 100};
};

}  // namespace

// Takes the type's number or its name in either case: "4" and "bomber1" both give 4. Text that
// matches neither gives -1, which must not reach a Flight.
int FlightType(const std::string& text) {
  for (int type = 0; type < AIRCRAFT_TYPE_COUNT; ++type)
    if (text == std::to_string(type) || strcasecmp(text.c_str(), kTypeNames[type]) == 0) return type;
  return -1;
}

int FlyAircraft(Window* window, Device* device, const FlightOptions& options, const std::string& screenshotFolder) {
  if (window && device) {
    Flight flight(*device, options.type);
    Turn turn;
    Interaction in;
    in.window = window;
    in.device = device;
    in.turn = &turn;
    in.screenshotFolder = screenshotFolder;
    // Carries time not yet stepped over to the next frame. A frame of 0.05 s runs two steps of
    // 0.02 s and leaves 0.01 s, so the flight does not depend on the frame rate.
    float owed = 0;
    in.drawFrame = [&](float dt) {
      for (owed += dt; owed >= kStep; owed -= kStep) flight.Step(options.killAt);
      flight.Draw();
    };
    RunInteractive(in);
    return 0;
  }
  std::unique_ptr<Device> offscreen = CreateOffscreenDevice(kShotWidth, kShotHeight);
  if (!offscreen) return 1;
  int status = 0;
  {
    Flight flight(*offscreen, options.type);
    std::size_t next = 0;
    // Only the next shot is looked at, so the list must be in order of time.
    while (flight.Time() < options.seconds && next < options.shots.size()) {
      flight.Step(options.killAt);
      // Half a step of slack absorbs rounding in the summed time: a shot at 1.00 s is due from
      // 0.99 s on. Each step takes one shot at most, so two with the same time come a step apart.
      if (flight.Time() + kStep / 2 < options.shots[next].first) continue;
      flight.Draw();
      Image frame;
      const std::string& path = options.shots[next++].second;
      if (!ReadBackBuffer(*offscreen, frame) || !WritePng(path, frame)) {
        std::fprintf(stderr, "flakton-view: cannot write %s\n", path.c_str());
        // The first shot that fails ends the run, and the exit status reports it.
        status = 1;
        break;
      }
      std::printf("flakton-view: %s at %.2f s (%u x %u)\n", path.c_str(), double(flight.Time()), frame.width,
                  frame.height);
    }
  }
  return status;
}

}  // namespace view
