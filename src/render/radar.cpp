// The radar with its target boxes, blips and crush medal in one batch through the screen
// buffer, and the crosshair.
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "render/display.h"
#include "render/hud.h"
#include "render/hud_local.h"
#include "render/render_cache.h"

using namespace hud;

namespace {

constexpr float kRadarRange = 900;   // world units from the gun
constexpr float kRadarFill = 0.93f;  // of the radius the range fills
constexpr float kBoxHalf = 20;
constexpr std::uint32_t kRadarColour = 0x7FFFFFFFu;
constexpr std::uint32_t kBoxColour = 0xFFFF0000u;
// Room for 1000 quads at six 16-bit indices each. A batch holds at most two quads per contact plus
// the radar and a medal, so kMaxRadarContacts may not exceed 499 unless this grows too.
constexpr std::uint32_t kRadarIndexBytes = 12000;

struct Medal {
  std::uint32_t colour;
  float u0, u1;
};
// Gold, silver and bronze for two crushes, then for three.
constexpr std::array<Medal, 6> kMedals = {{{0xFFFFC100u, 0.33333f, 0.46667f},
                                           {0xFFC8C8FFu, 0.33333f, 0.46667f},
                                           {0xFFAAAAAAu, 0.33333f, 0.46667f},
                                           {0xFFFFC100u, 0.46667f, 0.6f},
                                           {0xFFC8C8FFu, 0.46667f, 0.6f},
                                           {0xFFAAAAAAu, 0.46667f, 0.6f}}};

// Crosshair half-size per gun, as a fraction of the screen width.
constexpr std::array<float, 9> kCrosshairHalf = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f * 0.4f, 0.2f * 0.4f,
                                                 0.2f * 0.5f, 0.2f * 0.35f, 0.2f * 0.35f};

class QuadBatch {
 public:
  // The first vertex number is taken before the insert, so the six indices point at this quad's
  // own corners. Triangles 0-1-2 and 2-1-3 are the two a strip would make, with the same winding,
  // which lets many quads share one triangle-list draw.
  void Add(float left, float top, float right, float bottom, std::uint32_t colour, float u0, float u1,
           float vTop, float vBottom) {
    ScreenVertex quad[4];
    StripQuad(quad, left, top, right, bottom, colour, u0, u1, vTop, vBottom);
    const auto first = std::uint16_t(vertices.size());
    vertices.insert(vertices.end(), std::begin(quad), std::end(quad));
    for (int corner : {0, 1, 2, 2, 1, 3}) indices.push_back(std::uint16_t(first + corner));
  }
  std::uint32_t Quads() const { return std::uint32_t(vertices.size() / 4); }

  std::vector<ScreenVertex> vertices;
  std::vector<std::uint16_t> indices;
};

bool FillRadarIndices(const std::vector<std::uint16_t>& indices) {
  if (!g_pSpriteArrayIB) return false;
  void* data = nullptr;
  if (FAILED(g_pSpriteArrayIB->Lock(0, kRadarIndexBytes, &data, D3DLOCK_DISCARD))) return false;
  std::memcpy(data, indices.data(), indices.size() * sizeof indices[0]);
  g_pSpriteArrayIB->Unlock();
  return true;
}

// Four vertices, six indices and two triangles per quad: drawing 3 quads from quad 1 uses vertices
// 4 to 15 and 6 triangles starting at index 6.
void DrawQuads(Device& device, std::uint32_t firstQuad, std::uint32_t quads) {
  device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, firstQuad * 4, quads * 4, firstQuad * 6, quads * 2);
}

}  // namespace

