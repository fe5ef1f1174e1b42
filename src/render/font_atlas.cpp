// The glyph atlas: the printable characters of the font's face rendered by FreeType, white
// with 4-bit alpha, in cells of the advance width and the line height, one texel apart.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "render/font.h"
#include "render/font_local.h"

namespace {

// Builds a font's glyph texture. BuildAtlas opens the first usable face, then repeats Measure and
// LayOutGlyphs, first enlarging the texture and then shrinking the glyphs, until every cell fits.
// DrawGlyph collects the coverage in an 8-bit image, which is packed into the texture at the end.
// The font's new atlas, coordinates and scales are stored only after the texture is filled, so an
// error on the way stores none of them.
struct LibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryPtr = std::unique_ptr<FT_LibraryRec_, LibraryDeleter>;
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

// Outlines only: some faces carry one-bit bitmaps for small sizes.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;

// The first face of the list that FreeType opens as an outline face with the printable
// characters.
FacePtr OpenFace(FT_Library library, const std::vector<FontFaceFile>& faces,
                 const FontFaceFile*& used) {
  for (const FontFaceFile& file : faces) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.file.c_str(), file.index, &face) != 0) continue;
    // Owned before the checks below, so that each `continue` also closes the rejected face.
    FacePtr owned(face);
    if (!FT_IS_SCALABLE(face)) continue;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (FT_Get_Char_Index(face, 'A') == 0) continue;
    // Points into the caller's list, which must stay alive and unchanged while `used` is read.
    used = &file;
    return owned;
  }
  return nullptr;
}

// The glyphs at one pixel height: the line's ascent and height (the Windows ascent and
// descent, which keep the metric-compatible faces' line heights), and every advance.
struct FaceMetrics {
  std::uint32_t ascent = 0, cellHeight = 0;
  std::array<std::uint32_t, kGlyphCount> advances{};
};

bool Measure(FT_Face face, std::int32_t pixelHeight, FaceMetrics& metrics) {
  // Width 0 means the same as the height. The size stays set on the face, so DrawGlyph renders at
  // the height measured last.
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelHeight)) != 0) return false;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  double ascent = 0, descent = 0;
  // FreeType marks a missing OS/2 table with version 0xFFFF. Font units scale by the em: an ascent
  // of 1854 in an em of 2048 at 16 pixels is 14.48.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0 &&
      face->units_per_EM > 0) {
    ascent = double(os2->usWinAscent) * pixelHeight / face->units_per_EM;
    descent = double(os2->usWinDescent) * pixelHeight / face->units_per_EM;
  } else {
    // FreeType's own metrics are in 1/64 pixel, and the descender is negative below the baseline,
    // hence the sign.
    ascent = face->size->metrics.ascender / 64.0;
    descent = -face->size->metrics.descender / 64.0;
  }
  // Ascent and descent are rounded separately, which puts the baseline on a whole texel row: 14.48
  // and 3.39 give 14 + 3 = 17.
  metrics.ascent = std::uint32_t(std::max(0.0, std::round(ascent)));
  metrics.cellHeight = metrics.ascent + std::uint32_t(std::max(0.0, std::round(descent)));
  if (metrics.cellHeight == 0) return false;
  for (unsigned c = kFirstGlyph; c <= kLastGlyph; ++c) {
    if (FT_Load_Char(face, c, kLoadFlags) != 0) return false;
    // Adding 32 rounds the 1/64 pixels to the nearest whole: 610 becomes 642 >> 6 = 10.
    metrics.advances[c - kFirstGlyph] =
        std::uint32_t(std::max<FT_Pos>(0, (face->glyph->advance.x + 32) >> 6));
  }
  return true;
}

// Draws the glyph's coverage into its cell of the size × size image, cut to the cell so no
// ink reaches a neighbour.
void DrawGlyph(FT_Face face, unsigned c, const GlyphCell& cell, std::uint32_t ascent,
               std::uint32_t cellHeight, std::uint32_t size, std::vector<std::uint8_t>& image) {
  if (FT_Load_Char(face, c, kLoadFlags | FT_LOAD_RENDER) != 0) return;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || !bitmap.buffer) return;
  const std::int64_t pitch = std::abs(bitmap.pitch);
  const std::int64_t left = std::int64_t(cell.x) + slot->bitmap_left;
  // bitmap_top counts up from the baseline, which lies `ascent` rows below the cell's top: with 14
  // and 11 the ink starts in row 3. Signed arithmetic lets ink begin left of or above the cell
  // without wrapping.
  const std::int64_t top = std::int64_t(cell.y) + ascent - slot->bitmap_top;
  for (std::int64_t row = 0; row < bitmap.rows; ++row) {
    const std::int64_t y = top + row;
    if (y < cell.y || y >= std::int64_t(cell.y + cellHeight) || y >= size) continue;
    // A negative pitch stores the bottom row first.
    const std::uint8_t* source =
        bitmap.buffer + (bitmap.pitch >= 0 ? row : bitmap.rows - 1 - row) * pitch;
    for (std::int64_t column = 0; column < bitmap.width; ++column) {
      const std::int64_t x = left + column;
      if (x < cell.x || x >= std::int64_t(cell.x + cell.width) || x >= size) continue;
      std::uint8_t& texel = image[std::size_t(y) * size + std::size_t(x)];
      texel = std::max(texel, source[column]);
    }
  }
}

}  // namespace

