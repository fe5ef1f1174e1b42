// Sprite list 3 and the lightning bolt: one quad at a time through the single-quad buffer.
#include <cstring>

#include "core/random.h"
#include "render/camera.h"
#include "render/display.h"
#include "render/render_cache.h"
#include "render/sprites.h"
#include "render/sprites_local.h"
#include "world/effects.h"
#include "world/enemy/ordnance.h"

namespace {

// One triangle strip of four vertices.
void DrawStrip(Device& device, const Quad& quad) {
  // Each call overwrites the same four vertices. A missing buffer or a failed lock skips the quad.
  // The stream is set each time because the batched passes leave it on their own buffer.
  if (!g_pSingleQuadVB) return;
  void* data = nullptr;
  if (FAILED(g_pSingleQuadVB->Lock(0, 0, &data, 0))) return;
  std::memcpy(data, quad.data(), sizeof quad);
  g_pSingleQuadVB->Unlock();
  g_MeshRenderCache.SetStreamSource(g_pSingleQuadVB.get(), sizeof(SpriteVertex));
  device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

// order[i] names the corner that becomes vertex i. Swapping the two pairs, as {2, 3, 0, 1} does,
// reverses the winding, so the tracer's second strip shows the other face.
Quad ToQuad(const std::array<SpriteCorner, 4>& corners, std::array<int, 4> order) {
  static_assert(sizeof(SpriteCorner) == sizeof(SpriteVertex));
  Quad quad;
  for (std::size_t i = 0; i < 4; ++i) std::memcpy(&quad[i], &corners[std::size_t(order[i])], sizeof(SpriteVertex));
  return quad;
}

void SetAlphaTest(bool on) { g_MeshRenderCache.SetRenderState(D3DRS_ALPHATESTENABLE, on ? 1 : 0); }

// Rotated by angle in the view plane.
std::array<PlaneCorner, 4> Turned(std::array<PlaneCorner, 4> corners, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  for (PlaneCorner& p : corners) p = {p.x * c - p.y * s, p.x * s + p.y * c};
  return corners;
}

// A mark lying on the ground, seen from above and then from below.
void DrawGroundMark(Device& device, const C3DSprite& mark) {
  const CellCoords c = SpriteCell(mark, 255);
  const float x = mark.pos.x, y = mark.pos.y, z = mark.pos.z, s = mark.size;
  const std::uint32_t colour = mark.color;
  DrawStrip(device, {{{x - s, y, z - s, colour, c.uL, c.vB},
                      {x - s, y, z + s, colour, c.uL, c.vT},
                      {x + s, y, z - s, colour, c.uR, c.vB},
                      {x + s, y, z + s, colour, c.uR, c.vT}}});
  // The x sides are swapped while the texture stays in vertex order. That reverses the winding and
  // keeps the picture from being mirrored when seen from below.
  DrawStrip(device, {{{x + s, y, z - s, colour, c.uL, c.vB},
                      {x + s, y, z + s, colour, c.uL, c.vT},
                      {x - s, y, z - s, colour, c.uR, c.vB},
                      {x - s, y, z + s, colour, c.uR, c.vT}}});
}

// Tracers are taken first, as they bring their own corners and are looked up as CTracerRound
// rather than C3DSprite. Kinds with special geometry return from the switch; the rest go on to the
// camera-facing quad at the end. The static casts rely on kind matching the object's real type.
void DrawListObject(Device& device, DisplayObject& o, const FlareLine& flare) {
  if (o.kind == KIND_GUNBULLET) {
    const auto* round = dynamic_cast<const CTracerRound*>(&o);
    if (!round) return;
    SetBlendPass(D3DBLEND_ONE, D3DBLEND_ONE);
    DrawStrip(device, ToQuad(round->tracer, {0, 1, 2, 3}));
    DrawStrip(device, ToQuad(round->tracer, {2, 3, 0, 1}));
    return;
  }
  auto* sprite = dynamic_cast<C3DSprite*>(&o);
  if (!sprite) return;
  const float s = o.size;
  switch (o.kind) {
    case KIND_BULLETHIT: {
      const auto& hit = static_cast<const CBulletHit&>(*sprite);
      SetBlendPass(D3DBLEND_ONE, D3DBLEND_ONE);
      // The corners start at 0 rather than -height, so the quad stands on its position: a height
      // of 3 reaches from 0 to 6 along the camera's up axis.
      DrawStrip(device, BillboardQuad(o.pos, {{{-s, 0}, {-s, 2 * hit.height}, {s, 0}, {s, 2 * hit.height}}},
                                      sprite->color, *sprite));
      return;
    }
    case KIND_BANG2:
      SetBlendPass(D3DBLEND_ONE, D3DBLEND_ONE);
      DrawGroundMark(device, *sprite);
      return;
    case KIND_WATERBANG: {
      const auto& splash = static_cast<const CWaterBang&>(*sprite);
      Quad quad = BillboardQuad(o.pos, QuadCorners(s, s), sprite->color, *sprite);
      // Corners 1 and 3 are the upper ones; moving only them leans the splash along the jet while
      // its foot stays put. The shift is in world x and y.
      for (std::size_t top : {1, 3}) {
        quad[top].x += splash.jet.x;
        quad[top].y += splash.jet.y;
      }
      SetAlphaTest(true);
      SetBlendPass(D3DBLEND_ONE, D3DBLEND_ONE);
      DrawStrip(device, quad);
      return;
    }
    case KIND_FLARE: {
      if (!flare.visible) return;
      auto& disc = static_cast<CFlare&>(*sprite);
      // Position and size are written back to the object, so it cannot be const here. With t 0.5,
      // an axis of (10, 0, 0) puts it 5 along x from start; scale 2 and size factor 3 give a
      // half-size of 6.
      disc.pos = flare.start + disc.t * flare.axis;
      disc.size = flare.scale * disc.sizeFactor;
      SetBlendPass(D3DBLEND_ONE, D3DBLEND_ONE);
      DrawStrip(device, BillboardQuad(disc.pos, QuadCorners(disc.size, disc.size), sprite->color, *sprite));
      return;
    }
    case KIND_FIREBALL:
      // The ball flickers: a fresh turn every frame.
      SetBlendPass(D3DBLEND_ONE, D3DBLEND_ONE);
      DrawStrip(device, BillboardQuad(o.pos, Turned(QuadCorners(s, s), r(-1, 1)), sprite->color, *sprite));
      return;
    default: break;
  }
  Vector3 at = o.pos;
  if (o.kind == KIND_AFTERBURNING) {
    // The flame's world matrix holds its offset already, so it stands at twice the offset.
    at = Vec3TransformCoord(o.pos, static_cast<const CAfterburning&>(*sprite).world);
  }
  std::array<PlaneCorner, 4> corners = QuadCorners(s, s);
  if (o.kind == KIND_GUNFIRE) {
    const float angle = static_cast<const CGunFire&>(*sprite).angle;
    if (angle != 0) corners = Turned(corners, angle);
  }
  // Set for each object that gets here, since a splash or sun earlier in the list may have left
  // the test on.
  SetAlphaTest(o.kind == KIND_SUN);
  SetBlendPass(D3DBLEND_ONE, D3DBLEND_ONE);
  DrawStrip(device, BillboardQuad(at, corners, sprite->color, *sprite));
}

}  // namespace

void DrawSpriteList3(Device& device, const FlareLine& flare) {
  bool textured = false;
  for (DisplayObject* o = g_pDisplayList[3]; o; o = o->next) {
    if (!o->visible || o->kind == KIND_STUB) continue;
    // Texture and vertex format are set at the first object to be drawn, so a list with none
    // changes no state. Once is enough: DrawListObject touches neither.
    if (!textured) {
      if (!g_pGameTextures[TEX_SPRITES3]) return;
      g_MeshRenderCache.SetTexture(0, g_pGameTextures[TEX_SPRITES3].get());
      g_MeshRenderCache.SetVertexShader(SpriteVertex::kFvf);
      textured = true;
    }
    DrawListObject(device, *o, flare);
  }
}

void DrawLightning(Device& device) {
  // With no bolt the cast yields null. This pass sets its own blend, alpha test and depth states,
  // but counts on SetSpriteStates for the world matrix and fog.
  const auto* bolt = dynamic_cast<const CLightning*>(g_pLightning);
  if (!bolt || !g_pGameTextures[TEX_GROUND_COVER]) return;
  MeshRenderCache& c = g_MeshRenderCache;
  c.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  c.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
  c.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  c.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  c.SetTexture(0, g_pGameTextures[TEX_GROUND_COVER].get());
  c.SetRenderState(D3DRS_LIGHTING, 0);
  c.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  c.SetRenderState(D3DRS_ZWRITEENABLE, 0);
  c.SetVertexShader(SpriteVertex::kFvf);
  DrawStrip(device, BillboardQuad(bolt->pos, QuadCorners(bolt->halfWidth, bolt->halfHeight), bolt->color, *bolt));
}
