// Loading the model set from a real mesh pack in the working directory: sizes, part attach
// points, land and sky layers, ground drop, world matrices, shared meshes, missing meshes
// and a full registry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "assets/mesh.h"
#include "assets/model_set.h"
#include "core/random.h"
#include "support/expect_near.h"
#include "support/temp_dir.h"
#include "world/enemy/enemy.h"

namespace {

using test_support::ExpectNear;
using test_support::TempDir;

using Triangle = std::array<int, 3>;

// Plain geometry for the test files. Each face holds three indices into positions, counted from 0.
struct Shape {
  std::vector<Vector3> positions;
  std::vector<Triangle> faces;
};

// Fixed notation with six decimals, so 100 becomes 100.000000 and no exponent can appear. Digits
// past the sixth are lost, which is one reason the position checks allow a tolerance.
std::string Number(float f) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6f", double(f));
  return buffer;
}

// A text .x file holding one mesh without materials.
std::string TextX(const Shape& s) {
  std::string x = "xof 0303txt 0032\nMesh {\n" + std::to_string(s.positions.size()) + ";\n";
  for (std::size_t i = 0; i < s.positions.size(); ++i) {
    const Vector3& p = s.positions[i];
    // Each vector closes with its own semicolon after z. A comma then separates it from the next
    // one, and a second semicolon ends the list after the last.
    x += Number(p.x) + ";" + Number(p.y) + ";" + Number(p.z) + ";" + (i + 1 < s.positions.size() ? ",\n" : ";\n");
  }
  x += std::to_string(s.faces.size()) + ";\n";
  for (std::size_t i = 0; i < s.faces.size(); ++i) {
    const Triangle& f = s.faces[i];
    // The leading 3 is the face's corner count, which the format wants before the indices.
    x += "3;" + std::to_string(f[0]) + "," + std::to_string(f[1]) + "," + std::to_string(f[2]) + ";" +
         (i + 1 < s.faces.size() ? ",\n" : ";\n");
  }
  return x + "}\n";
}

