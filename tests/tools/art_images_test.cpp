// The generated images, read back by other programs than the one that wrote them:
// ImageMagick for TGA, BMP and PNG, libsquish and a header reader of our own for DDS.
// Every image the game asks for must be there, at sizes its texture code works with,
// with the sprite cells, HUD pieces and crosshair texels where the drawing code reads them.

#include <squish.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
const fs::path kTextures = FLAK_BUILD_DIR "/art/images";
const fs::path kResources = FLAK_BUILD_DIR "/art/resources";

// ---- reading the files back -------------------------------------------------------------

using test_support::ProgramRun;
using test_support::ReadFileBytes;

// The readers' complaints about files they cannot read would only clutter the log.
ProgramRun RunQuietly(const std::vector<std::string>& args) {
  return test_support::RunProgram(args, {.quietErrors = true});
}

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom
  const std::uint8_t* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
  int Alpha(int x, int y) const { return At(x, y)[3]; }
};

// Width and height as ImageMagick sees them, for many files with one call.
std::map<std::string, std::pair<int, int>> Identify(const std::vector<fs::path>& files) {
  std::vector<std::string> args{"identify", "-format", "%f %w %h\n"};
  for (const fs::path& f : files) args.push_back(f.string());
  const ProgramRun run = RunQuietly(args);
  std::map<std::string, std::pair<int, int>> sizes;
  if (run.exitCode != 0) return sizes;
  std::istringstream lines(run.out);
  std::string name;
  int w = 0, h = 0;
  while (lines >> name >> w >> h) sizes[name] = {w, h};
  return sizes;
}

// Pixels as ImageMagick decodes them, turned upright by the file's own origin.
Picture ReadWithImageMagick(const fs::path& file) {
  const auto sizes = Identify({file});
  const auto found = sizes.find(file.filename().string());
  if (found == sizes.end()) return {};
  const ProgramRun run = RunQuietly({"convert", file.string(), "-auto-orient", "-depth", "8", "rgba:-"});
  Picture p{found->second.first, found->second.second, {}};
  if (run.exitCode != 0 || run.out.size() != static_cast<std::size_t>(p.width) * p.height * 4) return {};
  p.rgba.assign(run.out.begin(), run.out.end());
  return p;
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return at + 4 <= b.size() ? static_cast<std::uint32_t>(b[at]) | b[at + 1] << 8 | b[at + 2] << 16 |
                                  static_cast<std::uint32_t>(b[at + 3]) << 24
                            : 0;
}

