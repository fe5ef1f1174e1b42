/*
 * Decodes TGA, uncompressed BMP and DDS files held in memory into chains of 8-bit RGBA levels,
 * largest first. DecodeImage is the way in: it picks a decoder by the leading bytes, with TGA as
 * the fallback because that format has no signature at its start. Each decoder checks the header
 * and the data size against the file before it reads pixels, then appends its levels to a shared
 * vector. DecodeImage then applies the colour key, builds missing levels by halving and drops
 * those above the size limit. Nothing is kept between calls; failures come back as HRESULTs, and
 * running out of memory is caught only in DecodeImage.
 */
#include "assets/image.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include <squish.h>

// stb_image reads only TGA here and keeps its symbols to this file.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_FAILURE_STRINGS
// The reader refuses the same sizes that CheckTga does.
#define STBI_MAX_DIMENSIONS kMaxImageSize
#include <stb_image.h>

namespace {

// Little-endian: the bytes 34 12 give 0x1234. The readers do not check the range, so callers must
// have compared the file size with the offset first.
std::uint32_t ReadU16(std::span<const std::byte> b, std::size_t at) {
  return std::to_integer<std::uint32_t>(b[at]) | std::to_integer<std::uint32_t>(b[at + 1]) << 8;
}

std::uint32_t ReadU32(std::span<const std::byte> b, std::size_t at) {
  return ReadU16(b, at) | ReadU16(b, at + 2) << 16;
}

std::uint8_t ReadU8(std::span<const std::byte> b, std::size_t at) {
  return std::to_integer<std::uint8_t>(b[at]);
}

// Number of levels from width × height down to 1 × 1.
int FullChainLength(int width, int height) {
  // The longer side decides: 256 × 64 has bit width 9, for the sides 256, 128 and so on to 1. An
  // odd side rounds down, so 5 gives three levels: 5, 2, 1.
  return std::bit_width(static_cast<unsigned>(std::max(width, height)));
}

// The shorter side reaches 1 first and stays there: 64 at level 8 would shift to 0.
int LevelSide(int side, int level) { return std::max(1, side >> level); }

// The sides are widened before they are multiplied, so the byte count is not computed in int. The
// pixels start as zeros, and a failed allocation throws up to DecodeImage.
ImageLevel MakeLevel(int width, int height) {
  ImageLevel level;
  level.width = width;
  level.height = height;
  level.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  return level;
}

// ---- TGA -------------------------------------------------------------------------------

constexpr std::size_t kTgaHeaderSize = 18;
// A bit of the descriptor byte at offset 17.
constexpr std::uint8_t kTgaRightToLeft = 0x10;

bool IsOneOf(unsigned value, std::initializer_list<unsigned> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// stb_image reads missing bytes as zeros, so everything the header promises is checked
// against the file first: a cut-off file fails instead of decoding as black.
HRESULT CheckTga(std::span<const std::byte> file) {
  // The fields below lie within these 18 bytes, so this test has to come first.
  if (file.size() < kTgaHeaderSize) return E_FAIL;
  const unsigned idLength = ReadU8(file, 0);
  const unsigned mapType = ReadU8(file, 1);
  const unsigned imageType = ReadU8(file, 2);
  const unsigned mapFirst = ReadU16(file, 3);
  const unsigned mapLength = ReadU16(file, 5);
  const unsigned mapBits = ReadU8(file, 7);
  const unsigned width = ReadU16(file, 12);
  const unsigned height = ReadU16(file, 14);
  const unsigned bits = ReadU8(file, 16);

  // Bit 3 marks run-length packing; without it type 10 becomes kind 2. The list below still tests
  // the whole type, since other values could reduce to a valid kind.
  const unsigned kind = imageType & ~8u;  // 1 colour-mapped, 2 true colour, 3 grey
  const bool rle = (imageType & 8u) != 0;
  if (!IsOneOf(imageType, {1, 2, 3, 9, 10, 11})) return E_FAIL;
  if (kind == 1) {
    // The reader takes the palette from its first entry on.
    if (mapType != 1 || mapFirst != 0 || mapLength == 0) return E_FAIL;
    if (!IsOneOf(mapBits, {8, 15, 16, 24, 32}) || !IsOneOf(bits, {8, 16})) return E_FAIL;
  } else {
    if (mapType != 0) return E_FAIL;
    if (kind == 2 && !IsOneOf(bits, {15, 16, 24, 32})) return E_FAIL;
    if (kind == 3 && !IsOneOf(bits, {8, 16})) return E_FAIL;
  }
  if (width == 0 || height == 0 || width > kMaxImageSize || height > kMaxImageSize) return E_FAIL;

  // Rounded up to whole bytes: 15 bits take (15 + 7) / 8 = 2.
  const std::size_t pixelBytes = (bits + 7) / 8;
  const std::size_t paletteBytes = kind == 1 ? mapLength * std::size_t{(mapBits + 7) / 8} : 0;
  // The id text and the palette lie between header and pixels. A palette of 256 entries at 24 bits
  // moves the start on by 768 bytes.
  std::size_t at = kTgaHeaderSize + idLength + paletteBytes;
  // Keeps the unsigned subtractions below from wrapping round.
  if (at > file.size()) return E_FAIL;
  const std::size_t pixels = std::size_t{width} * height;
  // Bytes after the pixels are allowed, as TGA files may end with a footer.
  if (!rle) return file.size() - at >= pixels * pixelBytes ? S_OK : E_FAIL;

  // Each packet: a count byte, then one pixel (repeated) or count raw pixels.
  for (std::size_t done = 0; done < pixels;) {
    if (at >= file.size()) return E_FAIL;
    const unsigned packet = ReadU8(file, at++);
    // The low seven bits hold the count less one. At 24 bits, 0x83 is four pixels from one stored
    // pixel (3 bytes), while 0x03 is four stored pixels (12 bytes).
    const std::size_t count = (packet & 0x7Fu) + 1;
    const std::size_t bytes = (packet & 0x80u) ? pixelBytes : count * pixelBytes;
    if (file.size() - at < bytes) return E_FAIL;
    at += bytes;
    // Each packet adds at least one pixel, so the loop ends. The last packet may run past the
    // pixel count and is still accepted, provided its bytes are there.
    done += count;
  }
  return S_OK;
}

HRESULT DecodeTga(std::span<const std::byte> file, std::vector<ImageLevel>& levels) {
  if (HRESULT hr = CheckTga(file); FAILED(hr)) return hr;
  int width = 0, height = 0, channels = 0;
  // The final 4 asks for RGBA whatever the file holds, which is the layout MakeLevel sizes for.
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.data()),
                                          static_cast<int>(std::min<std::size_t>(file.size(), INT32_MAX)),
                                          &width, &height, &channels, 4);
  if (!pixels) return E_FAIL;
  ImageLevel level = MakeLevel(width, height);
  std::memcpy(level.rgba.data(), pixels, level.rgba.size());
  stbi_image_free(pixels);

