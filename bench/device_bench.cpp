// What drawing costs: the processor time of one draw call through MeshRenderCache on the
// recording device, and the time of a whole frame of a lit, fogged, textured terrain on the
// OpenGL device (Mesa llvmpipe when there is no GPU).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "platform/device.h"
#include "render/camera.h"
#include "render/render_cache.h"
#include "render/vertex.h"

namespace {

template <class Vertex>
std::shared_ptr<VertexBuffer> MakeVertexBuffer(Device& device, std::span<const Vertex> vertices) {
  std::shared_ptr<VertexBuffer> buffer;
  const auto bytes = std::uint32_t(vertices.size_bytes());
  void* data = nullptr;
  if (FAILED(device.CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, Vertex::kFvf, D3DPOOL_MANAGED,
                                       buffer)) ||
      FAILED(buffer->Lock(0, 0, &data, 0)))
    return nullptr;
  std::memcpy(data, vertices.data(), bytes);
  return SUCCEEDED(buffer->Unlock()) ? buffer : nullptr;
}

std::shared_ptr<IndexBuffer> MakeIndexBuffer(Device& device,
                                             std::span<const std::uint16_t> indices) {
  std::shared_ptr<IndexBuffer> buffer;
  const auto bytes = std::uint32_t(indices.size_bytes());
  void* data = nullptr;
  if (FAILED(device.CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                      buffer)) ||
      FAILED(buffer->Lock(0, 0, &data, 0)))
    return nullptr;
  std::memcpy(data, indices.data(), bytes);
  return SUCCEEDED(buffer->Unlock()) ? buffer : nullptr;
}

// A two-tone checker of 32-texel squares at level 0, the same pattern shrunk on every mip
// level, so sampling touches real texels at every distance.
std::shared_ptr<Texture> MakeCheckerTexture(Device& device, std::uint32_t size, std::uint32_t dark,
                                            std::uint32_t light) {
  std::shared_ptr<Texture> texture;
  if (FAILED(device.CreateTexture(size, size, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture)))
    return nullptr;
  for (std::uint32_t level = 0; level < texture->LevelCount(); ++level) {
    SurfaceDesc desc;
    LockedRect locked;
    if (FAILED(texture->GetLevelDesc(level, desc)) || FAILED(texture->LockRect(level, locked, 0)))
      return nullptr;
    const std::uint32_t square = std::max(32u >> level, 1u);
    for (std::uint32_t y = 0; y < desc.height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::byte*>(locked.bits) +
                                                   std::ptrdiff_t(y) * locked.pitch);
      for (std::uint32_t x = 0; x < desc.width; ++x)
        row[x] = ((x / square + y / square) & 1) ? light : dark;
    }
    if (FAILED(texture->UnlockRect(level))) return nullptr;
  }
  return texture;
}

// ---------------------------------------------------------------------------------------
// Draw calls through the cache on the recording device.

// The states a mesh pass sets before each draw, with the two values a draw alternates
// between when that state changes.
struct ToggledState {
  std::uint32_t state, first, second;
};
constexpr std::array<ToggledState, 8> kDrawRenderStates{{
    {D3DRS_ALPHABLENDENABLE, 0, 1},
    {D3DRS_ZWRITEENABLE, 1, 0},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA, D3DBLEND_ONE},
    {D3DRS_CULLMODE, D3DCULL_CCW, D3DCULL_NONE},
    {D3DRS_LIGHTING, 1, 0},
    {D3DRS_FOGENABLE, 1, 0},
    {D3DRS_ALPHATESTENABLE, 0, 1},
}};
constexpr std::array<ToggledState, 3> kDrawStageStates{{
    {D3DTSS_COLOROP, D3DTOP_MODULATE, D3DTOP_SELECTARG1},
    {D3DTSS_MINFILTER, D3DTEXF_POINT, D3DTEXF_LINEAR},
    {D3DTSS_MAGFILTER, D3DTEXF_POINT, D3DTEXF_LINEAR},
}};

// Everything one draw asks of the cache.
struct DrawSetup {
  std::array<std::uint32_t, kDrawRenderStates.size()> renderValues;
  std::array<std::uint32_t, kDrawStageStates.size()> stageValues;
  Texture* texture;
  std::uint32_t fvf;
  VertexBuffer* stream;
  std::uint32_t stride;
  IndexBuffer* indices;
  D3DMATERIAL8 material;
};

template <std::size_t N>
std::array<std::uint32_t, N> Values(const std::array<ToggledState, N>& table, bool second) {
  std::array<std::uint32_t, N> values;
  for (std::size_t i = 0; i < N; ++i) values[i] = second ? table[i].second : table[i].first;
  return values;
}

