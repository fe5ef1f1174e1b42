// flakton-pack mpk: builds, lists and inspects the mesh pack.
//   mpk build DIR -o FILE        every .x file of DIR (not its subfolders) as xdata/<file name>
//   mpk list FILE                one stream name a line
//   mpk info FILE NAME [--json]  what the game's loader makes of one mesh: vertices, faces,
//                                materials and bounding sphere
// argv[0] is the subcommand's own name ("mpk").
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../mission/json.h"
#include "assets/mesh.h"
#include "common.h"
#include "store/compound.h"
#include "subcommands.h"

namespace {

namespace fs = std::filesystem;

// A plain function, because FilesOfFolder takes its filter as a function pointer.
bool IsMeshFile(const fs::path& path) { return HasExtension(path, ".x"); }

constexpr const char* kUsage =
    "usage: flakton-pack mpk build DIR -o FILE\n"
    "       flakton-pack mpk list FILE\n"
    "       flakton-pack mpk info FILE NAME [--json]\n";

int Build(const fs::path& dir, const std::string& output) {
  std::vector<std::string> names;
  if (!FilesOfFolder("mpk", dir, IsMeshFile, names)) return 1;
  // The folder's order is the file system's; the pack's must not depend on it.
  std::sort(names.begin(), names.end());

  // Sized once for all names, so no buffer moves while files is filled from them. names, contents
  // and files share one index.
  std::vector<std::vector<std::byte>> contents(names.size());
  std::vector<MeshPackFile> files;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!ReadInput("mpk", dir / names[i], kMaxMeshFileBytes, contents[i])) return 1;
    // The pack takes only meshes the game can load, so broken art shows here, not in play.
    XMesh mesh;
    // The loaded mesh serves only as a test and is dropped at the end of the round; what goes into
    // files is the bytes as read. Info loads with the same format and stride, so both apply the
    // same test.
    if (FAILED(LoadXMeshFromMemory(contents[i], kMeshFvf, kMeshStride, mesh))) {
      std::fprintf(stderr, "mpk: %s is not a mesh the game can load\n", names[i].c_str());
      return 1;
    }
    files.push_back({names[i], contents[i]});
  }

  const HRESULT hr = BuildMeshPack(output, files);
  // Has to come before the FAILED test, which E_INVALIDARG would also meet, or a bad name would be
  // reported as a write error.
  if (hr == E_INVALIDARG) {
    std::fputs("mpk: every file name must be 1 to 31 printable ASCII characters without / \\ : !, "
               "differ from the others in more than letter case, and the file be below 4 GiB\n", stderr);
    return 1;
  }
  if (FAILED(hr)) {
    std::fprintf(stderr, "mpk: cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("mpk: %zu meshes -> %s\n", files.size(), output.c_str());
  return FinishOutput("mpk");
}

int List(const std::string& path) {
  std::vector<std::string> names;
  if (FAILED(ListMeshPack(path, names))) {
    std::fprintf(stderr, "mpk: %s is not a mesh pack or cannot be opened\n", path.c_str());
    return 1;
  }
  for (const std::string& name : names) std::printf("%s\n", name.c_str());
  return FinishOutput("mpk");
}

// Writes one member whose value is an array of four numbers, red first and alpha last. The caller
// must have an object open, since the key goes straight into it.
void Colour(JsonWriter& json, std::string_view key, const D3DCOLORVALUE& c) {
  json.Key(key);
  json.BeginArray();
  for (float f : {c.r, c.g, c.b, c.a}) json.Value(f);
  json.EndArray();
}

// Builds the whole object in memory and prints it with one call. A lost write is not noticed here
// but by FinishOutput, which Info calls afterwards.
void PrintJson(const std::string& name, const XMesh& mesh) {
  JsonWriter json;
  json.BeginObject();
  json.Field("name", std::string_view(name));
  json.Field("vertices", mesh.mesh.VertexCount());
  json.Field("faces", mesh.mesh.FaceCount());
  json.Key("materials");
  // A mesh without materials still gets the key, with an empty array.
  json.BeginArray();
  for (const XMaterial& m : mesh.materials) {
    json.BeginObject();
    Colour(json, "diffuse", m.material.Diffuse);
    Colour(json, "ambient", m.material.Ambient);
    Colour(json, "specular", m.material.Specular);
    Colour(json, "emissive", m.material.Emissive);
    json.Field("power", m.material.Power);
    json.Field("texture", std::string_view(m.textureFile));
    json.EndObject();
  }
  json.EndArray();
  json.Field("centre", mesh.centre);
  json.Field("radius", mesh.radius);
  json.EndObject();
  std::printf("%s\n", json.Text().c_str());
}

// Gives the values of PrintJson as lines of text. %g keeps six significant digits, so 1234567
// shows as 1.23457e+06.
void PrintText(const std::string& name, const XMesh& mesh) {
  std::printf("%s\nvertices %u\nfaces %u\nmaterials %zu\n", name.c_str(), mesh.mesh.VertexCount(),
              mesh.mesh.FaceCount(), mesh.materials.size());
  auto colour = [](const char* label, const D3DCOLORVALUE& c) {
    // The label is padded to eight characters, the length of "specular", so the numbers of the
    // four colours start in the same column.
    std::printf("  %-8s %g %g %g %g\n", label, c.r, c.g, c.b, c.a);
  };
  for (std::size_t i = 0; i < mesh.materials.size(); ++i) {
    const XMaterial& m = mesh.materials[i];
    std::printf("material %zu\n", i);
    colour("diffuse", m.material.Diffuse);
    colour("ambient", m.material.Ambient);
    colour("specular", m.material.Specular);
    colour("emissive", m.material.Emissive);
    // The blanks are set by hand to match the padded labels above: "power" and four blanks take
    // the same nine columns as "specular" and one.
    std::printf("  power    %g\n  texture  %s\n", m.material.Power, m.textureFile.c_str());
  }
  std::printf("centre %g %g %g\nradius %g\n", mesh.centre.x, mesh.centre.y, mesh.centre.z, mesh.radius);
}

// Works in three stages, opening the pack, reading the stream and loading the mesh, and each has
// its own message, so the user can tell a wrong file from a wrong name or a bad mesh. Nothing goes
// to standard output until all three have succeeded.
int Info(const std::string& path, const std::string& name, bool json) {
  StoreHandles h;
  StoreStorage* root = h.Add(StoreOpenFileReadOnly(path));
  if (!root) {
    std::fprintf(stderr, "mpk: %s is not a mesh pack or cannot be opened\n", path.c_str());
    return 1;
  }
  std::vector<std::byte> file;
  const HRESULT read = ReadMeshPackFile(root, name, file);
  // Comes before the general failure test, so that a wrong name is not called damage.
  if (read == E_NOTFOUND) {
    std::fprintf(stderr, "mpk: %s holds no mesh named %s\n", path.c_str(), name.c_str());
    return 1;
  }
  if (FAILED(read)) {
    std::fprintf(stderr, "mpk: the stream %s of %s is damaged\n", name.c_str(), path.c_str());
    return 1;
  }
  XMesh mesh;
  if (FAILED(LoadXMeshFromMemory(file, kMeshFvf, kMeshStride, mesh))) {
    std::fprintf(stderr, "mpk: %s is not a mesh the game can load (it shows as invisible)\n", name.c_str());
    return 1;
  }
  json ? PrintJson(name, mesh) : PrintText(name, mesh);
  return FinishOutput("mpk");
}

}  // namespace

// Does its own dispatch instead of using RunBuildListExtract, because its third verb is info,
// which takes --json and no -o. "info Flakton.mpk a.x --json" gives two positionals and json set,
// and so reaches Info.
int RunMpk(int argc, char** argv) {
  if (argc < 2) return Usage(kUsage);
  const std::string verb = argv[1];
  PackArguments a;
  if (!ParseArguments(argc, argv, a, true)) return Usage(kUsage);
  // ParseArguments accepts --json for every verb here, so build and list have to refuse it
  // themselves.
  if (verb == "build" && a.positional.size() == 1 && !a.output.empty() && !a.json)
    return Build(a.positional[0], a.output);
  if (verb == "list" && a.positional.size() == 1 && a.output.empty() && !a.json) return List(a.positional[0]);
  if (verb == "info" && a.positional.size() == 2 && a.output.empty())
    return Info(a.positional[0], a.positional[1], a.json);
  return Usage(kUsage);
}