  // The reader honours the top/bottom origin bit but not the left/right one.
  if (ReadU8(file, 17) & kTgaRightToLeft) {
    for (int y = 0; y < height; ++y) {
      // Reversing whole 32-bit pixels mirrors the row and leaves the channel order within each
      // pixel alone.
      auto* row = reinterpret_cast<std::uint32_t*>(level.rgba.data()) + static_cast<std::size_t>(y) * width;
      std::reverse(row, row + width);
    }
  }
  levels.push_back(std::move(level));
  return S_OK;
}

// ---- BMP -------------------------------------------------------------------------------
// Uncompressed 24- and 32-bit Windows bitmaps, the form of the bitmap resources (the menu
// pointer). Rows are padded to four bytes and run bottom up unless the height is negative.

constexpr std::size_t kBmpFileHeaderSize = 14;
constexpr std::size_t kBmpInfoHeaderSize = 40;

// No usable TGA is lost to this test: 'M' would be its palette type, 77, which CheckTga refuses.
bool IsBmp(std::span<const std::byte> file) {
  return file.size() >= 2 && ReadU8(file, 0) == 'B' && ReadU8(file, 1) == 'M';
}

HRESULT DecodeBmp(std::span<const std::byte> file, std::vector<ImageLevel>& levels) {
  if (file.size() < kBmpFileHeaderSize + kBmpInfoHeaderSize) return E_FAIL;
  const std::uint32_t dataOffset = ReadU32(file, 10);
  const std::uint32_t infoSize = ReadU32(file, 14);
  const auto width = static_cast<std::int32_t>(ReadU32(file, 18));
  const auto height = static_cast<std::int32_t>(ReadU32(file, 22));
  const std::uint32_t planes = ReadU16(file, 26);
  const std::uint32_t bits = ReadU16(file, 28);
  const std::uint32_t compression = ReadU32(file, 30);
  // Longer info headers are accepted, because the fields used here lie in the first 40 bytes.
  if (infoSize < kBmpInfoHeaderSize || planes != 1 || (bits != 24 && bits != 32) || compression != 0)
    return E_FAIL;
  // INT32_MIN is ruled out before std::abs, which cannot represent its positive value.
  if (width <= 0 || width > kMaxImageSize || height == 0 || height == INT32_MIN ||
      std::abs(height) > kMaxImageSize)
    return E_FAIL;
  const bool topDown = height < 0;
  const int rows = std::abs(height);
  const std::size_t pixelBytes = bits / 8;
  // Five pixels at 24 bits are 15 bytes, and (15 + 3) & ~3 gives a stride of 16.
  const std::size_t stride = (static_cast<std::size_t>(width) * pixelBytes + 3) & ~std::size_t{3};
  // Pixels may start after a gap but not inside the headers. The offset is compared with the file
  // size before the subtraction, and dividing by the stride avoids a product that could overflow.
  // The last row needs its padding too.
  if (dataOffset < kBmpFileHeaderSize + infoSize || dataOffset > file.size() ||
      (file.size() - dataOffset) / stride < static_cast<std::size_t>(rows))
    return E_FAIL;

  ImageLevel level = MakeLevel(width, rows);
  for (int y = 0; y < rows; ++y) {
    // With four rows stored bottom up, output row 0 comes from stored row 3.
    const std::size_t source = dataOffset + stride * static_cast<std::size_t>(topDown ? y : rows - 1 - y);
    std::uint8_t* out = level.rgba.data() + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      const std::size_t at = source + x * pixelBytes;
      // Stored blue, green, red; the fourth byte of a 32-bit bitmap is unused.
      out[x * 4 + 0] = ReadU8(file, at + 2);
      out[x * 4 + 1] = ReadU8(file, at + 1);
      out[x * 4 + 2] = ReadU8(file, at);
      // Every pixel is opaque, so a colour key can match a bitmap only when its top byte is 0xFF.
      out[x * 4 + 3] = 0xFF;
    }
  }
  levels.push_back(std::move(level));
  return S_OK;
}

