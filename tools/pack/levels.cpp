// flakton-pack levels: builds, lists and unpacks the mission pack.
//   levels build DIR -o FILE         every LEVELeMM.txt of DIR becomes the stream LEVELeMM
//   levels list FILE                 one stream name a line
//   levels extract FILE NAME -o OUT  the deciphered script of one stream
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "common.h"
#include "mission/pack.h"
#include "store/compound.h"
#include "subcommands.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: flakton-pack levels build DIR -o FILE\n"
    "       flakton-pack levels list FILE\n"
    "       flakton-pack levels extract FILE NAME -o OUT\n";

// "LEVEL103" for a file named LEVEL103.txt (in any letter case); empty for other files.
std::string StreamNameOf(const std::string& fileName) {
  // Twelve is LEVEL, three digits and .TXT; the fixed length is what makes the offsets 5 and 8
  // below valid. "LEVEL1.txt" stops here, "LEVEL1A3.txt" at the digit test.
  if (fileName.size() != 12) return {};
  std::string upper = fileName;
  // toupper is undefined for negative values, so each character goes in as unsigned char.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (upper.compare(0, 5, "LEVEL") != 0 || upper.compare(8, 4, ".TXT") != 0) return {};
  for (int i = 5; i < 8; ++i)
    if (!std::isdigit(static_cast<unsigned char>(upper[i]))) return {};
  return upper.substr(0, 8);
}

int Build(const fs::path& dir, const std::string& output) {
  std::error_code error;
  // scripts and files grow together during the walk, so an index means the same mission in both.
  // The texts stay empty until the second loop.
  std::vector<PackScript> scripts;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = StreamNameOf(it->path().filename().string());
    // A folder that happens to be named LEVEL101.txt is passed over.
    if (!name.empty() && it->is_regular_file(error)) {
      scripts.push_back({name, {}});
      files.push_back(it->path());
    }
  }
  // A walk that broke off may already have collected names, so this comes before any of them is
  // used.
  if (error) {
    std::fprintf(stderr, "levels: cannot read the folder %s: %s\n", dir.c_str(),
                 error.message().c_str());
    return 1;
  }
  if (scripts.empty()) {
    std::fprintf(stderr, "levels: %s holds no LEVELeMM.txt\n", dir.c_str());
    return 1;
  }
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    std::vector<std::byte> text;
    // One file that cannot be read or is too large ends the run before BuildLevelPack is given the
    // output path.
    if (!ReadInput("levels", files[i], kMaxPackScriptBytes, text)) return 1;
    scripts[i].text.assign(reinterpret_cast<const char*>(text.data()), text.size());
  }
  const HRESULT hr = BuildLevelPack(output, scripts);
  // StreamNameOf puts names in upper case, so level101.txt and LEVEL101.TXT both become LEVEL101.
  // E_INVALIDARG is a failure code too, so it has to be tested before FAILED to get its own
  // message.
  if (hr == E_INVALIDARG) {
    std::fputs("levels: two files name the same mission in different letter case\n", stderr);
    return 1;
  }
  if (FAILED(hr)) {
    std::fprintf(stderr, "levels: cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("levels: %zu scripts -> %s\n", scripts.size(), output.c_str());
  return FinishOutput("levels");
}

int List(const std::string& path) {
  std::vector<std::string> names;
  if (FAILED(ListPackScripts(path, names))) {
    std::fprintf(stderr, "levels: %s is not a mission pack, is damaged or is in use\n",
                 path.c_str());
    return 1;
  }
  for (const std::string& name : names) std::printf("%s\n", name.c_str());
  return FinishOutput("levels");
}

int Extract(const std::string& path, const std::string& name, const std::string& output) {
  StoreHandles h;
  StoreStorage* root = h.Add(StoreOpenFileReadOnly(path));
  if (!root) {
    std::fprintf(stderr, "levels: %s is not a mission pack, is damaged or is in use\n",
                 path.c_str());
    return 1;
  }
  std::string script;
  const HRESULT hr = ReadPackScript(root, name, script);
  // Tested ahead of the general failure, so that a mistyped name is not reported as damage.
  if (hr == E_NOTFOUND) {
    std::fprintf(stderr, "levels: %s holds no script named %s\n", path.c_str(), name.c_str());
    return 1;
  }
  if (FAILED(hr)) {
    std::fprintf(stderr, "levels: the script %s in %s is damaged\n", name.c_str(), path.c_str());
    return 1;
  }
  // The span covers the string's characters without the terminating null, so the file gets exactly
  // the script's length.
  return WriteOutput("levels", output, std::as_bytes(std::span(script))) ? 0 : 1;
}

}  // namespace

int RunLevels(int argc, char** argv) {
  // The braces fill build, list and extract in the order BuildListExtract declares them.
  return RunBuildListExtract(argc, argv, kUsage, {Build, List, Extract});
}
