/*
 * Draws one frame of the world on g_pd3dDevice and records what other passes need from it.
 * DrawDisplayList runs the passes in a fixed order, and the render states one pass leaves behind
 * are the starting point of the next, so moving a pass means checking which states it inherits and
 * leaves. Mission data, the suns and a linked list of display objects supply what is drawn, and
 * mesh slots are range-checked before use. The lens flare, the gun's matrix, the radar contacts
 * and the timing figures end up in g_WorldFrame.
 */
#include "render/world_frame.h"

#include <algorithm>
#include <cmath>

#include "assets/mesh.h"
#include "assets/model_set.h"
#include "assets/texture_create.h"
#include "assets/texture_pack.h"
#include "core/random.h"
#include "platform/timer.h"
#include "render/camera.h"
#include "render/font.h"
#include "render/land_cells_local.h"
#include "render/display.h"
#include "render/mesh_draw.h"
#include "render/render_cache.h"
#include "render/vertex.h"
#include "world/effects.h"
#include "world/enemy/enemy.h"
#include "world/enemy/ordnance.h"
#include "world/objects.h"

WorldFrameHooks g_WorldFrameHooks;
std::array<std::shared_ptr<Texture>, MAX_SUNS> g_pSunTextures;
WorldFrameState g_WorldFrame;

// Types 0 to 5 index the table, so 5 gives sun2.tga; a negative or larger type falls back to
// sun1.tga instead of reading outside it.
const char* SunTextureName(std::int32_t sunType) {
  static constexpr const char* kNames[] = {"sun1.tga",    "moon1.tga",    "planet1.tga",
                                           "planet2.tga", "planet3.tga", "sun2.tga"};
  if (sunType >= 0 && sunType < std::int32_t(std::size(kNames))) return kNames[sunType];
  return "sun1.tga";
}

// Fills the slot with the same index as its sun, which is how DrawSuns pairs them. Releasing first
// leaves an empty slot where a sun is absent or the pack lacks its image, so no earlier texture
// stays behind.
void CreateSunTextures(Device& device, const TexturePack& pack) {
  ReleaseSunTextures();
  for (std::size_t i = 0; i < g_pSun.size(); ++i) {
    if (!g_pSun[i]) continue;
    std::vector<std::byte> file;
    if (pack.Find(SunTextureName(g_pSun[i]->sunType), file))
      CreateTextureFromFileInMemory(device, file, g_GameTextureParameters, g_pSunTextures[i]);
  }
}

void ReleaseSunTextures() {
  for (auto& texture : g_pSunTextures) texture.reset();
}

