// The generated meshes: every name the game asks for is there, each file is .x text that
// both a plain structural reader and Assimp accept, and the shapes fit how the game
// places them (radii it scales by, part meshes, propeller hubs, exhausts, muzzles, a
// clear gun sight, land and sky extents, faces wound for the default culling).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using test_support::ReadFileText;

// Set at build time. The reader, the Assimp pass and the comparison with a fresh generator run all
// resolve names against this one folder.
const fs::path kMeshDir = FLAK_ART_MESH_DIR;

// ---- the names the game loads --------------------------------------------------------

constexpr std::string_view kFixedModels[] = {"RotorHeli1.x", "RotorHeli2.x", "RotorCraft1.x", "RotorBomb1.x",
                                             "missile1.x",   "Gilza1.x",     "Musor1.x",      "Musor2.x",
                                             "Musor3.x",     "RotorCrush.x", "Bomb1.x",       "missile1_1.x"};
// Paired with kFixedModels by position, so the two arrays must stay in the same order and have the
// same length: entry 6, 2.7, belongs to Musor1.x. The radius test loops over the names and indexes
// this array with the same counter.
constexpr float kFixedRadii[] = {13.5f, 2.7f, 2.5f, 4, 0.7f, 0.05f, 2.7f, 0.2f, 1.7f, 9, 1, 3.5f};

// The body name must end in the two characters ".x", because they are cut off to build the names
// of the part meshes.
struct EnemyType {
  std::string_view body;
  float radius;
};
// An entry asks for five files, the body and its four parts. Most of these bodies appear again in
// kPropAircraft with a radius of their own, and the radius test checks both lists, so a new size
// has to be entered in both.
constexpr EnemyType kEnemies[] = {
    {"a6m5.x", 11.0f},       {"ki48ii.x", 21.0f},   {"me109_1.x", 9.5f},  {"me109_2.x", 9.5f},
    {"do217.x", 29.5f},      {"fw200.x", 32.0f},    {"ah64.x", 15.5f},    {"ah64d.x", 15.5f},
    {"Eurocopter.x", 14.0f}, {"Eurocopter_2.x", 14.0f}, {"ka50.x", 14.5f}, {"ka50_2.x", 14.5f},
    {"mi24.x", 18.5f},       {"su25.x", 15.5f},     {"a_craft1.x", 20.5f}, {"a_craft2.x", 25.0f},
    {"a_craft3.x", 55.5f},   {"a_craft4.x", 21.5f}, {"a_craft5.x", 110.0f}};
// The order matters: PartsTogetherMakeTheBodyOnTheirOwnSides takes index 0 as the wing on +x, 1 as
// the wing on -x, 2 as the tail and 3 as the front.
constexpr std::string_view kPartSuffixes[] = {"_wing_l", "_wing_r", "_tail", "_front"};

constexpr std::string_view kBuildingMeshes[] = {
    "boat1.x",        "Dot1.x",          "Dot1Cr.x",      "House1.x",      "House1cr.x",     "Radar1.x",
    "Radar1Cr.x",     "pvo1.x",          "pvo1cr.x",      "House2.x",      "Box1.x",         "Box1Cr.x",
    "Tank1.x",        "Tank1cr.x",       "House3.x",      "House1crush.x", "Kazarma1.x",     "Kazarma1Cr.x",
    "OilTank1.x",     "OilTank1Cr.x",    "Hangar.x",      "HangarCrush.x", "Waggon1.x",      "Waggon1crush.x",
    "Waggon2.x",      "Waggon3.x",       "Waggon3crush.x", "Bunker1.x",    "Bunker1crush.x", "Tank2.x",
    "Truck2.x",       "Truck2crush.x",   "WatchT1.x",     "WatchT1cr.x",   "BoxGr1.x",       "BoxGr1crush.x",
    "Build2.x",       "Build2crush.x",   "Build3.x",      "Build3crush.x", "a20g.x",         "Radar2.x",
    "Radar2cr.x",     "Radar21.x",       "Radar21cr.x",   "FireT.x",       "FireTcr.x",      "MiniFact.x",
    "MiniFactCr.x",   "Teleport.x",      "TeleportCr.x",  "Robot1.x",      "Robot1Cr.x",     "Lopost1.x",
    "Lopost1Cr.x",    "e3_bld1.x",       "e3_bld1cr.x",   "e3_bld2.x",     "e3_bld2cr.x",    "Radar3.x",
    "Radar3cr.x",     "e3_bld3.x",       "e3_bld3cr.x",   "e3_turret1.x",  "e3_turret1cr.x", "WatchT2.x",
    "WatchT2Cr.x",    "WatchT3.x",       "WatchT3Cr.x",   "e3_bld4.x",     "e3_bld4cr.x",    "b17.x"};

constexpr std::string_view kSkyMeshes[] = {"CloudsL1_1.x", "CloudsL2_1.x", "CloudsL1_2.x", "CloudsL1_3.x",
                                           "Stars.x",      "CloudsL1_4.x", "StarsSphera.x", "Nebula1.x",
                                           "Nebula2.x",    "CloudsL1_5.x"};

