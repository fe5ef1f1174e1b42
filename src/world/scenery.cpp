// The mission's static scenery in motion: land and sky layers, rain and snow, damaged and
// destroyed buildings, rocking bombers, turning dishes and wheels, spinning scenery,
// ageing lights, and the lightning while it rains.
#include <algorithm>
#include <cstring>

#include "assets/mesh.h"
#include "core/random.h"
#include "mission/mission.h"
#include "platform/device.h"
#include "world/effects.h"
#include "world/enemy/ordnance.h"
#include "world/game_local.h"
#include "world/lights.h"
#include "world/weather.h"

namespace {

// One set of values serves all buildings, so each living bomber moves the same roll direction and
// bob on, and damaged buildings share one smoke timer.
struct Shared {
  float smokeTimer = 0.5f;
  float rollSpeed = 0.05f;
  float bobHeight = 0;
  float bobSpeed = 0.2f;
};
Shared g_Shared;

// Counts the bytes in front of the first texture coordinate: 12 for the position, then the
// optional parts. A vertex with normal and diffuse colour gives 12 + 12 + 4 = 28.
std::uint32_t UvOffset(std::uint32_t fvf) {
  std::uint32_t offset = 12;
  if (fvf & D3DFVF_NORMAL) offset += 12;
  if (fvf & D3DFVF_DIFFUSE) offset += 4;
  if (fvf & D3DFVF_SPECULAR) offset += 4;
  return offset;
}

// Null for a slot outside the registry or one without a system copy; callers then skip the layer.
SystemMesh* MeshOf(int slot) {
  if (slot < 0 || slot >= kMeshSlotCount) return nullptr;
  return g_MeshRegistry[slot].systemMesh.get();
}

void ScrollUv(SystemMesh& mesh, float du, float dv) {
  const std::uint32_t at = UvOffset(mesh.fvf);
  // A vertex with no room for two floats at that offset stays untouched: with a normal and a
  // stride of 24, 24 + 8 exceeds 24.
  if (at + 8 > mesh.stride) return;
  const std::uint32_t count = mesh.VertexCount();
  std::byte* vertex = mesh.vertices.data() + at;
  for (std::uint32_t i = 0; i < count; ++i, vertex += mesh.stride) {
    float uv[2];
    std::memcpy(uv, vertex, 8);
    uv[0] += du, uv[1] += dv;
    std::memcpy(vertex, uv, 8);
  }
}

// The drawing copy takes the system copy's vertices.
void Rewrite(int slot) {
  const auto& vb = g_MeshRegistry[slot].vertexBuffer;
  const SystemMesh* mesh = MeshOf(slot);
  // The whole system copy is written below, so the buffer must have exactly its length.
  if (!vb || !mesh || vb->Length() != mesh->vertices.size()) return;
  void* data = nullptr;
  if (FAILED(vb->Lock(0, 0, &data, 0)) || !data) return;
  std::memcpy(data, mesh->vertices.data(), mesh->vertices.size());
  vb->Unlock();
}

void AnimateLand(float dt) {
  MissionInfo& m = g_MissionInfo;
  const std::uint32_t layers = std::min<std::uint32_t>(m.landLayerCount, MAX_LAND_LAYERS);
  for (std::uint32_t i = 0; i < layers; ++i) {
    LandLayer& layer = m.landLayers[i];
    const float base = layer.waveSpeed;  // the base height since the layer was loaded
    const bool moves = layer.moveU != 0 || layer.moveV != 0;
    // A layer waves when either limit differs from its base height; with both equal to it the
    // heights rest.
    const bool waves = layer.waveLow != base || layer.waveHigh != base;
    if (!moves && !waves) continue;
    SystemMesh* mesh = MeshOf(layer.mesh);
    if (!mesh) continue;
    if (moves) ScrollUv(*mesh, layer.moveU * dt, layer.moveV * dt);
    if (waves) {
      // Rounds down to whole groups of four vertices: 10 vertices give 8.
      const std::uint32_t count = mesh->VertexCount() & ~3u;
      // A blended layer borrows the speeds of the layer below it, which this loop has already
      // handled, so any turn made there in this frame carries over. Layer 0 has nothing below and
      // uses its own.
      const bool follows = i > 0 && layer.blend;
      const std::vector<float>& speeds = follows ? m.landLayers[i - 1].waveSpeeds : layer.waveSpeeds;
      const std::uint32_t n = std::min<std::uint32_t>(count, std::uint32_t(speeds.size()));
      // Only the heights move: each vertex's y, 4 bytes into it. Plain pointers, so that
      // the stores into the vertex bytes do not make the loop reload everything else.
      std::byte* height = mesh->vertices.data() + sizeof(float);
      float* ownSpeeds = layer.waveSpeeds.data();
      const float* step = speeds.data();
      const float low = layer.waveLow, high = layer.waveHigh;
      for (std::uint32_t k = 0; k < n; ++k, height += mesh->stride) {
        float y;
        std::memcpy(&y, height, sizeof y);
        // A vertex turns only when it is past a limit and still heading outward. With high at 2, y
        // at 2.1 and speed 0.5, the speed becomes -0.5; next frame y may still be above 2, but the
        // falling speed is left alone. Without the sign test it would flip each frame and stick at
        // the limit. A following layer never reads its own speeds here, as their number may differ
        // from n.
        if (!follows && ((y > high && ownSpeeds[k] > 0) || (y < low && ownSpeeds[k] < 0))) ownSpeeds[k] = -ownSpeeds[k];
        y += dt * step[k];
        std::memcpy(height, &y, sizeof y);
      }
      mesh->PositionsChanged();
    }
    // One copy to the drawing buffer covers both the scroll and the waves, so it comes after them.
    Rewrite(layer.mesh);
  }
}

void AnimateSky(float dt) {
  MissionInfo& m = g_MissionInfo;
  const std::uint32_t layers = std::min<std::uint32_t>(m.skyLayerCount, MAX_SKY_LAYERS);
  for (std::uint32_t i = 0; i < layers; ++i) {
    SkyLayer& layer = m.skyLayers[i];
    if (layer.moveU == 0 && layer.moveV == 0) continue;
    SystemMesh* mesh = MeshOf(layer.mesh);
    if (!mesh) continue;
    ScrollUv(*mesh, layer.moveU * dt, layer.moveV * dt);
    Rewrite(layer.mesh);
  }
}

void FallRain(float dt) {
  MissionInfo& m = g_MissionInfo;
  if (m.rainCount == 0) return;
  for (Vector3& drop : m.rainPositions) {
    drop.y -= 21 * dt;
    // A drop that reaches the ground starts again at a random point of the rain box, at a random
    // height instead of the top.
    if (drop.y > 0) continue;
    const float x = r(m.rainX[0], m.rainX[1]), y = r(m.rainY[0], m.rainY[1]), z = r(m.rainZ[0], m.rainZ[1]);
    drop = {x, y, z};
  }
}

void FallSnow(float dt) {
  const MissionInfo& m = g_MissionInfo;
  if (m.snowCount == 0) return;
  // Each flake is four vertices in a row; the bound also copes with an empty array.
  for (std::size_t f = 0; f + 3 < g_Snow.vertices.size(); f += 4) {
    WeatherVertex* v = &g_Snow.vertices[f];
    // Maps a draw of 0 to -dt and 32767 to +dt. One value serves all four corners, so the flake
    // keeps its shape.
    const float drift = (float(Random15()) * 2 / 32767 - 1) * dt;
    // Corner 0 is a lower one, so it goes first and decides for the whole flake.
    v[0].pos.y -= 2 * dt;
    if (v[0].pos.y > 0) {
      for (int k = 0; k < 4; ++k) v[k].pos.x -= drift;
      for (int k = 1; k < 4; ++k) v[k].pos.y -= 2 * dt;
    } else {
      // Takes back the trial step so that all four corners rise by the same amount. With dt 0.01
      // and snowY[1] 20, a corner at 0.01 falls to -0.01, returns to 0.01 and ends at 20.01.
      v[0].pos.y += 2 * dt;
      for (int k = 0; k < 4; ++k) v[k].pos.y += m.snowY[1];
    }
  }
}

struct SmokeLook {
  float size, rise;
};
// Puff size and upward speed by building type; a type not listed gets the small default.
SmokeLook SmokeOf(std::int32_t type) {
  switch (type) {
    case 0: case 1: return {80, 50};
    case 2: return {30, 50};
    case 3: case 6: case 9: return {70, 50};
    case 5: case 8: case 17: case 18: return {9, 20};
    case BUILDING_BOMBER1: case BUILDING_BOMBER2: return {10, 0};
    case 24: case 25: return {10, 10};
    default: return {5, 10};
  }
}

bool IsBomber(std::int32_t type) { return type == BUILDING_BOMBER1 || type == BUILDING_BOMBER2; }

// Turns about x, then y, then z, and moves into place last, so the object spins about its own
// origin.
Matrix Placed(const Vector3& rotation, const Vector3& at) {
  return MatrixRotationX(rotation.x) * MatrixRotationY(rotation.y) * MatrixRotationZ(rotation.z) *
         MatrixTranslation(at.x, at.y, at.z);
}

void Smoke(const Vector3& at, const Vector3& velocity, float size) {
  // If memory runs out, the puff is simply left out.
  if (auto* smoke = new (std::nothrow) CSmoke(at, velocity, 0, size)) AddToDisplayList(smoke, 1);
}

Vector3 Around(const Vector3& p, float d) {
  const float x = r(-d, d), y = r(-d, d), z = r(-d, d);
  return p + Vector3{x, y, z};
}

void AnimateBuilding(BuildingDesc& b, float dt) {
  Shared& s = g_Shared;
  // Each damaged building takes dt off the shared timer, and the one that finds it run out gives
  // the puff. One building smokes about every half second; two empty the timer in about a quarter.
  // Below -80 a building no longer smokes.
  if (b.life < b.damagedLife && b.pos.y > -80) {
    if (s.smokeTimer > 0) {
      s.smokeTimer -= dt;
    } else {
      s.smokeTimer = 0.5f;
      const SmokeLook look = SmokeOf(b.type);
      const float vx = r(-10, 10), vz = r(-10, 10);
      Smoke(b.pos, {vx, look.rise, vz}, look.size);
    }
  }
  // A bomber under 30 life burns on each call, apart from the smoke timer, until it has fallen to
  // -400.
  if (IsBomber(b.type) && b.pos.y > -400 && b.life < 30) {
    AddFire(Around(b.pos, 2), 6, 2, 0, {});
    Smoke(Around(b.pos, 2), {}, 10);
  }
  Vector3& rot = b.rotation;  // pitch, yaw, roll
  // A destroyed building ends here: types 0 and 1 sink slowly, bombers dive, and others keep their
  // last matrix. Nothing moves once it is at -400 or lower.
  if (b.life <= 0) {
    if ((b.type == 0 || b.type == 1) && b.pos.y > -400) {
      rot.z -= 0.04f * dt;
      b.pos.y -= 2 * dt;
      b.pos.z -= 2.5f * dt;
      b.world = Placed(rot, b.pos);
    } else if (IsBomber(b.type) && b.pos.y > -400) {
      rot.z -= 0.16f * dt;
      // The pitch stops near -1.5, just short of a quarter turn, while the roll goes on.
      if (rot.x > -1.5f) rot.x -= 0.06f * dt;
      b.pos.y -= 20 * dt;
      b.pos.z += 20.5f * dt;
      // The falling bomber turns in the reverse order to Placed: roll first, then yaw, then pitch.
      b.world = MatrixRotationZ(rot.z) * MatrixRotationY(rot.y) * MatrixRotationX(rot.x) *
                MatrixTranslation(b.pos.x, b.pos.y, b.pos.z);
    }
    return;
  }
  if (IsBomber(b.type)) {
    // The roll swings between about -0.13 and 0.13 radians, 5.2 seconds each way at 0.05 per
    // second. As with the waves, the sign test stops it from turning back and forth at the limit.
    if ((rot.z > 0.13f && s.rollSpeed > 0) || (rot.z < -0.13f && s.rollSpeed < 0)) s.rollSpeed = -s.rollSpeed;
    rot.z += s.rollSpeed * dt;
    if ((s.bobHeight > 2 && s.bobSpeed > 0) || (s.bobHeight < -2 && s.bobSpeed < 0)) s.bobSpeed = -s.bobSpeed;
    s.bobHeight += s.bobSpeed * dt;
    // The bob goes into the matrix only. b.pos keeps the resting height, so the bob cannot build
    // up there or sway the height tests above.
    b.world = Placed(rot, {b.pos.x, b.pos.y + s.bobHeight, b.pos.z});
  } else if (b.type == 24 || b.type == 33 || b.type == 30) {
    if (b.type == 30)
      rot.z += 3 * dt;
    else
      rot.y += 3 * dt;
    b.world = Placed(rot, b.pos);
    // The inverse must follow each change of the world matrix.
    MatrixInverse(b.invWorld, nullptr, b.world);
  }
}

void AnimateEnvironment(float dt) {
  for (SceneryDesc& e : g_MissionInfo.envObjects) {
    // The spinning objects are picked by exact file name; others keep the matrices they have.
    if (e.fileName == "Stone2.x") {
      e.rotation.x += 0.03f * dt;
      e.rotation.y += 0.1f * dt;
    } else if (e.fileName == "e3_obj3.x") {
      e.rotation.y += 0.1f * dt;
    } else {
      continue;
    }
    e.world = Placed(e.rotation, e.pos);
    MatrixInverse(e.invWorld, nullptr, e.world);
  }
}

void AgeLights(float dt) {
  for (int i = 0; i < DYNAMIC_LIGHT_SLOTS; ++i) {
    DynamicLight& slot = g_DynamicLights[std::size_t(i)];
    if (!slot.active) continue;
    slot.timer -= dt;
    if (slot.timer <= 0) {
      ReleaseLightSlot(i);
    } else if (slot.moving) {
      slot.light.Position += dt * slot.velocity;
      // Slot 0 is device light 1, so light 0 is not touched here. The device has to be given the
      // light again for the new position to show.
      g_LightDevice.SetLight(std::uint32_t(i + 1), slot.light);
    }
  }
}

}  // namespace

