// The source tree keeps its include rule (see layers.h); and the check finds each kind of
// include the rule forbids.
#include "layers/layers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

using test_support::TempDir;

namespace {

// Joins the violations into one text, one line each as file:line: include: reason, so that a
// failing test prints every finding at once instead of just a count.
std::string Listed(const std::vector<IncludeViolation>& found) {
  std::ostringstream out;
  for (const IncludeViolation& v : found) out << v.file << ':' << v.line << ": " << v.include << ": " << v.why << '\n';
  return out.str();
}

TEST(Layers, TheSourceTreeKeepsTheIncludeRule) {
  const std::vector<IncludeViolation> found = CheckIncludes(FLAK_SOURCE_DIR);
  EXPECT_TRUE(found.empty()) << Listed(found);
}

// One scratch source file: its path relative to the tree's root, which decides the folder whose
// rights apply, and the complete include directive to write into it.
struct IncludeCase {
  const char* file;
  const char* line;
};

// Among them, every cycle the tree once had.
constexpr IncludeCase kBadIncludes[] = {
    {"src/mission/parser.cpp", "#include \"world/enemy/enemy.h\""},
    {"src/mission/parser.cpp", "#include \"world/objects.h\""},
    {"src/assets/mesh.cpp", "#include \"render/render_cache.h\""},
    {"src/assets/model_set.cpp", "#include \"world/enemy/enemy.h\""},
    {"src/core/math.cpp", "#include \"platform/window.h\""},
    {"src/audio/sound.cpp", "#include \"input/actions.h\""},
    {"src/render/sky.cpp", "#include \"platform/device_state_local.h\""},
    {"src/render/sky.cpp", "#include <SDL.h>"},
    {"tools/view/main.cpp", "#include \"assets/xfile_check_local.h\""},
    {"tests/render/sky_test.cpp", "#include \"platform/sdl_window_local.h\""},
    {"src/widgets/button.cpp", "#include \"core/math.h\""},
};

// All of these go into one tree together, so each path may appear only once; a repeated path would
// overwrite the earlier case and leave it untested.
constexpr IncludeCase kGoodIncludes[] = {
    {"src/world/enemy/birth.cpp", "#include \"world/objects.h\""},
    {"src/world/objects.cpp", "#include \"mission/mission.h\""},
    {"src/platform/device_gl.cpp", "#include \"platform/device_state_local.h\""},
    {"src/platform/window_sdl.cpp", "#include <SDL.h>"},
    {"tests/platform/window_test.cpp", "#include \"platform/sdl_window_local.h\""},
    {"tests/world_enemy/enemy_test.cpp", "#include \"world/enemy/enemy.h\""},
    {"tests/fuzz/store_fuzz.cpp", "#include \"store/cfb_format_local.h\""},
    {"tools/mission/main.cpp", "#include \"mission_dump.h\""},
    {"tools/view/main.cpp", "#include \"app/shell.h\""},
};

void WriteFile(const std::filesystem::path& root, const char* file, const char* line) {
  std::filesystem::create_directories((root / file).parent_path());
  std::ofstream(root / file) << "// scratch\n" << line << '\n';
}

TEST(Layers, EachForbiddenIncludeIsNamedWithFileAndLine) {
  for (const IncludeCase& bad : kBadIncludes) {
    // A fresh tree per case keeps the expected count at exactly one and lets two cases use the
    // same path, as src/mission/parser.cpp does.
    TempDir tree;
    WriteFile(tree.path(), bad.file, bad.line);
    const std::vector<IncludeViolation> found = CheckIncludes(tree.path());
    // This has to be an ASSERT, because the lines below index found[0].
    ASSERT_EQ(found.size(), 1u) << bad.file << ": " << bad.line;
    EXPECT_EQ(found[0].file, bad.file);
    EXPECT_EQ(found[0].line, 2);
    EXPECT_FALSE(found[0].why.empty());
  }
}

TEST(Layers, AllowedIncludesPass) {
  TempDir tree;
  for (const IncludeCase& good : kGoodIncludes) WriteFile(tree.path(), good.file, good.line);
  const std::vector<IncludeViolation> found = CheckIncludes(tree.path());
  EXPECT_TRUE(found.empty()) << Listed(found);
}

}  // namespace
