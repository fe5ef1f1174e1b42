// The rain: each drop a line one unit long through the sprite buffers, in batches of 1000.
// Apart from weather_draw.cpp, whose vertex of the world's has the name of the renderer's
// own weather vertex.
#include <algorithm>
#include <cstring>

#include "mission/mission.h"
#include "render/display.h"
#include "render/render_cache.h"
#include "render/vertex.h"
#include "render/weather_draw.h"

namespace {

constexpr std::uint32_t kRainTop = 0x0F010101, kRainBottom = 0xFF202020;
constexpr float kRainU = 0.999f, kRainV = 0.08f;
constexpr std::uint32_t kBatchVertices = 2000;  // two per drop
static_assert(kBatchVertices <= kSpriteArrayVertices && kBatchVertices <= kSpriteArrayIndices);

void DrawBatch(Device& device, const SpriteVertex* vertices, std::uint32_t count) {
  void* indexData = nullptr;
  void* vertexData = nullptr;
  if (FAILED(g_pSpriteArrayIB->Lock(0, count * sizeof(std::uint16_t), &indexData, D3DLOCK_DISCARD))) return;
  auto* indices = static_cast<std::uint16_t*>(indexData);
  for (std::uint32_t i = 0; i < count; ++i) indices[i] = std::uint16_t(i);
  g_pSpriteArrayIB->Unlock();
  if (FAILED(g_pSpriteArrayVB->Lock(0, count * sizeof(SpriteVertex), &vertexData, D3DLOCK_DISCARD))) return;
  std::memcpy(vertexData, vertices, count * sizeof(SpriteVertex));
  g_pSpriteArrayVB->Unlock();
  device.DrawIndexedPrimitive(D3DPT_LINELIST, 0, count, 0, count / 2);
}

}  // namespace

void DrawRain(Device& device) {
  const MissionInfo& m = g_MissionInfo;
  if (m.rainCount == 0 || m.rainPositions.empty() || !g_pSpriteArrayVB || !g_pSpriteArrayIB) return;
  MeshRenderCache& c = g_MeshRenderCache;
  // The texture and the added blend of sprite list 3, which is drawn just before.
  c.SetTexture(0, g_pGameTextures[TEX_SPRITES3].get());
  c.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  c.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  c.SetVertexShader(SpriteVertex::kFvf);
  c.SetStreamSource(g_pSpriteArrayVB.get(), sizeof(SpriteVertex));
  c.SetIndices(g_pSpriteArrayIB.get());
  SpriteVertex batch[kBatchVertices];
  std::uint32_t count = 0;
  for (const Vector3& drop : m.rainPositions) {
    batch[count++] = {drop.x, drop.y, drop.z, kRainTop, kRainU, kRainV};
    batch[count++] = {drop.x, drop.y - 1, drop.z, kRainBottom, kRainU, kRainV};
    if (count == kBatchVertices) {
      DrawBatch(device, batch, count);
      count = 0;
    }
  }
  if (count > 0) DrawBatch(device, batch, count);
}
