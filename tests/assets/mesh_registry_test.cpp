// The mesh registry and its material and texture tables over a real mesh pack file, and
// the drawing passes of a mesh on the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "assets/image_files.h"
#include "assets/mesh.h"
#include "assets/mesh_files.h"
#include "assets/texture_pack.h"
#include "render/mesh_draw.h"
#include "render/render_cache.h"
#include "support/temp_dir.h"

namespace {

using test_support::TempDir;

using mesh_files::Bytes;
using mesh_files::Material;
using mesh_files::Model;

// A unit quad facing -z with the given materials, each on a triangle of its own (the
// first material also on the second triangle when there is only one).
Model Quad(std::vector<Material> materials, float z = 0) {
  // The two triangles share the diagonal from corner 0 to corner 2. With one material the mesh
  // needs four vertices, and with two materials the diagonal's corners are stored twice, making
  // six.
  Model m;
  m.positions = {{-1, -1, z}, {-1, 1, z}, {1, 1, z}, {1, -1, z}};
  m.faces = {{0, 1, 2}, {0, 2, 3}};
  m.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  m.uvs = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  // The size must be read before the vector is moved away on the next line. For an empty list the
  // faces still name material 0, so a caller that wants no materials has to clear faceMaterials
  // itself.
  m.faceMaterials = {0, materials.size() > 1 ? 1u : 0u};
  m.materials = std::move(materials);
  return m;
}

const Material kRedSkin{{1, 0, 0, 1}, 4, {}, {}, "skin.tga"};
// The alpha of 0.5 puts this material in the translucent pass; the missing texture gives it
// texture index 0.
const Material kGreenHalf{{0, 1, 0, 0.5f}, 0, {}, {}, ""};
const Material kBluePlain{{0, 0, 1, 1}, 0, {}, {}, ""};

// Holds one mesh pack, one texture pack and a recording device for the registry tests, all built
// anew for each test. The render cache is global, however, so the fixture attaches its device at
// the start and detaches it at the end.
class MeshRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Model noMaterials = Quad({});
    noMaterials.faceMaterials.clear();
    // The files use text, binary and compressed forms on purpose. "Copy.x" has the same material
    // as "Plane.x" at another depth, "Mixed.x" spells the texture name with other capitals, and
    // "Broken.x" stops in the middle of its first position.
    const struct {
      const char* name;
      Bytes bytes;
    } files[] = {
        {"Plane.x", mesh_files::ToBytes(mesh_files::TextX(Quad({kRedSkin})))},
        {"Copy.x", mesh_files::BinaryX(Quad({kRedSkin}, 5))},
        {"Mixed.x", mesh_files::Compressed(mesh_files::ToBytes(mesh_files::TextX(
                        Quad({{{1, 1, 1, 1}, 0, {}, {}, "SKIN.tga"}, kGreenHalf}))))},
        {"Plain.x", mesh_files::ToBytes(mesh_files::TextX(Quad({kBluePlain})))},
        {"Untextured.x", mesh_files::ToBytes(mesh_files::TextX(Quad({kGreenHalf})))},
        {"Missingtex.x", mesh_files::ToBytes(mesh_files::TextX(Quad({{{1, 1, 0, 1}, 0, {}, {}, "nothere.tga"}})))},
        {"NoMaterials.x", mesh_files::ToBytes(mesh_files::TextX(noMaterials))},
        {"Broken.x", mesh_files::ToBytes("xof 0303txt 0032\nMesh { 3; 0.0;0.0;")},
    };
    std::vector<MeshPackFile> pack;
    for (const auto& f : files) pack.push_back({f.name, f.bytes});
    packPath = dir.File("Flakton.mpk");
    ASSERT_EQ(BuildMeshPack(packPath, pack), S_OK);

    skin = image_files::MakeTga(image_files::TestPicture(4, 4), {});
    const TexturePackImage images[] = {{"skin.tga", skin}};
    ASSERT_EQ(BuildTexturePack(images, texturePackBytes), S_OK);
    ASSERT_EQ(texturePack.OpenBytes(texturePackBytes), S_OK);
    textures.SetTexturePack(&texturePack);

