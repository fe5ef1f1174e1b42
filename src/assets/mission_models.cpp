// The mission's models: land layers, buildings with their wrecks, environment and alpha
// objects, and dropping the objects onto the land.
#include <algorithm>

#include "assets/model_set.h"
#include "assets/model_set_local.h"
#include "core/random.h"
#include "core/kernels.h"

namespace {

// Rays for the land start this high and reach this far down.
constexpr float kRayTop = 300.0f;
constexpr Vector3 kRayDown{0, -300.0f, 0};
// Alpha objects (trees) often stand on a land vertex; the nudge keeps their ray off the
// shared corners and edges.
constexpr float kAlphaRayNudge = 0.0001f;

struct Face {
  Vector3 v0, v1, v2;
};

// False for an index outside the vertices (never from the loader, but the faces are data).
bool FaceOf(const SystemMesh& m, std::uint32_t face, Face& out) {
  const std::uint16_t* i = &m.indices[std::size_t(face) * 3];
  const std::uint32_t count = m.VertexCount();
  if (i[0] >= count || i[1] >= count || i[2] >= count) return false;
  out = {m.Position(i[0]), m.Position(i[1]), m.Position(i[2])};
  return true;
}

bool RayHits(const Vector3& origin, const Face& f) {
  float t, u, v;
  Vector3 hit;
  return g_IntersectRayTriangle(origin, kRayDown, f.v0, f.v1, f.v2, t, u, v, hit);
}

// Height of the face's plane above (x, z). Only faces a downward ray hits are asked, and
// those face upwards, so the normal's y is positive.
float PlaneHeight(const Face& f, float x, float z) {
  const Vector3 n = Vec3Cross(f.v1 - f.v0, f.v2 - f.v0);
  return f.v0.y - (n.x * (x - f.v0.x) + n.z * (z - f.v0.z)) / n.y;
}

const SystemMesh* LandMesh(int layer) {
  const std::int32_t slot = g_MissionInfo.landLayers[std::size_t(layer)].mesh;
  return slot >= 0 && slot < kMeshSlotCount ? g_MeshRegistry[slot].systemMesh.get() : nullptr;
}

int LandLayerCount() { return int(std::min<std::uint32_t>(g_MissionInfo.landLayerCount, MAX_LAND_LAYERS)); }

// An object written below ON_TERRAIN_Y stands on the first land face under it, layers in
// order and faces in index order; with no face under it, it keeps its y.
void DropOntoLand(Vector3& pos, float nudge) {
  if (!(pos.y < ON_TERRAIN_Y)) return;
  const Vector3 origin{pos.x + nudge, kRayTop, pos.z + nudge};
  for (int layer = 0; layer < LandLayerCount(); ++layer) {
    const SystemMesh* m = LandMesh(layer);
    if (!m) continue;
    Face f;
    for (std::uint32_t face = 0; face < m->FaceCount(); ++face)
      if (FaceOf(*m, face, f) && RayHits(origin, f)) {
        pos.y = PlaneHeight(f, pos.x, pos.z);
        return;
      }
  }
}

Matrix ObjectWorld(const Vector3& scale, const Vector3& rotation, const Vector3& pos) {
  return MatrixScaling(scale.x, scale.y, scale.z) * MatrixRotationX(rotation.x) * MatrixRotationY(rotation.y) *
         MatrixRotationZ(rotation.z) * MatrixTranslation(pos.x, pos.y, pos.z);
}

// A singular world (a zero scale) has no inverse; such an object keeps the identity.
Matrix InverseOf(const Matrix& world) {
  Matrix inverse = MatrixIdentity();
  MatrixInverse(inverse, nullptr, world);
  return inverse;
}

// The layer is moved so that its surface above the origin lies at minus the view height
// (one unit higher when blended), takes the layer colour, and gets a wave speed per vertex.
HRESULT LoadLandLayer(LandLayer& layer, float viewHeight) {
  g_MeshRegistry.Release(layer.mesh);
  if (!AcquireModel(layer.fileName, kColouredMeshFvf, kColouredMeshStride, true, layer.mesh)) return E_FAIL;
  KorvelD3DMesh& mesh = g_MeshRegistry[layer.mesh];

  float ground = 0;  // the last face over the origin, in index order, decides
  if (const SystemMesh* m = mesh.systemMesh.get()) {
    const Vector3 origin{0, kRayTop, 0};
    Face f;
    for (std::uint32_t face = 0; face < m->FaceCount(); ++face)
      if (FaceOf(*m, face, f) && RayHits(origin, f)) ground = PlaneHeight(f, 0, 0);
  }
  const float offset = -ground - viewHeight;
  const float blend = float(layer.blend);
  const float baseHeight = blend + mesh.centre.y + offset;  // the centre from before the move

  LiftAndColourMesh(mesh, offset + blend, layer.color);
  layer.waveSpeeds.resize(mesh.systemMesh ? mesh.systemMesh->VertexCount() : 0);
  for (float& speed : layer.waveSpeeds) speed = r(-layer.waveSpeed, layer.waveSpeed);

  layer.waveSpeed = baseHeight;
  layer.waveLow += baseHeight;
  layer.waveHigh += baseHeight;
  return S_OK;
}

// The intact mesh keeps the scale of the first object that loaded it; a wreck is scaled
// by the same factor as its intact form.
HRESULT LoadBuilding(BuildingDesc& b) {
  if (b.type < 0 || b.type >= BUILDING_TYPE_COUNT) {
    b.mesh = b.wreckMesh = -1;
  } else {
    const BuildingType& kind = kBuildingTypes[std::size_t(b.type)];
    bool newlyLoaded = false;
    if (!AcquireModel(kind.intactModel, kMeshFvf, kMeshStride, false, b.mesh, &newlyLoaded)) return E_FAIL;
    if (newlyLoaded) RescaleMesh(g_MeshRegistry[b.mesh], b.size);
    b.wreckMesh = -1;
    if (kind.wreckModel) {
      if (!AcquireModel(kind.wreckModel, kMeshFvf, kMeshStride, false, b.wreckMesh, &newlyLoaded)) return E_FAIL;
      const float intactRadius = g_MeshRegistry[b.mesh].radius;
      if (newlyLoaded && intactRadius > 0)
        ScaleMeshPositions(g_MeshRegistry[b.wreckMesh], {}, b.size / intactRadius);
    }
  }
  DropOntoLand(b.pos, 0);
  b.world = ObjectWorld(b.scale, b.rotation, b.pos);
  b.invWorld = InverseOf(b.world);
  return S_OK;
}

HRESULT LoadEnvironmentObject(SceneryDesc& e) {
  bool newlyLoaded = false;
  if (!AcquireModel(e.fileName, kMeshFvf, kMeshStride, false, e.mesh, &newlyLoaded)) return E_FAIL;
  if (newlyLoaded) RescaleMesh(g_MeshRegistry[e.mesh], e.size);
  DropOntoLand(e.pos, 0);
  e.world = ObjectWorld(e.scale, e.rotation, e.pos);
  e.invWorld = InverseOf(e.world);
  return S_OK;
}

// Alpha objects share their meshes unscaled; each one's size goes into its matrix.
HRESULT LoadAlphaObject(SceneryDesc& a) {
  if (!AcquireModel(a.fileName, kMeshFvf, kMeshStride, false, a.mesh)) return E_FAIL;
  DropOntoLand(a.pos, kAlphaRayNudge);
  const float radius = g_MeshRegistry[a.mesh].radius;
  const float factor = radius > 0 ? a.size / radius : 1.0f;
  a.world = ObjectWorld(a.scale * factor, a.rotation, a.pos);
  return S_OK;
}

std::size_t Counted(std::int64_t count, std::size_t size) {
  return count > 0 ? std::min(std::size_t(count), size) : 0;
}

}  // namespace