// A DDS file's levels, decoded: DXT1 and DXT5 through libsquish, plain 32-bit BGRA by
// hand. Empty when the header or the sizes do not add up.
std::vector<Picture> ReadDds(const fs::path& file) {
  const std::vector<std::uint8_t> b = ReadFileBytes(file);
  if (b.size() < 128 || std::memcmp(b.data(), "DDS ", 4) != 0 || U32(b, 4) != 124) return {};
  const int height = static_cast<int>(U32(b, 12)), width = static_cast<int>(U32(b, 16));
  const int levels = static_cast<int>(U32(b, 28));
  const std::uint32_t formatFlags = U32(b, 80), fourCC = U32(b, 84);
  int flags = 0;
  if (formatFlags & 0x4) {
    if (fourCC == 0x31545844) flags = squish::kDxt1;       // "DXT1"
    else if (fourCC == 0x35545844) flags = squish::kDxt5;  // "DXT5"
    else return {};
  } else if (U32(b, 88) != 32 || U32(b, 92) != 0x00FF0000 || U32(b, 104) != 0xFF000000) {
    return {};
  }
  if (width <= 0 || height <= 0 || levels <= 0 || levels > 16) return {};
  std::vector<Picture> out;
  std::size_t at = 128;
  for (int i = 0, w = width, h = height; i < levels; ++i, w = std::max(1, w / 2), h = std::max(1, h / 2)) {
    const std::size_t size = flags ? static_cast<std::size_t>(squish::GetStorageRequirements(w, h, flags))
                                   : static_cast<std::size_t>(w) * h * 4;
    if (at + size > b.size()) return {};
    Picture p{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    if (flags) {
      squish::DecompressImage(p.rgba.data(), w, h, b.data() + at, flags);
    } else {
      for (std::size_t k = 0; k < p.rgba.size(); k += 4) {
        p.rgba[k] = b[at + k + 2];
        p.rgba[k + 1] = b[at + k + 1];
        p.rgba[k + 2] = b[at + k];
        p.rgba[k + 3] = b[at + k + 3];
      }
    }
    out.push_back(std::move(p));
    at += size;
  }
  if (at != b.size()) return {};
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool PowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// ---- what the game asks for -------------------------------------------------------------

// Sizes the texture code depends on: the sprite atlases are read in texels of a
// 256-wide texture, the sky bodies in a 128-wide one. 0 means any power of two.
struct Expected {
  const char* file;
  int width, height;
};
constexpr Expected kImages[] = {
    {"Texture1.tga", 256, 256}, {"Texture2.tga", 256, 256}, {"Texture3.tga", 256, 256},
    {"Texture4.tga", 256, 256}, {"Texture5.tga", 256, 256}, {"Texture6.tga", 256, 256},
    {"Logo1.tga", 0, 0},        {"Menu.dds", 0, 0},         {"MenuSmk.dds", 0, 0},
    {"MenuR.dds", 0, 0},        {"Scr01.dds", 0, 0},        {"refmap1.tga", 0, 0},
    {"Aim1.dds", 0, 0},         {"Aim2.dds", 0, 0},         {"Aim3.dds", 0, 0},
    {"Aim4.dds", 0, 0},         {"sun1.tga", 128, 128},     {"moon1.tga", 128, 128},
    {"planet1.tga", 128, 128},  {"planet2.tga", 128, 128},  {"planet3.tga", 128, 128},
    {"sun2.tga", 128, 128},     {"Weapon1.tga", 0, 0},      {"Weapon2.tga", 0, 0},
    {"Weapon3.tga", 0, 0},      {"Weapon4.tga", 0, 0},      {"Weapon5.tga", 0, 0},
    {"Weapon6.tga", 0, 0},      {"Weapon7.tga", 0, 0},      {"Weapon8.tga", 0, 0},
    {"Weapon9.tga", 0, 0},
};

// Animation cells where the sprite code reads them: first cell, cell size, cells per row
// and number of cells.
struct Cells {
  const char* texture;
  const char* what;
  int left, top, w, h, frames, count;
};
constexpr Cells kCells[] = {
    {"Texture1.tga", "smoke puff", 0, 0, 64, 64, 4, 12},
    {"Texture1.tga", "flak flash", 64, 192, 64, 64, 1, 1},
    {"Texture1.tga", "flak puff", 0, 192, 64, 64, 1, 1},
    {"Texture1.tga", "spark", 128, 224, 32, 32, 4, 4},
    {"Texture1.tga", "smoke trail", 128, 192, 128, 32, 1, 1},
    {"Texture2.tga", "fire burst", 0, 0, 64, 64, 4, 16},
    {"Texture4.tga", "large blast", 0, 0, 64, 64, 4, 16},
    {"Texture5.tga", "ground fire", 0, 0, 64, 64, 4, 16},
    {"Texture3.tga", "bullet hit column", 1, 1, 15, 31, 1, 1},
    {"Texture3.tga", "bullet hit burst", 16, 1, 31, 31, 1, 1},
    {"Texture3.tga", "lens flares", 0, 32, 48, 48, 5, 5},
    {"Texture3.tga", "muzzle flash 0", 0, 80, 88, 88, 1, 1},
    {"Texture3.tga", "muzzle flash 1", 158, 80, 88, 88, 1, 1},
    {"Texture3.tga", "muzzle flash 2", 88, 80, 64, 64, 1, 1},
    {"Texture3.tga", "afterburner", 64, 168, 64, 64, 1, 1},
    {"Texture3.tga", "shock ring", 128, 168, 48, 48, 1, 1},
    {"Texture3.tga", "napalm splash", 133, 216, 40, 40, 1, 1},
    {"Texture3.tga", "water jet", 238, 176, 16, 42, 1, 1},
    {"Texture3.tga", "plasma ball", 172, 162, 64, 64, 1, 1},
    {"Texture3.tga", "napalm ball", 182, 222, 28, 28, 1, 1},
    {"Texture3.tga", "radar disc", 0, 168, 64, 64, 1, 1},
    {"Texture3.tga", "target box", 49, 0, 31, 31, 1, 1},
    {"Texture3.tga", "two-crush medal", 85, 0, 34, 32, 1, 1},
    {"Texture3.tga", "three-crush medal", 120, 0, 34, 32, 1, 1},
    {"Texture6.tga", "lightning 0", 128, 0, 128, 128, 1, 1},
    {"Texture6.tga", "lightning 1", 128, 128, 128, 128, 1, 1},
    {"Texture6.tga", "lightning flash", 64, 1, 32, 32, 1, 1},
    {"Texture6.tga", "grass tuft", 0, 0, 55, 64, 1, 1},
    {"Texture6.tga", "snow flake", 0, 224, 32, 32, 1, 1},
};

struct CellRect {
  int x, y, w, h;
};
CellRect CellAt(const Cells& c, int n) { return {c.left + (n % c.frames) * c.w, c.top + (n / c.frames) * c.h, c.w, c.h}; }

// Mean absolute difference of two equal-sized rectangles, over all four channels.
double CellDifference(const Picture& p, CellRect a, CellRect b) {
  double sum = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x)
      for (int k = 0; k < 4; ++k) sum += std::abs(p.At(a.x + x, a.y + y)[k] - p.At(b.x + x, b.y + y)[k]);
  return sum / (a.w * a.h * 4);
}

class ArtImages : public ::testing::Test {
 protected:
  static const Picture& Texture(const std::string& name) {
    static std::map<std::string, Picture> cache;
    auto found = cache.find(name);
    if (found == cache.end()) found = cache.emplace(name, ReadWithImageMagick(kTextures / name)).first;
    return found->second;
  }
};

// ---- the tests --------------------------------------------------------------------------

TEST_F(ArtImages, EveryImageTheGameAsksForLoadsAtAUsableSize) {
  std::vector<fs::path> tgas;
  for (const Expected& e : kImages) {
    const fs::path file = kTextures / e.file;
    ASSERT_TRUE(fs::exists(file)) << e.file;
    if (file.extension() == ".tga") tgas.push_back(file);
  }
  const auto sizes = Identify(tgas);
  for (const Expected& e : kImages) {
    int w = 0, h = 0;
    if (fs::path(e.file).extension() == ".tga") {
      ASSERT_TRUE(sizes.contains(e.file)) << "ImageMagick cannot read " << e.file;
      std::tie(w, h) = sizes.at(e.file);
    } else {
      const std::vector<Picture> levels = ReadDds(kTextures / e.file);
      ASSERT_FALSE(levels.empty()) << "damaged DDS " << e.file;
      w = levels[0].width, h = levels[0].height;
    }
    EXPECT_TRUE(PowerOfTwo(w) && PowerOfTwo(h)) << e.file << " is " << w << " × " << h;
    if (e.width) {
      EXPECT_EQ(std::make_pair(w, h), std::make_pair(e.width, e.height)) << e.file;
    }
  }
}

TEST_F(ArtImages, DdsFilesCarryTheirWholeMipChain) {
  for (const char* file : {"Menu.dds", "MenuSmk.dds", "MenuR.dds", "Scr01.dds", "Aim1.dds", "Aim2.dds", "Aim3.dds", "Aim4.dds"}) {
    const std::vector<Picture> levels = ReadDds(kTextures / file);
    ASSERT_FALSE(levels.empty()) << file;
    EXPECT_EQ(levels.back().width, 1) << file;
    EXPECT_EQ(levels.back().height, 1) << file;
  }
}

// The sprite code shows cell n of an animation for age n; an empty cell is a sprite that
// blinks out. Alpha is tested against 8 while sprites are drawn.
TEST_F(ArtImages, EverySpriteCellHasSomethingToShow) {
  for (const Cells& c : kCells) {
    const Picture& p = Texture(c.texture);
    ASSERT_EQ(p.width, 256) << c.texture;
    for (int n = 0; n < c.count; ++n) {
      const CellRect r = CellAt(c, n);
      int shown = 0;
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) shown += p.Alpha(x, y) >= 8;
      EXPECT_GT(shown, r.w * r.h / 50) << c.texture << " " << c.what << " cell " << n;
    }
  }
}