    device = CreateRecordingDevice();
    // A 16-bit format and two levels are easy to recognise in a finished texture, which shows that
    // the registry's parameters were really used.
    parameters.format = D3DFMT_A4R4G4B4;
    parameters.mipLevels = 2;
    registry.SetDevice(device.get(), parameters);
    g_MeshRenderCache.SetDevice(device.get());
  }

  void TearDown() override {
    // Meshes and textures are given up while the device still exists. The global cache would
    // otherwise go on pointing at a device that is destroyed with the fixture.
    registry.DestroyAll();
    g_MeshRenderCache.SetDevice(nullptr);
  }

  int Acquire(const std::string& name, int& slot, bool privateCopy = false, std::uint32_t fvf = kMeshFvf,
              std::uint32_t stride = kMeshStride) {
    return registry.Acquire(name, packPath, fvf, stride, privateCopy, slot);
  }
  // Accepts both a fresh load and a shared one. A missing or broken mesh also passes, since it
  // still takes a slot; only a refusal is reported, and then the slot returned is not usable as an
  // index.
  int Load(const std::string& name) {
    int slot = -1;
    EXPECT_NE(Acquire(name, slot), MESH_ACQUIRE_FAILED) << name;
    return slot;
  }

  TempDir dir;
  std::string packPath;
  Bytes skin;
  std::vector<std::byte> texturePackBytes;
  TexturePack texturePack;
  std::unique_ptr<RecordingDevice> device;
  TextureParameters parameters;
  // Members are destroyed in reverse order: the registry first, then the tables it refers to, and
  // the device after them. Moving the registry above the tables would bind it to objects not yet
  // constructed.
  MaterialTable materials;
  TextureTable textures;
  MeshRegistry registry{materials, textures};
};

TEST_F(MeshRegistryTest, SharesOneSlotByUpperCaseNameFormatAndStride) {
  int a = -1, b = -1, c = -1, d = -1, e = -1;
  EXPECT_EQ(Acquire("Plane.x", a), MESH_ACQUIRE_LOADED);
  EXPECT_EQ(Acquire("PLANE.x", b), MESH_ACQUIRE_SHARED);
  EXPECT_EQ(b, a);
  EXPECT_EQ(registry.References(a), 2);
  EXPECT_EQ(registry[a].name, "PLANE.X");
  // Another format is another mesh; so is a private copy.
  EXPECT_EQ(Acquire("plane.x", c, false, kColouredMeshFvf, kColouredMeshStride), MESH_ACQUIRE_LOADED);
  EXPECT_NE(c, a);
  EXPECT_EQ(registry[c].stride, kColouredMeshStride);
  // A private request neither joins the existing slot nor lets others join its own.
  EXPECT_EQ(Acquire("Plane.x", d, true), MESH_ACQUIRE_LOADED);
  EXPECT_NE(d, a);
  EXPECT_NE(d, c);
  // Its owner rewrites a private copy, so nobody shares it later either.
  EXPECT_EQ(Acquire("Plane.x", e), MESH_ACQUIRE_SHARED);
  EXPECT_EQ(e, a);
  int f = -1, g = -1;
  // Here the private copy comes first. The ordinary request that follows must pass it over and
  // load a second copy.
  EXPECT_EQ(Acquire("Plain.x", f, true), MESH_ACQUIRE_LOADED);
  EXPECT_EQ(Acquire("Plain.x", g), MESH_ACQUIRE_LOADED);
  EXPECT_NE(g, f);
  // The slots are a, c, d, f and g; the two shared requests, b and e, added none.
  EXPECT_EQ(registry.Count(), 5);
}

TEST_F(MeshRegistryTest, ReleasingToZeroEmptiesTheSlotAndTheLowestFreeSlotIsReused) {
  const int a = Load("Plane.x"), b = Load("Plain.x"), c = Load("Mixed.x");
  ASSERT_EQ(std::vector<int>({a, b, c}), std::vector<int>({0, 1, 2}));
  // This returns the same slot as b, so the slot now has two references and needs two releases.
  const int again = Load("Plain.x");
  registry.Release(b);
  EXPECT_EQ(registry[b].name, "PLAIN.X");  // one reference left
  registry.Release(again);
  EXPECT_EQ(registry.References(b), 0);
  EXPECT_EQ(registry[b].name, "");
  EXPECT_EQ(registry[b].vertexBuffer, nullptr);
  EXPECT_EQ(registry[b].systemMesh, nullptr);
  registry.Release(b);  // a free slot, and slots outside the table, are ignored
  registry.Release(-1);
  registry.Release(kMeshSlotCount);
  EXPECT_EQ(Load("Untextured.x"), b);
  // The new mesh went into slot 1, which had been freed, so no fourth slot was opened.
  EXPECT_EQ(registry.Count(), 3);
}

