// Finding the face that draws a font: the Windows faces the game names are looked up
// through fontconfig, then their free stand-ins, then fontconfig's own choice.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>

#include "render/font.h"
#include "render/font_local.h"

namespace {

struct ConfigDeleter {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

std::string String(const FcPattern* pattern, const char* object, int n = 0) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return FcToLower(static_cast<FcChar8>(x)) == FcToLower(static_cast<FcChar8>(y));
  });
}

bool HasFamily(const FcPattern* font, std::string_view family) {
  for (int n = 0;; ++n) {
    const std::string name = String(font, FC_FAMILY, n);
    if (name.empty()) return false;
    if (SameName(name, family)) return true;
  }
}

// The best face fontconfig has for a family at a weight and slant; when `exact`, only one of
// that family.
bool Match(FcConfig* config, std::string_view family, int weight, bool italic, bool exact,
           FontFaceFile& face) {
  const std::string name(family);
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return false;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, weight);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return false;
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr font(FcFontMatch(config, pattern.get(), &result));
  if (!font || result != FcResultMatch) return false;
  if (exact && !HasFamily(font.get(), family)) return false;
  face.file = String(font.get(), FC_FILE);
  if (face.file.empty()) return false;
  if (FcPatternGetInteger(font.get(), FC_INDEX, 0, &face.index) != FcResultMatch) face.index = 0;
  face.family = exact ? std::string(family) : String(font.get(), FC_FAMILY);
  face.style = String(font.get(), FC_STYLE);
  return true;
}

}  // namespace

std::vector<FontFaceFile> FindFontFaces(std::string_view faceName, std::uint32_t fontFlags) {
  std::vector<FontFaceFile> faces;
  // A configuration of our own for each lookup: it reads the font caches afresh, so fonts
  // installed while the game runs are found at the next mode switch.
  std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
  if (!config) return faces;
  const bool bold = fontFlags & FONT_BOLD, italic = fontFlags & FONT_ITALIC;
  const auto add = [&](std::string_view family, int weight, bool exact) {
    FontFaceFile face;
    if (!Match(config.get(), family, weight, italic, exact, face)) return;
    const bool known = std::any_of(faces.begin(), faces.end(), [&](const FontFaceFile& f) {
      return f.file == face.file && f.index == face.index;
    });
    if (!known) faces.push_back(std::move(face));
  };

  const int weight = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
  add(faceName, weight, true);
  for (const FaceSubstitute& substitute : kFaceSubstitutes) {
    if (!SameName(substitute.face, faceName)) continue;
    for (const FaceStandIn& standIn : substitute.standIns) {
      if (standIn.family.empty()) continue;
      const bool standInBold = bold || standIn.weight == FaceWeight::Bold;
      add(standIn.family, standInBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR, true);
    }
  }
  add(faceName, weight, false);
  return faces;
}
