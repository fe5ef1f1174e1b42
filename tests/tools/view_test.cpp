// flakton-view as a program, on packs the tests write: the mesh sheet and the mission shot
// are read back with ImageMagick, so the PNG files are checked by another reader than the
// one that wrote them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/mesh.h"
#include "assets/mesh_files.h"
#include "assets/texture_pack.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProgramRun;
using test_support::RunProgram;
using test_support::TempDir;

constexpr int kCell = 256;
constexpr int kLabelStrip = 18;

ProgramRun View(std::vector<std::string> args) {
  args.insert(args.begin(), FLAKTON_VIEW);
  return RunProgram(args);
}

struct Rgb {
  int r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  Rgb At(int x, int y) const {
    const std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
    return {p[0], p[1], p[2]};
  }
  // Whether any pixel of the rectangle passes the test.
  template <class Test>
  bool Any(int x0, int y0, int x1, int y1, Test test) const {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (test(At(x, y))) return true;
    return false;
  }
};

// The size ImageMagick reads from the file, then its pixels as 8-bit RGB.
Picture ReadPng(const std::string& path) {
  Picture p;
  const ProgramRun size = RunProgram({"identify", "-format", "%w %h", path});
  std::istringstream(size.out) >> p.width >> p.height;
  const ProgramRun pixels = RunProgram({"convert", path, "-depth", "8", "rgb:-"});
  if (pixels.exitCode == 0) p.rgb.assign(pixels.out.begin(), pixels.out.end());
  return p;
}

mesh_files::Bytes WriteTga32(int width, int height, std::uint32_t argb) {
  mesh_files::Bytes file(18, std::byte{0});
  file[2] = std::byte{2};  // uncompressed true colour
  file[12] = std::byte(width & 0xFF), file[13] = std::byte(width >> 8);
  file[14] = std::byte(height & 0xFF), file[15] = std::byte(height >> 8);
  file[16] = std::byte{32};
  file[17] = std::byte{0x28};  // top-left origin, 8 alpha bits
  for (int i = 0; i < width * height; ++i)
    for (int shift : {0, 8, 16, 24}) file.push_back(std::byte(argb >> shift));
  return file;
}

// A cube of half-size 1 about the origin, its faces clockwise seen from outside, with
// smooth corner normals.
mesh_files::Model Cube(mesh_files::Colour colour, const std::string& texture) {
  mesh_files::Model m;
  for (int i = 0; i < 8; ++i) {
    m.positions.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    m.normals.push_back(Vec3Normalize(m.positions.back()));
    m.uvs.push_back({i & 1 ? 1.0f : 0.0f, i & 2 ? 0.0f : 1.0f});
  }
  m.faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  m.materials = {{colour, 0, {}, {}, texture}};
  m.faceMaterials.assign(m.faces.size(), 0);
  return m;
}

// Flat land over [-2000, 2000] in x and z at height 0, facing up, coloured earth brown.
mesh_files::Model Ground() {
  mesh_files::Model m;
  const float e = 2000;
  m.positions = {{-e, 0, -e}, {-e, 0, e}, {e, 0, e}, {e, 0, -e}};
  m.normals.assign(4, {0, 1, 0});
  m.faces = {{0, 1, 2, 3}};
  m.materials = {{{0.5f, 0.3f, 0.1f, 1}, 0, {}, {}, ""}};
  m.faceMaterials = {0};
  return m;
}

constexpr Rgb kSky{20, 200, 240};

constexpr char kScript[] = R"(missionname { Viewer test
}
land {
  land_layers 1
  land file "Ground.x"
  landtype      GROUND
  landmove      0.0 0.0
  landlayerblend OFF
  layer argb    255 255 255 255
  layer_y       0.0 0.0 0.0
  grasscount 0
  viewheight 20.0
  building count 0
  environment count 0
  alphatransparent count 0
}
sky {
  clouds_layers 0
  texture argb  128 128 128 128
  sky argb      255 20 200 240
  fog           off
  ambient       255 255 255 255
  suncount 0
}
)";