// Guns 0..10: mesh, wanted radius, eye height and the muzzles (gun frame: +z forward, y up).
struct GunModel {
  std::string_view name;
  float radius;
  // Height above the gun's origin in the gun frame. The sight test negates it, since the models
  // are stored upside down relative to that frame.
  float eyeY;
  // May be empty. Such a gun skips both the muzzle search and the check that it reaches further
  // forward than back, but its radius and line of sight are still tested.
  std::vector<std::array<float, 3>> muzzles;
};
// The muzzle of e1_gun1.x at (0.78, 0.05, 3.54) is looked for in the mesh near (0.78, -0.05,
// -3.54). The array is const rather than constexpr because its entries own vectors.
const GunModel kGuns[] = {
    {"e1_gun1.x", 2, 0.505f, {{0.78f, 0.05f, 3.54f}, {-0.78f, 0.05f, 3.54f}}},
    {"e1_gun2.x", 2, 0.5f, {{0.4f, 0.05f, 3.8f}, {-0.4f, 0.05f, 3.8f}}},
    {"e1_gun3.x", 2, 0.5f, {{0.7f, 0.05f, 3.8f}, {-0.7f, 0.05f, 3.8f}}},
    {"e2_gun1.x", 2, 0.6f, {{0.45f, 0.05f, 3.9f}, {-0.45f, 0.05f, 3.9f}}},
    {"e2_gun2.x", 2, 0.6f, {{0.5f, 0.05f, 4.0f}, {-0.5f, 0.05f, 4.0f}}},
    {"SuperMechGun1.x", 2, 0.547f, {{0, 0, 3.8f}}},
    {"SuperMechGun2.x", 2, 0.7f, {{0, 0, 4.8f}}},
    {"e3_gun3.x", 3, 0.85f, {{0, 0.42f, 5.95f}}},
    {"e3_gun4.x", 0.5f, 1.2f, {}},
    {"MassGun_x1.x", 2, 0.5f, {}},
    {"SuperCannon1.x", 4, 0.5f, {}},
};

// The aircraft the game protects or shows as scenery, with the radius scripts must give
// them so that the propellers the game adds sit on their spinners.
struct PropAircraft {
  std::string_view name;
  float radius;
  // Points in the model's own coordinates, in which the nose is towards -z, unlike the gun frame
  // above. Both propeller hubs and exhaust mouths are listed here, and one test accepts either.
  std::vector<std::array<float, 3>> hubs;
};
// This list adds no names to the required set: its meshes already come from kEnemies,
// kBuildingMeshes or kEnvironment, and a second mention there would fail the duplicate check.
const PropAircraft kPropAircraft[] = {
    {"a6m5.x", 11.0f, {{0, 0, -8.1f}}},
    {"me109_1.x", 9.5f, {{0, 0, -5}}},
    {"me109_2.x", 9.5f, {{0, 0, -5}}},
    {"ki48ii.x", 21.0f, {{5.1f, 0, -11}, {-5.1f, 0, -11}}},
    {"do217.x", 29.5f, {{9.1f, 1, -11}, {-9.1f, 1, -11}}},
    {"fw200.x", 32.0f, {{5, -2, -17}, {-5, -2, -17}, {-13.5f, -2, -14.5f}, {13.5f, -2, -14.5f}}},
    {"ah64.x", 15.5f, {{0, 2.2f, 0}, {0.6f, 2.4f, 14.2f}}},
    {"ah64d.x", 15.5f, {{0, 2.2f, 0}, {0.6f, 2.4f, 14.2f}}},
    {"Eurocopter.x", 14.0f, {{0, 4, -1}, {0.3f, 3, 13.4f}}},
    {"Eurocopter_2.x", 14.0f, {{0, 4, -1}, {0.3f, 3, 13.4f}}},
    {"ka50.x", 14.5f, {{0, 3, 0}, {0, 4.6f, 0}}},
    {"ka50_2.x", 14.5f, {{0, 3, 0}, {0, 4.6f, 0}}},
    {"mi24.x", 18.5f, {{0, 5, 0}, {0.3f, 6, 17}}},
    {"a_craft1.x", 20.5f, {{0, 0, 1.9f}, {-3.5f, 0, 2.5f}, {3.5f, 0, 2.5f}}},
    {"a_craft2.x", 25.0f, {{6.1f, 3.5f, 1.5f}, {-6.1f, 3.5f, 1.5f}, {0, -12.3f, 2.5f}, {0, 0, 2}}},
    {"a_craft3.x", 55.5f, {{3.5f, 2, 25}, {-3.5f, 2, 25}, {8.5f, 2, 25}, {-8.5f, 2, 25}}},
    {"a_craft4.x", 21.5f, {{0, 0.8f, 5}, {0, -0.7f, 5}, {9.1f, -4.5f, 4}, {-9.1f, -4.5f, 4}}},
    {"a_craft5.x", 110.0f, {{3, 2, 46}, {-3, 2, 46}, {9, 2, 46}, {-9, 2, 46}, {15.5f, 2, 46}, {-15.5f, 2, 46}}},
    {"a20g.x", 22.0f, {{8.2f, -0.5f, -5.5f}, {-8.2f, -0.5f, -5.5f}}},
    {"b17.x", 26.0f, {{6.8f, 0, -5}, {-6.8f, 0, -5}, {14.5f, 0.55f, -3.8f}, {-14.5f, 0.55f, -3.8f}}},
    {"a20g_e.x", 24.0f, {{9.1f, 0, -5.5f}, {-9.1f, 0, -5.5f}}},
    {"b17_e.x", 32.0f, {{9, 0.7f, -18}, {-9, 0.7f, -18}, {18, 1.7f, -15.2f}, {-18, 1.7f, -15.2f}}},
};