HRESULT LoadMissionModels() {
  MissionInfo& mission = g_MissionInfo;
  for (int i = 0; i < LandLayerCount(); ++i)
    if (FAILED(LoadLandLayer(mission.landLayers[std::size_t(i)], mission.viewHeight))) return E_FAIL;
  for (std::size_t i = 0; i < Counted(mission.buildingCount, mission.buildings.size()); ++i)
    if (FAILED(LoadBuilding(mission.buildings[i]))) return E_FAIL;
  for (std::size_t i = 0; i < Counted(mission.envCount, mission.envObjects.size()); ++i)
    if (FAILED(LoadEnvironmentObject(mission.envObjects[i]))) return E_FAIL;
  for (std::size_t i = 0; i < Counted(mission.alphaCount, mission.alphaObjects.size()); ++i)
    if (FAILED(LoadAlphaObject(mission.alphaObjects[i]))) return E_FAIL;
  return S_OK;
}

void ReleaseMissionModels() {
  MissionInfo& mission = g_MissionInfo;
  for (BuildingDesc& b : mission.buildings) {
    g_MeshRegistry.Release(b.mesh);
    g_MeshRegistry.Release(b.wreckMesh);
    b.mesh = b.wreckMesh = -1;
  }
  for (std::vector<SceneryDesc>* objects : {&mission.envObjects, &mission.alphaObjects})
    for (SceneryDesc& o : *objects) {
      g_MeshRegistry.Release(o.mesh);
      o.mesh = -1;
    }
}