// An axis-aligned box: its vertex mean is centre, its radius the length of half.
Shape Box(const Vector3& centre, const Vector3& half) {
  Shape s;
  // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is therefore
  // +x, -y, +z. Opposite corners cancel, which puts the mean at centre.
  for (int i = 0; i < 8; ++i)
    s.positions.push_back(centre + Vector3{i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z});
  // Two triangles per side, tied to the corner numbering above: the first pair uses corners 0 to
  // 3, the side at -half.z. Renumbering the corners would break this table.
  s.faces = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
             {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
  return s;
}

// A quad over [-extent, extent] in x and z with height y = slope·x + height, facing up
// (clockwise seen from above).
Shape Land(float extent, float height, float slope = 0) {
  // Height depends on x alone. The corners at -extent and +extent cancel, so the mean height stays
  // at height whatever the slope.
  auto at = [&](float x, float z) { return Vector3{x, slope * x + height, z}; };
  return {{at(-extent, -extent), at(-extent, extent), at(extent, extent), at(extent, -extent)}, {{0, 1, 2}, {0, 2, 3}}};
}

// The body's centre lies off the origin on purpose: scaling about the origin moves it, while
// scaling about the centre would not, so the tests can tell the two apart.
const Vector3 kBodyCentre{0, 1, 0};
const Vector3 kBodyHalf{2, 1, 3};
const Vector3 kWingLCentre{-4, 0, 1};
const Vector3 kWingRCentre{4, 0, 1};
const Vector3 kTailCentre{0, 1, 5};
// Length sqrt(4 + 0.04 + 1), about 2.245, against sqrt(14), about 3.742, for the body. A part
// scaled by its own radius would thus come out visibly different from one scaled by the body's.
const Vector3 kPartHalf{2, 0.2f, 1};
constexpr float kLandSlope = 0.1f;
constexpr float kLandHeight = 5;
constexpr float kWaterHeight = 3;
constexpr float kViewHeight = 43;

constexpr int ME109 = 2;  // the type whose meshes are in the pack, all but its front
constexpr int ZERO = 0;   // a type with no meshes in the pack
constexpr int HOUSE1 = 3;
constexpr int BATTLESHIP1 = 0;  // "boat1.x" is not in the pack
constexpr int STARS = 4, CLOUDS_L1_4 = 5;

float Length(const Vector3& v) { return Vec3Length(v); }

// Gives an empty list for a mesh without a system-memory copy, which is how a mesh missing from
// the pack appears here.
std::vector<Vector3> Positions(const KorvelD3DMesh& mesh) {
  std::vector<Vector3> out;
  if (mesh.systemMesh)
    for (std::uint32_t i = 0; i < mesh.systemMesh->VertexCount(); ++i) out.push_back(mesh.systemMesh->Position(i));
  return out;
}

// An empty list returns the untouched starting sum, which avoids dividing by zero.
Vector3 Mean(const std::vector<Vector3>& ps) {
  Vector3 sum;
  for (const Vector3& p : ps) sum += p;
  return ps.empty() ? sum : sum * (1.0f / float(ps.size()));
}

// Measures the real extent from the vertices, independently of the stored radius, which may still
// hold the file's value after scaling. An empty list gives 0.
float FarthestFrom(const Vector3& centre, const std::vector<Vector3>& ps) {
  float far = 0;
  for (const Vector3& p : ps) far = std::max(far, Length(p - centre));
  return far;
}

// The mesh must have a system-memory copy in the coloured vertex format. Position and normal take
// three floats each, so the colour starts at 2 * 12 = 24 bytes; memcpy reads it without assuming
// alignment.
std::uint32_t ColourOf(const KorvelD3DMesh& mesh, std::uint32_t vertex) {
  std::uint32_t colour;
  std::memcpy(&colour, mesh.systemMesh->Vertex(vertex) + 24, sizeof colour);  // after position and normal
  return colour;
}

// Positions in model units, after scaling and averaging.
constexpr float kTolerance = 1e-4f;

// Runs the loaders against a real pack in a temporary working directory. The registry, mission
// record and model tables are globals shared by all the tests, so TearDown has to put back
// whatever a test changed.
class ModelSetTest : public ::testing::Test {
 protected:
  // The order matters: the pack is written first, then the working directory changes so that its
  // bare name resolves, and the device is in place before a test loads a mesh.
  void SetUp() override {
    // Each shape has an easily worked radius, such as 3 for Rock.x, from sqrt(1+4+4). Several
    // meshes that the tests ask for are left out on purpose, among them the aircraft's front,
    // boat1.x and e1_gun1.x.
    const struct {
      const char* name;
      Shape shape;
    } files[] = {
        {"Bomb1.x", Box({}, {1, 1, 1})},
        {"RotorHeli1.x", Box({0, 0.5f, 0}, {3, 0.1f, 0.2f})},
        {"me109_1.x", Box(kBodyCentre, kBodyHalf)},
        {"me109_1_wing_l.x", Box(kWingLCentre, kPartHalf)},
        {"me109_1_wing_r.x", Box(kWingRCentre, kPartHalf)},
        {"me109_1_tail.x", Box(kTailCentre, kPartHalf)},
        {"House1.x", Box({}, {1, 1, 1})},
        {"House1cr.x", Box({}, {2, 2, 2})},
        {"Rock.x", Box({}, {1, 2, 2})},
        {"Tree.x", Box({0, 2, 0}, {1, 2, 2})},
        {"Land.x", Land(100, kLandHeight, kLandSlope)},
        {"Water.x", Land(50, kWaterHeight)},
        {"Stars.x", Box({}, {100, 100, 100})},
        {"CloudsL1_4.x", Land(200, 80)},
        {"e3_gun4.x", Box({0, 0, 1}, {0.5f, 0.5f, 2})},
    };
    // All the texts are finished before the loop below takes views into them. Adding another
    // string afterwards could move the storage and leave those views dangling.
    std::vector<std::string> texts;
    for (const auto& f : files) texts.push_back(TextX(f.shape));
    std::vector<MeshPackFile> pack;
    for (std::size_t i = 0; i < texts.size(); ++i)
      pack.push_back({files[i].name, std::as_bytes(std::span(texts[i].data(), texts[i].size()))});
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(BuildMeshPack(dir.File(kMeshPackName), pack), S_OK);
    // The game asks for the pack by its bare name, in the working directory.
    char* previous = getcwd(nullptr, 0);
    ASSERT_NE(previous, nullptr);
    // The path is copied before the buffer that getcwd allocated is freed. A filled previousDir
    // also tells TearDown that there is a directory to go back to.
    previousDir = previous;
    std::free(previous);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);

    device = CreateRecordingDevice();
    // The registry gets a raw pointer while the fixture keeps ownership, so TearDown must detach
    // it before device is destroyed.
    g_MeshRegistry.SetDevice(device.get(), {});
    // A fixed seed makes random draws repeat from run to run.
    SeedRandom(1234);
  }

  // Meshes go first, while their device is still attached, and the device is detached before the
  // fixture destroys it. The tables are then reset so that no slot number outlives the registry's
  // contents.
  void TearDown() override {
    g_MeshRegistry.DestroyAll();
    g_MeshRegistry.SetDevice(nullptr, {});
    g_MissionInfo = MissionInfo{};
    g_AircraftModels = {};
    // The empty value is -1, because 0 is a valid slot number.
    g_FixedModels.fill(-1);
    g_GunModel = -1;
    // This stays empty when SetUp stopped before it had recorded a directory.
    if (!previousDir.empty()) {
      EXPECT_EQ(chdir(previousDir.c_str()), 0);
    }
  }

  // The slot must be a loaded one: callers pass numbers that came from a loader, not the -1 that
  // stands for no mesh.
  static KorvelD3DMesh& Slot(std::int32_t slot) { return g_MeshRegistry[slot]; }

  // The drawing copy holds the same bytes as the system-memory copy.
  static void ExpectCopiesEqual(std::int32_t slot) {
    // A failed ASSERT leaves just this helper; the calling test carries on with its own checks.
    KorvelD3DMesh& mesh = Slot(slot);
    ASSERT_TRUE(mesh.systemMesh);
    ASSERT_TRUE(mesh.vertexBuffer);
    void* data = nullptr;
    // Offset 0 with size 0 locks the whole buffer, as Direct3D defines it.
    ASSERT_EQ(mesh.vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), S_OK);
    const std::vector<std::byte>& bytes = mesh.systemMesh->vertices;
    EXPECT_EQ(mesh.vertexBuffer->Length(), bytes.size());
    // Comparing the shorter length keeps the read inside both copies when the sizes differ; the
    // line above has already reported that difference.
    EXPECT_EQ(std::memcmp(data, bytes.data(), std::min<std::size_t>(bytes.size(), mesh.vertexBuffer->Length())), 0);
    mesh.vertexBuffer->Unlock();
  }

  // Fills the next entry and raises the count, so the order of calls is the order of the layers.
  // The wave heights given here are relative; loading shifts them by the layer's base height.
  static void AddLandLayer(const char* file, std::int32_t blend = 0, std::uint32_t colour = 0xFF102030u) {
    LandLayer& layer = g_MissionInfo.landLayers[g_MissionInfo.landLayerCount++];
    layer.fileName = file;
    layer.blend = blend;
    layer.color = colour;
    layer.waveLow = -1;
    layer.waveSpeed = 0.5f;
    layer.waveHigh = 2;
  }

  // Keeps buildingCount in step with the list. The returned reference points into that list, so
  // finish with it before adding another building, which may move the entries.
  static BuildingDesc& AddBuilding(int type, const Vector3& pos, float size = 10) {
    BuildingDesc b;
    b.type = type;
    b.pos = pos;
    b.size = size;
    b.scale = {1, 1, 1};
    g_MissionInfo.buildings.push_back(b);
    g_MissionInfo.buildingCount = std::uint32_t(g_MissionInfo.buildings.size());
    return g_MissionInfo.buildings.back();
  }

  // Only builds the record. The caller adds it to envObjects or alphaObjects and must set envCount
  // or alphaCount itself.
  static SceneryDesc MakeScenery(const char* file, const Vector3& pos, float size) {
    SceneryDesc s;
    s.fileName = file;
    s.pos = pos;
    s.size = size;
    s.scale = {1, 1, 1};
    return s;
  }

  TempDir dir;
  std::string previousDir;
  std::unique_ptr<RecordingDevice> device;
};