// Cells are read up to a texel beyond their edges (the sprite code divides by 255 on a
// 256-texel texture) and filtered: whatever sits on a cell's rim shows in its neighbour.
TEST_F(ArtImages, AnimationCellsLeaveTheirRimsClear) {
  for (const Cells& c : kCells) {
    if (c.count < 4) continue;
    const Picture& p = Texture(c.texture);
    for (int n = 0; n < c.count; ++n) {
      const CellRect r = CellAt(c, n);
      int worst = 0;
      for (int i = 0; i < r.w; ++i) worst = std::max({worst, p.Alpha(r.x + i, r.y), p.Alpha(r.x + i, r.y + r.h - 1)});
      for (int i = 0; i < r.h; ++i) worst = std::max({worst, p.Alpha(r.x, r.y + i), p.Alpha(r.x + r.w - 1, r.y + i)});
      EXPECT_LT(worst, 8) << c.texture << " " << c.what << " cell " << n;
    }
  }
}

// Each cell must differ from the one before it, and the ground fire, which loops, must
// step from its last cell back to its first no harder than from one cell to the next.
TEST_F(ArtImages, AnimationsChangeFromCellToCell) {
  for (const Cells& c : kCells) {
    if (c.count < 4) continue;
    const Picture& p = Texture(c.texture);
    double largest = 0;
    for (int n = 1; n < c.count; ++n) {
      const double step = CellDifference(p, CellAt(c, n - 1), CellAt(c, n));
      EXPECT_GT(step, 0.5) << c.texture << " " << c.what << " cells " << n - 1 << " and " << n;
      largest = std::max(largest, step);
    }
    if (std::string(c.what) == "ground fire") {
      EXPECT_LE(CellDifference(p, CellAt(c, c.count - 1), CellAt(c, 0)), 1.25 * largest);
    }
  }
}

