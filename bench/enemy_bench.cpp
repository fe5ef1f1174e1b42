// What the enemies and the effects cost: one frame of Move for 30 aircraft in flight over
// buildings with their ordnance and about 500 live sprites, and the sprite passes over
// 2,000 sprites on the recording device and on the OpenGL device (llvmpipe without a GPU).
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>

#include "assets/mesh.h"
#include "core/random.h"
#include "mission/mission.h"
#include "render/camera.h"
#include "render/display.h"
#include "render/render_cache.h"
#include "render/sprites.h"
#include "render/vertex.h"
#include "world/effects.h"
#include "world/enemy/enemy.h"
#include "world/mission_start.h"
#include "world/objects.h"

namespace {

// The highest mesh slot. MakeMission puts the ground mesh here, and BM_MoveThirtyAircraft empties
// the slot when it ends.
constexpr int kGroundSlot = kMeshSlotCount - 1;

// Flat ground of two faces as the first land layer, two paths, twelve houses.
void MakeMission() {
  // The library may call a benchmark function several times while it settles on an iteration
  // count, so each call builds the mission afresh. The houses below are appended, so the reset has
  // to come before them.
  ResetMissionState();
  auto mesh = std::make_unique<SystemMesh>();
  mesh->fvf = kMeshFvf;
  mesh->stride = kMeshStride;
  mesh->vertices.resize(4 * kMeshStride);
  const Vector3 corners[4] = {{-4000, 0.5f, -4000}, {-4000, 0.5f, 4000}, {4000, 0.5f, -4000}, {4000, 0.5f, 4000}};
  for (std::uint32_t i = 0; i < 4; ++i) mesh->SetPosition(i, corners[i]);
  // The two faces share the edge between corners 1 and 2, and both wind clockwise seen from above.
  mesh->indices = {0, 1, 2, 1, 3, 2};
  g_MeshRegistry[kGroundSlot].systemMesh = std::move(mesh);
  g_MissionInfo.landLayerCount = 1;
  g_MissionInfo.landLayers[0].mesh = kGroundSlot;
  // Each path gives its point count, then the points: a square circuit at heights 160 to 220, and
  // a wider diamond above it at 250 to 300.
  g_MissionInfo.paths = {{4, {{700, 200, 700}, {700, 160, -700}, {-700, 220, -700}, {-700, 180, 700}}},
                         {4, {{0, 300, 1200}, {1200, 250, 0}, {0, 280, -1200}, {-1200, 260, 0}}}};
  g_MissionInfo.pathCount = 2;
  for (int i = 0; i < 12; ++i) {
    BuildingDesc b;
    // Four columns by three rows, 80 units apart: house 7 is in column 3, row 1, so it stands at x
    // = 120, z = 0.
    b.pos = {float(i % 4) * 80 - 120, 0.5f, float(i / 4) * 80 - 80};
    b.life = 1e9f;
    g_MissionInfo.buildings.push_back(b);
  }
  // Kept separately from the vector's own size, so it must change together with the loop bound
  // above.
  g_MissionInfo.buildingCount = 12;
}

int CountSprites() {
  int count = 0;
  // Starts at list 1 because list 0 is where the aircraft fly. Stubs are list nodes but not
  // sprites, so they are left out.
  for (int n = 1; n < DISPLAY_LIST_COUNT; ++n)
    for (DisplayObject* o = g_pDisplayList[n]; o; o = o->next) count += o->kind != KIND_STUB;
  return count;
}

void BM_MoveThirtyAircraft(benchmark::State& state) {
  // A fixed seed gives each call the same sequence of random numbers.
  SeedRandom(1);
  MakeMission();
  for (int i = 0; i < 30; ++i) {
    auto* ship = new CEnemyShip(float(i) * 40 - 600, 250, 1500, 0, 0, 0, std::uint32_t(i % AIRCRAFT_TYPE_COUNT), 60,
                                30, 140, SKILL_PRO);
    ship->pathListLen = 1;
    // Even ships fly path 0 and odd ships path 1, which splits the thirty evenly.
    ship->pathList[0] = i % 2;
    ship->seqNo = i;
    Birth(ship);
  }
  // Into the fight, with its bombs, missiles, fireballs, debris and smoke.
  for (int frame = 0; frame < 1500; ++frame) MoveDisplayObjects(0.02f);
  // Damaged aircraft trail smoke: half of them.
  int k = 0;
  // The kind test comes first, so k advances only on aircraft: every second aircraft is picked,
  // whatever other objects lie between them in the list. The same test is what makes the downcast
  // below valid.
  for (DisplayObject* o = g_pDisplayList[0]; o; o = o->next)
    if (o->kind >= KIND_AIRCRAFT_FIRST && o->kind <= KIND_AIRCRAFT_LAST && k++ % 2 == 0) {
      auto* ship = static_cast<CEnemyShip*>(o);
      ship->life = ship->smokeLife * 0.9f;
      ship->evadeDamage = ship->skipDamage = 1000;
    }
  // Another 4 simulated seconds, untimed, so that the smoke trails exist before measuring starts.
  for (int frame = 0; frame < 200; ++frame) MoveDisplayObjects(0.02f);
  int sprites = 0, frames = 0;
  for (auto _ : state) {
    // The world is not reset between iterations, so each one times the state the previous one
    // left.
    MoveDisplayObjects(0.02f);
    sprites += CountSprites();
    ++frames;
  }
  state.counters["sprites"] = double(sprites) / frames;
  ClearDisplayLists();
  g_MeshRegistry[kGroundSlot].systemMesh.reset();
}
BENCHMARK(BM_MoveThirtyAircraft)->Unit(benchmark::kMicrosecond);

std::shared_ptr<Texture> WhiteTexture(Device& device) {
  std::shared_ptr<Texture> texture;
  // If creation leaves the pointer empty, the check below skips the fill and the caller gets an
  // empty pointer.
  device.CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture);
  LockedRect locked;
  if (texture && SUCCEEDED(texture->LockRect(0, locked, 0))) {
    // A row is 64 texels of 4 bytes, hence 256, but rows are stepped by the pitch, which may be
    // larger.
    for (int y = 0; y < 64; ++y) std::memset(static_cast<std::byte*>(locked.bits) + y * locked.pitch, 0xFF, 256);
    texture->UnlockRect(0);
  }
  return texture;
}