TEST_F(MeshRegistryTest, AFullRegistryRefusesUntilASlotIsFreed) {
  int slot = -1;
  // Private copies are used because repeated ordinary requests for one name would all share slot 0
  // and never fill the table.
  for (int i = 0; i < kMeshSlotCount; ++i) {
    ASSERT_EQ(Acquire("Plain.x", slot, true), MESH_ACQUIRE_LOADED);
    ASSERT_EQ(slot, i);
  }
  EXPECT_EQ(Acquire("Plane.x", slot), MESH_ACQUIRE_FAILED);
  // A refusal sets the slot to -1, overwriting the last good value, so a caller cannot mistake the
  // old slot for a new one.
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(Acquire("Plain.x", slot), MESH_ACQUIRE_FAILED);  // private copies are not shared
  registry.Release(42);
  EXPECT_EQ(Acquire("Plane.x", slot), MESH_ACQUIRE_LOADED);
  EXPECT_EQ(slot, 42);
}

TEST_F(MeshRegistryTest, MissingOrBrokenMeshesAreInvisibleButStillAcquired) {
  struct Case {
    const char* name;
    bool otherPack;
  } cases[] = {{"Missing.x", false}, {"Broken.x", false}, {"Plane.x", true}};
  device->BeginScene();
  for (const Case& c : cases) {
    const std::string pack = c.otherPack ? dir.File("NoSuchPack.mpk") : packPath;
    int slot = -1, again = -1;
    // The result says that a slot was taken, not that there is anything to draw; that is what the
    // loaded flag tells.
    EXPECT_EQ(registry.Acquire(c.name, pack, kMeshFvf, kMeshStride, false, slot), MESH_ACQUIRE_LOADED) << c.name;
    ASSERT_GE(slot, 0);
    const KorvelD3DMesh& m = registry[slot];
    EXPECT_FALSE(m.loaded) << c.name;
    EXPECT_EQ(m.radius, 0.0f) << c.name;
    EXPECT_EQ(m.systemMesh, nullptr) << c.name;
    EXPECT_EQ(m.vertexBuffer, nullptr) << c.name;
    EXPECT_EQ(m.materialCount, 0u) << c.name;
    // Dropping the earlier calls means that anything recorded now can only come from DrawMesh.
    device->ClearCalls();
    DrawMesh(registry[slot], device.get(), true, true);
    EXPECT_TRUE(device->Calls().empty()) << c.name;
    // The failure is remembered: asking again shares the invisible mesh. This is the second
    // reference, which is why two releases follow, leaving the slot free for the next case.
    EXPECT_EQ(registry.Acquire(c.name, pack, kMeshFvf, kMeshStride, false, again), MESH_ACQUIRE_SHARED) << c.name;
    EXPECT_EQ(again, slot) << c.name;
    registry.Release(slot);
    registry.Release(slot);
  }
  // Only a vertex format the loader cannot lay out is a refusal.
  int slot = -1;
  // A stride of 36 does not fit the default format, whose vertices take 32 bytes.
  EXPECT_EQ(Acquire("Plane.x", slot, false, kMeshFvf, 36), MESH_ACQUIRE_FAILED);
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(registry.References(0), 0);
}

TEST_F(MeshRegistryTest, ThePackIsReadOnceAndKeptUntilDestroyAll) {
  const int plane = Load("Plane.x");
  // A new pack in the old one's place: the registry goes on with what it read.
  const Bytes other = mesh_files::ToBytes(mesh_files::TextX(Quad({kBluePlain}, 7)));
  const MeshPackFile files[] = {{"Plane.x", other}, {"Other.x", other}};
  // The pack is overwritten on disk under the same path while the registry still has the first one
  // in use.
  ASSERT_EQ(BuildMeshPack(packPath, files), S_OK);
  // "Plain.x" exists only in the old pack and "Other.x" only in the new one, so the two results
  // together show which pack is being read.
  EXPECT_EQ(registry[Load("Plain.x")].materialCount, 1u);
  EXPECT_FALSE(registry[Load("Other.x")].loaded);
  registry.DestroyAll();
  EXPECT_TRUE(registry[Load("Other.x")].loaded);
  // The new square lies at z = 7 and so does its centre; the old one would give 0.
  EXPECT_EQ(registry[Load("Plane.x")].centre.z, 7.0f);
  EXPECT_NE(plane, -1);
}