void ResetSceneryAnimation() { g_Shared = {}; }

void AnimateScenery(float dt) {
  AnimateLand(dt);
  AnimateSky(dt);
  FallRain(dt);
  FallSnow(dt);
  MissionInfo& m = g_MissionInfo;
  // The stated count may exceed the array, so the smaller one rules.
  const std::size_t count = std::min<std::size_t>(m.buildingCount, m.buildings.size());
  for (std::size_t i = 0; i < count; ++i) AnimateBuilding(m.buildings[i], dt);
  AnimateEnvironment(dt);
  AgeLights(dt);
}

void MaybeStartLightning(bool boltWasThere) {
  if (boltWasThere || g_pLightning || g_MissionInfo.rainCount == 0) return;
  // One chance in about 150 per call, so lightning comes more often at a higher frame rate.
  if (Random15() % 150 != 1) return;
  // x and z stay at least 1 from zero and y below them, so the bolt stands off to a side and never
  // straight overhead.
  float x = r(1, 2);
  const float y = r(0.2f, 0.8f);
  float z = r(1, 2);
  if (Random15() & 1) x = -x;
  if (Random15() & 1) z = -z;
  const float distance = r(700, 900);
  // Stretches the direction to the chosen distance. For (2, 0.5, 1) and 800 the factor is about
  // 800 * 0.436 = 349, which puts the bolt near (698, 175, 349).
  const float scale = distance * InverseSqrtEstimate(x * x + y * y + z * z);
  const float height = r(70000, 80000);
  const float width = r(30000, 40000);
  // The value is dropped, but the draw moves the random sequence on; without it later draws would
  // change.
  Random15();
  // On failed allocation the pointer stays null, so a later call can try again.
  g_pLightning = new (std::nothrow) CLightning({x * scale, y * scale, z * scale}, {}, width, height, 0);
}