// ---- DDS -------------------------------------------------------------------------------

constexpr std::size_t kDdsDataStart = 128;  // magic and header
// The header's own size field leaves out the four magic bytes: 4 + 124 = 128.
constexpr std::uint32_t kDdsHeaderSize = 124;
constexpr std::uint32_t kDdsdDepth = 0x800000;
constexpr std::uint32_t kDdsdMipMapCount = 0x20000;
constexpr std::uint32_t kDdpfAlphaPixels = 0x1;
constexpr std::uint32_t kDdpfFourCC = 0x4;
constexpr std::uint32_t kDdpfRgb = 0x40;
constexpr std::uint32_t kDdpfLuminance = 0x20000;
constexpr std::uint32_t kDdsCaps2CubeMap = 0x200;
constexpr std::uint32_t kDdsCaps2Volume = 0x200000;

// Puts the first character in the lowest byte, as ReadU32 reads it from a file: "DXT1" is
// 0x31545844. The array of five is four characters and the closing zero.
constexpr std::uint32_t FourCC(const char (&code)[5]) {
  return std::uint32_t(std::uint8_t(code[0])) | std::uint32_t(std::uint8_t(code[1])) << 8 |
         std::uint32_t(std::uint8_t(code[2])) << 16 | std::uint32_t(std::uint8_t(code[3])) << 24;
}

