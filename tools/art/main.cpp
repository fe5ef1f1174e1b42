// flakton-art-meshes OUTDIR LIST: writes every mesh the game loads as a DirectX .x text
// file into OUTDIR (only files whose bytes change are rewritten, and .x files the
// generator no longer makes are removed) and the list of file names, one a line, to LIST.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "catalogue.h"
#include "platform/file.h"
#include "xfile.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Unchanged files keep their time stamps unless `touch` asks for a fresh one.
bool WriteFile(const fs::path& path, const std::string& bytes, bool touch = false) {
  const std::span<const std::byte> content = std::as_bytes(std::span(bytes));
  return (!touch && FileHoldsExactly(path.string(), content)) || SUCCEEDED(WriteFileReplacing(path.string(), content));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: flakton-art-meshes OUTDIR LIST\n", stderr);
    return 2;
  }
  const fs::path dir = argv[1];
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "flakton-art-meshes: cannot create %s\n", argv[1]);
    return 1;
  }
  std::vector<std::string> names;
  std::set<std::string> seen;  // the pack looks names up ignoring case
  bool ok = true;
  const MeshSink sink = [&](std::string_view name, Mesh mesh) {
    Finish(mesh);
    if (!seen.insert(Lower(name)).second) {
      std::fprintf(stderr, "flakton-art-meshes: %.*s made twice\n", static_cast<int>(name.size()), name.data());
      ok = false;
      return;
    }
    if (mesh.vertices.empty() || mesh.vertices.size() > 65535) {
      std::fprintf(stderr, "flakton-art-meshes: %.*s has %zu vertices\n", static_cast<int>(name.size()), name.data(),
                   mesh.vertices.size());
      ok = false;
      return;
    }
    names.emplace_back(name);
    if (!WriteFile(dir / std::string(name), WriteX(mesh, name))) {
      std::fprintf(stderr, "flakton-art-meshes: cannot write %.*s\n", static_cast<int>(name.size()), name.data());
      ok = false;
    }
  };
  BuildFixedModels(sink);
  BuildAircraft(sink);
  BuildAlienCraft(sink);
  BuildBuildings(sink);
  BuildGuns(sink);
  BuildSky(sink);
  BuildLand(sink);
  BuildScenery(sink);

  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.path().extension() == ".x" && !seen.count(Lower(entry.path().filename().string())))
      fs::remove(entry.path(), ec);
  std::string list;
  for (const std::string& n : names) list += n + '\n';
  if (!WriteFile(argv[2], list, true)) {
    std::fprintf(stderr, "flakton-art-meshes: cannot write %s\n", argv[2]);
    ok = false;
  }
  return ok ? 0 : 1;
}
