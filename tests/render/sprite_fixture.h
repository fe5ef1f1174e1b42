// What the sprite tests share: the display's sprite textures and buffers made on a device
// of the test's (each texture white, so a sprite shows its vertex colour), the camera at
// the origin looking along +z, and the display lists with their stubs.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/random.h"
#include "mission/mission.h"
#include "render/camera.h"
#include "render/display.h"
#include "render/render_cache.h"
#include "render/sprites.h"
#include "render/vertex.h"
#include "world/effects.h"
#include "world/objects.h"

// Returns null if the texture cannot be created or locked.
inline std::shared_ptr<Texture> WhiteTexture(Device& device) {
  std::shared_ptr<Texture> texture;
  if (FAILED(device.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture))) return nullptr;
  LockedRect locked;
  if (FAILED(texture->LockRect(0, locked, 0))) return nullptr;
  // A row is 4 pixels of 4 bytes, 16 in all, but rows are stepped by the pitch, which may be
  // wider.
  for (int y = 0; y < 4; ++y) std::memset(static_cast<std::byte*>(locked.bits) + y * locked.pitch, 0xFF, 16);
  texture->UnlockRect(0);
  return texture;
}

// Sets up global state for one test and empties it again on destruction, so only one may exist at
// a time, and the device must outlive it.
class SpriteScene {
 public:
  explicit SpriteScene(Device& device) {
    g_MeshRenderCache.SetDevice(&device);
    for (int t : {TEX_SPRITES1, TEX_SPRITES2, TEX_SPRITES3, TEX_SPRITES4, TEX_SPRITES5, TEX_GROUND_COVER})
      g_pGameTextures[std::size_t(t)] = WhiteTexture(device);
    constexpr std::uint32_t kDynamic = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
    device.CreateVertexBuffer(kSpriteArrayVertices * 24, kDynamic, SpriteVertex::kFvf, D3DPOOL_DEFAULT,
                              g_pSpriteArrayVB);
    device.CreateIndexBuffer(kSpriteArrayIndices * 2, kDynamic, D3DFMT_INDEX16, D3DPOOL_DEFAULT, g_pSpriteArrayIB);
    device.CreateVertexBuffer(4 * 24, D3DUSAGE_WRITEONLY, SpriteVertex::kFvf, D3DPOOL_MANAGED, g_pSingleQuadVB);
    g_Camera.SetView({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    // With a 45 degree view and a square frame, a point 100 units ahead is in view up to about 41
    // units from the middle (100 × tan 22.5°).
    g_Camera.SetProjection(kPi / 4, 1, 1, 3000);
    // The device holds its own transforms, so the camera's matrices are handed to it as well.
    device.SetTransform(D3DTS_VIEW, g_Camera.view);
    device.SetTransform(D3DTS_PROJECTION, g_Camera.projection);
    ClearDisplayLists();
    g_MissionInfo = MissionInfo{};
    CreateListStubs();
    // A fixed seed makes the random numbers repeat from run to run.
    SeedRandom(5);
  }
  ~SpriteScene() {
    ClearDisplayLists();
    // A test may leave a bolt here made with new; deleting null is harmless when it did not.
    delete g_pLightning;
    g_pLightning = nullptr;
    for (auto& texture : g_pGameTextures) texture.reset();
    g_pSpriteArrayVB.reset();
    g_pSpriteArrayIB.reset();
    g_pSingleQuadVB.reset();
    g_MeshRenderCache.SetDevice(nullptr);
  }
  // A copy's destructor would empty the globals while the first scene still needs them.
  SpriteScene(const SpriteScene&) = delete;
  SpriteScene& operator=(const SpriteScene&) = delete;
};
