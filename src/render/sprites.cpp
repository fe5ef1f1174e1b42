// The batched sprite lists 1, 2, 4 and 5.
#include "render/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "render/camera.h"
#include "render/display.h"
#include "render/render_cache.h"
#include "render/sprites_local.h"
#include "world/effects.h"

namespace {

// List 1 splits the buffers in two halves, one per batch.
constexpr std::uint32_t kHalfVertices = kSpriteArrayVertices / 2;
constexpr std::uint32_t kHalfIndices = kSpriteArrayIndices / 2;
// Two triangles over the corner order of QuadCorners, sharing the edge 1-2 and wound the same way,
// so culling treats both alike.
constexpr std::array<std::uint16_t, 6> kQuadIndices{0, 1, 2, 2, 1, 3};
// A smoke trail shows both faces.
constexpr std::array<std::uint16_t, 12> kTrailIndices{0, 1, 2, 2, 3, 0, 0, 2, 1, 2, 0, 3};

// One batch of quads: its vertices and indices, the indices numbered from base on.
class Batch {
 public:
  // base is the number of the batch's first vertex in the shared vertex buffer. The rooms must not
  // exceed the arrays below, which are sized for the whole buffers.
  Batch(std::uint32_t vertexRoom, std::uint32_t indexRoom, std::uint16_t base)
      : vertexRoom_(vertexRoom), indexRoom_(indexRoom), base_(base) {}

  bool Fits(std::size_t vertices, std::size_t indices) const {
    return vertexCount_ + vertices <= vertexRoom_ && indexCount_ + indices <= indexRoom_;
  }
  // Does not check for room; callers ask Fits before or Full after. The indices go first, while
  // vertexCount_ is still the number of the first new vertex: the second quad of a batch with base
  // 0 gets 4, 5, 6, 6, 5, 7.
  void Add(std::span<const SpriteVertex> vertices, std::span<const std::uint16_t> indices) {
    for (std::uint16_t i : indices) indices_[indexCount_++] = std::uint16_t(base_ + vertexCount_ + i);
    for (const SpriteVertex& v : vertices) vertices_[vertexCount_++] = v;
  }
  bool Empty() const { return vertexCount_ == 0; }
  // Looks at vertices alone. DrawSpriteList relies on it after each Add, which needs a vertex room
  // divisible by four and index room for six per quad.
  bool Full() const { return vertexCount_ >= vertexRoom_; }
  std::uint32_t VertexCount() const { return vertexCount_; }
  std::uint32_t IndexCount() const { return indexCount_; }
  const SpriteVertex* Vertices() const { return vertices_.data(); }
  const std::uint16_t* Indices() const { return indices_.data(); }
  void Clear() { vertexCount_ = indexCount_ = 0; }

 private:
  std::uint32_t vertexRoom_, indexRoom_;
  std::uint16_t base_;
  std::uint32_t vertexCount_ = 0, indexCount_ = 0;
  std::array<SpriteVertex, kSpriteArrayVertices> vertices_;
  std::array<std::uint16_t, kSpriteArrayIndices> indices_;
};

// Batches live between frames only as scratch; kept static so drawing never allocates.
Batch g_batchA(kHalfVertices, kHalfIndices, 0);
Batch g_batchB(kHalfVertices, kHalfIndices, std::uint16_t(kHalfVertices));
Batch g_batchWhole(kSpriteArrayVertices, kSpriteArrayIndices, 0);

// Copies the batches to the buffers, each at its offset (vertex and index number); false
// when a buffer could not be locked.
bool Upload(std::initializer_list<std::pair<const Batch*, std::uint32_t>> batches,
            std::initializer_list<std::uint32_t> indexOffsets) {
  if (!g_pSpriteArrayVB || !g_pSpriteArrayIB) return false;
  // Only the front of the buffers up to the end of the last batch is locked: the device
  // sends on what a lock covers, and most frames fill a small part of the buffers.
  std::uint32_t vertexEnd = 0, indexEnd = 0;
  // indexOffsets runs in step with batches, so it needs one entry for each. An empty batch still
  // counts with its offset.
  auto at = indexOffsets.begin();
  for (const auto& [batch, vertexOffset] : batches) {
    vertexEnd = std::max(vertexEnd, vertexOffset + batch->VertexCount());
    indexEnd = std::max(indexEnd, *at++ + batch->IndexCount());
  }
  void* indexData = nullptr;
  void* vertexData = nullptr;
  // At least one element, since a size of 0 would lock the whole buffer. D3DLOCK_DISCARD gives up
  // the old contents, so all batches drawn together must be copied under this one lock.
  if (FAILED(g_pSpriteArrayIB->Lock(0, std::max(indexEnd, 1u) * 2, &indexData, D3DLOCK_DISCARD)))
    return false;
  if (FAILED(g_pSpriteArrayVB->Lock(0, std::max(vertexEnd, 1u) * sizeof(SpriteVertex), &vertexData,
                                    D3DLOCK_DISCARD))) {
    g_pSpriteArrayIB->Unlock();
    return false;
  }
  auto offset = indexOffsets.begin();
  for (const auto& [batch, vertexOffset] : batches) {
    std::memcpy(static_cast<std::uint16_t*>(indexData) + *offset++, batch->Indices(), batch->IndexCount() * 2);
    std::memcpy(static_cast<SpriteVertex*>(vertexData) + vertexOffset, batch->Vertices(),
                batch->VertexCount() * sizeof(SpriteVertex));
  }
  g_pSpriteArrayIB->Unlock();
  g_pSpriteArrayVB->Unlock();
  return true;
}

void BindSpriteBuffers() {
  g_MeshRenderCache.SetStreamSource(g_pSpriteArrayVB.get(), sizeof(SpriteVertex));
  g_MeshRenderCache.SetIndices(g_pSpriteArrayIB.get());
}

// Draws the additive batch first, then the darkening one, whose indices already point into the
// second half. Both are cleared even when the upload fails: those sprites are lost for the frame,
// but the next Add finds room.
void FlushList1(Device& device) {
  if (Upload({{&g_batchA, 0}, {&g_batchB, kHalfVertices}}, {0, kHalfIndices})) {
    BindSpriteBuffers();
    if (!g_batchA.Empty()) {
      SetBlendPass(D3DBLEND_ONE, D3DBLEND_ONE);
      device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, g_batchA.VertexCount(), 0, g_batchA.IndexCount() / 3);
    }
    if (!g_batchB.Empty()) {
      // Source times itself plus picture times one minus source: a source of 0.2 over 0.8 gives
      // 0.04 + 0.64 = 0.68.
      SetBlendPass(D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR);
      device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kHalfVertices, g_batchB.VertexCount(), kHalfIndices,
                                  g_batchB.IndexCount() / 3);
    }
  }
  g_batchA.Clear();
  g_batchB.Clear();
}