// A data folder of the viewer's own: three meshes (one red, one with a green skin, one
// that is not a mesh at all), the land of the test script, and the skin's texture pack.
class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<std::pair<std::string, mesh_files::Bytes>> meshes = {
        {"Red.x", mesh_files::ToBytes(mesh_files::TextX(Cube({1, 0, 0, 1}, "")))},
        {"Skin.x", mesh_files::ToBytes(mesh_files::TextX(Cube({1, 1, 1, 1}, "green.tga")))},
        {"Broken.x", mesh_files::ToBytes("xof 0303txt 0032\nnot a mesh {")},
        {"Ground.x", mesh_files::ToBytes(mesh_files::TextX(Ground()))},
    };
    std::vector<MeshPackFile> files;
    for (const auto& [name, bytes] : meshes) files.push_back({name, bytes});
    ASSERT_EQ(BuildMeshPack(dir.File("Flakton.mpk"), files), S_OK);

    const mesh_files::Bytes green = WriteTga32(4, 4, 0xFF00FF00);
    const TexturePackImage images[] = {{"green.tga", green}};
    std::vector<std::byte> pack;
    ASSERT_EQ(BuildTexturePack(images, pack), S_OK);
    test_support::WriteFileBytes(dir.File("Flakton.tpk"), pack);
    std::ofstream(dir.File("test.txt"), std::ios::binary) << kScript;
  }

  TempDir dir;
};

TEST_F(ViewTest, SheetHasALabelledCellPerMeshWithTheMeshInIt) {
  const std::string out = dir.File("sheet.png");
  ASSERT_EQ(View({"--data", dir.path(), "--sheet", out}).exitCode, 0);
  const Picture sheet = ReadPng(out);
  // Four meshes side by side, in name order: Broken.x, Ground.x, Red.x, Skin.x.
  ASSERT_EQ(sheet.width, 4 * kCell);
  ASSERT_EQ(sheet.height, kCell);
  ASSERT_EQ(sheet.rgb.size(), std::size_t(sheet.width) * std::size_t(sheet.height) * 3);

  const Rgb background = sheet.At(1, 1);
  const Rgb strip = sheet.At(1, kCell - 2);
  const int pictureBottom = kCell - kLabelStrip;
  for (int cell = 0; cell < 4; ++cell) {
    const int left = cell * kCell;
    SCOPED_TRACE("cell " + std::to_string(cell));
    EXPECT_EQ(sheet.At(left + 1, 1), background);
    // Every cell has its name under it, the broken mesh too.
    EXPECT_TRUE(sheet.Any(left, pictureBottom, left + kCell, kCell, [&](Rgb p) { return p.r > 150 && !(p == strip); }));
  }
  auto drawn = [&](int cell, auto test) { return sheet.Any(cell * kCell, 0, (cell + 1) * kCell, pictureBottom, test); };
  EXPECT_FALSE(drawn(0, [&](Rgb p) { return !(p == background); })) << "the broken mesh draws nothing";
  EXPECT_TRUE(drawn(1, [](Rgb p) { return p.r > 2 * p.b && p.g > p.b && p.r > 60; })) << "brown land";
  EXPECT_TRUE(drawn(2, [](Rgb p) { return p.r > 120 && p.g < 60 && p.b < 60; })) << "red lit from the front";
  EXPECT_TRUE(drawn(3, [](Rgb p) { return p.g > 120 && p.r < 60 && p.b < 60; })) << "the green skin";
}

TEST_F(ViewTest, MissionShotHasTheSkyColourAboveAndTheLandBelow) {
  const std::string out = dir.File("shot.png");
  ASSERT_EQ(View({"--data", dir.path(), "--mission", dir.File("test.txt"), "--shot", out}).exitCode, 0);
  const Picture shot = ReadPng(out);
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 480);
  ASSERT_EQ(shot.rgb.size(), std::size_t(640 * 480 * 3));
  // Looking level from 20 units above flat land: sky over the horizon, land under it.
  EXPECT_FALSE(shot.Any(0, 0, 640, 200, [](Rgb p) { return !(p == kSky); }));
  EXPECT_FALSE(shot.Any(0, 300, 640, 480, [](Rgb p) { return p == kSky || !(p.r > p.b); }));
}