TEST_F(ArtImages, HudTexelsAreWhereTheHudReadsThem) {
  const Picture& p = Texture("Texture3.tga");
  ASSERT_EQ(p.width, 256);
  // Radar blips sample the top-right corner, where filtering wraps to all four corners;
  // rain and tracers sample just left of the right edge near the top.
  for (const auto& [x, y] : {std::pair{255, 0}, {0, 0}, {0, 255}, {255, 255}, {255, 20}, {250, 10}}) {
    const std::uint8_t* t = p.At(x, y);
    EXPECT_EQ(t[0] + t[1] + t[2] + t[3], 4 * 255) << "texel " << x << ", " << y;
  }
  // The radar disc fills its square and leaves the corners clear.
  EXPECT_GT(p.Alpha(32, 200), 200);
  EXPECT_EQ(p.Alpha(1, 169), 0);
  // Medals are drawn opaque through the alpha test; their dark parts must not be opaque
  // black, which the colour key would make transparent.
  for (const int left : {85, 120}) {
    EXPECT_EQ(p.Alpha(left + 17, 16), 255);
    for (int y = 0; y < 32; ++y)
      for (int x = left; x < left + 34; ++x) {
        const std::uint8_t* t = p.At(x, y);
        EXPECT_FALSE(t[3] == 255 && t[0] == 0 && t[1] == 0 && t[2] == 0) << "medal texel " << x << ", " << y;
      }
  }
}

// The HUD draws a crosshair texel only when its alpha is below 128, as its colour squared.
// Every level (the chain is drawn level by level) must keep the reticle, and everything
// else must be opaque and never black (opaque black would be keyed to alpha 0 and drawn).
TEST_F(ArtImages, CrosshairsShowOnlyTheirReticle) {
  for (const char* file : {"Aim1.dds", "Aim2.dds", "Aim3.dds", "Aim4.dds"}) {
    const std::vector<Picture> levels = ReadDds(kTextures / file);
    ASSERT_FALSE(levels.empty()) << file;
    for (std::size_t level = 0; level < levels.size() && levels[level].width >= 16; ++level) {
      const Picture& p = levels[level];
      int reticle = 0;
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
          const std::uint8_t* t = p.At(x, y);
          if (t[3] < 128) {
            ++reticle;
            EXPECT_GT(std::max({t[0], t[1], t[2]}), 100) << file << " level " << level << ": a dark reticle texel";
          } else {
            EXPECT_GT(std::max({t[0], t[1], t[2]}), 8) << file << " level " << level << ": black at " << x << ", " << y;
          }
        }
      EXPECT_GT(reticle, p.width * p.height / 400) << file << " level " << level;
      if (p.width >= 64) {
        EXPECT_LT(reticle, p.width * p.height / 5) << file << " level " << level;
      }
      for (const auto& [x, y] : {std::pair{0, 0}, {p.width - 1, 0}, {0, p.height - 1}, {p.width - 1, p.height - 1}})
        EXPECT_EQ(p.Alpha(x, y), 255) << file << " level " << level;
    }
  }
}

