// The fixed models, the aircraft models, the sky layers and the gun model.
#include "assets/model_set.h"

#include <algorithm>
#include <string>

#include "assets/model_set_local.h"

std::array<AircraftModel, AIRCRAFT_TYPE_COUNT> g_AircraftModels;
std::array<std::int32_t, FIXED_MODEL_COUNT> g_FixedModels = [] {
  std::array<std::int32_t, FIXED_MODEL_COUNT> slots{};
  slots.fill(-1);
  return slots;
}();
std::int32_t g_GunModel = -1;

namespace {

struct SizedModel {
  const char* mesh;
  float size;  // the bounding radius the game wants
};

// In the order of FixedModel.
constexpr std::array<SizedModel, FIXED_MODEL_COUNT> kFixedModels{{
    {"RotorHeli1.x", 13.5f},
    {"RotorHeli2.x", 2.7f},
    {"RotorCraft1.x", 2.5f},
    {"RotorBomb1.x", 4.0f},
    {"missile1.x", 0.7f},
    {"Gilza1.x", 0.05f},
    {"Musor1.x", 2.7f},
    {"Musor2.x", 0.2f},
    {"Musor3.x", 1.7f},
    {"RotorCrush.x", 9.0f},
    {"Bomb1.x", 1.0f},
    {"missile1_1.x", 3.5f},
}};

constexpr std::array<SizedModel, GUN_MODEL_COUNT> kGunModels{{
    {"e1_gun1.x", 2.0f},
    {"e1_gun2.x", 2.0f},
    {"e1_gun3.x", 2.0f},
    {"e2_gun1.x", 2.0f},
    {"e2_gun2.x", 2.0f},
    {"SuperMechGun1.x", 2.0f},
    {"SuperMechGun2.x", 2.0f},
    {"e3_gun3.x", 3.0f},
    {"e3_gun4.x", 0.5f},
    {"MassGun_x1.x", 2.0f},
    {"SuperCannon1.x", 4.0f},
}};

// In the order of AircraftPart; each goes between the body's name and its ".x".
constexpr std::array<const char*, AIRCRAFT_PART_COUNT> kPartSuffixes{"_wing_l", "_wing_r", "_tail", "_front"};

std::string PartFile(std::string_view body, int part) {
  const std::string_view stem = body.ends_with(".x") ? body.substr(0, body.size() - 2) : body;
  return std::string(stem) + kPartSuffixes[std::size_t(part)] + ".x";
}

// The body is scaled to its hit radius; each part is moved so its own centre is at its
// origin and scaled by the body's factor, and its centre, scaled the same, is where the
// part attaches. A part whose stored radius already is the body's size was prepared by an
// earlier user of the same slot.
void PrepareAircraft(AircraftModel& model, float size) {
  KorvelD3DMesh& body = g_MeshRegistry[model.body];
  if (body.radius <= 0) {
    // No body to take a scale from: the parts stay as the files place them.
    model.partOffsets = {};
    return;
  }
  const float factor = size / body.radius;
  body.radius = size;
  ScaleMeshPositions(body, {}, factor);

  for (int k = 0; k < AIRCRAFT_PART_COUNT; ++k) {
    KorvelD3DMesh& part = g_MeshRegistry[model.parts[std::size_t(k)]];
    if (part.radius == size) continue;
    if (!part.systemMesh) {
      model.partOffsets[std::size_t(k)] = {};
      continue;
    }
    part.radius = size;
    model.partOffsets[std::size_t(k)] = part.centre * factor;
    ScaleMeshPositions(part, part.centre, factor);
  }
}

}  // namespace

HRESULT LoadFixedModels() {
  for (int i = 0; i < FIXED_MODEL_COUNT; ++i) {
    bool newlyLoaded = false;
    if (!AcquireModel(kFixedModels[std::size_t(i)].mesh, kMeshFvf, kMeshStride, false,
                      g_FixedModels[std::size_t(i)], &newlyLoaded))
      return E_FAIL;
    // A slot shared with an earlier load is scaled already.
    if (newlyLoaded) RescaleMesh(g_MeshRegistry[g_FixedModels[std::size_t(i)]], kFixedModels[std::size_t(i)].size);
  }
  return S_OK;
}

HRESULT LoadSkyModels() {
  const MissionInfo& mission = g_MissionInfo;
  const std::uint32_t count = std::min<std::uint32_t>(mission.skyLayerCount, MAX_SKY_LAYERS);
  for (std::uint32_t i = 0; i < count; ++i) {
    SkyLayer& layer = g_MissionInfo.skyLayers[i];
    g_MeshRegistry.Release(layer.mesh);
    layer.mesh = -1;
    if (layer.skyMesh < 0 || layer.skyMesh >= SKY_MESH_COUNT) continue;
    if (!AcquireModel(kSkyMeshes[std::size_t(layer.skyMesh)].meshFile, kColouredMeshFvf, kColouredMeshStride, true,
                      layer.mesh))
      return E_FAIL;
    LiftAndColourMesh(g_MeshRegistry[layer.mesh], -(mission.skyYMove + mission.viewHeight), layer.color);
  }
  return S_OK;
}

HRESULT LoadEnemyModels(std::span<const AircraftBody, AIRCRAFT_TYPE_COUNT> bodies) {
  for (int type = 0; type < AIRCRAFT_TYPE_COUNT; ++type) {
    AircraftModel& model = g_AircraftModels[std::size_t(type)];
    if (g_MissionInfo.typesUsed[std::size_t(type)] != 1 || model.body != -1) continue;
    const std::string_view bodyFile = bodies[std::size_t(type)].model;
    if (!AcquireModel(bodyFile, kMeshFvf, kMeshStride, false, model.body)) return E_FAIL;
    for (int k = 0; k < AIRCRAFT_PART_COUNT; ++k)
      if (!AcquireModel(PartFile(bodyFile, k), kMeshFvf, kMeshStride, false, model.parts[std::size_t(k)]))
        return E_FAIL;
    PrepareAircraft(model, bodies[std::size_t(type)].size);
  }
  return S_OK;
}

void ReleaseEnemyModels() {
  for (AircraftModel& model : g_AircraftModels) {
    g_MeshRegistry.Release(model.body);
    model.body = -1;
    for (std::int32_t& part : model.parts) {
      g_MeshRegistry.Release(part);
      part = -1;
    }
  }
}

HRESULT LoadGunModel(int gunType) {
  if (gunType < 0 || gunType >= GUN_MODEL_COUNT) return E_INVALIDARG;
  g_MeshRegistry.Release(g_GunModel);
  const SizedModel& gun = kGunModels[std::size_t(gunType)];
  if (!AcquireModel(gun.mesh, kMeshFvf, kMeshStride, true, g_GunModel)) return E_FAIL;
  RescaleMesh(g_MeshRegistry[g_GunModel], gun.size);
  return S_OK;
}