// ---------------------------------------------------------------------------------------

TEST_F(ModelSetTest, FixedModelsAreScaledToTheirSizesKeepingTheirRadii) {
  ASSERT_EQ(LoadFixedModels(), S_OK);
  for (int i = 0; i < FIXED_MODEL_COUNT; ++i) EXPECT_GE(g_FixedModels[std::size_t(i)], 0) << i;

  // The rotor's radius comes from its half sizes: 9 + 0.01 + 0.04 = 9.05 under the root.
  const struct {
    FixedModel model;
    Vector3 centre;
    float radius, size;
  } cases[] = {
      {FIXED_BOMB1, {}, std::sqrt(3.0f), 1.0f},
      {FIXED_ROTORHELI1, {0, 0.5f, 0}, std::sqrt(9.05f), 13.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    const KorvelD3DMesh& mesh = Slot(g_FixedModels[c.model]);
    // The stored radius keeps the file's value even though the vertices below have been scaled.
    EXPECT_FLOAT_EQ(mesh.radius, c.radius);
    // For the rotor this is 13.5 / 3.008, about 4.488, which moves its centre from y = 0.5 to
    // about 2.244. The scaling is about the origin.
    const float f = c.size / c.radius;
    const std::vector<Vector3> ps = Positions(mesh);
    ExpectNear(Mean(ps), c.centre * f, kTolerance);
    EXPECT_NEAR(FarthestFrom(c.centre * f, ps), c.size, 1e-4f);
    ExpectCopiesEqual(g_FixedModels[c.model]);
  }

  // Missing from the pack: invisible, radius 0, nothing to scale.
  const KorvelD3DMesh& missile = Slot(g_FixedModels[FIXED_MISSILE1]);
  EXPECT_EQ(missile.radius, 0);
  EXPECT_FALSE(missile.systemMesh);

  // Loading again shares the slots and does not scale them a second time.
  const std::int32_t bomb = g_FixedModels[FIXED_BOMB1];
  ASSERT_EQ(LoadFixedModels(), S_OK);
  EXPECT_EQ(g_FixedModels[FIXED_BOMB1], bomb);
  // Applying the factor 1 / sqrt(3) a second time would leave about 0.577 here instead of 1.
  EXPECT_NEAR(FarthestFrom({}, Positions(Slot(bomb))), 1.0f, 1e-5f);
}

TEST_F(ModelSetTest, AircraftBodyIsScaledAndPartsAreCentredOnTheirAttachPoints) {
  g_MissionInfo.typesUsed[ME109] = 1;
  g_MissionInfo.typesUsed[ZERO] = 1;
  ASSERT_EQ(LoadEnemyModels(kAircraftBodies), S_OK);

  const AircraftModel& me = g_AircraftModels[ME109];
  const float size = kAircraftTypes[ME109].hitRadius;
  // The body's factor, used for the parts as well: they must shrink or grow with the body, or they
  // would no longer fit it.
  const float f = size / Length(kBodyHalf);
  const KorvelD3DMesh& body = Slot(me.body);
  // Unlike a fixed model, an aircraft body has its stored radius replaced by the type's hit
  // radius. The parts below carry that same value rather than their own extent.
  EXPECT_EQ(body.radius, size);
  // Scaled about the model's origin, not about its centre.
  const std::vector<Vector3> bodyPositions = Positions(body);
  ExpectNear(Mean(bodyPositions), kBodyCentre * f, kTolerance);
  EXPECT_NEAR(FarthestFrom(kBodyCentre * f, bodyPositions), size, 1e-4f);
  ExpectCopiesEqual(me.body);

  // Indexed by part number, so the order must follow PART_WING_L, PART_WING_R and PART_TAIL. The
  // front has no entry.
  const Vector3 partCentres[] = {kWingLCentre, kWingRCentre, kTailCentre};
  for (int k : {PART_WING_L, PART_WING_R, PART_TAIL}) {
    SCOPED_TRACE(k);
    const KorvelD3DMesh& part = Slot(me.parts[std::size_t(k)]);
    EXPECT_EQ(part.radius, size);
    ExpectNear(me.partOffsets[std::size_t(k)], partCentres[k] * f, kTolerance);
    const std::vector<Vector3> ps = Positions(part);
    // A part's vertices are moved to surround the origin, and its former centre, scaled by f, is
    // kept as the attach offset. Adding that offset to a vertex gives its place on the scaled
    // aircraft.
    ExpectNear(Mean(ps), {}, kTolerance);
    EXPECT_NEAR(FarthestFrom({}, ps), Length(kPartHalf) * f, 1e-4f);
    ExpectCopiesEqual(me.parts[std::size_t(k)]);
  }
  // The front is missing: invisible, radius 0, attached at the origin.
  EXPECT_GE(me.parts[PART_FRONT], 0);
  EXPECT_EQ(Slot(me.parts[PART_FRONT]).radius, 0);
  ExpectNear(me.partOffsets[PART_FRONT], {}, kTolerance);

  // A type with nothing in the pack loads invisible meshes and scales nothing.
  const AircraftModel& zero = g_AircraftModels[ZERO];
  ASSERT_GE(zero.body, 0);
  EXPECT_EQ(Slot(zero.body).radius, 0);
  for (const Vector3& offset : zero.partOffsets) ExpectNear(offset, {}, kTolerance);

  // Types not in use stay unloaded.
  EXPECT_EQ(g_AircraftModels[1].body, -1);
}

TEST_F(ModelSetTest, AircraftMeshesAreLoadedAndScaledOnce) {
  g_MissionInfo.typesUsed[ME109] = 1;
  ASSERT_EQ(LoadEnemyModels(kAircraftBodies), S_OK);
  // A copy rather than a reference, because later loads and the release overwrite the record it
  // came from.
  const AircraftModel first = g_AircraftModels[ME109];
  const std::vector<Vector3> wing = Positions(Slot(first.parts[PART_WING_L]));

  // A type used again keeps its meshes.
  ASSERT_EQ(LoadEnemyModels(kAircraftBodies), S_OK);
  EXPECT_EQ(g_AircraftModels[ME109].body, first.body);
  // Still one reference: the second load found the body in place and took nothing more.
  EXPECT_EQ(g_MeshRegistry.References(first.body), 1);

  // Parts still held when the body loads again (as a part shared with an earlier type
  // is) are not scaled again.
  g_MeshRegistry.Release(g_AircraftModels[ME109].body);
  g_AircraftModels[ME109].body = -1;
  ASSERT_EQ(LoadEnemyModels(kAircraftBodies), S_OK);
  // One reference dates from the first load and one from the reload, which acquires the parts
  // again along with the body.
  EXPECT_EQ(g_MeshRegistry.References(first.parts[PART_WING_L]), 2);
  const std::vector<Vector3> again = Positions(Slot(first.parts[PART_WING_L]));
  ASSERT_EQ(again.size(), wing.size());
  for (std::size_t i = 0; i < wing.size(); ++i) ExpectNear(again[i], wing[i], kTolerance);
  // The body had lost its only reference, so it came back fresh from the pack and did need scaling
  // again, unlike the parts.
  EXPECT_NEAR(FarthestFrom(kBodyCentre * (kAircraftTypes[ME109].hitRadius / Length(kBodyHalf)),
                           Positions(Slot(g_AircraftModels[ME109].body))),
              kAircraftTypes[ME109].hitRadius, 1e-4f);

  ReleaseEnemyModels();
  EXPECT_EQ(g_AircraftModels[ME109].body, -1);
  for (std::int32_t part : g_AircraftModels[ME109].parts) EXPECT_EQ(part, -1);
  EXPECT_EQ(g_MeshRegistry.References(first.body), 0);
  // The parts keep the first load's reference, which the record no longer holds.
  EXPECT_EQ(g_MeshRegistry.References(first.parts[PART_WING_L]), 1);
}

// ---------------------------------------------------------------------------------------

TEST_F(ModelSetTest, LandLayerLiesAtTheViewHeightWithColourAndWaveSpeeds) {
  // The second case blends the layer and turns the wave speed negative; the drawn speeds must stay
  // within the same -0.5 to 0.5 either way.
  const struct {
    std::int32_t blend;
    float waveSpeed;
  } cases[] = {{0, 0.5f}, {1, -0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blend);
    g_MissionInfo = MissionInfo{};
    g_MissionInfo.viewHeight = kViewHeight;
    AddLandLayer("Land.x", c.blend);
    g_MissionInfo.landLayers[0].waveSpeed = c.waveSpeed;
    ASSERT_EQ(LoadMissionModels(), S_OK);

    const LandLayer& layer = g_MissionInfo.landLayers[0];
    const KorvelD3DMesh& mesh = Slot(layer.mesh);
    ASSERT_TRUE(mesh.systemMesh);
    EXPECT_EQ(mesh.fvf, kColouredMeshFvf);
    // Over the origin the land stood at kLandHeight; now at -H, one higher when blended.
    const float lift = -kLandHeight - kViewHeight + float(c.blend);
    for (std::uint32_t i = 0; i < mesh.systemMesh->VertexCount(); ++i) {
      const Vector3 p = mesh.systemMesh->Position(i);
      // Every vertex moves by the same lift, so the slope survives.
      EXPECT_NEAR(p.y, kLandSlope * p.x + kLandHeight + lift, 1e-4f);
      EXPECT_EQ(ColourOf(mesh, i), 0xFF102030u);
    }
    ExpectCopiesEqual(layer.mesh);

    // One speed for each vertex. The spread check further down shows that they are drawn
    // separately and are not one value repeated.
    ASSERT_EQ(layer.waveSpeeds.size(), mesh.systemMesh->VertexCount());
    for (float speed : layer.waveSpeeds) {
      EXPECT_GE(speed, -0.5f);
      EXPECT_LE(speed, 0.5f);
    }
    EXPECT_NE(*std::min_element(layer.waveSpeeds.begin(), layer.waveSpeeds.end()),
              *std::max_element(layer.waveSpeeds.begin(), layer.waveSpeeds.end()));

    // The base height: the mesh centre (kLandHeight) moved like the vertices.
    const float base = kLandHeight + lift;
    EXPECT_NEAR(layer.waveSpeed, base, 1e-4f);
    EXPECT_NEAR(layer.waveLow, -1 + base, 1e-4f);
    EXPECT_NEAR(layer.waveHigh, 2 + base, 1e-4f);
    // The next pass overwrites the mission record and with it the slot numbers, so the meshes have
    // to be freed while this pass still has them.
    g_MeshRegistry.DestroyAll();
  }
}

TEST_F(ModelSetTest, LoadingLandAgainReleasesThePreviousMesh) {
  AddLandLayer("Land.x");
  ASSERT_EQ(LoadMissionModels(), S_OK);
  // An equal count after the second load shows that no extra slot stays occupied; the single
  // reference below shows that the old hold was dropped.
  const int slotsUsed = g_MeshRegistry.Count();
  ASSERT_EQ(LoadMissionModels(), S_OK);
  EXPECT_EQ(g_MeshRegistry.Count(), slotsUsed);
  EXPECT_EQ(g_MeshRegistry.References(g_MissionInfo.landLayers[0].mesh), 1);
}

TEST_F(ModelSetTest, ObjectsBelowTheTerrainMarkStandOnTheFirstLandUnderThem) {
  // Water over the middle, land around it; both end at -H over the origin.
  g_MissionInfo.viewHeight = kViewHeight;
  // Layer order decides the result, so the water must be added first. It reaches 50 from the
  // origin and the land 100.
  AddLandLayer("Water.x");
  AddLandLayer("Land.x");
  const float waterY = -kViewHeight;
  // The lift of -48 turns 0.1x + 5 into 0.1x - 43. At x = 20 the land lies at -41, above the water
  // at -43, so the first case tells the first layer apart from the highest one.
  auto landY = [](float x) { return kLandSlope * x - kViewHeight; };

  const struct {
    Vector3 pos;
    float expectedY;
  } cases[] = {
      {{20, -3043, 7}, waterY},           // the first layer under it wins
      {{80, -3043, -30}, landY(80)},      // only the land lies under it
      {{-60.5f, -3043, 90}, landY(-60.5f)},
      {{20, 3, 7}, 3},                    // above the mark: stays
      {{500, -3043, 0}, -3043},           // no land under it: stays
      {{20, -1000, 7}, -1000},            // the mark itself is not below it
  };
  // The same positions go to all three kinds of object in the same order, so index i means the
  // same case in each list below.
  for (const auto& c : cases) AddBuilding(HOUSE1, c.pos);
  for (const auto& c : cases) g_MissionInfo.envObjects.push_back(MakeScenery("Rock.x", c.pos, 5));
  for (const auto& c : cases) g_MissionInfo.alphaObjects.push_back(MakeScenery("Tree.x", c.pos, 5));
  g_MissionInfo.envCount = std::int32_t(std::size(cases));
  g_MissionInfo.alphaCount = std::int32_t(std::size(cases));
  ASSERT_EQ(LoadMissionModels(), S_OK);

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const Vector3& pos = cases[i].pos;
    for (const Vector3& dropped :
         {g_MissionInfo.buildings[i].pos, g_MissionInfo.envObjects[i].pos, g_MissionInfo.alphaObjects[i].pos}) {
      // The drop is straight down or up: x and z must come through exactly.
      EXPECT_EQ(dropped.x, pos.x);
      EXPECT_EQ(dropped.z, pos.z);
      EXPECT_NEAR(dropped.y, cases[i].expectedY, 1e-3f);
    }
    // The world matrix places the object where it was dropped.
    ExpectNear(Vec3TransformCoord({}, g_MissionInfo.buildings[i].world), g_MissionInfo.buildings[i].pos, 1e-3f);
  }
}