namespace {

// Buildings dropped this low found no land and are not drawn.
constexpr float kLostBuildingY = -350.0f;
constexpr std::int32_t kTeleportType = 28;
constexpr std::int32_t kFirstAlienType = 14;

MeshRenderCache& Cache() { return g_MeshRenderCache; }
void RS(std::uint32_t state, std::uint32_t value) { g_MeshRenderCache.SetRenderState(state, value); }
void TSS(std::uint32_t stage, std::uint32_t type, std::uint32_t value) {
  g_MeshRenderCache.SetTextureStageState(stage, type, value);
}

// Limits a mission's count to the array it indexes: with 8 elements, -1 becomes 0, 5 stays 5 and
// 12 becomes 8. The loops over mission arrays rely on this for their bounds.
std::uint32_t Clamped(std::int64_t count, std::size_t size) {
  return std::uint32_t(std::clamp<std::int64_t>(count, 0, std::int64_t(size)));
}

bool ValidSlot(std::int32_t slot) { return slot >= 0 && slot < kMeshSlotCount; }

// An invalid slot, such as the default -1 of GunPlatformView::mesh, draws nothing.
void DrawSlot(Device& device, std::int32_t slot, bool opaque, bool translucent) {
  if (ValidSlot(slot)) DrawMesh(g_MeshRegistry[slot], &device, opaque, translucent);
}

// A land layer: only the cells of its mesh the view may show; the whole mesh when it
// cannot be drawn in cells.
void DrawLandSlot(Device& device, std::int32_t slot) {
  if (!ValidSlot(slot)) return;
  const KorvelD3DMesh& mesh = g_MeshRegistry[slot];
  Matrix world, view, projection;
  // The matrices are read back from the device, so the world transform must be set before the
  // call. The product takes mesh positions straight to clip space for the cell test.
  device.GetTransform(D3DTS_WORLD, world);
  device.GetTransform(D3DTS_VIEW, view);
  device.GetTransform(D3DTS_PROJECTION, projection);
  const Matrix worldViewProj = MatrixMultiply(MatrixMultiply(world, view), projection);
  MeshRuns runs;
  if (VisibleLandRuns(mesh, device, worldViewProj, runs)) {
    DrawMeshRuns(mesh, &device, true, true, runs);
  } else {
    DrawMesh(mesh, &device, true, true);
  }
}

double Now() {
  return g_WorldFrameHooks.now ? g_WorldFrameHooks.now() : SystemClock().Now();
}

// A uniform value in -1..1.
float Uniform() { return float(Random15()) * 2.0f / 32767.0f - 1.0f; }

// ---- step 2 and 3: the frame's starting states ------------------------------------------

void SetFrameStates() {
  // Sets the starting states anew each frame, because the passes and hooks of the frame before
  // leave their own behind.
  const MissionInfo& m = g_MissionInfo;
  // Stage 0 multiplies the texture's colour by the vertex colour but takes alpha from the texture
  // alone, so lighting has no influence on the alpha tests. Disabling stage 1 ends the chain.
  TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  TSS(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  TSS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  TSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  TSS(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  TSS(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  TSS(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  TSS(0, D3DTSS_MIPFILTER, g_MipFilter);

  RS(D3DRS_ALPHABLENDENABLE, 0);
  RS(D3DRS_ALPHATESTENABLE, 0);
  RS(D3DRS_DITHERENABLE, 1);
  RS(D3DRS_ZENABLE, D3DZB_TRUE);
  RS(D3DRS_ZWRITEENABLE, 1);
  RS(D3DRS_LIGHTING, 1);
  RS(D3DRS_AMBIENT, m.ambientColor);
  // Fog goes on here and off again at step 16 of DrawDisplayList, so a mission without fog needs
  // no else branch. Render states are 32-bit words, hence FloatToDword for the distances.
  if (m.fogOn) {
    RS(D3DRS_FOGENABLE, 1);
    RS(D3DRS_FOGCOLOR, m.fogColor);
    RS(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    RS(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    RS(D3DRS_FOGSTART, FloatToDword(m.fogStart));
    RS(D3DRS_FOGEND, FloatToDword(m.fogEnd));
    RS(D3DRS_FOGDENSITY, FloatToDword(0.0f));
    RS(D3DRS_RANGEFOGENABLE, 0);
  }
}

// p must already be divided by w. Direct3D's visible depth runs from 0 to 1, while x and y run
// from -1 to 1.
bool OnScreen(const Vector3& p) { return p.x >= -1 && p.x <= 1 && p.y >= -1 && p.y <= 1 && p.z >= 0 && p.z <= 1; }

// ---- step 4: the lens flare -------------------------------------------------------------

void ComputeFlare(const Matrix& viewProj, const GunPlatformView* gun) {
  // Starts from invisible and tests each flare sun in turn; with two on the screen, the later one
  // overwrites the line of the earlier. When no sun passes, start, axis and scale keep old values,
  // so readers must look at visible first.
  FlareLine& flare = g_WorldFrame.flare;
  flare.visible = false;
  const MissionInfo& m = g_MissionInfo;
  const Vector3 eyeOffset = gun ? gun->eyeOffset : Vector3{0, 0, -1};
  const Vector3 targetOffset = gun ? gun->targetOffset : Vector3{};
  for (std::uint32_t i = 0; i < Clamped(m.sunCount, m.suns.size()); ++i) {
    if (!m.suns[i].flare || !g_pSun[i]) continue;
    const Vector3 sun = g_pSun[i]->pos;
    if (!OnScreen(Vec3TransformCoord(sun, viewProj))) continue;
    flare.visible = true;
    const Vector3 e = Vec3TransformCoord(eyeOffset, g_Camera.billboard);
    const Vector3 l = Vec3TransformCoord(targetOffset, g_Camera.billboard);
    const Vector3 d1 = Vec3Normalize(e - l);
    const Vector3 d2 = Vec3Normalize(sun - l);
    // c stretches d2 until its component along d1 is 1, which puts q on the same plane across d1
    // as flare.start. With a dot product of 0.5, c is 2 and q lies 2.02 from l, yet 1.01 along d1,
    // so the axis runs purely sideways.
    const float c = 1.0f / Vec3Dot(d1, d2);
    flare.start = l + 1.01f * d1;
    const Vector3 q = l + 1.01f * c * d2;
    flare.axis = q - flare.start;
    const Vector3 n = Vec3Normalize(flare.axis);
    // The sum expands to twice (n.x squared + n.y squared), and scale is about its square root: n
    // = (0.6, 0.8, 0) gives 1.96 + 0.04 = 2 and a scale near 1.41. The more the axis points along
    // z, the smaller the scale.
    const float s = (n.x + n.y) * (n.x + n.y) + (n.x - n.y) * (n.x - n.y);
    flare.scale = 1.0f / InverseSqrtEstimate(s);
  }
}

// ---- step 7: the gun --------------------------------------------------------------------

struct BarrelSpin {
  // spinning lasts from the trigger press until the run-down ends; stopping notes that the
  // run-down has begun, so the hook is not called again in its later frames.
  bool spinning = false, stopping = false;
};
// The spin outlives the frame here because DrawGun gets a freshly filled GunPlatformView each
// time.
BarrelSpin g_RotarySpin;  // guns 5 and 6
BarrelSpin g_TripleSpin;  // gun 7

// Turns the barrel one frame's step: slow when released (until the period is complete),
// fast when held.
void Spin(BarrelSpin& spin, float& angle, bool trigger, float released, float held, float period,
          std::int32_t gun, bool sounds) {
  // Released while turning: the barrel creeps on to the end of its period and rests at 0. For a
  // rotary gun at 6.0 the slow steps give 6.2 and then 6.4, which is past 2 * kPi (about 6.283),
  // so it stops.
  if (spin.spinning && !trigger) {
    if (!spin.stopping && sounds && g_WorldFrameHooks.gunSpinDown) g_WorldFrameHooks.gunSpinDown(gun);
    spin.stopping = true;
    angle += released;
    if (angle >= period) {
      angle = 0;
      spin.spinning = false;
    }
  } else if (!spin.spinning && trigger) {
    // The frame of the press just starts the spin; the angle moves from the next frame on.
    spin.spinning = true;
  } else if (spin.spinning && trigger) {
    // Pressing again during the run-down clears stopping, so the next release is announced anew.
    // Subtracting the period keeps the remainder, so 6.0 + 0.6 becomes about 0.317 and the motion
    // does not jump.
    spin.stopping = false;
    angle += held;
    if (angle >= period) angle -= period;
  }
}

void DrawGun(Device& device, GunPlatformView& gun) {
  // Takes the writes when the platform supplies no angle, so the code below needs no null checks.
  float unused = 0;
  float& angle = gun.barrelAngle ? *gun.barrelAngle : unused;
  const std::int32_t g = gun.gun;
  if (g == 5 || g == 6) {
    // The steps are radians per frame, not per second, so the turning speed follows the frame
    // rate.
    Spin(g_RotarySpin, angle, gun.trigger, 0.2f, 0.6f, 2 * kPi, g, true);
  } else if (g == 7) {
    // The period is a third of a full turn, so after a release this barrel rests within 120
    // degrees.
    Spin(g_TripleSpin, angle, gun.trigger, 0.1f, 0.2f, 2.0943952f, g, false);
  } else {
    angle = 0;
  }
  // f is how far a shot pushes the gun back, and b shifts its origin along y in the space of
  // gunMatrix.
  float f = 0.06f, b = 0;
  if (g == 5 || g == 6) f = 0.08f, b = -0.031f;
  if (g == 7) f = 0.9f, b = -0.031f;

  const Vector3 F = Vec3TransformCoord({0, 0, 1}, gun.gunMatrix);
  Vector3 G = Vec3TransformCoord({0, b, 0}, gun.gunMatrix);
  // The flag is cleared as it is read, so one shot kicks the gun back for a single frame.
  if (gun.recoil && *gun.recoil) {
    *gun.recoil = false;
    G = G - f * F;
  }
  // D points along the barrel and sigma is the horizontal direction a quarter turn from the yaw,
  // so their cross product gives an up vector without roll. The inverse of a view matrix standing
  // at G is a world matrix at G. The look-at normalises its axes, so the longer D of a recoil does
  // not scale the gun.
  const Vector3 D = F - G;
  const Vector3 sigma{std::sin(gun.yaw + kPi / 2), 0, std::cos(gun.yaw + kPi / 2)};
  const Vector3 U = Vec3Cross(sigma, D);
  Matrix inverse = MatrixIdentity();
  MatrixInverse(inverse, nullptr, MatrixLookAtLH(G, G - D, U));
  // The barrel's turn comes first, about the mesh's own z axis; only then is the gun placed in the
  // world.
  g_WorldFrame.gunWorld = MatrixRotationZ(angle) * inverse;

  RS(D3DRS_LIGHTING, 1);
  RS(D3DRS_ZENABLE, D3DZB_TRUE);
  RS(D3DRS_ZWRITEENABLE, 1);
  RS(D3DRS_ALPHABLENDENABLE, 0);
  RS(D3DRS_ALPHATESTENABLE, 0);
  device.SetTransform(D3DTS_WORLD, g_WorldFrame.gunWorld);
  // Gun 8 has no model to draw, but its matrix is still published in gunWorld.
  if (g != 8) DrawSlot(device, gun.mesh, true, false);
  RS(D3DRS_ZWRITEENABLE, 1);
  RS(D3DRS_ALPHABLENDENABLE, 0);
}

// ---- steps 8 and 20: sky layers ---------------------------------------------------------

void DrawSkyLayers(Device& device, bool drawnFirst) {
  // Called twice a frame, with drawnFirst deciding which of the two passes a layer belongs to. The
  // caller sets lighting, depth writes and the world matrix.
  const MissionInfo& m = g_MissionInfo;
  for (std::uint32_t i = 0; i < Clamped(m.skyLayerCount, m.skyLayers.size()); ++i) {
    const SkyLayer& layer = m.skyLayers[i];
    if ((layer.drawBefore != 0) != drawnFirst) continue;
    // Blended layers add their colour to the picture; for the others ONE and ZERO simply overwrite
    // it.
    RS(D3DRS_ALPHABLENDENABLE, layer.blend ? 1 : 0);
    RS(D3DRS_SRCBLEND, D3DBLEND_ONE);
    RS(D3DRS_DESTBLEND, layer.blend ? D3DBLEND_ONE : D3DBLEND_ZERO);
    DrawSlot(device, layer.mesh, true, true);
  }
}

// ---- step 9: suns -----------------------------------------------------------------------

void DrawSun(Device& device, const CSun& sun, Texture* texture) {
  if (!g_pSingleQuadVB) return;
  const CellCoords cell = SpriteCell(sun, 128.0f);
  // The billboard matrix turns the quad towards the camera, and the sun's position goes into row
  // 3, the translation row.
  Matrix b = g_Camera.billboard;
  b(3, 0) = sun.pos.x, b(3, 1) = sun.pos.y, b(3, 2) = sun.pos.z;
  const float s = sun.size;
  // The corners run bottom left, top left, bottom right, top right, as a strip of two triangles
  // needs; us and vs must keep the same order.
  const Vector3 corners[4] = {{-0.95f * s, -s, 0}, {-0.95f * s, s, 0}, {0.95f * s, -s, 0}, {0.95f * s, s, 0}};
  const float us[4] = {cell.uL, cell.uL, cell.uR, cell.uR};
  const float vs[4] = {cell.vB, cell.vT, cell.vB, cell.vT};
  void* data = nullptr;
  if (FAILED(g_pSingleQuadVB->Lock(0, 0, &data, 0))) return;
  auto* v = static_cast<SpriteVertex*>(data);
  for (int i = 0; i < 4; ++i) {
    const Vector3 p = Vec3TransformCoord(corners[i], b);
    v[i] = {p.x, p.y, p.z, sun.color, us[i], vs[i]};
  }
  g_pSingleQuadVB->Unlock();

  MeshRenderCache& c = Cache();
  c.SetTexture(0, texture);
  c.SetVertexShader(SpriteVertex::kFvf);
  // Texels with an alpha of 2 or less are dropped. Depth is tested but not written, so the land
  // and buildings drawn later cover the sun whatever its distance.
  RS(D3DRS_ALPHATESTENABLE, 1);
  RS(D3DRS_ALPHAREF, 2);
  RS(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  RS(D3DRS_ALPHABLENDENABLE, 1);
  RS(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
  RS(D3DRS_DESTBLEND, D3DBLEND_DESTALPHA);
  RS(D3DRS_ZENABLE, D3DZB_TRUE);
  RS(D3DRS_ZWRITEENABLE, 0);
  RS(D3DRS_LIGHTING, 0);
  c.SetStreamSource(g_pSingleQuadVB.get(), sizeof(SpriteVertex));
  device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  RS(D3DRS_ALPHATESTENABLE, 0);
  RS(D3DRS_ZENABLE, D3DZB_TRUE);
  RS(D3DRS_ZWRITEENABLE, 1);
  RS(D3DRS_LIGHTING, 1);
}

void DrawSuns(Device& device) {
  for (std::size_t i = 0; i < g_pSun.size(); ++i)
    if (g_pSun[i]) DrawSun(device, *g_pSun[i], g_pSunTextures[i].get());
}

// ---- steps 10 and 19: land layers -------------------------------------------------------

void DrawFirstLandPass(Device& device) {
  const MissionInfo& m = g_MissionInfo;
  const std::uint32_t count = Clamped(m.landLayerCount, m.landLayers.size());
  RS(D3DRS_ALPHABLENDENABLE, 1);
  RS(D3DRS_ALPHATESTENABLE, 1);
  RS(D3DRS_ALPHAREF, 1);
  RS(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  RS(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // With LAND_AIR as the first layer the unblended land writes no depth and so cannot hide objects
  // drawn later. The count is tested first because landLayers[0] has no meaning without layers.
  RS(D3DRS_ZWRITEENABLE, count > 0 && m.landLayers[0].landType == LAND_AIR ? 0 : 1);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Blended layers wait for DrawSecondLandPass, when the objects and sprites they are added over
    // have been drawn.
    if (m.landLayers[i].blend) continue;
    RS(D3DRS_LIGHTING, 1);
    RS(D3DRS_ALPHABLENDENABLE, 0);
    RS(D3DRS_SRCBLEND, D3DBLEND_ONE);
    RS(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    DrawLandSlot(device, m.landLayers[i].mesh);
  }
  RS(D3DRS_ALPHABLENDENABLE, 0);
  RS(D3DRS_ZWRITEENABLE, 1);
  RS(D3DRS_ZENABLE, D3DZB_TRUE);
}

void DrawSecondLandPass(Device& device) {
  const MissionInfo& m = g_MissionInfo;
  for (std::uint32_t i = 0; i < Clamped(m.landLayerCount, m.landLayers.size()); ++i) {
    if (!m.landLayers[i].blend) continue;
    // Depth is tested but not written, so blended layers do not block one another.
    RS(D3DRS_ZWRITEENABLE, 0);
    RS(D3DRS_ZENABLE, D3DZB_TRUE);
    RS(D3DRS_ALPHABLENDENABLE, 1);
    RS(D3DRS_SRCBLEND, D3DBLEND_ONE);
    RS(D3DRS_DESTBLEND, D3DBLEND_ONE);
    DrawLandSlot(device, m.landLayers[i].mesh);
  }
}

// ---- the shimmer pass -------------------------------------------------------------------

void Shimmer(Device& device, std::int32_t slot, float r, float tx, float ty, std::uint32_t src,
             std::uint32_t dest, bool building) {
  // Draws the mesh with the reflection texture, looked up by each vertex's camera-space normal
  // instead of the mesh's own coordinates. r scales the normal's y, and tx and ty shift the
  // result, so random values make the reflection jump between frames. The caller must have set the
  // world matrix.
  if (!ValidSlot(slot)) return;
  Matrix t{};
  t(1, 1) = r;
  t(2, 2) = 1;
  t(3, 0) = tx, t(3, 1) = ty, t(3, 3) = 1;
  device.SetTransform(D3DTS_TEXTURE0, t);
  TSS(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  TSS(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
  Cache().SetTexture(0, g_pGameTextures[TEX_REFLECTION].get());
  TSS(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  RS(D3DRS_ALPHABLENDENABLE, 1);
  RS(D3DRS_SRCBLEND, src);
  RS(D3DRS_DESTBLEND, dest);
  RS(D3DRS_ZWRITEENABLE, 1);
  RS(D3DRS_ZENABLE, D3DZB_TRUE);
  KorvelD3DMesh& mesh = g_MeshRegistry[slot];
  // The mesh's materials are off for this draw so that the reflection texture applies. The mesh is
  // shared through the registry, so the flag has to go back on before its next ordinary draw.
  mesh.SetUseMaterials(false);
  DrawMesh(mesh, &device, true, true);
  mesh.SetUseMaterials(true);
  // After an aircraft blending stays on, as it does at the end of DrawMeshObject.
  if (building) RS(D3DRS_ALPHABLENDENABLE, 0);
  // Without this reset, later meshes would go on taking their texture coordinates from the
  // normals.
  TSS(0, D3DTSS_TEXCOORDINDEX, 0);
  TSS(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
}

// ---- steps 11 to 13: buildings and scenery ----------------------------------------------

void DrawBuildings(Device& device) {
  const MissionInfo& m = g_MissionInfo;
  // One roll serves the whole frame, so all standing teleports shimmer together, in about one
  // frame of twenty.
  const int r = Random15() % 20;
  g_WorldFrame.teleportRoll = r;
  for (std::uint32_t i = 0; i < Clamped(m.buildingCount, m.buildings.size()); ++i) {
    const BuildingDesc& b = m.buildings[i];
    if (b.pos.y <= kLostBuildingY) continue;
    device.SetTransform(D3DTS_WORLD, b.world);
    // A destroyed building shows its wreck if that slot holds a vertex buffer, and otherwise its
    // intact mesh.
    if (b.life < 1) {
      DrawSlot(device, ValidSlot(b.wreckMesh) && g_MeshRegistry[b.wreckMesh].vertexBuffer ? b.wreckMesh : b.mesh,
               true, true);
    } else if (b.type == kTeleportType && r == 1) {
      DrawSlot(device, b.mesh, true, true);
      // Laid over the building just drawn, whereas for aircraft the shimmer replaces the normal
      // draw.
      Shimmer(device, b.mesh, Uniform(), 0.5f, 0.5f, D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR, true);
    } else {
      DrawSlot(device, b.mesh, true, true);
    }
  }
}

void DrawScenery(Device& device) {
  const MissionInfo& m = g_MissionInfo;
  for (std::uint32_t i = 0; i < Clamped(m.envCount, m.envObjects.size()); ++i) {
    device.SetTransform(D3DTS_WORLD, m.envObjects[i].world);
    DrawSlot(device, m.envObjects[i].mesh, true, true);
  }
  RS(D3DRS_SRCBLEND, D3DBLEND_ONE);
  RS(D3DRS_DESTBLEND, D3DBLEND_ONE);
  // These objects are cut out by alpha: 50 is dropped, 51 is drawn.
  RS(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  RS(D3DRS_ALPHAREF, 50);
  RS(D3DRS_LIGHTING, 0);
  RS(D3DRS_ALPHABLENDENABLE, 0);
  RS(D3DRS_ALPHATESTENABLE, 1);
  for (std::uint32_t i = 0; i < Clamped(m.alphaCount, m.alphaObjects.size()); ++i) {
    device.SetTransform(D3DTS_WORLD, m.alphaObjects[i].world);
    DrawSlot(device, m.alphaObjects[i].mesh, true, true);
  }
  RS(D3DRS_ZWRITEENABLE, 1);
  RS(D3DRS_ALPHABLENDENABLE, 0);
  RS(D3DRS_ALPHATESTENABLE, 0);
  RS(D3DRS_LIGHTING, 1);
  RS(D3DRS_ZENABLE, D3DZB_TRUE);
}

// ---- step 15: the mesh list -------------------------------------------------------------

void RecordContact(const DisplayObject& o, const Matrix& world, const Matrix& viewProj) {
  // The first 20 visible aircraft in list order are kept. There is no screen test, so x and y can
  // lie outside -1..1.
  if (g_WorldFrame.contactCount >= kMaxRadarContacts) return;
  const Vector3 p = Vec3TransformCoord(Vec3TransformCoord({}, world), viewProj);
  RadarContact& contact = g_WorldFrame.contacts[std::size_t(g_WorldFrame.contactCount++)];
  contact.x = p.x;
  contact.y = p.y;
  contact.depth = Vec3TransformCoord(o.pos, g_Camera.view).z;
  contact.worldX = o.pos.x;
  contact.worldZ = o.pos.z;
}

void DrawMeshObject(Device& device, std::int32_t slot, const Matrix& world, const Matrix& viewProj,
                    bool shimmer) {
  // Transforming the zero vector by world gives the object's origin. Just that point is tested, so
  // the limits reach past the screen edges to keep a mesh whose centre is slightly outside.
  const Vector3 p = Vec3TransformCoord(Vec3TransformCoord({}, world), viewProj);
  if (!(p.x > -1.2f && p.x < 1.2f && p.y > -1.1f && p.y < 1.5f)) return;
  device.SetTransform(D3DTS_WORLD, world);
  if (shimmer) {
    const float r = -1 + float(Random15()) * 2.0f / 32767.0f;
    const float tx = Uniform(), ty = Uniform();
    Shimmer(device, slot, r, tx, ty, D3DBLEND_SRCCOLOR, D3DBLEND_DESTCOLOR, false);
    return;
  }
  RS(D3DRS_ALPHABLENDENABLE, 0);
  RS(D3DRS_ZENABLE, D3DZB_TRUE);
  RS(D3DRS_ZWRITEENABLE, 1);
  RS(D3DRS_SRCBLEND, D3DBLEND_ONE);
  RS(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  DrawSlot(device, slot, true, false);
  // Leaves additive blending on and depth writes off, so whatever is drawn next must set its own
  // states.
  RS(D3DRS_ALPHABLENDENABLE, 1);
  RS(D3DRS_ZWRITEENABLE, 0);
  RS(D3DRS_SRCBLEND, D3DBLEND_ONE);
  RS(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

void DrawRotor(Device& device, const CRotate& part, const Matrix& viewProj) {
  const Vector3 p = Vec3TransformCoord(Vec3TransformCoord({}, part.world), viewProj);
  if (!(p.x >= -1.1f && p.x <= 1.1f && p.y >= -1.1f && p.y <= 1.1f)) return;
  device.SetTransform(D3DTS_WORLD, part.world);
  // No depth is written, so the rotor does not hide what is drawn behind it later. ALPHAFUNC is
  // not set here; the pass relies on the GREATER chosen in DrawScenery.
  RS(D3DRS_ALPHABLENDENABLE, 1);
  RS(D3DRS_ALPHATESTENABLE, 1);
  RS(D3DRS_ALPHAREF, 1);
  RS(D3DRS_ZWRITEENABLE, 0);
  RS(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
  RS(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
  DrawSlot(device, part.mesh, true, false);
  RS(D3DRS_ALPHATESTENABLE, 0);
}

void DrawMeshList(Device& device, const Matrix& viewProj) {
  g_WorldFrame.contactCount = 0;
  for (DisplayObject* o = g_pDisplayList[0]; o; o = o->next) {
    if (!o->visible) continue;
    // kind alone selects the static_cast, with no check at run time, so an object must carry the
    // kind of its real class.
    const std::uint32_t kind = o->kind;
    if (kind == KIND_FRAGMENT) {
      const auto* piece = static_cast<CTumblingMesh*>(o);
      DrawMeshObject(device, piece->mesh, piece->world, viewProj, false);
    } else if (kind == KIND_BOMB || kind == KIND_MISSILE) {
      auto* ordnance = static_cast<COrdnance*>(o);
      // The position is written into the object's own orientation matrix, which then serves as its
      // world matrix; the rotation rows stay as they are.
      Matrix& world = ordnance->orientation;
      world(3, 0) = o->pos.x, world(3, 1) = o->pos.y, world(3, 2) = o->pos.z;
      DrawMeshObject(device, ordnance->mesh, world, viewProj, false);
    } else if (kind == KIND_ROTATE) {
      DrawRotor(device, *static_cast<CRotate*>(o), viewProj);
    } else if (kind >= KIND_AIRCRAFT_FIRST && kind <= KIND_AIRCRAFT_LAST) {
      const auto* ship = static_cast<CEnemyShip*>(o);
      RecordContact(*o, ship->world, viewProj);
      // As unsigned, a negative type becomes a huge value, so one comparison guards both ends of
      // g_AircraftModels. The contact has been recorded by then, so such a ship still counts for
      // the radar.
      if (std::uint32_t(ship->type) >= std::uint32_t(AIRCRAFT_TYPE_COUNT)) continue;
      const bool shimmer = ship->type >= kFirstAlienType && ship->hitFlash > 0;
      DrawMeshObject(device, g_AircraftModels[std::size_t(ship->type)].body, ship->world, viewProj, shimmer);
    }
  }
}

}  // namespace

// The flare and gun fields are filled before BeginScene, so they are up to date even when the
// scene cannot be started.
void DrawDisplayList() {
  Device* device = g_pd3dDevice;
  if (!device) return;
  WorldFrameHooks& hooks = g_WorldFrameHooks;

  // 1. Transforms.
  const double start = Now();
  device->SetTransform(D3DTS_WORLD, MatrixIdentity());
  // The culling and the flare use this product, while meshes are drawn with the projection already
  // on the device, which is not set here; the two must agree.
  const Matrix viewProj = g_Camera.view * g_Camera.projection;
  device->SetTransform(D3DTS_VIEW, g_Camera.view);
  // 2, 3. Stages, blending, depth, light and fog.
  SetFrameStates();
  GunPlatformView gun;
  const bool hasGun = hooks.gunPlatform && hooks.gunPlatform(gun);
  g_WorldFrame.gunVisible = hasGun && gun.visible;
  g_WorldFrame.gun = hasGun ? gun.gun : 0;
  g_WorldFrame.gunYaw = hasGun ? gun.yaw : 0;
  // 4. The lens flare.
  ComputeFlare(viewProj, hasGun ? &gun : nullptr);

  // 5, 6.
  if (SUCCEEDED(device->BeginScene())) {
    device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, g_MissionInfo.skyColor, 1.0f);
    // 7. The gun.
    if (hasGun && gun.visible) DrawGun(*device, gun);
    // 8. Sky layers drawn first: unlit, no depth written.
    device->SetTransform(D3DTS_WORLD, MatrixIdentity());
    RS(D3DRS_LIGHTING, 0);
    RS(D3DRS_ZWRITEENABLE, 0);
    RS(D3DRS_ALPHATESTENABLE, 0);
    DrawSkyLayers(*device, true);
    RS(D3DRS_LIGHTING, 1);
    RS(D3DRS_ZWRITEENABLE, 1);
    // 9. Suns, 10. unblended land, 11. buildings, 12, 13. scenery.
    DrawSuns(*device);
    DrawFirstLandPass(*device);
    DrawBuildings(*device);
    DrawScenery(*device);
    // 14, 15. The mesh list.
    RS(D3DRS_ZWRITEENABLE, 1);
    RS(D3DRS_ALPHABLENDENABLE, 0);
    RS(D3DRS_ALPHATESTENABLE, 0);
    RS(D3DRS_LIGHTING, 1);
    RS(D3DRS_ZENABLE, D3DZB_TRUE);
    DrawMeshList(*device, viewProj);
    // 16. From here on nothing is fogged.
    RS(D3DRS_LIGHTING, 0);
    RS(D3DRS_ALPHABLENDENABLE, 1);
    RS(D3DRS_ALPHATESTENABLE, 1);
    RS(D3DRS_ALPHAREF, 8);
    // With GREATEREQUAL an alpha of 8 itself passes, unlike at the limits of the GREATER tests
    // before.
    RS(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    RS(D3DRS_FOGENABLE, 0);
    device->SetTransform(D3DTS_WORLD, MatrixIdentity());
    // 17. Weather and sprites.
    if (hooks.grassAndSnow) hooks.grassAndSnow(*device);
    DrawSprites(*device, g_WorldFrame.flare);
    if (hooks.rain) hooks.rain(*device);
    // 18. The radar, while an episode is played.
    if (hooks.radar && hooks.episode && hooks.episode() != 0) hooks.radar(*device);
    // 19. Blended land, 20. sky layers drawn last.
    DrawSecondLandPass(*device);
    RS(D3DRS_ZWRITEENABLE, 1);
    RS(D3DRS_ZENABLE, D3DZB_TRUE);
    RS(D3DRS_LIGHTING, 0);
    RS(D3DRS_ZWRITEENABLE, 0);
    RS(D3DRS_ALPHATESTENABLE, 0);
    device->SetTransform(D3DTS_WORLD, MatrixIdentity());
    DrawSkyLayers(*device, false);
    RS(D3DRS_LIGHTING, 1);
    RS(D3DRS_ZWRITEENABLE, 1);
    // 21. Crosshair, 22. the texts over the world, 23. frame rates, 24. the pointer.
    if (hooks.crosshair) hooks.crosshair(*device);
    RS(D3DRS_ZENABLE, D3DZB_TRUE);
    RS(D3DRS_ZWRITEENABLE, 1);
    if (hooks.hud) hooks.hud(*device);
    WorldFrameState& frame = g_WorldFrame;
    // Counts frames even while the lines are off, so the first average after switching them on
    // spans the whole time since the last sample. 90 frames in 1.5 seconds give 60.
    ++frame.frameCounter;
    if (frame.frameRateLinesOn) {
      const double now = Now();
      if (now - frame.sampleTime >= 1.0) {
        frame.averageRate = float(frame.frameCounter / (now - frame.sampleTime));
        frame.frameCounter = 0;
        frame.sampleTime = now;
      }
      if (hooks.frameRate) hooks.frameRate(*device);
    }
    if (hooks.menuPointer) hooks.menuPointer(*device);
    // 25. The texts queued over the world, one draw per font.
    FlushText();
    // The queued texts must be flushed before this, since drawing belongs inside the scene.
    device->EndScene();
  }
  // 26.
  const double elapsed = Now() - start;
  // Measures this function alone, not the time between frames: 0.02 seconds give 50. If the clock
  // shows no progress, the old rate stays and a division by zero is avoided.
  if (elapsed > 0) g_WorldFrame.lastRenderRate = float(1.0 / elapsed);
}