TEST_F(MeshRegistryTest, NamesAreCutTo63CharactersAndUpperCased) {
  // Both long names have the same first 63 letters and differ only after the cut, so they end up
  // as one entry. No such mesh is in the pack, but a missing mesh takes a named slot too.
  const std::string longName = std::string(63, 'a') + "-first";
  int a = -1, b = -1;
  EXPECT_EQ(Acquire(longName, a), MESH_ACQUIRE_LOADED);
  EXPECT_EQ(registry[a].name, std::string(63, 'A'));
  EXPECT_EQ(Acquire(std::string(63, 'A') + "-second", b), MESH_ACQUIRE_SHARED);
  EXPECT_EQ(b, a);
}

TEST_F(MeshRegistryTest, ALoadedMeshHoldsBothCopiesAndItsTables) {
  const int slot = Load("Mixed.x");
  const KorvelD3DMesh& m = registry[slot];
  EXPECT_TRUE(m.loaded);
  ASSERT_NE(m.systemMesh, nullptr);
  EXPECT_EQ(m.vertexCount, m.systemMesh->VertexCount());
  EXPECT_EQ(m.vertexCount, 6u);  // the diagonal's corners are split between the materials
  EXPECT_EQ(m.indexCount, 6u);
  EXPECT_EQ(m.fvf, kMeshFvf);
  EXPECT_EQ(m.stride, kMeshStride);
  // The six vertices still average to the origin, because the doubled corners (-1, -1) and (1, 1)
  // cancel out. The farthest corner is therefore sqrt(1 + 1) away.
  EXPECT_NEAR(m.radius, std::sqrt(2.0f), 1e-5);
  ASSERT_NE(m.vertexBuffer, nullptr);
  ASSERT_NE(m.indexBuffer, nullptr);
  // Buffers in the default pool do not survive a device reset. The copy in system memory is what
  // allows them to be made again.
  EXPECT_EQ(m.vertexBuffer->Pool(), D3DPOOL_DEFAULT);
  EXPECT_EQ(m.vertexBuffer->Usage(), D3DUSAGE_WRITEONLY);
  EXPECT_EQ(m.vertexBuffer->Length(), m.vertexCount * kMeshStride);
  // Six indices of 16 bits take 12 bytes.
  EXPECT_EQ(m.indexBuffer->Length(), m.indexCount * 2);
  EXPECT_EQ(m.indexBuffer->Format(), D3DFMT_INDEX16);
  ASSERT_EQ(m.materialCount, 2u);
  // The untextured material's texture index is 0; the other's names the pack's image.
  EXPECT_EQ(m.textureIndices[1], 0);
  EXPECT_EQ(textures.Name(m.textureIndices[0]), "SKIN.TGA");
  const D3DMATERIAL8* half = materials.Get(m.materialIndices[1]);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->Diffuse, (D3DCOLORVALUE{0, 1, 0, 0.5f}));
  EXPECT_EQ(half->Ambient, half->Diffuse);
}

