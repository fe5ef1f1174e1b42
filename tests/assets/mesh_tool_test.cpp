// flakton-pack mpk, run as a program: build a pack from a folder, list it, and show one
// mesh as the game's loader reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/mesh_files.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using test_support::TempDir;
using test_support::WriteFileBytes;

// The tool with an argument vector, its standard output caught.
test_support::ProgramRun Pack(std::vector<std::string> args) {
  // The program and its mpk subcommand go in front, so a caller writes just what follows them,
  // such as {"list", pack}.
  args.insert(args.begin(), {std::string(FLAK_BUILD_DIR) + "/bin/flakton-pack", "mpk"});
  return test_support::RunProgram(args, {.quietErrors = true});
}

class MeshToolTest : public ::testing::Test {
 protected:
  // Writes one square, with a four-cornered face, as both text and binary .x. The other two files
  // hold no mesh text, so a build that tried to read them as meshes could not pass unnoticed.
  void SetUp() override {
    mesh_files::Model m;
    m.positions = {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}};
    m.faces = {{0, 1, 2, 3}};
    m.materials = {{{1, 0.5f, 0, 1}, 6, {0.25f, 0.25f, 0.25f}, {0, 0, 0.5f}, "Skin.tga"}};
    m.faceMaterials = {0};
    std::filesystem::create_directory(dir.File("art"));
    std::filesystem::create_directory(dir.File("art/sub"));
    WriteFileBytes(dir.File("art/Square.x"), mesh_files::ToBytes(mesh_files::TextX(m)));
    // The upper-case extension is deliberate: the listing must include this file too.
    WriteFileBytes(dir.File("art/binary.X"), mesh_files::BinaryX(m));
    WriteFileBytes(dir.File("art/notes.txt"), mesh_files::ToBytes("not a mesh"));
    WriteFileBytes(dir.File("art/sub/deeper.x"), mesh_files::ToBytes("not looked at"));
  }
  TempDir dir;
};

TEST_F(MeshToolTest, BuildsListsAndShowsMeshesAsTheGameLoadsThem) {
  const std::string pack = dir.File("Flakton.mpk");
  ASSERT_EQ(Pack({"build", dir.File("art"), "-o", pack}).exitCode, 0);
  const test_support::ProgramRun list = Pack({"list", pack});
  EXPECT_EQ(list.exitCode, 0);
  // Either order passes, because a directory walk promises no order.
  EXPECT_TRUE(list.out == "Square.x\nbinary.X\n" || list.out == "binary.X\nSquare.x\n") << list.out;

  const test_support::ProgramRun json = Pack({"info", pack, "SQUARE.X", "--json"});
  EXPECT_EQ(json.exitCode, 0);
  // The four-cornered face counts as two triangles. The centre is the vertex mean, (0+0+2+2)/4 = 1
  // in x and y, and the radius is sqrt(1+1) = 1.4142135. Ambient repeats the diffuse colour, and
  // the three-part colours gain an alpha of 1.
  EXPECT_EQ(json.out,
            "{\"name\":\"SQUARE.X\",\"vertices\":4,\"faces\":2,\"materials\":[{\"diffuse\":[1,0.5,0,1],"
            "\"ambient\":[1,0.5,0,1],\"specular\":[0.25,0.25,0.25,1],\"emissive\":[0,0,0.5,1],\"power\":6,"
            "\"texture\":\"Skin.tga\"}],\"centre\":[1,1,0],\"radius\":1.4142135}\n");
  const test_support::ProgramRun text = Pack({"info", pack, "binary.x"});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find("vertices 4\nfaces 2\nmaterials 1\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("texture  Skin.tga\n"), std::string::npos) << text.out;
}

TEST_F(MeshToolTest, RefusesBrokenArtMissingMeshesAndBadArguments) {
  const std::string pack = dir.File("Flakton.mpk");
  // The Mesh block is never closed. One such file must fail the whole build and leave no pack
  // behind.
  WriteFileBytes(dir.File("art/broken.x"), mesh_files::ToBytes("xof 0303txt 0032\nMesh {"));
  EXPECT_EQ(Pack({"build", dir.File("art"), "-o", pack}).exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(pack));
  std::filesystem::remove(dir.File("art/broken.x"));
  // The same folder builds once the broken file is gone, which pins the earlier failure on that
  // file. The checks below need this pack.
  ASSERT_EQ(Pack({"build", dir.File("art"), "-o", pack}).exitCode, 0);
  EXPECT_EQ(Pack({"info", pack, "nothere.x"}).exitCode, 1);
  EXPECT_EQ(Pack({"list", dir.File("art/notes.txt")}).exitCode, 1);
  // Exit code 2 marks a wrong command line, here a missing -o; 1 above marks work that failed.
  EXPECT_EQ(Pack({"build", dir.File("art")}).exitCode, 2);
  EXPECT_EQ(Pack({"info", pack}).exitCode, 2);
  EXPECT_EQ(Pack({"frobnicate"}).exitCode, 2);
}

}  // namespace