TEST_F(ModelSetTest, WithoutLandMeshObjectsKeepTheirHeight) {
  g_MissionInfo.viewHeight = kViewHeight;
  AddLandLayer("NoSuchLand.x");
  AddBuilding(HOUSE1, {0, -3043, 0});
  ASSERT_EQ(LoadMissionModels(), S_OK);
  const LandLayer& layer = g_MissionInfo.landLayers[0];
  EXPECT_EQ(Slot(layer.mesh).radius, 0);
  // No mesh means no vertices, hence no wave speeds.
  EXPECT_TRUE(layer.waveSpeeds.empty());
  // The base height is worked out even so: with no mesh the centre counts as 0, leaving 0 - 43.
  EXPECT_FLOAT_EQ(layer.waveSpeed, -kViewHeight);
  EXPECT_EQ(g_MissionInfo.buildings[0].pos.y, -3043);
}

// ---------------------------------------------------------------------------------------

TEST_F(ModelSetTest, WorldMatricesScaleThenRotateThenMoveAndInvert) {
  // Unequal scales and turns about all three axes make the order of the steps visible; a uniform
  // scale would commute with the rotation and hide a swap.
  const Vector3 scale{2, 3, 4};
  const Vector3 rotation{0.3f, 1.1f, -0.4f};
  const Vector3 pos{10, 5, -20};
  BuildingDesc& b = AddBuilding(HOUSE1, pos);
  b.scale = scale;
  b.rotation = rotation;
  SceneryDesc env = MakeScenery("Rock.x", pos, 8);
  env.scale = scale;
  env.rotation = rotation;
  g_MissionInfo.envObjects.push_back(env);
  g_MissionInfo.envCount = 1;
  SceneryDesc tree = MakeScenery("Tree.x", pos, 12);
  tree.scale = scale;
  tree.rotation = rotation;
  g_MissionInfo.alphaObjects.push_back(tree);
  g_MissionInfo.alphaCount = 1;
  ASSERT_EQ(LoadMissionModels(), S_OK);

  // A point of the model: scaled first, then turned by pitch, yaw and roll in that order,
  // then moved.
  auto expected = [&](Vector3 p, float extraScale) {
    p = {p.x * scale.x * extraScale, p.y * scale.y * extraScale, p.z * scale.z * extraScale};
    p = Vec3TransformNormal(p, MatrixRotationX(rotation.x));
    p = Vec3TransformNormal(p, MatrixRotationY(rotation.y));
    p = Vec3TransformNormal(p, MatrixRotationZ(rotation.z));
    return p + pos;
  };
  // The three unit axes and the move fix the matrix column by axis; the last probe mixes all axes
  // and has a negative part.
  const Vector3 probes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, -2, 3}};
  // The tree's radius is 3, so this is 12 / 3 = 4. An alpha object takes its size through the
  // matrix, while buildings and other scenery have it in the mesh's vertices and so use 1 below.
  const float treeFactor = 12 / Length({1, 2, 2});
  const struct {
    const Matrix* world;
    const Matrix* inverse;
    float extraScale;
  } objects[] = {
      {&g_MissionInfo.buildings[0].world, &g_MissionInfo.buildings[0].invWorld, 1},
      {&g_MissionInfo.envObjects[0].world, &g_MissionInfo.envObjects[0].invWorld, 1},
      {&g_MissionInfo.alphaObjects[0].world, nullptr, treeFactor},
  };
  for (const auto& o : objects) {
    for (const Vector3& p : probes) ExpectNear(Vec3TransformCoord(p, *o.world), expected(p, o.extraScale), 1e-3f);
    // The alpha object has no inverse to check, marked by the null pointer above.
    if (!o.inverse) continue;
    const Matrix product = *o.world * *o.inverse;
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) EXPECT_NEAR(product.m[row][col], row == col ? 1.0f : 0.0f, 1e-5f);
  }
  // Alpha objects keep no inverse, and their mesh stays as the file has it.
  EXPECT_EQ(g_MissionInfo.alphaObjects[0].invWorld, MatrixIdentity());
  EXPECT_NEAR(FarthestFrom({0, 2, 0}, Positions(Slot(g_MissionInfo.alphaObjects[0].mesh))), Length({1, 2, 2}), 1e-5f);
}