TEST_F(MeshRegistryTest, EqualMaterialsShareAnEntryAndTexturesShareBySameName) {
  const int plane = Load("Plane.x"), copy = Load("Copy.x"), mixed = Load("Mixed.x");
  const int material = registry[plane].materialIndices[0];
  EXPECT_EQ(registry[copy].materialIndices[0], material);
  EXPECT_EQ(materials.References(material), 2);
  // The first material of "Mixed.x" names the same texture but is white with power 0, so it needs
  // an entry of its own.
  EXPECT_NE(registry[mixed].materialIndices[0], material);
  // "skin.tga" and "SKIN.tga" are one texture.
  const int texture = registry[plane].textureIndices[0];
  // The first texture gets index 1, as 0 stands for no texture.
  EXPECT_EQ(texture, 1);
  EXPECT_EQ(registry[mixed].textureIndices[0], texture);
  // Three meshes hold it: the plane, its copy and the mixed one.
  EXPECT_EQ(textures.References(texture), 3);
  registry.Release(plane);
  registry.Release(copy);
  EXPECT_EQ(materials.References(material), 0);
  EXPECT_EQ(materials.Get(material)->Diffuse, (D3DCOLORVALUE{1, 0, 0, 1}));  // entries stay
  // Two of the three holders are gone. The texture must survive until the last one is released
  // below, and then, unlike a material, its slot is emptied.
  EXPECT_EQ(textures.References(texture), 1);
  registry.Release(mixed);
  EXPECT_EQ(textures.References(texture), 0);
  EXPECT_EQ(textures.Get(texture), nullptr);
  EXPECT_EQ(textures.Name(texture), "");
}

TEST_F(MeshRegistryTest, TexturesAreMadeWithTheRegistryParameters) {
  const int slot = Load("Plane.x");
  Texture* texture = textures.Get(registry[slot].textureIndices[0]);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->LevelCount(), 2u);
  EXPECT_EQ(texture->Pool(), D3DPOOL_MANAGED);
  SurfaceDesc desc;
  ASSERT_EQ(texture->GetLevelDesc(0, desc), S_OK);
  EXPECT_EQ(desc.format, D3DFMT_A4R4G4B4);
  EXPECT_EQ(desc.width, 4u);
  LockedRect locked;
  ASSERT_EQ(texture->LockRect(0, locked, D3DLOCK_READONLY), S_OK);
  std::uint16_t corner, first;
  // Addresses pixel (3, 3) of the 4 by 4 level: three rows down by the pitch, which may be larger
  // than the 8 bytes of a row, then three pixels of 2 bytes each.
  std::memcpy(&corner, static_cast<std::byte*>(locked.bits) + 3 * locked.pitch + 3 * 2, 2);
  std::memcpy(&first, locked.bits, 2);
  texture->UnlockRect(0);
  EXPECT_EQ(corner, 0x0000);  // opaque black went transparent through the colour key
  // Each channel keeps its upper 4 bits: alpha is F, red 200 / 16 is 12 or C, green 10 / 16 is 0
  // and blue 30 / 16 is 1.
  EXPECT_EQ(first, 0xFC01);   // the test picture's first pixel (200, 10, 30), opaque

  // A name the pack lacks still takes its slot, without a texture.
  const int missing = Load("Missingtex.x");
  const int index = registry[missing].textureIndices[0];
  // The slot is taken under the missing name, so a later mesh asking for the same texture finds
  // that entry, while Get reports that there is nothing to bind.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(textures.Name(index), "NOTHERE.TGA");
  EXPECT_EQ(textures.Get(index), nullptr);
}

TEST_F(MeshRegistryTest, TextureSlotZeroStaysReservedForNoTexture) {
  // The reserved entry exists before any mesh is loaded.
  EXPECT_EQ(textures.Count(), 1);
  EXPECT_EQ(textures.References(0), 1);
  registry.Release(Load("Untextured.x"));
  // Neither a mesh without a texture nor a direct release may bring slot 0 down to zero. If it
  // became free, a real texture could land on the index that means none.
  textures.Release(0);
  EXPECT_EQ(textures.References(0), 1);
  EXPECT_EQ(registry[Load("Plane.x")].textureIndices[0], 1);
}

TEST_F(MeshRegistryTest, DestroyAllEmptiesEverySlotWhateverItsReferences) {
  const int plane = Load("Plane.x");
  // The second reference is never released by the test, so DestroyAll has to empty the slot
  // regardless of its count.
  Load("Plane.x");
  Load("Mixed.x");
  const int material = registry[plane].materialIndices[0];
  registry.DestroyAll();
  for (int i = 0; i < registry.Count(); ++i) {
    EXPECT_EQ(registry.References(i), 0);
    EXPECT_EQ(registry[i].name, "");
    EXPECT_EQ(registry[i].vertexBuffer, nullptr);
  }
  // The meshes must also give back what they held in the other tables, or entries would stay taken
  // after each clearing.
  EXPECT_EQ(materials.References(material), 0);
  EXPECT_EQ(textures.References(1), 0);
  EXPECT_EQ(Load("Plain.x"), 0);
}