// The land, environment and alpha-transparent meshes the built-in missions use (named in
// tools/art/README.md for the mission scripts).
struct LandLayer {
  std::string_view name;
  bool hole;  // no face over the centre: the layer keeps its own heights
};
constexpr LandLayer kLand[] = {{"e1_coast.x", false}, {"e1_sea.x", false},   {"e1_bay.x", true},
                               {"e1_cloudsea.x", false}, {"e2_desert.x", false}, {"e2_mounts.x", false},
                               {"e3_land.x", false},  {"e3_acid.x", true},   {"x_snow.x", false},
                               {"x_ice.x", true}};
// These names must also stand in kLand, which is what makes them required files. This list only
// adds the demand for enough vertices.
constexpr std::string_view kWater[] = {"e1_sea.x", "e1_bay.x", "e3_acid.x", "x_ice.x"};
constexpr std::string_view kEnvironment[] = {
    "a20g_e.x",     "b17_e.x",      "e1_rock1.x",  "e1_cliff.x",   "e1_lighthouse.x", "e1_pier.x",
    "e1_fence.x",   "e1_sandbags.x", "e1_milltower.x", "e1_rails.x", "e2_rock1.x",      "e2_mesa.x",
    "e2_ruin.x",    "e2_tent.x",    "e2_derrick.x", "e2_cactus.x",  "Stone2.x",        "e3_obj3.x",
    "e3_obj1.x",    "e3_obj2.x",    "e3_pod.x",    "x_snowman.x",  "x_gift.x",        "x_cabin.x",
    "x_sleigh.x"};
// Listing a mesh here also exempts it from the enclosed volume check, through IsOpenSurface.
constexpr std::string_view kAlphaObjects[] = {"tree_oak.x", "tree_pine.x", "bush1.x",    "tree_palm.x",
                                              "tree_alien.x", "e3_frond.x", "tree_snow.x", "x_xmastree.x"};

// The textures the image generator draws for the meshes.
constexpr std::string_view kTextures[] = {
    "skin_craft.tga", "skin_alien.tga", "skin_build.tga", "skin_wreck.tga", "tree_leaf.tga",
    "fx_rotor.tga",   "land_grass.tga", "land_sand.tga",  "land_snow.tga",  "land_alien.tga",
    "water_sea.tga",  "sky_clouds.tga", "sky_stars.tga",  "sky_nebula.tga"};

// Meshes seen from every side: their faces must be wound outwards.
bool IsOpenSurface(std::string_view name) {
  // A true result exempts a mesh from the positive volume check, which only means something for a
  // closed shape. The exempt meshes still have each face compared with its normals.
  const std::set<std::string_view> open = {"RotorHeli1.x", "RotorHeli2.x", "RotorCraft1.x", "RotorBomb1.x"};
  if (open.count(name)) return true;
  for (std::string_view s : kSkyMeshes)
    if (s == name) return true;
  for (const LandLayer& l : kLand)
    if (l.name == name) return true;
  for (std::string_view a : kAlphaObjects)
    if (a == name) return true;
  return false;
}