TEST_F(ViewTest, BuiltInMissionIsFoundByItsName) {
  const std::string out = dir.File("level.png");
  // Its meshes are not in this pack: the scene is empty but still drawn.
  ASSERT_EQ(View({"--data", dir.path(), "--mission", "level101", "--shot", out}).exitCode, 0);
  const Picture shot = ReadPng(out);
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 480);
}

// On the game's own packs: a bomber flies level, then burns once shot down.
TEST_F(ViewTest, FlightShotsShowTheAircraftAndThenItsFire) {
  const std::string flying = dir.File("flying.png"), burning = dir.File("burning.png");
  const auto run = View({"--data", FLAK_BUILD_DIR "/data", "--flight", "bomber1", "--kill-at", "1", "--shot",
                        "0.5:" + flying, "--shot", "2.5:" + burning});
  ASSERT_EQ(run.exitCode, 0);
  const Picture before = ReadPng(flying), after = ReadPng(burning);
  ASSERT_EQ(before.width, 640);
  ASSERT_EQ(after.height, 480);
  const auto fire = [](Rgb p) { return p.r > 220 && p.g > 120 && p.b < 120; };
  EXPECT_FALSE(before.Any(0, 0, 640, 480, fire));
  EXPECT_TRUE(after.Any(0, 0, 640, 480, fire));
}

// The sheet and the shot are written as every file is: through a link (which stays a
// link), into a device; a folder in the way is an error.
TEST_F(ViewTest, SheetAndShotGoThroughLinksAndIntoDevicesButNotOverFolders) {
  fs::create_directory(dir.File("pictures"));
  ASSERT_EQ(::symlink(dir.File("pictures/sheet.png").c_str(), dir.File("sheet-link.png").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", dir.File("null.png").c_str()), 0);
  ASSERT_EQ(View({"--data", dir.path(), "--sheet", dir.File("sheet-link.png")}).exitCode, 0);
  EXPECT_TRUE(fs::is_symlink(dir.File("sheet-link.png")));
  EXPECT_EQ(ReadPng(dir.File("pictures/sheet.png")).width, 4 * kCell);
  ASSERT_EQ(View({"--data", dir.path(), "--mission", dir.File("test.txt"), "--shot", dir.File("null.png")}).exitCode, 0);
  EXPECT_TRUE(fs::is_symlink(dir.File("null.png")));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(View({"--data", dir.path(), "--sheet", dir.File("pictures")}).exitCode, 1);
  EXPECT_TRUE(fs::is_directory(dir.File("pictures")));
}

TEST_F(ViewTest, BadCommandLinesWriteNothing) {
  const std::string out = dir.File("none.png");
  const struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{"--shot", out}, 2},                                  // a shot needs a mission
      {{"--sheet", out, "--mission", "level101"}, 2},        // one thing at a time
      {{"--sheet"}, 2},                                      // an option without its value
      {{"--sheet", out, "--sheet", out}, 2},
      {{"--frobnicate"}, 2},
      {{"--flight", "SPITFIRE", "--shot", "1:" + out}, 2},  // no such type
      {{"--flight", "19", "--shot", "1:" + out}, 2},
      {{"--flight", "4", "--shot", out}, 2},                // a flight's shot needs its time
      {{"--seconds", "3"}, 2},                              // flight options need a flight
      {{"--flight", "4", "--kill-at", "-1", "--shot", "1:" + out}, 2},
      {{"--mission", dir.File("absent.txt"), "--shot", out}, 1},
      {{"--mission", "LEVEL111", "--shot", out, "--data", dir.path()}, 1},  // no such mission
      {{"--data", dir.File("absent"), "--sheet", out}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " ... (" + std::to_string(c.args.size()) + " arguments)");
    EXPECT_EQ(View(c.args).exitCode, c.exitCode);
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
