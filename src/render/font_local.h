// Inside the text code: which installed face draws a font, how large its atlas is and how
// the glyphs are laid out in it.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------------------
// Faces.

// A face file as fontconfig knows it.
struct FontFaceFile {
  std::string file;
  int index = 0;  // of the face within the file
  std::string family, style;
};

enum class FaceWeight { Regular, Bold };

// A free face that draws a Windows face the game asks for, close in look and width: the
// screens place their texts by hand for the Windows faces' widths.
struct FaceStandIn {
  std::string_view family;
  FaceWeight weight;
};
struct FaceSubstitute {
  std::string_view face;
  std::array<FaceStandIn, 2> standIns;  // in order of preference; empty family: none
};
// Times New Roman and Arial have metric-compatible stand-ins. Tahoma is the narrow sibling of
// Verdana, whose design DejaVu Sans follows; its condensed cut comes closest in width.
// Impact is heavy, condensed and tall in its lower case; Open Sans Condensed Bold is the
// closest free face with lower case (the free Impact look-alikes are capitals only).
inline constexpr std::array<FaceSubstitute, 4> kFaceSubstitutes = {{
    {"Times New Roman", {{{"Liberation Serif", FaceWeight::Regular}, {}}}},
    {"Arial", {{{"Liberation Sans", FaceWeight::Regular}, {}}}},
    {"Tahoma",
     {{{"DejaVu Sans Condensed", FaceWeight::Regular}, {"DejaVu Sans", FaceWeight::Regular}}}},
    {"Impact",
     {{{"Open Sans Condensed", FaceWeight::Bold}, {"DejaVu Sans Condensed", FaceWeight::Bold}}}},
}};

// The faces that can draw the face name, best first: the face itself when it is installed,
// then its stand-ins that are, then whatever fontconfig finds closest to the name. Empty
// when fontconfig knows no face at all. Each file appears once.
std::vector<FontFaceFile> FindFontFaces(std::string_view faceName, std::uint32_t fontFlags);

// ---------------------------------------------------------------------------------------
// Atlas size.

// The atlas a font gets at text scale 1: 1024 texels square above 40 points, 512 above 20,
// else 256.
constexpr std::uint32_t BaseAtlasSize(std::uint32_t height) {
  return height > 40 ? 1024 : height > 20 ? 512 : 256;
}
// Atlases grow up to this size on large screens before their glyphs are made smaller.
constexpr std::uint32_t kLargestAtlas = 2048;

// The glyphs keep to the screen the proportion they have on a 640 × 480 screen: a text line
// is a fraction of the screen height, so the atlas's pixel height follows it.
constexpr std::uint32_t kBaseScreenHeight = 480;
constexpr std::uint32_t kSmallestScreenHeight = 120;
constexpr float WantedTextScale(std::uint32_t screenHeight) {
  return float(screenHeight < kSmallestScreenHeight ? kSmallestScreenHeight : screenHeight) /
         float(kBaseScreenHeight);
}
// A screen whose wanted scale differs by more than an eighth from the one the atlas was
// rendered for gets a new atlas; smaller steps are not worth a new rendering.
constexpr bool ScaleChangedEnough(float builtFor, float wanted) {
  return wanted > builtFor * 1.125f || wanted * 1.125f < builtFor;
}

// Where the search for a font's atlas starts: its size at text scale 1 and the wanted scale,
// or, on a device that cannot hold that size, the device's largest texture with the glyphs
// smaller in proportion. On large screens the atlas may then grow up to `largest` before
// the glyphs are made smaller to fit.
struct AtlasStart {
  std::uint32_t size, largest;
  float scale;
};
constexpr AtlasStart StartAtlas(std::uint32_t height, float wantedScale, std::uint32_t maxTexture) {
  const std::uint32_t base = BaseAtlasSize(height);
  if (maxTexture < base) return {maxTexture, maxTexture, wantedScale * float(maxTexture) / float(base)};
  return {base, maxTexture < kLargestAtlas ? maxTexture : kLargestAtlas, wantedScale};
}

// The glyphs' pixel height (the em square) for a height in points at a scale: points at the
// classic 96 dots per inch, the product with the scale truncated, rounded like MulDiv.
constexpr std::int32_t GlyphPixelHeight(std::uint32_t height, float scale) {
  const std::int64_t dpi = std::int64_t(96.0f * scale);
  return std::int32_t((std::int64_t(height) * dpi + 36) / 72);
}

// ---------------------------------------------------------------------------------------
// Layout.

constexpr unsigned kFirstGlyph = 32, kLastGlyph = 126;  // space .. '~'
constexpr unsigned kGlyphCount = kLastGlyph - kFirstGlyph + 1;

struct GlyphCell {
  std::uint32_t x = 0, y = 0, width = 0;
};

// Cells for the characters 32..126 (advance widths in pixels, all cellHeight high) in an
// atlas size × size: rows filled left to right and top to bottom, cells one texel apart.
// False when they do not all fit.
bool LayOutGlyphs(std::span<const std::uint32_t, kGlyphCount> advances, std::uint32_t cellHeight,
                  std::uint32_t size, std::array<GlyphCell, kGlyphCount>& cells);

// The atlas texel of a glyph coverage 0..255: white with the top four bits as alpha, in
// A4R4G4B4; no coverage in those bits is 0.
constexpr std::uint16_t AtlasTexel(std::uint8_t coverage) {
  const std::uint16_t alpha = coverage >> 4;
  return alpha == 0 ? 0 : std::uint16_t(alpha << 12 | 0x0FFF);
}