// 2,000 sprites: 800 in list 1 (a quarter dark smoke), 500 in list 2, 300 each in lists 4
// and 5, 100 in list 3; all in front of the camera.
// measure, when given, looks at one more frame before everything is released.
void DrawTwoThousandSprites(benchmark::State& state, Device& device, const std::function<void()>& measure = {}) {
  g_MeshRenderCache.SetDevice(&device);
  for (int t : {TEX_SPRITES1, TEX_SPRITES2, TEX_SPRITES3, TEX_SPRITES4, TEX_SPRITES5, TEX_GROUND_COVER})
    g_pGameTextures[std::size_t(t)] = WhiteTexture(device);
  constexpr std::uint32_t kDynamic = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
  // Direct3D does not allow dynamic buffers in the managed pool, so the two array buffers use the
  // default pool.
  device.CreateVertexBuffer(kSpriteArrayVertices * 24, kDynamic, SpriteVertex::kFvf, D3DPOOL_DEFAULT, g_pSpriteArrayVB);
  device.CreateIndexBuffer(kSpriteArrayIndices * 2, kDynamic, D3DFMT_INDEX16, D3DPOOL_DEFAULT, g_pSpriteArrayIB);
  device.CreateVertexBuffer(4 * 24, D3DUSAGE_WRITEONLY, SpriteVertex::kFvf, D3DPOOL_MANAGED, g_pSingleQuadVB);
  g_Camera.SetView({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
  g_Camera.SetProjection(kPi / 4, 1, 1, 3000);
  device.SetTransform(D3DTS_VIEW, g_Camera.view);
  device.SetTransform(D3DTS_PROJECTION, g_Camera.projection);
  ClearDisplayLists();
  // The stubs go in after the clear, which would otherwise remove them, and before any sprite is
  // added.
  CreateListStubs();
  // Both sprite benchmarks start from this seed, so the two devices draw the same scene.
  SeedRandom(3);
  // With a 45 degree view and aspect 1, the view reaches about 62 units to each side at the
  // nearest depth, 150, so x within 60 and y within 40 stay in sight.
  const auto at = [](int i) { return Vector3{r(-60, 60), r(-40, 40), 150 + float(i % 50)}; };
  for (int i = 0; i < 800; ++i)
    AddToDisplayList(i % 4 == 0 ? static_cast<DisplayObject*>(new CSmoke(at(i), {}, 1, 5))
                                : static_cast<DisplayObject*>(new CSpark(at(i), {}, 0)),
                     1);
  for (int i = 0; i < 500; ++i) AddToDisplayList(new CFireBang(at(i), {}, 0), 2);
  for (int i = 0; i < 300; ++i) AddToDisplayList(new CFireBang(at(i), {}, 1), 4);
  for (int i = 0; i < 300; ++i) AddToDisplayList(new CFireBang(at(i), {}, 2), 5);
  for (int i = 0; i < 100; ++i) AddToDisplayList(new CGunFire(at(i), {}, 3), 3);

  // Nothing moves the objects inside the loop, so they do not age between frames.
  for (auto _ : state) {
    device.BeginScene();
    device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1);
    SetSpriteStates(device);
    DrawSprites(device, {});
    device.EndScene();
    device.Present();
  }
  // Has to run before the release below, since its extra frame still needs the sprites, textures
  // and buffers.
  if (measure) measure();
  ClearDisplayLists();
  // These globals would otherwise keep resources of a device that the caller destroys soon after
  // this returns.
  for (auto& texture : g_pGameTextures) texture.reset();
  g_pSpriteArrayVB.reset();
  g_pSpriteArrayIB.reset();
  g_pSingleQuadVB.reset();
  g_MeshRenderCache.SetDevice(nullptr);
}

void BM_SpritesRecording(benchmark::State& state) {
  std::unique_ptr<RecordingDevice> device = CreateRecordingDevice({});
  DrawTwoThousandSprites(state, *device, [&] {
    // Drops the log of the timed frames, so the counters describe exactly one frame.
    device->ClearCalls();
    device->BeginScene();
    DrawSprites(*device, {});
    device->EndScene();
    std::size_t batched = 0;
    // Adds 1 for an indexed draw and 0 for any other. The remainder is reported as list 3's: 10
    // draws with 4 indexed would give 4 and 6.
    for (const auto& d : device->Draws()) batched += d.indexed;
    state.counters["batchedDraws"] = double(batched);
    state.counters["listThreeDraws"] = double(device->Draws().size() - batched);
  });
}
BENCHMARK(BM_SpritesRecording)->Unit(benchmark::kMicrosecond);

void BM_SpritesGL(benchmark::State& state) {
  PresentParameters p;
  p.backBufferWidth = 1024;
  p.backBufferHeight = 768;
  std::unique_ptr<Device> device = CreateOffscreenGLDevice(p);
  if (!device) {
    state.SkipWithError("no OpenGL device");
    return;
  }
  DrawTwoThousandSprites(state, *device);
}
BENCHMARK(BM_SpritesGL)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