// ---------------------------------------------------------------------------------------
// The tables on their own.

TEST(MaterialTable, FullTableReusesAnEntryNobodyHoldsAndRefusesOtherwise) {
  MaterialTable table;
  // The materials differ only in their power, so every number gives a distinct entry.
  auto material = [](int i) {
    D3DMATERIAL8 m;
    m.Power = float(i);
    return m;
  };
  int index = -1;
  for (int i = 0; i < kMaterialCount; ++i) {
    ASSERT_EQ(table.Add(material(i), index), S_OK);
    ASSERT_EQ(index, i);
  }
  EXPECT_EQ(table.Add(material(3), index), S_OK);  // equal bytes: shared
  EXPECT_EQ(index, 3);
  EXPECT_EQ(table.References(3), 2);
  EXPECT_EQ(table.Add(material(1000), index), E_OUTOFMEMORY);
  // A refused material is -1, since every index from 0 up is a real entry here. The texture table
  // returns 0 instead, its index for no texture.
  EXPECT_EQ(index, -1);
  table.Release(7);
  // Entry 7 has no holders left, so it is overwritten with the new material.
  EXPECT_EQ(table.Add(material(1000), index), S_OK);
  EXPECT_EQ(index, 7);
  EXPECT_EQ(table.Get(7)->Power, 1000.0f);
  EXPECT_EQ(table.Count(), kMaterialCount);
  table.Release(-1);
  table.Release(kMaterialCount);
  EXPECT_EQ(table.Get(kMaterialCount), nullptr);
}

TEST(TextureTable, NamesAreWholeAndUpperCasedAndAFullTableGivesNoTexture) {
  TextureTable table;
  int index = -1;
  const std::string longName = "a_very_long_texture_name.tga";  // beyond 15 characters
  // No texture pack and no device are given, so only names, slots and counts are exercised. A
  // texture that cannot be made still counts as success.
  ASSERT_EQ(table.Acquire(longName, nullptr, {}, index), S_OK);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(table.Name(1), "A_VERY_LONG_TEXTURE_NAME.TGA");
  ASSERT_EQ(table.Acquire("A_VERY_LONG_TEXTURE_NAME.TGa", nullptr, {}, index), S_OK);
  EXPECT_EQ(index, 1);
  // The two names are equal for far more than 15 characters and differ only in the ending, so a
  // shortened comparison would wrongly share one slot.
  ASSERT_EQ(table.Acquire("a_very_long_texture_name.bmp", nullptr, {}, index), S_OK);  // same first 15
  EXPECT_EQ(index, 2);
  for (int i = 3; i < kTextureSlotCount; ++i) {
    ASSERT_EQ(table.Acquire("t" + std::to_string(i), nullptr, {}, index), S_OK);
    ASSERT_EQ(index, i);
  }
  EXPECT_EQ(table.Acquire("one-too-many", nullptr, {}, index), E_OUTOFMEMORY);
  // A full table yields index 0, so a caller that goes on draws without a texture.
  EXPECT_EQ(index, 0);
  table.Release(2);
  EXPECT_EQ(table.Acquire("one-too-many", nullptr, {}, index), S_OK);
  EXPECT_EQ(index, 2);
}

// ---------------------------------------------------------------------------------------
// Drawing.

class MeshDrawTest : public MeshRegistryTest {
 protected:
  void SetUp() override {
    MeshRegistryTest::SetUp();
    // The base class opens no scene, so it is opened here for every drawing test and closed again
    // before the meshes are destroyed.
    ASSERT_EQ(device->BeginScene(), S_OK);
  }
  void TearDown() override {
    device->EndScene();
    MeshRegistryTest::TearDown();
  }
  // Clears the record first, so the draws returned belong to this call alone. State set on the
  // device earlier stays in force; only the list of calls is emptied.
  std::vector<RecordingDevice::Draw> DrawSlot(int slot, bool opaque, bool translucent) {
    device->ClearCalls();
    DrawMesh(registry[slot], device.get(), opaque, translucent);
    return device->Draws();
  }
};