TEST_F(ModelSetTest, TheFirstObjectOfAMeshDecidesItsSize) {
  // Two houses share one mesh but ask for different sizes. The sizing happens once, so the 40 of
  // the second has no effect.
  AddBuilding(HOUSE1, {0, 0, 0}, 20);
  AddBuilding(HOUSE1, {50, 0, 0}, 40);
  AddBuilding(BATTLESHIP1, {0, 0, 50}, 30);
  g_MissionInfo.envObjects = {MakeScenery("Rock.x", {}, 6), MakeScenery("Rock.x", {}, 60)};
  g_MissionInfo.envCount = 2;
  ASSERT_EQ(LoadMissionModels(), S_OK);

  const BuildingDesc& first = g_MissionInfo.buildings[0];
  const BuildingDesc& second = g_MissionInfo.buildings[1];
  EXPECT_EQ(first.mesh, second.mesh);
  EXPECT_EQ(first.wreckMesh, second.wreckMesh);
  EXPECT_NE(first.mesh, first.wreckMesh);
  EXPECT_NEAR(FarthestFrom({}, Positions(Slot(first.mesh))), 20, 1e-4f);
  // The file's radius has to survive, or a later division by it would give another factor: 20 /
  // sqrt(3), about 11.547, is what both house meshes were scaled by.
  EXPECT_FLOAT_EQ(Slot(first.mesh).radius, std::sqrt(3.0f));  // the stored radius stays the file's
  // The wreck is scaled by the intact form's factor: twice the house, twice the size.
  EXPECT_NEAR(FarthestFrom({}, Positions(Slot(first.wreckMesh))), 40, 1e-4f);
  // Each of the two buildings holds its own reference to the shared mesh.
  EXPECT_EQ(g_MeshRegistry.References(first.mesh), 2);

  // A kind without a wreck, and a mesh missing from the pack.
  const BuildingDesc& boat = g_MissionInfo.buildings[2];
  // The two absences differ: -1 says the kind has no wreck, while a mesh not found in the pack
  // still gets a slot, with radius 0.
  EXPECT_EQ(boat.wreckMesh, -1);
  ASSERT_GE(boat.mesh, 0);
  EXPECT_EQ(Slot(boat.mesh).radius, 0);

  EXPECT_EQ(g_MissionInfo.envObjects[0].mesh, g_MissionInfo.envObjects[1].mesh);
  // As with the houses, the first rock's 6 wins and the 60 is ignored.
  EXPECT_NEAR(FarthestFrom({}, Positions(Slot(g_MissionInfo.envObjects[0].mesh))), 6, 1e-4f);

  ReleaseMissionModels();
  EXPECT_EQ(g_MeshRegistry.References(first.mesh), 0);
  EXPECT_EQ(g_MeshRegistry.References(boat.mesh), 0);
  EXPECT_EQ(first.mesh, -1);
  EXPECT_EQ(g_MissionInfo.envObjects[1].mesh, -1);
}