struct BlockFormat {
  std::uint32_t fourCC;
  int squishFlag;
  std::size_t blockBytes;  // per 4 × 4 block
};

// A code that is not in this table makes DecodeDds return E_NOTIMPL. The block size must fit the
// squish flag, since it sets both the size check and the step from block to block.
constexpr BlockFormat kBlockFormats[] = {
    {FourCC("DXT1"), squish::kDxt1, 8},
    {FourCC("DXT3"), squish::kDxt3, 16},
    {FourCC("DXT5"), squish::kDxt5, 16},
};

// One colour channel of an uncompressed pixel, scaled from its mask's width to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  // The largest value the mask can hold. It is 64 bits wide so that value * 255 in Get cannot
  // overflow even with a full 32-bit mask.
  std::uint64_t max = 0;

  // Mask 0xF800 gives shift 11 and max 31. A zero mask means the channel is absent, and Get must
  // then return before it divides by max.
  explicit Channel(std::uint32_t m) : mask(m) {
    if (mask != 0) {
      shift = std::countr_zero(mask);
      max = mask >> shift;
    }
  }
  std::uint8_t Get(std::uint32_t pixel, std::uint8_t absent) const {
    if (mask == 0) return absent;
    const std::uint64_t value = (pixel & mask) >> shift;
    // Adding half of max rounds to nearest: 16 of 31 becomes (4080 + 15) / 31 = 132, and 31
    // becomes 255.
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
  }
};

// With luminance set, the grey value is read through r's mask, and g and b are not used.
struct MaskedFormat {
  std::size_t pixelBytes;
  bool luminance;
  Channel r, g, b, a;
};

// The caller must pass at least pixelBytes for each pixel of the level; the size is not checked
// again here.
void DecodeMasked(std::span<const std::byte> data, const MaskedFormat& format, ImageLevel& level) {
  const std::size_t pixels = level.rgba.size() / 4;
  for (std::size_t i = 0; i < pixels; ++i) {
    // Gathers the bytes lowest first, to match the masks. Formats shorter than four bytes leave
    // the upper bits zero.
    std::uint32_t pixel = 0;
    for (std::size_t k = 0; k < format.pixelBytes; ++k)
      pixel |= std::to_integer<std::uint32_t>(data[i * format.pixelBytes + k]) << (8 * k);
    std::uint8_t* out = &level.rgba[i * 4];
    out[0] = format.r.Get(pixel, 0);
    out[1] = format.luminance ? out[0] : format.g.Get(pixel, 0);
    out[2] = format.luminance ? out[0] : format.b.Get(pixel, 0);
    // A format without alpha comes out opaque, whereas a missing colour channel reads as 0.
    out[3] = format.a.Get(pixel, 255);
  }
}

// Block by block: the library's whole-image call spreads the work over threads, which a
// game that decodes on its one thread has no use for.
void DecodeBlocks(std::span<const std::byte> data, const BlockFormat& format, ImageLevel& level) {
  // Rounded up, because a partly filled block is stored whole: a 5 × 5 level has 2 × 2 blocks, and
  // a 1 × 1 level still has one.
  const int blocksWide = (level.width + 3) / 4, blocksHigh = (level.height + 3) / 4;
  std::uint8_t pixels[16 * 4];
  for (int by = 0; by < blocksHigh; ++by)
    for (int bx = 0; bx < blocksWide; ++bx) {
      const std::size_t index = static_cast<std::size_t>(by) * blocksWide + bx;
      // This writes all 16 pixels, so it goes to a local buffer; the loops below copy only those
      // that lie inside the level.
      squish::Decompress(pixels, data.data() + index * format.blockBytes, format.squishFlag);
      for (int y = 0; y < 4 && by * 4 + y < level.height; ++y)
        for (int x = 0; x < 4 && bx * 4 + x < level.width; ++x)
          std::memcpy(&level.rgba[(static_cast<std::size_t>(by * 4 + y) * level.width + bx * 4 + x) * 4],
                      &pixels[(y * 4 + x) * 4], 4);
    }
}