// Sets no blend state; the caller must have done so.
void FlushWhole(Device& device) {
  if (Upload({{&g_batchWhole, 0}}, {0})) {
    BindSpriteBuffers();
    device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, g_batchWhole.VertexCount(), 0, g_batchWhole.IndexCount() / 3);
  }
  g_batchWhole.Clear();
}

// A list holds something besides its stub.
bool HasObjects(const DisplayObject* head) {
  for (const DisplayObject* o = head; o; o = o->next)
    if (o->kind != KIND_STUB) return true;
  return false;
}

bool SetListTexture(int textureIndex) {
  const std::shared_ptr<Texture>& texture = g_pGameTextures[std::size_t(textureIndex)];
  g_MeshRenderCache.SetTexture(0, texture.get());
  g_MeshRenderCache.SetVertexShader(SpriteVertex::kFvf);
  return texture != nullptr;
}

// A puff greys and fades as it ages.
std::uint32_t SmokeColour(float age) {
  // Age 0 gives 0x0F505050, age 7 gives 0x08424242, and from 15 on alpha is 0. The clamp keeps an
  // old puff's negative values from spilling into the other channels.
  const int n = int(std::lround(age));
  const auto channel = [](int value) { return std::uint32_t(std::clamp(value, 0, 255)); };
  const std::uint32_t grey = channel(80 - 2 * n);
  return channel(15 - n) << 24 | grey << 16 | grey << 8 | grey;
}

}  // namespace

// The whole part of age is the cell number, counted along rows of frames cells. With frames 4, age
// 5.7, origin 0 and cells 64 wide it is cell 5, column 1, row 1: with d 255, u runs from 64/255 to
// 127/255. The 1 taken off keeps the far edge on the cell's own last texel. Ages of 0 or less show
// cell 0, and frames of 0 or less count as 1, which avoids dividing by zero.
CellCoords SpriteCell(const C3DSprite& s, float d) {
  const auto cell = s.age > 0 ? std::uint32_t(s.age) : 0u;
  const std::uint32_t frames = s.frames > 0 ? std::uint32_t(s.frames) : 1u;
  const float left = float(s.texLeft + std::int32_t(cell % frames) * s.texWidth);
  const float top = float(s.texTop + std::int32_t(cell / frames) * s.texHeight);
  return {left / d, (left + float(s.texWidth) - 1) / d, top / d, (top + float(s.texHeight) - 1) / d};
}

// BillboardQuad's texture coordinates, kQuadIndices and the triangle strips all depend on this
// order: lower left, upper left, lower right, upper right.
std::array<PlaneCorner, 4> QuadCorners(float a, float b) { return {{{-a, -b}, {-a, b}, {a, -b}, {a, b}}}; }