// One quad in each of the two mesh layouts, so a draw can switch format and stream.
struct DrawScene {
  std::unique_ptr<RecordingDevice> device;
  std::shared_ptr<Texture> textures[2];
  std::shared_ptr<VertexBuffer> litQuad, colouredQuad;
  std::shared_ptr<IndexBuffer> indices[2];

  bool Create() {
    device = CreateRecordingDevice();
    // One long scene: the draws of a frame and nothing else.
    if (!device || FAILED(device->BeginScene())) return false;
    constexpr WeatherVertex lit[4] = {{-1, -1, 5, 0, 0, -1, 0, 1},
                                      {-1, 1, 5, 0, 0, -1, 0, 0},
                                      {1, -1, 5, 0, 0, -1, 1, 1},
                                      {1, 1, 5, 0, 0, -1, 1, 0}};
    constexpr LayerVertex coloured[4] = {{-1, -1, 5, 0, 0, -1, 0xFFFFFFFF, 0, 1},
                                         {-1, 1, 5, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                                         {1, -1, 5, 0, 0, -1, 0xFFFFFFFF, 1, 1},
                                         {1, 1, 5, 0, 0, -1, 0xFFFFFFFF, 1, 0}};
    constexpr std::uint16_t quad[2][6] = {{0, 1, 2, 2, 1, 3}, {2, 1, 3, 0, 1, 2}};
    textures[0] = MakeCheckerTexture(*device, 8, 0xFF204020, 0xFF406040);
    textures[1] = MakeCheckerTexture(*device, 8, 0xFF602020, 0xFF804040);
    litQuad = MakeVertexBuffer<WeatherVertex>(*device, lit);
    colouredQuad = MakeVertexBuffer<LayerVertex>(*device, coloured);
    indices[0] = MakeIndexBuffer(*device, quad[0]);
    indices[1] = MakeIndexBuffer(*device, quad[1]);
    return textures[0] && textures[1] && litQuad && colouredQuad && indices[0] && indices[1];
  }
};

// Every state at its first value, the coloured quad, the first texture, a white material.
DrawSetup FirstSetup(const DrawScene& scene) {
  D3DMATERIAL8 white;
  white.Diffuse = white.Ambient = {1, 1, 1, 1};
  return {.renderValues = Values(kDrawRenderStates, false),
          .stageValues = Values(kDrawStageStates, false),
          .texture = scene.textures[0].get(),
          .fvf = LayerVertex::kFvf,
          .stream = scene.colouredQuad.get(),
          .stride = sizeof(LayerVertex),
          .indices = scene.indices[0].get(),
          .material = white};
}

// Draws alternate between the two setups. The recording device keeps every call, so its
// log is emptied now and then outside the timing.
void RunDraws(benchmark::State& state, DrawScene& scene, const std::array<DrawSetup, 2>& setups) {
  constexpr std::size_t kDrawsPerLog = 256;
  MeshRenderCache cache;
  cache.SetDevice(scene.device.get());
  scene.device->ClearCalls();
  std::size_t draws = 0, deviceCalls = 0;
  for (auto _ : state) {
    const DrawSetup& s = setups[draws & 1];
    for (std::size_t i = 0; i < kDrawRenderStates.size(); ++i)
      cache.SetRenderState(kDrawRenderStates[i].state, s.renderValues[i]);
    for (std::size_t i = 0; i < kDrawStageStates.size(); ++i)
      cache.SetTextureStageState(0, kDrawStageStates[i].state, s.stageValues[i]);
    cache.SetMaterial(s.material);
    cache.SetTexture(0, s.texture);
    cache.SetVertexShader(s.fvf);
    cache.SetStreamSource(s.stream, s.stride);
    cache.SetIndices(s.indices);
    if (FAILED(scene.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2))) {
      state.SkipWithError("the draw failed");
      break;
    }
    if (++draws % kDrawsPerLog == 0) {
      state.PauseTiming();
      deviceCalls += scene.device->Calls().size();
      scene.device->ClearCalls();
      state.ResumeTiming();
    }
  }
  deviceCalls += scene.device->Calls().size();
  // Device calls per draw, the draw included: how much the cache let through.
  state.counters["device_calls"] =
      benchmark::Counter(double(deviceCalls), benchmark::Counter::kAvgIterations);
}

// A mesh pass as it mostly runs: the same handful of states every draw, of which only the
// blending switch and the texture differ from the draw before.
void BM_DrawCallTypical(benchmark::State& state) {
  DrawScene scene;
  if (!scene.Create()) {
    state.SkipWithError("the draw scene could not be made");
    return;
  }
  const DrawSetup first = FirstSetup(scene);
  DrawSetup second = first;
  second.renderValues[0] = kDrawRenderStates[0].second;
  second.texture = scene.textures[1].get();
  RunDraws(state, scene, {first, second});
}

