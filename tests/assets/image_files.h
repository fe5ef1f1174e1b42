// Writers of small TGA and DDS files for the decoding tests, laid out by hand from the
// file formats so the reader is checked against files it did not make.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include <squish.h>

namespace image_files {

using Bytes = std::vector<std::byte>;

// An RGBA picture, rows top to bottom.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;

  std::uint8_t* At(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
  const std::uint8_t* At(int x, int y) const {
    return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  }
};

inline void Put8(Bytes& out, unsigned v) { out.push_back(static_cast<std::byte>(v)); }
inline void Put16(Bytes& out, unsigned v) { Put8(out, v & 0xFF); Put8(out, (v >> 8) & 0xFF); }
inline void Put32(Bytes& out, std::uint32_t v) { Put16(out, v & 0xFFFF); Put16(out, v >> 16); }
inline void PutBytes(Bytes& out, std::string_view s) {
  for (char c : s) Put8(out, static_cast<unsigned char>(c));
}

// A picture with a bit of everything: a colour gradient, a run of equal pixels (for the
// run-length packets), opaque black and a half-transparent pixel.
inline Picture TestPicture(int width, int height) {
  Picture p{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* px = p.At(x, y);
      px[0] = static_cast<std::uint8_t>(40 * x + 3);
      px[1] = static_cast<std::uint8_t>(50 * y + 7);
      px[2] = static_cast<std::uint8_t>(11 * (x + y) + 100);
      px[3] = 255;
    }
  for (int x = 0; x < width && x < 5; ++x) {  // a run along the first row
    std::uint8_t* px = p.At(x, 0);
    px[0] = 200, px[1] = 10, px[2] = 30;
  }
  std::memcpy(p.At(width - 1, height - 1), "\0\0\0\xFF", 4);  // opaque black
  std::memcpy(p.At(0, height - 1), "\x10\x20\x30\x80", 4);    // half transparent
  return p;
}

struct TgaLayout {
  int bits = 32;  // 24 or 32
  bool rle = false;
  bool topDown = false;
  bool rightToLeft = false;
};

// A true-colour TGA of the picture in the given layout (24-bit drops alpha).
inline Bytes MakeTga(const Picture& p, const TgaLayout& layout) {
  Bytes out;
  const std::uint8_t descriptor = (layout.bits == 32 ? 8 : 0) | (layout.rightToLeft ? 0x10 : 0) |
                                  (layout.topDown ? 0x20 : 0);
  Put8(out, 0);                      // no id
  Put8(out, 0);                      // no colour map
  Put8(out, layout.rle ? 10 : 2);    // true colour
  for (int i = 0; i < 5; ++i) Put8(out, 0);  // colour map spec
  Put16(out, 0), Put16(out, 0);      // origin
  Put16(out, p.width), Put16(out, p.height);
  Put8(out, layout.bits), Put8(out, descriptor);

  // Pixels in file order, as BGR(A).
  std::vector<std::uint32_t> pixels;
  for (int row = 0; row < p.height; ++row)
    for (int col = 0; col < p.width; ++col) {
      const int y = layout.topDown ? row : p.height - 1 - row;
      const int x = layout.rightToLeft ? p.width - 1 - col : col;
      const std::uint8_t* px = p.At(x, y);
      pixels.push_back(px[2] | px[1] << 8 | px[0] << 16 | std::uint32_t(px[3]) << 24);
    }
  const auto putPixel = [&](std::uint32_t bgra) {
    for (int k = 0; k < layout.bits / 8; ++k) Put8(out, (bgra >> (8 * k)) & 0xFF);
  };
  if (!layout.rle) {
    for (std::uint32_t px : pixels) putPixel(px);
    return out;
  }
  // Greedy packets: a run of equal pixels becomes one repeat packet, the rest raw packets.
  const std::uint32_t mask = layout.bits == 32 ? 0xFFFFFFFFu : 0x00FFFFFFu;
  for (std::size_t i = 0; i < pixels.size();) {
    std::size_t run = 1;
    while (i + run < pixels.size() && run < 128 && (pixels[i + run] & mask) == (pixels[i] & mask)) ++run;
    if (run > 1) {
      Put8(out, 0x80 | (run - 1));
      putPixel(pixels[i]);
      i += run;
      continue;
    }
    std::size_t raw = 1;
    while (i + raw < pixels.size() && raw < 128 &&
           !(i + raw + 1 < pixels.size() && (pixels[i + raw] & mask) == (pixels[i + raw + 1] & mask)))
      ++raw;
    Put8(out, raw - 1);
    for (std::size_t k = 0; k < raw; ++k) putPixel(pixels[i + k]);
    i += raw;
  }
  return out;
}

constexpr std::uint32_t kDdpfAlphaPixels = 0x1, kDdpfFourCC = 0x4, kDdpfRgb = 0x40,
                        kDdpfLuminance = 0x20000;

constexpr std::uint32_t FourCC(const char (&code)[5]) {
  return std::uint32_t(std::uint8_t(code[0])) | std::uint32_t(std::uint8_t(code[1])) << 8 |
         std::uint32_t(std::uint8_t(code[2])) << 16 | std::uint32_t(std::uint8_t(code[3])) << 24;
}

struct DdsFormat {
  std::uint32_t flags = 0;
  std::uint32_t fourCC = 0;
  std::uint32_t bitCount = 0;
  std::uint32_t r = 0, g = 0, b = 0, a = 0;
};

constexpr DdsFormat kDxt1{kDdpfFourCC, FourCC("DXT1")};
constexpr DdsFormat kDxt3{kDdpfFourCC, FourCC("DXT3")};
constexpr DdsFormat kDxt5{kDdpfFourCC, FourCC("DXT5")};
constexpr DdsFormat kA8R8G8B8{kDdpfRgb | kDdpfAlphaPixels, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
constexpr DdsFormat kX8R8G8B8{kDdpfRgb, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};

// The 128-byte magic and header of a 2D DDS; levels > 1 writes the mip count.
inline Bytes DdsHeader(int width, int height, int levels, const DdsFormat& f) {
  Bytes out;
  PutBytes(out, "DDS ");
  Put32(out, 124);
  Put32(out, 0x1 | 0x2 | 0x4 | 0x1000 | (levels > 1 ? 0x20000 : 0));
  Put32(out, height), Put32(out, width);
  Put32(out, 0), Put32(out, 0);  // pitch, depth
  Put32(out, levels > 1 ? levels : 0);
  for (int i = 0; i < 11; ++i) Put32(out, 0);
  Put32(out, 32), Put32(out, f.flags);
  Put32(out, f.fourCC);
  Put32(out, f.bitCount), Put32(out, f.r), Put32(out, f.g), Put32(out, f.b), Put32(out, f.a);
  Put32(out, 0x1000 | (levels > 1 ? 0x400008 : 0));  // caps: texture, mipmap, complex
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  return out;
}

inline int SquishFlag(std::uint32_t fourCC) {
  return fourCC == FourCC("DXT1") ? squish::kDxt1 : fourCC == FourCC("DXT3") ? squish::kDxt3 : squish::kDxt5;
}

// The blocks of one level, compressed by the library's own encoder.
inline Bytes CompressLevel(const Picture& p, std::uint32_t fourCC) {
  const int flag = SquishFlag(fourCC);
  Bytes out(static_cast<std::size_t>(squish::GetStorageRequirements(p.width, p.height, flag)));
  squish::CompressImage(p.rgba.data(), p.width, p.height, out.data(), flag);
  return out;
}

// An uncompressed level packed by the format's masks.
inline Bytes PackLevel(const Picture& p, const DdsFormat& f) {
  const auto pack = [](std::uint8_t v, std::uint32_t mask) -> std::uint32_t {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const std::uint32_t max = mask >> shift;
    return ((v * max + 127) / 255) << shift;
  };
  Bytes out;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const std::uint8_t* px = p.At(x, y);
      const std::uint32_t v = pack(px[0], f.r) | pack(px[1], f.g) | pack(px[2], f.b) | pack(px[3], f.a);
      for (std::uint32_t k = 0; k < f.bitCount / 8; ++k) Put8(out, (v >> (8 * k)) & 0xFF);
    }
  return out;
}

inline Bytes MakeDds(const std::vector<Picture>& levels, const DdsFormat& f) {
  Bytes out = DdsHeader(levels[0].width, levels[0].height, static_cast<int>(levels.size()), f);
  for (const Picture& level : levels) {
    const Bytes data = (f.flags & kDdpfFourCC) ? CompressLevel(level, f.fourCC) : PackLevel(level, f);
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

}  // namespace image_files
