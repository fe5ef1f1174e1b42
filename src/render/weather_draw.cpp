// Grass and snow: the world's quads drawn from managed buffers, the snow's refilled from
// the falling flakes every frame.
#include "render/weather_draw.h"

#include <cstring>
#include <memory>

#include "render/display.h"
#include "render/render_cache.h"
#include "world/weather.h"

namespace {

// Position, normal and one set of texture coordinates, as world/weather.h lays them out.
constexpr std::uint32_t kWeatherFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

struct QuadBuffers {
  std::shared_ptr<VertexBuffer> vertices;
  std::shared_ptr<IndexBuffer> indices;
  std::uint32_t quads = 0;  // 0: nothing to draw
};
QuadBuffers g_grassBuffers, g_snowBuffers;

template <class Buffer>
bool Fill(Buffer& buffer, const void* bytes, std::size_t length) {
  void* data = nullptr;
  if (FAILED(buffer.Lock(0, 0, &data, 0))) return false;
  std::memcpy(data, bytes, length);
  return SUCCEEDED(buffer.Unlock());
}

// Buffers the size of the quads, filled with them; empty when the quads are none or a
// buffer cannot be made (the effect is then not drawn).
QuadBuffers MakeQuadBuffers(Device& device, const WeatherQuads& quads) {
  QuadBuffers b;
  const std::size_t quadCount = quads.vertices.size() / 4;
  if (quadCount == 0 || quads.indices.size() != quadCount * 6) return b;
  const std::size_t vertexBytes = quads.vertices.size() * sizeof(WeatherVertex);
  const std::size_t indexBytes = quads.indices.size() * sizeof(std::uint16_t);
  if (FAILED(device.CreateVertexBuffer(std::uint32_t(vertexBytes), D3DUSAGE_WRITEONLY, kWeatherFvf,
                                       D3DPOOL_MANAGED, b.vertices)) ||
      FAILED(device.CreateIndexBuffer(std::uint32_t(indexBytes), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                      D3DPOOL_MANAGED, b.indices)) ||
      !Fill(*b.vertices, quads.vertices.data(), vertexBytes) ||
      !Fill(*b.indices, quads.indices.data(), indexBytes))
    return {};
  b.quads = std::uint32_t(quadCount);
  return b;
}

void DrawQuads(Device& device, const QuadBuffers& b) {
  MeshRenderCache& c = g_MeshRenderCache;
  c.SetVertexShader(kWeatherFvf);
  c.SetStreamSource(b.vertices.get(), sizeof(WeatherVertex));
  c.SetIndices(b.indices.get());
  device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4 * b.quads, 0, 2 * b.quads);
}

}  // namespace

void PrepareWeatherBuffers(Device& device) {
  g_grassBuffers = MakeQuadBuffers(device, g_Grass);
  g_snowBuffers = MakeQuadBuffers(device, g_Snow);
}

void ReleaseWeatherBuffers() {
  g_grassBuffers = {};
  g_snowBuffers = {};
}

void DrawGrassAndSnow(Device& device) {
  const bool grass = g_grassBuffers.quads > 0;
  // The flakes fall between frames: their buffer follows them (a mission whose snow
  // changed size since the start draws none).
  const bool snow = g_snowBuffers.quads > 0 && g_Snow.vertices.size() == 4 * std::size_t(g_snowBuffers.quads) &&
                    Fill(*g_snowBuffers.vertices, g_Snow.vertices.data(), g_Snow.vertices.size() * sizeof(WeatherVertex));
  if (!grass && !snow) return;
  MeshRenderCache& c = g_MeshRenderCache;
  // Added to the picture, cut out by the alpha test the frame left on (8, greater or equal).
  c.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  c.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  c.SetTexture(0, g_pGameTextures[TEX_GROUND_COVER].get());
  c.SetRenderState(D3DRS_LIGHTING, 0);
  c.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  c.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  if (grass) {
    c.SetRenderState(D3DRS_ZWRITEENABLE, 1);
    DrawQuads(device, g_grassBuffers);
  }
  if (snow) {
    c.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    c.SetRenderState(D3DRS_ALPHAREF, 32);
    c.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    c.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    DrawQuads(device, g_snowBuffers);
  }
}