// The worst case: every state, the texture, the format, the stream, the indices and the
// material differ from the draw before.
void BM_DrawCallEveryStateChanging(benchmark::State& state) {
  DrawScene scene;
  if (!scene.Create()) {
    state.SkipWithError("the draw scene could not be made");
    return;
  }
  D3DMATERIAL8 red;
  red.Diffuse = red.Ambient = {1, 0, 0, 1};
  const DrawSetup second{.renderValues = Values(kDrawRenderStates, true),
                         .stageValues = Values(kDrawStageStates, true),
                         .texture = scene.textures[1].get(),
                         .fvf = WeatherVertex::kFvf,
                         .stream = scene.litQuad.get(),
                         .stride = sizeof(WeatherVertex),
                         .indices = scene.indices[1].get(),
                         .material = red};
  RunDraws(state, scene, {FirstSetup(scene), second});
}

// ---------------------------------------------------------------------------------------
// A frame of terrain on the OpenGL device.

constexpr std::uint32_t kFrameWidth = 1024, kFrameHeight = 768;
// 100 × 100 squares of two triangles: 20,000 triangles on 101 × 101 vertices.
constexpr int kGridSquares = 100;
constexpr float kGridSpacing = 20;  // world units between grid lines
constexpr std::uint32_t kGridVertices = (kGridSquares + 1) * (kGridSquares + 1);
constexpr std::uint32_t kGridTriangles = 2 * kGridSquares * kGridSquares;
static_assert(kGridTriangles == 20000 && kGridVertices <= 65536);

constexpr std::uint32_t kClearColour = 0xFF000000;
constexpr std::uint32_t kFogColour = 0xFF8098B0;

float GridHeight(float x, float z) { return 25 * std::sin(x * 0.01f) * std::cos(z * 0.013f); }

// Rolling land centred on the origin, normals from the height's slopes, colours varying
// across it, the texture repeating every four squares.
std::vector<LayerVertex> MakeGridVertices() {
  std::vector<LayerVertex> vertices;
  vertices.reserve(kGridVertices);
  constexpr float half = kGridSquares * kGridSpacing / 2;
  for (int row = 0; row <= kGridSquares; ++row)
    for (int column = 0; column <= kGridSquares; ++column) {
      const float x = column * kGridSpacing - half, z = row * kGridSpacing - half;
      const float dx = GridHeight(x + 1, z) - GridHeight(x - 1, z);
      const float dz = GridHeight(x, z + 1) - GridHeight(x, z - 1);
      const Vector3 normal = Vec3Normalize({-dx, 2, -dz});
      const auto shade = std::uint32_t(160 + (row + column) % 96);
      vertices.push_back({x, GridHeight(x, z), z, normal.x, normal.y, normal.z,
                          0xFF000000u | shade << 16 | shade << 8 | shade, column * 0.25f,
                          row * 0.25f});
    }
  return vertices;
}

// Both triangles of each square wind clockwise seen from above, so culling keeps them.
std::vector<std::uint16_t> MakeGridIndices() {
  std::vector<std::uint16_t> indices;
  indices.reserve(3 * kGridTriangles);
  for (int row = 0; row < kGridSquares; ++row)
    for (int column = 0; column < kGridSquares; ++column) {
      const auto front = std::uint16_t(row * (kGridSquares + 1) + column);
      const auto back = std::uint16_t(front + kGridSquares + 1);
      for (std::uint16_t index : {front, back, std::uint16_t(front + 1), std::uint16_t(front + 1),
                                  back, std::uint16_t(back + 1)})
        indices.push_back(index);
    }
  return indices;
}

// The world pass's states as a mission with fog sets them, through the cache as the frame
// does every time: after the first frame none of them reaches the device.
void SetTerrainStates(MeshRenderCache& cache, Texture* texture, VertexBuffer* vertices,
                      IndexBuffer* indices) {
  cache.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  cache.SetRenderState(D3DRS_ZWRITEENABLE, 1);
  cache.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  cache.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  cache.SetRenderState(D3DRS_LIGHTING, 1);
  cache.SetRenderState(D3DRS_AMBIENT, 0xFF404040);
  cache.SetRenderState(D3DRS_FOGENABLE, 1);
  cache.SetRenderState(D3DRS_FOGCOLOR, kFogColour);
  cache.SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  cache.SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  cache.SetRenderState(D3DRS_FOGSTART, FloatToDword(300));
  cache.SetRenderState(D3DRS_FOGEND, FloatToDword(1800));
  cache.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  cache.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  cache.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  cache.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  cache.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  cache.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  D3DMATERIAL8 material;
  material.Diffuse = material.Ambient = {1, 1, 1, 1};
  cache.SetMaterial(material);
  cache.SetTexture(0, texture);
  cache.SetVertexShader(LayerVertex::kFvf);
  cache.SetStreamSource(vertices, sizeof(LayerVertex));
  cache.SetIndices(indices);
}