// The batch order is fixed: the radar as quad 0, then the boxes, then blips and medal. Each group
// needs its own blending, so the counts taken between the loops mark where each of the three draws
// starts.
void DrawRadar(Device& device, std::span<const RadarContact> contacts, float yaw, std::int32_t crushMessage) {
  const float w = ScreenW(), h = ScreenH();
  const float left = float(g_ScreenWidth * 86 / 100);
  const float size = w - left, r = size / 2;
  const float cx = left + r, cy = r;
  // Pixels per world unit. On a screen 1000 wide the radar is 140 across, r is 70, and a contact
  // at the full 900 units lands 65.1 pixels from the centre.
  const float k = r * kRadarFill / kRadarRange;
  if (contacts.size() > std::size_t(kMaxRadarContacts)) contacts = contacts.first(kMaxRadarContacts);

  QuadBatch batch;
  batch.Add(left, 0, left + size, size, kRadarColour, 0, 0.25f, 0.65625f, 0.90625f);
  for (const RadarContact& c : contacts) {
    // Boxes go only to contacts in front of the view and inside the screen. Written as a negated
    // test, it also drops coordinates that are not a number.
    if (!(c.x > -1 && c.x < 1 && c.y > -1 && c.y < 1 && c.depth > 0)) continue;
    const float sx = (c.x + 1) * w / 2, sy = h - (c.y + 1) * h / 2;
    batch.Add(sx - kBoxHalf, sy - kBoxHalf, sx + kBoxHalf, sy + kBoxHalf, kBoxColour, 0.19140625f, 0.3125f, 0,
              0.12109375f);
  }
  // Less one for the radar quad itself.
  const std::uint32_t boxes = batch.Quads() - 1;
  const float cosYaw = std::cos(yaw), sinYaw = std::sin(yaw);
  for (const RadarContact& c : contacts) {
    // Range alone decides a blip, so a contact behind the view or off the screen still shows on
    // the radar.
    if (std::sqrt(c.worldX * c.worldX + c.worldZ * c.worldZ) > kRadarRange) continue;
    // Turns the offset by the yaw so the radar rotates with the view. At yaw 0, an offset of 900
    // along Z gives u 0 and v 900, a blip straight above the centre, since by subtracts v.
    const float u = c.worldX * cosYaw - c.worldZ * sinYaw, v = c.worldX * sinYaw + c.worldZ * cosYaw;
    const float bx = u * k + cx, by = cy - v * k;
    batch.Add(bx - 1, by - 1, bx + 1, by + 1, kRadarColour, 0.99998f, 0.99998f, 0, 0);
  }
  if (crushMessage >= 1 && crushMessage <= 6) {
    const Medal& medal = kMedals[std::size_t(crushMessage - 1)];
    // A square of 5% of the screen height, centred across: at height 600 it is 30 pixels wide and
    // its lower edge is at 534.375.
    const float a = 0.05f * h, bottom = h - 0.109375f * h, xl = w / 2 - a / 2;
    batch.Add(xl, bottom - a, (a + w) / 2, bottom, medal.colour, medal.u0, medal.u1, 0, 0.12549f);
  }
  const std::uint32_t rest = batch.Quads() - 1 - boxes;

  if (!FillRadarIndices(batch.indices) || !FillScreenBuffer(batch.vertices)) return;
  MeshRenderCache& cache = g_MeshRenderCache;
  cache.SetTexture(0, g_pGameTextures[TEX_SPRITES3].get());
  cache.SetIndices(g_pSpriteArrayIB.get());
  cache.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  cache.SetRenderState(D3DRS_FOGENABLE, 0);
  SetBlend(D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR);
  cache.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  DrawQuads(device, 0, 1);
  if (boxes > 0) {
    SetBlend(D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR);
    DrawQuads(device, 1, boxes);
  }
  if (rest > 0) {
    SetBlend(D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR);
    // Blips and medal are cut out by the alpha test instead of blended. Both settings stay this
    // way on return, so whatever draws next has to set the ones it needs.
    cache.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    cache.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    DrawQuads(device, 1 + boxes, rest);
  }
}

// The square's half-size follows the screen width in both directions, so it stays square at any
// aspect: gun 4 on a width of 1000 gives 80, a quad 160 pixels across. A gun number outside the
// table draws nothing.
void DrawCrosshair(Device& device, std::int32_t gun) {
  if (gun < 0 || gun >= std::int32_t(kCrosshairHalf.size())) return;
  const float half = kCrosshairHalf[std::size_t(gun)] * ScreenW();
  const float c = float(g_ScreenWidth / 2), d = float(g_ScreenHeight / 2);
  ScreenVertex quad[4];
  StripQuad(quad, c - half, d - half, c + half, d + half, 0x0FFFFFFFu, 0, 1, 0, 1);
  if (!FillScreenBuffer(quad)) return;
  MeshRenderCache& cache = g_MeshRenderCache;
  cache.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  cache.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  cache.SetRenderState(D3DRS_ALPHAREF, 128);
  cache.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
  cache.SetRenderState(D3DRS_ZWRITEENABLE, 0);
  cache.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  // Only texels below half alpha are drawn, each as the square of its colour.
  SetBlend(D3DBLEND_SRCCOLOR, D3DBLEND_ZERO);
  cache.SetTexture(0, g_pGameTextures[TEX_AIM].get());
  device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  // Only the alpha test is switched back. Its reference and LESS comparison, the blend factors and
  // the disabled depth test and depth writes remain set for the next pass.
  cache.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
}