// The result must hold no name twice, even in different case, and must match the folder exactly:
// the first test compares its size with the number of directory entries. A new mesh therefore has
// to be entered in exactly one of the lists used here.
std::vector<std::string> AllRequiredNames() {
  std::vector<std::string> names;
  for (std::string_view n : kFixedModels) names.emplace_back(n);
  for (const EnemyType& e : kEnemies) {
    names.emplace_back(e.body);
    // Drops the ".x", adds the suffix and puts the extension back, so a6m5.x gives a6m5_wing_l.x,
    // a6m5_wing_r.x, a6m5_tail.x and a6m5_front.x.
    for (std::string_view suffix : kPartSuffixes)
      names.push_back(std::string(e.body.substr(0, e.body.size() - 2)) + std::string(suffix) + ".x");
  }
  for (std::string_view n : kBuildingMeshes) names.emplace_back(n);
  for (std::string_view n : kSkyMeshes) names.emplace_back(n);
  for (const GunModel& g : kGuns) names.emplace_back(g.name);
  for (const LandLayer& l : kLand) names.emplace_back(l.name);
  for (std::string_view n : kEnvironment) names.emplace_back(n);
  for (std::string_view n : kAlphaObjects) names.emplace_back(n);
  return names;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// ---- a plain reader of the .x text the generator writes --------------------------------

struct V3 {
  float x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(V3 a) { return std::sqrt(Dot(a, a)); }

struct XMesh {
  // Both vectors have one entry per vertex and share the indices in faces. XReader refuses a file
  // in which the counts or the index lists differ.
  std::vector<V3> positions, normals;
  std::vector<std::array<unsigned, 3>> faces;
  std::vector<std::array<float, 2>> uvs;
  std::string texture;
  // Starts at 0 so that a mesh that was never read cannot pass as opaque, which needs exactly 1.
  float diffuseAlpha = 0;
};

// A single forward pass over one fixed layout: one frame, one mesh, one material, with the blocks
// in a set order. Other valid .x files are refused on purpose. The reader keeps only a view, so
// the text must outlive the call to Read.
class XReader {
 public:
  explicit XReader(std::string_view text) : text_(text) {}

  // Empty error on success.
  std::string Read(XMesh& mesh) {
    // Taking substr from position 0 is fine for shorter text as well: it yields fewer characters
    // and the comparison fails.
    if (text_.substr(0, 16) != "xof 0303txt 0032") return "header";
    pos_ = 16;
    // The || chain stops at the first mismatch and otherwise moves the cursor on step by step, so
    // the order of the calls is the order of the file. The returned word names the block where
    // reading stopped.
    if (!Word("Frame") || !Name() || !Open()) return "frame";
    if (!Word("FrameTransformMatrix") || !Open()) return "matrix";
    // The matrix values must be finite numbers but are then dropped. The tests work on vertex
    // positions as they stand in the file.
    for (int i = 0; i < 16; ++i)
      if (!Number()) return "matrix values";
    if (!Close() || !Word("Mesh") || !Name() || !Open()) return "mesh";
    std::size_t nv;
    if (!Count(nv)) return "vertex count";
    mesh.positions.resize(nv);
    for (V3& p : mesh.positions)
      if (!Vec(p)) return "vertex";
    std::size_t nf;
    if (!Count(nf)) return "face count";
    mesh.faces.resize(nf);
    if (!Faces(mesh.faces, nv)) return "faces";
    if (!Word("MeshNormals") || !Open()) return "normals";
    std::size_t nn;
    // Demanding one normal per vertex is what allows a vertex index to serve as a normal index
    // too.
    if (!Count(nn) || nn != nv) return "normal count";
    mesh.normals.resize(nn);
    for (V3& n : mesh.normals)
      if (!Vec(n)) return "normal";
    std::size_t nnf;
    if (!Count(nnf) || nnf != nf) return "normal face count";
    std::vector<std::array<unsigned, 3>> normalFaces(nnf);
    // The normal faces must repeat the position faces exactly, otherwise looking up normals with
    // mesh.faces would pair them with the wrong corners.
    if (!Faces(normalFaces, nn) || normalFaces != mesh.faces) return "normal faces";
    if (!Close() || !Word("MeshTextureCoords") || !Open()) return "coords";
    std::size_t nt;
    if (!Count(nt) || nt != nv) return "coord count";
    mesh.uvs.resize(nt);
    for (auto& uv : mesh.uvs) {
      double u, v;
      if (!Number(&u) || !Number(&v)) return "coord";
      uv = {static_cast<float>(u), static_cast<float>(v)};
    }
    if (!Close() || !Word("MeshMaterialList") || !Open()) return "material list";
    std::size_t nm, nfi;
    // One material for the whole mesh, with an index for each face, and the loop below accepts
    // only index 0.
    if (!Count(nm) || nm != 1 || !Count(nfi) || nfi != nf) return "material counts";
    for (std::size_t i = 0; i < nfi; ++i) {
      double index;
      if (!Number(&index) || index != 0) return "material index";
    }
    if (!Word("Material") || !Name() || !Open()) return "material";
    // The .x material layout: diffuse red, green, blue and alpha, then the specular power, three
    // specular and three emissive values. That makes 4 + 1 + 3 + 3 = 11, with the alpha at c[3].
    double c[11];
    for (double& v : c)
      if (!Number(&v)) return "material values";
    mesh.diffuseAlpha = static_cast<float>(c[3]);
    if (!Word("TextureFilename") || !Open() || !String(mesh.texture) || !Close()) return "texture";
    // The blocks still open here are Material, MeshMaterialList, Mesh and Frame. The others were
    // closed as they were read.
    for (int i = 0; i < 4; ++i)
      if (!Close()) return "closing braces";
    // Passes over the final line break so that only real content after the last brace counts as
    // trailing text.
    Skip();
    return pos_ == text_.size() ? "" : "trailing text";
  }

 private:
  // Commas and semicolons only separate values here.
  void Skip() {
    // Treating separators as blanks means the reader does not check their number or kind, so
    // "1;2;3;," and "1 2 3" read alike. Assimp's pass over the same file covers the stricter
    // syntax.
    while (pos_ < text_.size() && (std::isspace(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == ',' || text_[pos_] == ';'))
      ++pos_;
  }
  bool Word(std::string_view w) {
    Skip();
    // Compares a prefix, not a whole token: Word("Mesh") would also accept the start of
    // MeshNormals. Read relies on the fixed block order and on the Name or Open that follows to
    // catch a wrong block. At the end of the text substr gives an empty view and the match fails.
    if (text_.substr(pos_, w.size()) != w) return false;
    pos_ += w.size();
    return true;
  }
  bool Name() {
    Skip();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) ++pos_;
    // An empty name fails, so a frame, mesh or material without a name is refused.
    return pos_ > start;
  }
  bool Open() { return Word("{"); }
  bool Close() { return Word("}"); }
  bool Number(double* out = nullptr) {
    Skip();
    double v = 0;
    // from_chars ignores the locale, which keeps the decimal point fixed, but it does not skip
    // leading blanks, hence the Skip before it.
    const auto [end, ec] = std::from_chars(text_.data() + pos_, text_.data() + text_.size(), v);
    // from_chars also accepts "inf" and "nan". They are refused here because a NaN would slip
    // through many of the later comparisons. A value out of range arrives as an error code.
    if (ec != std::errc() || !std::isfinite(v)) return false;
    pos_ = static_cast<std::size_t>(end - text_.data());
    if (out) *out = v;
    return true;
  }
  bool Count(std::size_t& n) {
    double v;
    // The upper limit is tested before callers resize their vectors, so a damaged count cannot ask
    // for a huge allocation. Within 0 to 1e7 the conversion to size_t is exact, and the floor test
    // refuses 2.5.
    if (!Number(&v) || v < 0 || v > 1e7 || v != std::floor(v)) return false;
    n = static_cast<std::size_t>(v);
    return true;
  }
  bool Vec(V3& v) {
    double x, y, z;
    if (!Number(&x) || !Number(&y) || !Number(&z)) return false;
    v = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    return true;
  }
  // Fills a vector that the caller has already sized to the face count it read.
  bool Faces(std::vector<std::array<unsigned, 3>>& faces, std::size_t vertices) {
    for (auto& f : faces) {
      std::size_t n, a, b, c;
      if (!Count(n) || n != 3 || !Count(a) || !Count(b) || !Count(c)) return false;
      // The only bounds check on indices. The geometry helpers and the tests index positions and
      // normals without looking again, so it must stay ahead of them.
      if (a >= vertices || b >= vertices || c >= vertices) return false;
      f = {static_cast<unsigned>(a), static_cast<unsigned>(b), static_cast<unsigned>(c)};
    }
    return true;
  }
  bool String(std::string& out) {
    Skip();
    if (pos_ >= text_.size() || text_[pos_] != '"') return false;
    // The next quote ends the string; there are no escapes, so a backslash is kept as an ordinary
    // character.
    const std::size_t end = text_.find('"', pos_ + 1);
    if (end == std::string_view::npos) return false;
    out = std::string(text_.substr(pos_ + 1, end - pos_ - 1));
    pos_ = end + 1;
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

struct Sphere {
  V3 centre;
  float radius;
};

// As the game computes it: the mean of the vertex positions and the largest distance.
Sphere BoundingSphere(const std::vector<V3>& p) {
  // Summed in double so that many vertices do not wear away the mean. This is not the smallest
  // sphere: for x values 0, 0 and 3 the centre is 1 and the radius 2, not 1.5. Adding or repeating
  // vertices therefore moves the result. With no vertices the centre is NaN and the radius 0.
  double x = 0, y = 0, z = 0;
  for (const V3& v : p) x += v.x, y += v.y, z += v.z;
  const double n = static_cast<double>(p.size());
  Sphere s{{static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n)}, 0};
  for (const V3& v : p) s.radius = std::max(s.radius, Length(v - s.centre));
  return s;
}

float NearestVertex(const XMesh& m, V3 point) {
  // Without vertices the huge start value is returned, so a missing mesh fails any "near enough"
  // test instead of passing it.
  float best = 1e30f;
  for (const V3& p : m.positions) best = std::min(best, Length(p - point));
  return best;
}

V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// The closest point of triangle abc to p (Ericson, Real-Time Collision Detection 5.1.5).
V3 ClosestOnTriangle(V3 p, V3 a, V3 b, V3 c) {
  const V3 ab = b - a, ac = c - a, ap = p - a;
  // Each d is the dot product of an edge from a with the vector from one corner to p. Their signs
  // tell which corner, edge or the inside of the triangle p lies over, and the corners are tried
  // before the edges that meet there.
  const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const V3 bp = p - b;
  const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  // Nearest to edge ab. With a (0,0,0), b (2,0,0), c (0,2,0) and p (1,-1,0), d1 is 2, d3 is -2 and
  // vc is -8, so the step is 2 / 4 along ab and the result is (1,0,0).
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const V3 cp = p - c;
  const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // Only reached when p projects inside the triangle; va, vb and vc are then the unscaled weights
  // of the corners and the division makes them add up to 1.
  const float denom = 1 / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

// Measures to the faces, not only the corners, so a point in the middle of a large face counts as
// close. Returns 1e30 for a mesh without faces.
float DistanceToSurface(const XMesh& m, V3 point) {
  float best = 1e30f;
  for (const auto& f : m.faces)
    best = std::min(best, Length(point - ClosestOnTriangle(point, m.positions[f[0]], m.positions[f[1]], m.positions[f[2]])));
  return best;
}

// Möller–Trumbore, both directions of the line, t in [t0, t1].
bool RayHits(const XMesh& m, V3 origin, V3 dir, float t0, float t1) {
  // Faces are hit from either side, since the sign of det is not used to reject any. The enclosure
  // test depends on that, as its rays start inside the body. t counts in lengths of dir, so it is
  // a distance only for a unit vector, which is what the callers pass.
  for (const auto& f : m.faces) {
    const V3 a = m.positions[f[0]], b = m.positions[f[1]], c = m.positions[f[2]];
    const V3 e1 = b - a, e2 = c - a, p = Cross(dir, e2);
    const float det = Dot(e1, p);
    // A line parallel to the face, or a face without area, gives a determinant near zero and would
    // spoil the divisions below.
    if (std::fabs(det) < 1e-12f) continue;
    const V3 s = origin - a;
    const float u = Dot(s, p) / det;
    // u, and v below, are weights along the two edges. The limits themselves count as hits, so a
    // line through an edge shared by two faces does not slip between them.
    if (u < 0 || u > 1) continue;
    const V3 q = Cross(s, e1);
    const float v = Dot(dir, q) / det;
    if (v < 0 || u + v > 1) continue;
    const float t = Dot(e2, q) / det;
    if (t >= t0 && t <= t1) return true;
  }
  return false;
}

// Files are read on first use and kept for the test program's run.
class ArtMeshes : public ::testing::Test {
 protected:
  // An empty mesh when the file is missing or unreadable (the reason goes to `error`).
  static const XMesh& Get(std::string_view name, std::string* error = nullptr) {
    // References returned earlier stay valid while more meshes are added, because std::map does
    // not move its entries. Failures are kept as well, so a bad file gives the same error on each
    // call.
    static std::map<std::string, std::pair<XMesh, std::string>> cache;
    auto it = cache.find(std::string(name));
    if (it == cache.end()) {
      std::pair<XMesh, std::string> entry;
      const fs::path path = kMeshDir / std::string(name);
      // The temporary string with the file's text lives until the end of this statement, which
      // covers the Read call that views it.
      entry.second = fs::exists(path) ? XReader(ReadFileText(path)).Read(entry.first) : "missing";
      // Read may stop halfway with some vectors already filled. Emptying the mesh keeps half a
      // model out of the measurements.
      if (!entry.second.empty()) entry.first = {};
      it = cache.emplace(std::string(name), std::move(entry)).first;
    }
    if (error) *error = it->second.second;
    return it->second.first;
  }
};

// ---- the set ----------------------------------------------------------------------------

TEST_F(ArtMeshes, EveryNameTheGameAsksForIsReadableTextThatAssimpLoadsAsWritten) {
  const std::vector<std::string> names = AllRequiredNames();
  // The lists give 243 names now: 12 fixed models, 95 for the enemies, 72 buildings, 10 skies, 11
  // guns, 10 land layers, 25 environment meshes and 8 alpha objects. The floor guards against a
  // list being emptied by accident.
  EXPECT_GE(names.size(), 240u);
  std::set<std::string> folded, textures;
  for (const LandLayer& l : kLand) EXPECT_LE(l.name.size(), 15u) << l.name << ": too long for a land layer";
  for (const std::string& name : names) {
    EXPECT_TRUE(folded.insert(Lower(name)).second) << name << " twice (the pack ignores case)";
    EXPECT_LE(name.size(), 31u) << name << ": longer than a stream name may be";
    std::string error;
    const XMesh& m = Get(name, &error);
    // ASSERT ends the whole test, so names after the first unreadable one are not examined in that
    // run.
    ASSERT_EQ(error, "") << name;
    ASSERT_FALSE(m.faces.empty()) << name;

    // One of the shared skins, in the opaque pass, indexable with 16 bits.
    textures.insert(m.texture);
    EXPECT_TRUE(std::find(std::begin(kTextures), std::end(kTextures), m.texture) != std::end(kTextures))
        << name << " names " << m.texture;
    EXPECT_EQ(m.diffuseAlpha, 1.0f) << name;
    EXPECT_LE(m.positions.size(), 65535u) << name;

    // Faces are wound the way their normals point (clockwise seen from the front, as the
    // default culling wants), and closed models enclose positive volume.
    double volume = 0;
    int disagree = 0;
    for (const auto& f : m.faces) {
      const V3 a = m.positions[f[0]], b = m.positions[f[1]], c = m.positions[f[2]];
      const V3 sum{m.normals[f[0]].x + m.normals[f[1]].x + m.normals[f[2]].x,
                   m.normals[f[0]].y + m.normals[f[1]].y + m.normals[f[2]].y,
                   m.normals[f[0]].z + m.normals[f[1]].z + m.normals[f[2]].z};
      // The normals of the three corners are added so that smooth shading does not decide by one
      // corner alone. For (0,0,0), (0,1,0), (1,0,0) the cross product is (0,0,-1), towards a
      // viewer on -z who sees the corners run clockwise. A face without area gives 0 and counts as
      // a disagreement.
      if (Dot(Cross(b - a, c - a), sum) <= 0) ++disagree;
      // The signed volume of the tetrahedron between the origin and the face. Over a closed
      // surface the parts outside cancel, wherever the origin lies, and turning the faces inwards
      // flips the sign of the sum.
      volume += Dot(a, Cross(b, c)) / 6.0;
    }
    EXPECT_EQ(disagree, 0) << name;
    if (!IsOpenSurface(name)) {
      EXPECT_GT(volume, 0) << name << ": faces turned inwards";
    }

    // Assimp reads the same mesh: left-handed, the file's winding and texture
    // coordinates kept, vertices shared again as written.
    const std::string text = ReadFileText(kMeshDir / name);
    Assimp::Importer importer;
    // Text in memory has no file name, so the final "x" tells Assimp which format to expect.
    // Joining merges vertices equal in all their attributes, so the vertex count below also fails
    // if the generator writes the same vertex twice.
    const aiScene* scene = importer.ReadFileFromMemory(
        text.data(), text.size(), aiProcess_ConvertToLeftHanded | aiProcess_JoinIdenticalVertices, "x");
    ASSERT_NE(scene, nullptr) << name << ": " << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 1u) << name;
    const aiMesh* am = scene->mMeshes[0];
    ASSERT_TRUE(am->HasNormals() && am->HasTextureCoords(0)) << name;
    EXPECT_EQ(am->mNumFaces, m.faces.size()) << name;
    EXPECT_EQ(am->mNumVertices, m.positions.size()) << name << ": vertices merged or split";
    ASSERT_EQ(scene->mNumMaterials, 1u) << name;
    aiString texture;
    ASSERT_EQ(scene->mMaterials[0]->GetTexture(aiTextureType_DIFFUSE, 0, &texture), aiReturn_SUCCESS) << name;
    EXPECT_EQ(m.texture, texture.C_Str()) << name;
    std::vector<V3> positions(am->mNumVertices);
    for (unsigned i = 0; i < am->mNumVertices; ++i) positions[i] = {am->mVertices[i].x, am->mVertices[i].y, am->mVertices[i].z};
    // Radii are compared, not single positions, because Assimp may order the vertices differently
    // or mirror an axis, and neither changes this sphere. The tolerance grows with the model.
    EXPECT_NEAR(BoundingSphere(positions).radius, BoundingSphere(m.positions).radius, 1e-4f * BoundingSphere(m.positions).radius)
        << name;
  }
  // Each texture found was checked against kTextures above, so equal sizes mean that the two sets
  // are the same.
  EXPECT_EQ(textures.size(), std::size(kTextures)) << "a listed texture no mesh uses";
  // Nothing else lies in the folder: the pack takes all of it.
  EXPECT_EQ(std::distance(fs::directory_iterator(kMeshDir), fs::directory_iterator{}),
            static_cast<std::ptrdiff_t>(names.size()));
}

// ---- sizes and fixed points --------------------------------------------------------------

TEST_F(ArtMeshes, ModelsTheGameScalesHaveTheRadiusItWants) {
  struct Case {
    std::string_view name;
    float radius;
  };
  std::vector<Case> cases;
  for (std::size_t i = 0; i < std::size(kFixedModels); ++i) cases.push_back({kFixedModels[i], kFixedRadii[i]});
  for (const EnemyType& e : kEnemies) cases.push_back({e.body, e.radius});
  for (const GunModel& g : kGuns) cases.push_back({g.name, g.radius});
  for (const PropAircraft& p : kPropAircraft) cases.push_back({p.name, p.radius});
  // The tolerance is a thousandth of the radius but at least 0.0005. The floor takes over below a
  // radius of 0.5: Gilza1.x at 0.05 would otherwise have only 0.00005, while a_craft5.x at 110 may
  // be off by 0.11.
  for (const Case& c : cases)
    EXPECT_NEAR(BoundingSphere(Get(c.name).positions).radius, c.radius, std::max(1e-3f * c.radius, 5e-4f)) << c.name;
}

TEST_F(ArtMeshes, PropellerHubsRotorHeadsAndExhaustsSitOnTheBody) {
  // Inside a spinner or a rotor head (the body lies both ahead of and behind the point),
  // or on the mouth of an exhaust.
  for (const PropAircraft& p : kPropAircraft)
    for (const auto& h : p.hubs) {
      const XMesh& m = Get(p.name);
      const V3 point{h[0], h[1], h[2]};
      // The rays start slightly away from the point, so a face passing through the point itself
      // does not count as lying both ahead and behind. An exhaust mouth is open on one side and
      // passes by its distance to the surface instead.
      const bool enclosed = RayHits(m, point, {0, 0, 1}, 1e-4f, 1e6f) && RayHits(m, point, {0, 0, -1}, 1e-4f, 1e6f);
      EXPECT_TRUE(enclosed || DistanceToSurface(m, point) < 0.02f) << p.name << " at " << h[0] << "," << h[1] << "," << h[2];
    }
}

TEST_F(ArtMeshes, PartsTogetherMakeTheBodyOnTheirOwnSides) {
  for (const EnemyType& e : kEnemies) {
    const std::string stem(e.body.substr(0, e.body.size() - 2));
    std::array<Sphere, 4> parts;
    std::size_t faces = 0;
    for (int k = 0; k < 4; ++k) {
      const XMesh& part = Get(stem + std::string(kPartSuffixes[k]) + ".x");
      // The test must stop here, since an empty part would have a NaN centre and make the
      // comparisons below meaningless.
      ASSERT_FALSE(part.positions.empty()) << stem << kPartSuffixes[k];
      parts[k] = BoundingSphere(part.positions);
      faces += part.faces.size();
    }
    // Compares only the number of faces: a face left out of the parts or written into two of them
    // shows up, a changed shape does not.
    EXPECT_EQ(faces, Get(e.body).faces.size()) << e.body;
    // Models face −z with y up, so the left wing is on +x.
    EXPECT_GT(parts[0].centre.x, 0.5f) << e.body;
    EXPECT_LT(parts[1].centre.x, -0.5f) << e.body;
    // The nose points towards -z, so the front part must have the smaller z.
    EXPECT_LT(parts[3].centre.z, parts[2].centre.z) << e.body << ": front behind the tail";
  }
}

TEST_F(ArtMeshes, GunsHaveMuzzlesWhereRoundsLeaveAndAClearSight) {
  for (const GunModel& g : kGuns) {
    const XMesh& m = Get(g.name);
    // Written half a turn about x: the gun's (x, y, z) is the model's (x, −y, −z).
    for (const auto& mz : g.muzzles)
      EXPECT_LT(NearestVertex(m, {mz[0], -mz[1], -mz[2]}), 0.45f) << g.name;
    // Nothing in the line of sight from beyond the near plane on.
    EXPECT_FALSE(RayHits(m, {0, -g.eyeY, 0}, {0, 0, -1}, 1.0f, 100)) << g.name;
    // The barrels point along −z: the model reaches forward much further than back.
    float front = 0, back = 0;
    // Both values start at 0, the model's origin, so a gun with nothing behind it has a back of 0.
    // A barrel reaching 3.6 forward allows less than 1.2 behind.
    for (const V3& p : m.positions) front = std::max(front, -p.z), back = std::max(back, p.z);
    if (!g.muzzles.empty()) {
      EXPECT_GT(front, 3 * back) << g.name;
    }
  }
}

// ---- land and sky ------------------------------------------------------------------------

TEST_F(ArtMeshes, LandCoversTheFogRangeAndTheCentreIsFlat) {
  for (const LandLayer& l : kLand) {
    const XMesh& m = Get(l.name);
    // The extremes start reversed, so a mesh without vertices fails the extent checks below even
    // though the loops have nothing to look at.
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (const V3& p : m.positions) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
      // Within 250 of the centre the height must be exactly 0, with no tolerance. Layers with a
      // hole are exempt, as they keep their own heights.
      if (std::hypot(p.x, p.z) < 250 && !l.hole) {
        EXPECT_EQ(p.y, 0.0f) << l.name;
      }
    }
    // For a unit normal this allows slopes up to about 72 degrees from level, and it rules out
    // faces turned downwards.
    for (const V3& n : m.normals) EXPECT_GT(n.y, 0.3f) << l.name;
    EXPECT_LE(minX, -2999) << l.name;
    EXPECT_GE(maxX, 2999) << l.name;
    EXPECT_LE(minZ, -2999) << l.name;
    EXPECT_GE(maxZ, 2999) << l.name;
    // The game takes a layer's height under the gun from the face a vertical ray meets.
    EXPECT_EQ(RayHits(m, {0.01f, 300, 0.013f}, {0, -1, 0}, 0, 1000), !l.hole) << l.name;
  }
  for (std::string_view w : kWater) EXPECT_GE(Get(w).positions.size(), 4000u) << w << ": too few vertices to wave";
}

TEST_F(ArtMeshes, SkyStaysInsideTheFarPlaneAndFacesTheEye) {
  for (std::string_view name : kSkyMeshes) {
    const XMesh& m = Get(name);
    // Without this an empty mesh would pass, because the loop below would check nothing.
    ASSERT_FALSE(m.positions.empty()) << name;
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
      EXPECT_LT(Length(m.positions[i]), 2800.0f) << name;
      const V3 p = m.positions[i], n = m.normals[i];
      // The eye is taken to be at the origin, so p is the direction of sight and a normal against
      // it faces the viewer. The first test ties the winding to these normals for sky meshes too,
      // so together they show that the faces survive culling.
      EXPECT_LT(Dot(p, n), 0.0f) << name << ": a face turned away from the eye";
    }
  }
}

// ---- the build -----------------------------------------------------------------------------

TEST(ArtMeshGenerator, RunsTheSameEveryTime) {
  const test_support::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string out = dir.File("meshes"), list = dir.File("meshes.list");
  const pid_t pid = test_support::SpawnProgram({FLAK_ART_MESH_PROGRAM, out, list});
  ASSERT_GT(pid, 0);
  // The output is compared only after the generator has ended with status 0; before that the files
  // could be incomplete.
  ASSERT_EQ(test_support::WaitExit(pid), 0);
  std::size_t files = 0;
  // Directory order is not specified, so files are matched by name. This loop sees only what the
  // new run wrote; the count after it catches files that exist in the built folder but were not
  // written again.
  for (const auto& entry : fs::directory_iterator(out)) {
    ++files;
    EXPECT_EQ(ReadFileText(entry.path()), ReadFileText(kMeshDir / entry.path().filename())) << entry.path().filename();
  }
  EXPECT_EQ(files, std::distance(fs::directory_iterator(kMeshDir), fs::directory_iterator{}));
  // The list file is part of the generator's output as well and must come out with the same text
  // on each run.
  EXPECT_EQ(ReadFileText(list), ReadFileText(FLAK_ART_MESH_LIST));
}

}  // namespace