// ---------------------------------------------------------------------------------------

TEST_F(ModelSetTest, SkyLayersAreColouredAndLoweredOncePerLoad) {
  // Together with skyYMove this lowers every layer by 43 + 10 = 53.
  g_MissionInfo.viewHeight = kViewHeight;
  g_MissionInfo.skyYMove = 10;
  g_MissionInfo.skyLayerCount = 3;
  g_MissionInfo.skyLayers[0].skyMesh = STARS;
  g_MissionInfo.skyLayers[0].color = 0x80FFFFFFu;
  g_MissionInfo.skyLayers[1].skyMesh = CLOUDS_L1_4;
  g_MissionInfo.skyLayers[1].color = 0x40A0B0C0u;
  g_MissionInfo.skyLayers[2].skyMesh = 7;  // "Nebula1.x", not in the pack
  ASSERT_EQ(LoadSkyModels(), S_OK);
  const int slotsUsed = g_MeshRegistry.Count();

  // The first pass checks the initial load and the second the reload made at the end of the first.
  // The final reload is checked just for slots and references.
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    const SkyLayer* layers = g_MissionInfo.skyLayers.data();
    EXPECT_EQ(Slot(layers[0].mesh).name, "STARS.X");
    EXPECT_EQ(Slot(layers[1].mesh).name, "CLOUDSL1_4.X");
    EXPECT_EQ(Slot(layers[2].mesh).name, "NEBULA1.X");
    EXPECT_EQ(Slot(layers[2].mesh).radius, 0);

    const KorvelD3DMesh& clouds = Slot(layers[1].mesh);
    ASSERT_TRUE(clouds.systemMesh);
    for (std::uint32_t i = 0; i < clouds.systemMesh->VertexCount(); ++i) {
      // 80 - 53 = 27. Lowering an already lowered mesh again would give -26 on the second pass.
      EXPECT_NEAR(clouds.systemMesh->Position(i).y, 80 - 10 - kViewHeight, 1e-4f);
      EXPECT_EQ(ColourOf(clouds, i), 0x40A0B0C0u);
    }
    // The star box is centred on the origin, so its mean falls to -53.
    EXPECT_NEAR(Mean(Positions(Slot(layers[0].mesh))).y, -10 - kViewHeight, 1e-4f);
    EXPECT_EQ(ColourOf(Slot(layers[0].mesh), 0), 0x80FFFFFFu);
    ExpectCopiesEqual(layers[0].mesh);

    // Loading again replaces the layers' private copies instead of adding to them.
    ASSERT_EQ(LoadSkyModels(), S_OK);
    EXPECT_EQ(g_MeshRegistry.Count(), slotsUsed);
    for (const SkyLayer& layer : g_MissionInfo.skyLayers) EXPECT_EQ(g_MeshRegistry.References(layer.mesh), 1);
  }
}