TEST_F(MeshDrawTest, OpaquePassTakesAlphaOneAndTranslucentPassTheRest) {
  const int slot = Load("Mixed.x");
  const KorvelD3DMesh& m = registry[slot];
  // Both materials are copied out of the table to serve as the expected values of the draws.
  const D3DMATERIAL8 opaque = *materials.Get(m.materialIndices[0]);
  const D3DMATERIAL8 half = *materials.Get(m.materialIndices[1]);
  const std::uint32_t skinId = textures.Get(m.textureIndices[0])->Id();
  struct Case {
    const char* name;
    bool opaque, translucent;
    // Lists the expected draws in order, one per material that the pass accepts. The green
    // material has alpha 0.5 and no texture, hence texture id 0 for its draw.
    std::vector<D3DMATERIAL8> materials;
    std::vector<std::uint32_t> textures;
  } cases[] = {
      {"opaque", true, false, {opaque}, {skinId}},
      {"translucent", false, true, {half}, {0}},
      {"both", true, true, {opaque, half}, {skinId, 0}},
      {"neither", false, false, {}, {}},
  };
  for (const Case& c : cases) {
    const auto draws = DrawSlot(slot, c.opaque, c.translucent);
    ASSERT_EQ(draws.size(), c.materials.size()) << c.name;
    for (std::size_t i = 0; i < draws.size(); ++i) {
      const RecordingDevice::Draw& d = draws[i];
      // Each time the whole mesh, as one indexed triangle list.
      EXPECT_TRUE(d.indexed);
      EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
      EXPECT_EQ(d.minIndex, 0u);
      EXPECT_EQ(d.numVertices, m.vertexCount);
      EXPECT_EQ(d.startIndex, 0u);
      EXPECT_EQ(d.primitiveCount, m.indexCount / 3);
      EXPECT_EQ(d.fvf, kMeshFvf);
      EXPECT_EQ(d.stride, kMeshStride);
      EXPECT_EQ(d.streamId, m.vertexBuffer->Id());
      EXPECT_EQ(d.indicesId, m.indexBuffer->Id());
      EXPECT_EQ(d.material, c.materials[i]) << c.name << " draw " << i;
      EXPECT_EQ(d.textureIds[0], c.textures[i]) << c.name << " draw " << i;
    }
  }
}

TEST_F(MeshDrawTest, WithoutMaterialsTheOpaquePassDrawsOncePerMaterialAsTheDeviceIs) {
  const int slot = Load("Mixed.x");
  // Its alpha of 0.4 would belong to the translucent pass if the mesh looked at it. With materials
  // switched off, the opaque pass draws regardless of alpha and the translucent pass draws
  // nothing.
  const D3DMATERIAL8 own{{0.1f, 0.2f, 0.3f, 0.4f}, {}, {}, {}, 7};
  ASSERT_EQ(g_MeshRenderCache.SetMaterial(own), S_OK);
  ASSERT_EQ(g_MeshRenderCache.SetTexture(0, nullptr), S_OK);
  registry[slot].SetUseMaterials(false);
  const auto draws = DrawSlot(slot, true, true);
  // The mesh has two materials, so it is drawn twice although both draws use the same state.
  ASSERT_EQ(draws.size(), 2u);
  for (const auto& d : draws) {
    EXPECT_EQ(d.material, own);
    EXPECT_EQ(d.textureIds[0], 0u);
  }
  // The two calls made above went through the cache before the record was cleared, so any call
  // counted here would come from DrawMesh.
  EXPECT_EQ(device->CountCalls("SetMaterial"), 0u);
  EXPECT_EQ(device->CountCalls("SetTexture"), 0u);
  EXPECT_TRUE(DrawSlot(slot, false, true).empty());
  registry[slot].SetUseMaterials(true);
  EXPECT_EQ(DrawSlot(slot, false, true).size(), 1u);
}