HRESULT DecodeDds(std::span<const std::byte> file, std::vector<ImageLevel>& levels) {
  // IsDds has already matched the magic. The size test covers the header reads below, the last of
  // them at offset 112.
  if (file.size() < kDdsDataStart || ReadU32(file, 4) != kDdsHeaderSize) return E_FAIL;
  const std::uint32_t flags = ReadU32(file, 8);
  const std::uint32_t height = ReadU32(file, 12);
  const std::uint32_t width = ReadU32(file, 16);
  const std::uint32_t depth = ReadU32(file, 24);
  const std::uint32_t mipCount = ReadU32(file, 28);
  const std::uint32_t formatFlags = ReadU32(file, 80);
  const std::uint32_t fourCC = ReadU32(file, 84);
  const std::uint32_t bitCount = ReadU32(file, 88);
  const std::uint32_t caps2 = ReadU32(file, 112);

  if (width == 0 || height == 0 || width > kMaxImageSize || height > kMaxImageSize) return E_FAIL;
  // Cube maps and volumes are reported as not supported rather than as broken. The depth field
  // counts only when its flag is set, and a depth of 1 is an ordinary picture.
  if ((caps2 & (kDdsCaps2CubeMap | kDdsCaps2Volume)) || ((flags & kDdsdDepth) && depth > 1))
    return E_NOTIMPL;
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  // A missing flag or a count of 0 means the one main level.
  const std::uint32_t fileLevels = (flags & kDdsdMipMapCount) && mipCount > 1 ? mipCount : 1;
  // A 16 × 16 picture has five levels at the most. This also bounds the loop and the shifts in
  // LevelSide.
  if (fileLevels > static_cast<std::uint32_t>(FullChainLength(w, h))) return E_FAIL;

  // From here on, a null block means that masked describes the pixels.
  const BlockFormat* block = nullptr;
  MaskedFormat masked{0, false, Channel(0), Channel(0), Channel(0), Channel(0)};
  if (formatFlags & kDdpfFourCC) {
    for (const BlockFormat& f : kBlockFormats)
      if (f.fourCC == fourCC) block = &f;
    if (!block) return E_NOTIMPL;
  } else if (formatFlags & (kDdpfRgb | kDdpfLuminance)) {
    if (!IsOneOf(bitCount, {8, 16, 24, 32})) return E_FAIL;
    const bool alpha = (formatFlags & kDdpfAlphaPixels) != 0;
    // The alpha mask is used only when the flag announces it; otherwise 0 makes the channel absent
    // and the pixels opaque.
    masked = {bitCount / 8, (formatFlags & kDdpfLuminance) != 0, Channel(ReadU32(file, 92)),
              Channel(ReadU32(file, 96)), Channel(ReadU32(file, 100)),
              Channel(alpha ? ReadU32(file, 104) : 0)};
  } else {
    return E_NOTIMPL;
  }

  std::size_t at = kDdsDataStart;
  for (std::uint32_t i = 0; i < fileLevels; ++i) {
    const int lw = LevelSide(w, static_cast<int>(i)), lh = LevelSide(h, static_cast<int>(i));
    // A 10 × 6 level in DXT1 has 3 × 2 blocks of 8 bytes, 48 in all.
    const std::size_t bytes =
        block ? std::size_t((lw + 3) / 4) * std::size_t((lh + 3) / 4) * block->blockBytes
              : std::size_t(lw) * std::size_t(lh) * masked.pixelBytes;
    // The offset never exceeds the file size: it starts at the checked 128 and advances only by
    // sizes that passed this test.
    if (file.size() - at < bytes) return E_FAIL;
    ImageLevel level = MakeLevel(lw, lh);
    if (block)
      DecodeBlocks(file.subspan(at, bytes), *block, level);
    else
      DecodeMasked(file.subspan(at, bytes), masked, level);
    levels.push_back(std::move(level));
    // The levels follow one another without padding.
    at += bytes;
  }
  return S_OK;
}

// ---- Common steps ----------------------------------------------------------------------