TEST_F(ModelSetTest, GunModelIsAPrivateCopyScaledToItsSize) {
  // Gun 8 is the e3_gun4.x of the pack.
  ASSERT_EQ(LoadGunModel(8), S_OK);
  const std::int32_t first = g_GunModel;
  const float radius = Length({0.5f, 0.5f, 2});
  EXPECT_FLOAT_EQ(Slot(first).radius, radius);
  // The radius is sqrt(4.5), about 2.121, and the gun's size is 0.5. The factor of about 0.236
  // therefore also moves the centre from z = 1 to z = 0.236, while the stored radius keeps the
  // file's value.
  EXPECT_NEAR(FarthestFrom({0, 0, 0.5f / radius}, Positions(Slot(first))), 0.5f, 1e-5f);

  // Changing to the same gun again reloads it: scaled once, the old copy released.
  ASSERT_EQ(LoadGunModel(8), S_OK);
  EXPECT_EQ(g_MeshRegistry.References(g_GunModel), 1);
  EXPECT_NEAR(FarthestFrom({0, 0, 0.5f / radius}, Positions(Slot(g_GunModel))), 0.5f, 1e-5f);

  // GUN_MODEL_COUNT is one past the last gun. A refused number must leave the current gun loaded,
  // which the reference count below confirms.
  EXPECT_EQ(LoadGunModel(GUN_MODEL_COUNT), E_INVALIDARG);
  EXPECT_EQ(LoadGunModel(-1), E_INVALIDARG);
  EXPECT_EQ(g_MeshRegistry.References(g_GunModel), 1);

  // "e1_gun1.x" is not in the pack: an invisible gun.
  ASSERT_EQ(LoadGunModel(0), S_OK);
  EXPECT_EQ(Slot(g_GunModel).radius, 0);
}