TEST_F(MeshDrawTest, StatesReachTheDeviceOnlyWhenTheCacheSaysTheyDiffer) {
  const int plane = Load("Plane.x"), plain = Load("Plain.x");
  DrawSlot(plane, true, true);
  EXPECT_EQ(device->CountCalls("SetStreamSource"), 1u);
  EXPECT_EQ(device->CountCalls("SetVertexShader"), 1u);
  EXPECT_EQ(device->CountCalls("SetIndices"), 1u);
  EXPECT_EQ(device->CountCalls("SetMaterial"), 1u);
  EXPECT_EQ(device->CountCalls("SetTexture"), 1u);
  // The same mesh again: only the draw.
  DrawSlot(plane, true, true);
  // The cache still knows the state from the draw before, since clearing the record does not touch
  // it.
  EXPECT_EQ(device->Calls().size(), 1u);
  EXPECT_EQ(device->CountCalls("DrawIndexedPrimitive"), 1u);
  // Indices set elsewhere: the raised flag sends them again.
  g_MeshRenderCache.ForceIndices();
  DrawSlot(plane, true, false);
  EXPECT_EQ(device->CountCalls("SetIndices"), 1u);
  // Another mesh changes buffers, material and texture, not the vertex format.
  DrawSlot(plain, true, false);
  EXPECT_EQ(device->CountCalls("SetStreamSource"), 1u);
  EXPECT_EQ(device->CountCalls("SetVertexShader"), 0u);
  EXPECT_EQ(device->CountCalls("SetIndices"), 1u);
  EXPECT_EQ(device->CountCalls("SetMaterial"), 1u);
  // Going from a texture to none is a change as well, so the untextured mesh must send one call or
  // it would be drawn with the previous skin.
  EXPECT_EQ(device->CountCalls("SetTexture"), 1u);
}

TEST_F(MeshDrawTest, AMeshWithoutMaterialsDrawsNothing) {
  const int slot = Load("NoMaterials.x");
  // The buffers exist, so the empty result comes from having no materials to draw and not from a
  // failed load.
  EXPECT_NE(registry[slot].vertexBuffer, nullptr);
  EXPECT_TRUE(DrawSlot(slot, true, true).empty());
}

TEST_F(MeshDrawTest, AfterInvalidateResetAndRestoreEveryMeshDrawsAsBefore) {
  const int plane = Load("Plane.x");
  // Loaded as a private copy in the other vertex format, so that restoring is tested for both
  // strides and for a slot that is not shared.
  const int coloured = [&] {
    int slot = -1;
    EXPECT_EQ(Acquire("Mixed.x", slot, true, kColouredMeshFvf, kColouredMeshStride), MESH_ACQUIRE_LOADED);
    return slot;
  }();
  const int broken = Load("Broken.x");
  const auto before = DrawSlot(plane, true, true);
  const auto beforeColoured = DrawSlot(coloured, true, true);
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(beforeColoured.size(), 2u);
  // The scene is closed for the reset and opened again afterwards, which also leaves one open for
  // TearDown to end.
  ASSERT_EQ(device->EndScene(), S_OK);

  registry.InvalidateAll();
  EXPECT_EQ(registry[plane].vertexBuffer, nullptr);
  EXPECT_EQ(registry[coloured].indexBuffer, nullptr);
  // The reset succeeds only when no default-pool object is left.
  ASSERT_EQ(device->Reset(device->GetPresentParameters()), S_OK);
  // After a reset the device no longer has the state that the cache remembers. Without this the
  // cache would hold back calls it takes for repeats, and the draws would run without their
  // buffers.
  ResetRenderStateCache();
  registry.RestoreAll(device.get());
  // The broken mesh has no system copy to restore from, so it stays without buffers and does not
  // disturb the others.
  EXPECT_EQ(registry[broken].vertexBuffer, nullptr);

  ASSERT_EQ(device->BeginScene(), S_OK);
  for (auto [slot, want] : {std::pair{plane, &before}, std::pair{coloured, &beforeColoured}}) {
    const auto after = DrawSlot(slot, true, true);
    ASSERT_EQ(after.size(), want->size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      // Compares the contents that the draw used rather than the buffer ids, because the buffers
      // are new objects after the reset.
      EXPECT_EQ(after[i].vertices, (*want)[i].vertices);
      EXPECT_EQ(after[i].indices, (*want)[i].indices);
      EXPECT_EQ(after[i].material, (*want)[i].material);
      EXPECT_EQ(after[i].fvf, (*want)[i].fvf);
      EXPECT_EQ(after[i].textureIds[0], (*want)[i].textureIds[0]);  // managed textures survive
    }
  }
}

}  // namespace