void ApplyColourKey(ImageLevel& level, std::uint32_t key) {
  // The key holds alpha, red, green and blue from the top byte down, unlike the pixels' RGBA
  // bytes: 0xFFFF00FF is opaque magenta. Only an exact match, alpha included, is cleared to
  // transparent black.
  const auto byte = [key](int shift) { return static_cast<std::uint8_t>(key >> shift); };
  const std::uint8_t a = byte(24), r = byte(16), g = byte(8), b = byte(0);
  for (std::size_t i = 0; i < level.rgba.size(); i += 4) {
    std::uint8_t* p = &level.rgba[i];
    if (p[0] == r && p[1] == g && p[2] == b && p[3] == a) std::memset(p, 0, 4);
  }
}

// 2 × 2 box filter; a side of 1 stays 1 and its pixels are counted twice.
ImageLevel HalveLevel(const ImageLevel& src) {
  // An odd side loses its last row or column: a width of 5 gives 2, made from columns 0 to 3.
  ImageLevel dst = MakeLevel(std::max(1, src.width / 2), std::max(1, src.height / 2));
  // The clamp matters only for a side of 1, where 2 * x + 1 would fall outside the level.
  const auto at = [&](int x, int y, int c) -> unsigned {
    return src.rgba[(static_cast<std::size_t>(std::min(y, src.height - 1)) * src.width +
                     std::min(x, src.width - 1)) * 4 + c];
  };
  for (int y = 0; y < dst.height; ++y)
    for (int x = 0; x < dst.width; ++x)
      for (int c = 0; c < 4; ++c) {
        const unsigned sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) +
                             at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c);
        dst.rgba[(static_cast<std::size_t>(y) * dst.width + x) * 4 + c] =
            static_cast<std::uint8_t>((sum + 2) / 4);
      }
  return dst;
}

bool IsDds(std::span<const std::byte> file) {
  return file.size() >= 4 && ReadU32(file, 0) == FourCC("DDS ");
}

}  // namespace

// The image is emptied first, so a failure leaves no old levels in it. In the options, 0 for
// mipLevels asks for the whole chain, and 0 for colourKey means no key.
HRESULT DecodeImage(std::span<const std::byte> file, const ImageOptions& options, Image& image) {
  image = {};
  if (file.empty() || options.mipLevels < 0 || options.maxSize < 1) return E_INVALIDARG;
  try {
    std::vector<ImageLevel> levels;
    const HRESULT hr = IsDds(file)   ? DecodeDds(file, levels)
                       : IsBmp(file) ? DecodeBmp(file, levels)
                                     : DecodeTga(file, levels);
    if (FAILED(hr)) return hr;

    // Levels too large for the limit are skipped; the rest of the chain is what is kept.
    const int w = levels[0].width, h = levels[0].height;
    // For 1024 × 512 with maxSize 256 and mipLevels 3, full is 11, skip is 2 and last is 5. Levels
    // 0 to 4 are made and the first two dropped, which leaves 256 × 128, 128 × 64 and 64 × 32. As
    // maxSize is at least 1, the loop stops by the 1 × 1 level and at least one level remains.
    const int full = FullChainLength(w, h);
    int skip = 0;
    while (LevelSide(w, skip) > options.maxSize || LevelSide(h, skip) > options.maxSize) ++skip;
    const int last = options.mipLevels > 0 ? std::min(full, skip + options.mipLevels) : full;

    if (levels.size() > static_cast<std::size_t>(last)) levels.resize(last);
    // Keying comes before the halving below: averaging would blend the key colour into its
    // neighbours, and the blend would no longer match the key.
    if (options.colourKey != 0)
      for (ImageLevel& level : levels) ApplyColourKey(level, options.colourKey);
    while (levels.size() < static_cast<std::size_t>(last)) levels.push_back(HalveLevel(levels.back()));
    // Done last, because the smaller levels may have been halved from the ones dropped here.
    levels.erase(levels.begin(), levels.begin() + skip);

    // The size reported is that of the largest level kept, which can be smaller than the file's.
    image.width = levels[0].width;
    image.height = levels[0].height;
    image.levels = std::move(levels);
    return S_OK;
  } catch (const std::bad_alloc&) {
    // Allocation failures in any decoder or in the halving end up here, so callers see an HRESULT
    // and an empty image instead of an exception.
    image = {};
    return E_OUTOFMEMORY;
  }
}