// ---------------------------------------------------------------------------------------

TEST_F(ModelSetTest, AFullRegistryFailsEveryStep) {
  // Preparation and loading are kept as functions because they must run later, after the loop has
  // cleared the registry and the mission record for that case.
  const struct {
    const char* step;
    std::function<void()> prepare;
    std::function<HRESULT()> load;
  } cases[] = {
      {"fixed", [] {}, LoadFixedModels},
      {"sky",
       [] {
         g_MissionInfo.skyLayerCount = 1;
         g_MissionInfo.skyLayers[0].skyMesh = STARS;
       },
       LoadSkyModels},
      {"enemy", [] { g_MissionInfo.typesUsed[ME109] = 1; }, [] { return LoadEnemyModels(kAircraftBodies); }},
      {"land", [] { AddLandLayer("Land.x"); }, LoadMissionModels},
      {"building", [] { AddBuilding(HOUSE1, {}); }, LoadMissionModels},
      {"gun", [] {}, [] { return LoadGunModel(8); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    // Frees the slots that the previous case filled up, so that every case starts empty.
    g_MeshRegistry.DestroyAll();
    g_MissionInfo = MissionInfo{};
    c.prepare();
    std::int32_t filler = 0;
    // Takes slots until none is left. This ends only because repeated calls with the same name
    // each occupy a slot of their own, even though the mesh is not in the pack. The slot numbers
    // are not needed.
    while (g_MeshRegistry.Acquire("Filler.x", kMeshPackName, kMeshFvf, kMeshStride, true, filler) != MESH_ACQUIRE_FAILED) {
    }
    EXPECT_EQ(c.load(), E_FAIL);
  }
  // The failed gun load, the last case, must not leave a slot number behind.
  EXPECT_EQ(g_GunModel, -1);
}

}  // namespace