Quad BillboardQuad(const Vector3& centre, const std::array<PlaneCorner, 4>& corners, std::uint32_t colour,
                   const C3DSprite& sprite) {
  const Matrix& b = g_Camera.billboard;
  const Vector3 right{b(0, 0), b(0, 1), b(0, 2)}, up{b(1, 0), b(1, 1), b(1, 2)};
  const CellCoords c = SpriteCell(sprite, 255);
  const std::array<Vector2, 4> uv{{{c.uL, c.vB}, {c.uL, c.vT}, {c.uR, c.vB}, {c.uR, c.vT}}};
  Quad quad;
  for (std::size_t i = 0; i < 4; ++i) {
    const Vector3 p = centre + corners[i].x * right + corners[i].y * up;
    quad[i] = {p.x, p.y, p.z, colour, uv[i].x, uv[i].y};
  }
  return quad;
}

void SetBlendPass(std::uint32_t source, std::uint32_t destination) {
  MeshRenderCache& c = g_MeshRenderCache;
  c.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  c.SetRenderState(D3DRS_ZWRITEENABLE, 0);
  c.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  c.SetRenderState(D3DRS_SRCBLEND, source);
  c.SetRenderState(D3DRS_DESTBLEND, destination);
}

// The vertices are built in world space, hence the identity world matrix. Blend factors and depth
// states are left to each pass.
void SetSpriteStates(Device& device) {
  MeshRenderCache& c = g_MeshRenderCache;
  c.SetRenderState(D3DRS_LIGHTING, 0);
  c.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  c.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  c.SetRenderState(D3DRS_ALPHAREF, 8);
  c.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  c.SetRenderState(D3DRS_FOGENABLE, 0);
  device.SetTransform(D3DTS_WORLD, MatrixIdentity());
}

void DrawSpriteList1(Device& device) {
  if (!HasObjects(g_pDisplayList[1]) || !SetListTexture(TEX_SPRITES1)) return;
  for (const DisplayObject* o = g_pDisplayList[1]; o; o = o->next) {
    if (!o->visible) continue;
    const auto* sprite = dynamic_cast<const C3DSprite*>(o);
    if (!sprite) continue;
    if (o->kind == KIND_SMOKETRACE) {
      const auto& trail = static_cast<const CSmokeTrace&>(*sprite);
      // A trail takes 12 indices for its four vertices where a plain quad takes 6, so Fits has to
      // look at both counts.
      if (!g_batchA.Fits(4, kTrailIndices.size())) FlushList1(device);
      static_assert(sizeof(SpriteCorner) == sizeof(SpriteVertex));
      std::array<SpriteVertex, 4> vertices;
      // The trail's corners are already world-space vertices. The assertion compares sizes only,
      // so the field order of the two types must be kept the same too.
      std::memcpy(vertices.data(), trail.corners.data(), sizeof vertices);
      g_batchA.Add(vertices, kTrailIndices);
      continue;
    }
    const bool dark = o->kind == KIND_SMOKE && static_cast<const CSmoke&>(*sprite).dark;
    const std::uint32_t colour = o->kind == KIND_SMOKE ? SmokeColour(sprite->age) : sprite->color;
    Batch& batch = dark ? g_batchB : g_batchA;
    // One full batch sends both out, so the additive sprites gathered so far are drawn ahead of
    // the dark ones, whatever their order in the list.
    if (!batch.Fits(4, kQuadIndices.size())) FlushList1(device);
    batch.Add(BillboardQuad(o->pos, QuadCorners(o->size, o->size), colour, *sprite), kQuadIndices);
  }
  if (!g_batchA.Empty() || !g_batchB.Empty()) FlushList1(device);
}

void DrawSpriteList(Device& device, int n) {
  constexpr std::array<int, DISPLAY_LIST_COUNT> kTextures{-1, TEX_SPRITES1, TEX_SPRITES2, TEX_SPRITES3, TEX_SPRITES4,
                                                          TEX_SPRITES5};
  if (n != 2 && n != 4 && n != 5) return;
  if (!HasObjects(g_pDisplayList[n]) || !SetListTexture(kTextures[std::size_t(n)])) return;
  SetBlendPass(D3DBLEND_ONE, D3DBLEND_ONE);
  for (const DisplayObject* o = g_pDisplayList[n]; o; o = o->next) {
    if (!o->visible) continue;
    const auto* sprite = dynamic_cast<const C3DSprite*>(o);
    if (!sprite) continue;
    g_batchWhole.Add(BillboardQuad(o->pos, QuadCorners(o->size, o->size), sprite->color, *sprite), kQuadIndices);
    if (g_batchWhole.Full()) FlushWhole(device);
  }
  if (!g_batchWhole.Empty()) FlushWhole(device);
}

// The order shows where passes overlap: dark smoke in list 1 dims the bolt drawn before it, but
// not the later lists, which add their light on top.
void DrawSprites(Device& device, const FlareLine& flare) {
  DrawLightning(device);
  DrawSpriteList1(device);
  for (int n : {2, 4, 5}) DrawSpriteList(device, n);
  DrawSpriteList3(device, flare);
}