// Wall-clock milliseconds from Clear to the frame's pixels being there: reading one pixel
// back waits for the rasteriser threads, which the processor time of this thread misses.
void BM_TerrainFrame(benchmark::State& state) {
  PresentParameters parameters;
  parameters.backBufferWidth = kFrameWidth;
  parameters.backBufferHeight = kFrameHeight;
  parameters.backBufferFormat = D3DFMT_X8R8G8B8;
  HRESULT hr = S_OK;
  std::unique_ptr<Device> device = CreateOffscreenGLDevice(parameters, &hr);
  if (!device) {
    state.SkipWithError("no OpenGL 3.3 device (is there a display?)");
    return;
  }
  const std::vector<LayerVertex> gridVertices = MakeGridVertices();
  const std::vector<std::uint16_t> gridIndices = MakeGridIndices();
  std::shared_ptr<VertexBuffer> vertices = MakeVertexBuffer<LayerVertex>(*device, gridVertices);
  std::shared_ptr<IndexBuffer> indices = MakeIndexBuffer(*device, gridIndices);
  std::shared_ptr<Texture> texture = MakeCheckerTexture(*device, 256, 0xFF3C6E28, 0xFF5A8C3C);
  std::shared_ptr<Surface> backBuffer, probe;
  if (!vertices || !indices || !texture || FAILED(device->GetBackBuffer(backBuffer)) ||
      FAILED(device->CreateImageSurface(1, 1, D3DFMT_A8R8G8B8, probe))) {
    state.SkipWithError("the scene's device objects could not be made");
    return;
  }

  // Low over the land, looking across it towards the fog.
  Camera camera;
  camera.SetView({0, 180, -900}, {0, 0, 0}, {0, 1, 0});
  camera.SetProjection(kPi / 4, float(kFrameWidth) / kFrameHeight, 1, 3000);
  D3DLIGHT8 sun;
  sun.Type = D3DLIGHT_DIRECTIONAL;
  sun.Diffuse = {1, 0.95f, 0.85f, 1};
  sun.Direction = Vec3Normalize({0.4f, -1, 0.3f});
  if (FAILED(device->SetTransform(D3DTS_WORLD, MatrixIdentity())) ||
      FAILED(device->SetTransform(D3DTS_VIEW, camera.view)) ||
      FAILED(device->SetTransform(D3DTS_PROJECTION, camera.projection)) ||
      FAILED(device->SetLight(0, sun)) || FAILED(device->LightEnable(0, true))) {
    state.SkipWithError("the scene's transforms or light could not be set");
    return;
  }

  MeshRenderCache cache;
  cache.SetDevice(device.get());
  // The middle of the screen, on the land between the camera and the fog.
  const SurfaceRect centre{kFrameWidth / 2, kFrameHeight / 2, kFrameWidth / 2 + 1,
                           kFrameHeight / 2 + 1};
  const SurfacePoint corner{0, 0};
  for (auto _ : state) {
    SetTerrainStates(cache, texture.get(), vertices.get(), indices.get());
    if (FAILED(device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1)) ||
        FAILED(device->BeginScene()) ||
        FAILED(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, kGridVertices, 0,
                                            kGridTriangles)) ||
        FAILED(device->EndScene()) || FAILED(device->Present()) ||
        FAILED(device->CopyRects(*backBuffer, &centre, *probe, &corner))) {
      state.SkipWithError("a frame call failed");
      break;
    }
  }

  // A frame that never reached the screen would be timed as fast as a real one.
  LockedRect locked;
  if (!state.error_occurred() && SUCCEEDED(probe->LockRect(locked, D3DLOCK_READONLY))) {
    const std::uint32_t pixel = *static_cast<const std::uint32_t*>(locked.bits) | 0xFF000000u;
    probe->UnlockRect();
    if (pixel == kClearColour || pixel == kFogColour)
      state.SkipWithError("the terrain did not show in the middle of the screen");
  }
}

}  // namespace

BENCHMARK(BM_DrawCallTypical);
BENCHMARK(BM_DrawCallEveryStateChanging);
BENCHMARK(BM_TerrainFrame)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2);

BENCHMARK_MAIN();