// Sun, moon and planets are cut out by an alpha test at 2 on a square quad: the square's
// edge must be cut away, the body must not.
TEST_F(ArtImages, SkyBodiesFadeOutBeforeTheEdgeOfTheirSquare) {
  for (const char* file : {"sun1.tga", "moon1.tga", "planet1.tga", "planet2.tga", "planet3.tga", "sun2.tga"}) {
    const Picture& p = Texture(file);
    ASSERT_EQ(p.width, 128) << file;
    EXPECT_GT(p.Alpha(64, 64), 2) << file;
    int worst = 0;
    for (int i = 0; i < 128; ++i) worst = std::max({worst, p.Alpha(i, 0), p.Alpha(i, 127), p.Alpha(0, i), p.Alpha(127, i)});
    EXPECT_LE(worst, 2) << file;
  }
}

// The pointer is drawn additively from a 38 × 38 half of the bitmap, its hot spot at
// the half's top-left corner: the arrow's tip must be there, on black.
TEST_F(ArtImages, PointerBitmapHoldsBothPointersTipAtTopLeft) {
  const Picture p = ReadWithImageMagick(kResources / "pointer.bmp");
  ASSERT_EQ(p.width, 76);
  ASSERT_EQ(p.height, 38);
  for (const int left : {0, 38}) {
    int tip = 0;
    for (int y = 0; y < 5; ++y)
      for (int x = left; x < left + 5; ++x) tip = std::max(tip, static_cast<int>(p.At(x, y)[0]) + p.At(x, y)[1] + p.At(x, y)[2]);
    EXPECT_GT(tip, 300) << "pointer at " << left;
    const std::uint8_t* far = p.At(left + 36, 36);
    EXPECT_EQ(far[0] + far[1] + far[2], 0) << "pointer at " << left;
  }
  EXPECT_NE(CellDifference(p, {0, 0, 38, 38}, {38, 0, 38, 38}), 0) << "the hover pointer must look different";
}

TEST_F(ArtImages, IconIsASquarePngWithTransparentCorners) {
  const Picture p = ReadWithImageMagick(kResources / "flakton.png");
  ASSERT_EQ(p.width, 128);
  ASSERT_EQ(p.height, 128);
  EXPECT_EQ(p.Alpha(0, 0), 0);
  EXPECT_EQ(p.Alpha(64, 64), 255);
}

// Every texture a generated mesh names must be among the images (the pack finds names
// whatever their letter case).
TEST_F(ArtImages, EverySkinTheMeshesNameIsDrawn) {
  const fs::path meshes = FLAK_BUILD_DIR "/art/meshes";
  if (!fs::is_directory(meshes)) GTEST_SKIP() << "no generated meshes in this build";
  std::set<std::string> images;
  for (const auto& entry : fs::directory_iterator(kTextures)) images.insert(Lower(entry.path().filename().string()));
  int named = 0;
  for (const auto& entry : fs::directory_iterator(meshes)) {
    if (entry.path().extension() != ".x") continue;
    const std::string text = test_support::ReadFileText(entry.path());
    for (std::size_t at = text.find("TextureFilename"); at != std::string::npos; at = text.find("TextureFilename", at + 1)) {
      const std::size_t open = text.find('"', at), close = open == std::string::npos ? open : text.find('"', open + 1);
      ASSERT_NE(close, std::string::npos) << entry.path().filename();
      const std::string name = text.substr(open + 1, close - open - 1);
      EXPECT_TRUE(images.contains(Lower(name))) << entry.path().filename() << " names " << name;
      ++named;
    }
  }
  EXPECT_GT(named, 0);
}

// The art is a build product that must come out the same every time (the pictures are
// drawn by several threads at once). Two of the threaded pictures are drawn again here.
TEST_F(ArtImages, GeneratorMakesTheSameBytesAgain) {
  const test_support::TempDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  const ProgramRun run = RunQuietly({FLAKTON_ART_IMAGES, scratch.File("t"), scratch.File("r"), "MenuR.dds", "Weapon5.tga"});
  ASSERT_EQ(run.exitCode, 0);
  for (const char* file : {"MenuR.dds", "Weapon5.tga"})
    EXPECT_TRUE(ReadFileBytes(scratch.File(std::string("t/") + file)) == ReadFileBytes(kTextures / file)) << file;
}

}  // namespace
