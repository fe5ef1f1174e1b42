/*
 * Checks include lines against the order of the src folders. CheckIncludes walks src, tools and
 * tests, and CheckFile goes through each source line by line and adds a violation for a platform
 * library outside src/platform, an internal header used by strangers, or a src folder reaching to
 * its own rank or higher. Headers are judged by their text alone, as written between the brackets
 * or quotes; nothing is opened to resolve them.
 */
#include "layers/layers.h"

#include <fstream>
#include <map>
#include <optional>
#include <regex>

namespace fs = std::filesystem;

namespace {

// Equal ranks are siblings that may not include each other, such as audio and input, both 7.
const std::map<std::string, int>& Ranks() {
  static const std::map<std::string, int> ranks{
      {"core", 0},  {"platform", 1}, {"store", 2},    {"mission", 3}, {"assets", 4},
      {"world", 5}, {"render", 6},   {"frontend", 7}, {"audio", 7},   {"input", 7},
      {"diag", 7},  {"app", 8},
  };
  return ranks;
}

std::optional<int> RankOf(const std::string& folder) {
  const auto it = Ranks().find(folder);
  if (it == Ranks().end()) return std::nullopt;
  return it->second;
}

// The first path element: "world/enemy/enemy.h" is in world.
std::string TopFolder(const std::string& path) { return path.substr(0, path.find('/')); }

bool IsInternal(const std::string& include) {
  const std::string tail = "_local.h";
  // The size test comes first: on a shorter name the subtraction would wrap round and compare
  // would throw.
  return include.size() >= tail.size() && include.compare(include.size() - tail.size(), tail.size(), tail) == 0;
}

// The src folder a test folder tests: tests/world_enemy tests world.
std::string TestedFolder(const std::string& testFolder) { return testFolder.substr(0, testFolder.find('_')); }

bool IsPlatformLibrary(const std::string& header) {
  static const std::regex platformOnly(R"(^(SDL2?/|SDL[_.]|epoxy/|GL/|AL/))");
  return std::regex_search(header, platformOnly);
}

void CheckFile(const fs::path& root, const fs::path& file, std::vector<IncludeViolation>& out) {
  const std::string relative = fs::relative(file, root).generic_string();
  const std::string area = TopFolder(relative);  // src, tools or tests
  const std::string rest = relative.substr(area.size() + 1);
  // tests/input/a.cpp gives area tests and folder input; a file directly in its area has an empty
  // folder.
  const std::string folder = rest.find('/') == std::string::npos ? "" : TopFolder(rest);

  static const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::ifstream in(file);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    std::smatch m;
    if (!std::regex_search(text, m, includeLine)) continue;
    const std::string header = m[2];
    auto flag = [&](const std::string& why) { out.push_back({relative, line, header, why}); };

    if (m[1] == "<") {
      if (area == "src" && folder != "platform" && IsPlatformLibrary(header))
        flag("only src/platform includes SDL, OpenGL or OpenAL");
      continue;
    }
    const std::string target = TopFolder(header);
    const std::optional<int> targetRank = RankOf(target);
    // A quoted path whose first part has no rank, such as support/temp_dir.h, is left alone too.
    if (!targetRank || header.find('/') == std::string::npos) continue;  // a header beside the file

    if (IsInternal(header)) {
      const bool own = (area == "src" && folder == target) ||
                       (area == "tests" && (TestedFolder(folder) == target || folder == "fuzz"));
      if (!own) flag("an internal header of " + target + "/ is for " + target + "/ and its tests only");
      continue;
    }
    // Tools and tests may include any folder's ordinary headers; the order binds src only.
    if (area != "src" || folder == target) continue;
    const std::optional<int> ownRank = RankOf(folder);
    if (!ownRank) {
      flag("src/" + folder + " is no folder of the layer order");
    } else if (*targetRank >= *ownRank) {
      // From render (6), input (7) is above; from audio (7) it is beside. Both are refused, as
      // only a lower rank passes.
      flag(folder + "/ may include only folders below it, and " + target + "/ is " +
           (*targetRank == *ownRank ? "beside" : "above") + " it");
    }
  }
}

}  // namespace

std::vector<IncludeViolation> CheckIncludes(const fs::path& root) {
  std::vector<IncludeViolation> found;
  for (const char* area : {"src", "tools", "tests"}) {
    if (!fs::exists(root / area)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / area)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".cc"))
        CheckFile(root, entry.path(), found);
    }
  }
  return found;
}