bool LayOutGlyphs(std::span<const std::uint32_t, kGlyphCount> advances, std::uint32_t cellHeight,
                  std::uint32_t size, std::array<GlyphCell, kGlyphCount>& cells) {
  std::uint64_t x = 0, y = 0;
  for (unsigned i = 0; i < kGlyphCount; ++i) {
    const std::uint64_t width = advances[i];
    // Each cell needs a spare column on its right: in 256 texels a width of 9 still fits at x =
    // 246, a width of 10 starts a new row.
    if (x + width + 1 > size) {
      x = 0;
      y += cellHeight + 1;
    }
    // Checked after the wrap, so it sees the final row. On false the cells are only partly filled.
    if (width + 1 > size || y + cellHeight > size) return false;
    cells[i] = {std::uint32_t(x), std::uint32_t(y), std::uint32_t(width)};
    x += width + 1;
  }
  return true;
}

HRESULT Font::BuildAtlas(Device* device) {
  ReleaseAtlas();
  if (!device) return E_INVALIDARG;
  D3DVIEWPORT8 viewport;
  device->GetViewport(viewport);
  const float wanted = WantedTextScale(viewport.Height);

  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return E_FAIL;
  // Declared before the face, so it is destroyed after it; FT_Done_FreeType would otherwise
  // already have freed the face.
  LibraryPtr ownedLibrary(library);
  const std::vector<FontFaceFile> faces = FindFontFaces(faceName_, flags_);
  const FontFaceFile* used = nullptr;
  FacePtr face = OpenFace(library, faces, used);
  if (!face) return E_NOTFOUND;

  const DeviceCaps& caps = device->GetDeviceCaps();
  const AtlasStart start =
      StartAtlas(height_, wanted, std::min(caps.maxTextureWidth, caps.maxTextureHeight));
  std::uint32_t size = start.size;
  float scale = start.scale;
  FaceMetrics metrics;
  std::array<GlyphCell, kGlyphCount> cells;
  std::int32_t pixelHeight = 0;
  for (;;) {
    pixelHeight = GlyphPixelHeight(height_, scale);
    // This also ends the loop: repeated shrinking finally brings the pixel height below 1.
    if (pixelHeight < 1 || !Measure(face.get(), pixelHeight, metrics)) return E_FAIL;
    if (LayOutGlyphs(metrics.advances, metrics.cellHeight, size, cells)) break;
    // Doubling stops before it could pass `largest`, for example 512, 1024, 2048; from there each
    // round takes a tenth off the scale.
    if (size <= start.largest / 2) {
      size *= 2;
    } else {
      scale *= 0.9f;
    }
  }

  std::shared_ptr<Texture> atlas;
  if (HRESULT hr = device->CreateTexture(size, size, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, atlas);
      FAILED(hr))
    return hr;
  std::vector<std::uint8_t> image(std::size_t(size) * size, 0);
  for (unsigned c = kFirstGlyph; c <= kLastGlyph; ++c)
    DrawGlyph(face.get(), c, cells[c - kFirstGlyph], metrics.ascent, metrics.cellHeight, size,
              image);
  LockedRect locked;
  if (HRESULT hr = atlas->LockRect(0, locked, 0); FAILED(hr)) return hr;
  for (std::uint32_t y = 0; y < size; ++y) {
    // Rows are found by the pitch, which may be larger than the 2 × size bytes of texels.
    auto* row = static_cast<std::byte*>(locked.bits) + std::ptrdiff_t(y) * locked.pitch;
    for (std::uint32_t x = 0; x < size; ++x) {
      const std::uint16_t texel = AtlasTexel(image[std::size_t(y) * size + x]);
      std::memcpy(row + 2 * x, &texel, 2);
    }
  }
  atlas->UnlockRect(0);

  glyphs_ = {};
  for (unsigned c = kFirstGlyph; c <= kLastGlyph; ++c) {
    const GlyphCell& cell = cells[c - kFirstGlyph];
    glyphs_[c - kFirstGlyph] = {float(cell.x) / float(size), float(cell.y) / float(size),
                                float(cell.x + cell.width) / float(size),
                                float(cell.y + metrics.cellHeight) / float(size)};
  }
  atlas_ = std::move(atlas);
  atlasSize_ = size;
  // The ratio of the real pixel heights, so it includes rounding and shrinking: height 24 at scale
  // 2.25 gives 72 / 32 = 2.25.
  textScale_ = float(pixelHeight) / float(GlyphPixelHeight(height_, 1.0f));
  // The wanted scale, not the reached one: after two shrinking steps from 2.25 to 1.82,
  // ScaleChangedEnough would report a change though the screen is the same.
  builtForScale_ = wanted;
  faceUsed_ = used->family;
  // The style is left out when the family name already ends with it, so it is not named twice.
  if (!used->style.empty() && !faceUsed_.ends_with(used->style)) faceUsed_ += " " + used->style;
  device_ = device;
  return S_OK;
}
