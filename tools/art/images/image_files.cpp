/*
 * Encodes a finished canvas as a complete image file held in memory. The writers get their pixels
 * from ToRgba8, whose rows run top to bottom in RGBA order, and then reorder channels and rows as
 * the format demands. Headers go out through the Put helpers, which shift bytes out one at a time,
 * so neither struct padding nor the machine's byte order affects the result. The functions share
 * no state, and a file's fields must be appended exactly in the order they are stored, since
 * nothing is patched afterwards.
 */
#include "image_files.h"

#include <squish.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// Low byte first, as TGA, DDS and BMP store their numbers; bits above the lowest 16 are dropped.
void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// PNG alone needs this order: its chunk lengths, checksums and picture size are stored high byte
// first.
void Put32BigEndian(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void PutText(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// The clamp must come before the cast, which would otherwise wrap: 1.2 would become 306 and be
// stored as 50.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.f)); }

}  // namespace

Bytes ToRgba8(const Canvas& canvas) {
  Bytes out;
  out.reserve(static_cast<std::size_t>(canvas.width()) * canvas.height() * 4);
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      const Rgba& p = canvas.at(x, y);
      out.insert(out.end(), {ToByte(p.r), ToByte(p.g), ToByte(p.b), ToByte(p.a)});
    }
  }
  return out;
}

// ---- TGA --------------------------------------------------------------------------------

Bytes WriteTga(const Canvas& canvas, TgaOrigin origin, bool runLength) {
  const int w = canvas.width(), h = canvas.height();
  const Bytes rgba = ToRgba8(canvas);
  // The first 8 of the 18 header bytes: no ID text, no colour map, image type 2 (plain true
  // colour) or 10 (run-length), and an empty colour map description.
  Bytes out{0, 0, static_cast<std::uint8_t>(runLength ? 10 : 2), 0, 0, 0, 0, 0};
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(w));
  Put16(out, static_cast<std::uint32_t>(h));
  out.push_back(32);
  // Eight alpha bits; bit 5 set means the first stored row is the top one.
  out.push_back(static_cast<std::uint8_t>(8 | (origin == TgaOrigin::TopLeft ? 0x20 : 0)));
  // Takes a row counted from the top, whatever the origin, and returns it in the file's channel
  // order: blue, green, red, alpha.
  auto pixel = [&](int x, int row) {
    const std::size_t i = (static_cast<std::size_t>(row) * w + x) * 4;
    return std::array<std::uint8_t, 4>{rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]};
  };
  for (int stored = 0; stored < h; ++stored) {
    // With the origin at the bottom left, a picture 4 rows high is stored as rows 3, 2, 1, 0.
    const int row = origin == TgaOrigin::TopLeft ? stored : h - 1 - stored;
    if (!runLength) {
      for (int x = 0; x < w; ++x) {
        const auto p = pixel(x, row);
        out.insert(out.end(), p.begin(), p.end());
      }
      continue;
    }
    // Packets stay within one row, as most readers expect.
    int x = 0;
    while (x < w) {
      int run = 1;
      while (x + run < w && run < 128 && pixel(x + run, row) == pixel(x, row)) ++run;
      if (run > 1) {
        // The top bit marks a run and the low seven bits hold its length less one, hence the limit
        // of 128: 5 equal pixels give 0x84, then the pixel once.
        out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
        const auto p = pixel(x, row);
        out.insert(out.end(), p.begin(), p.end());
        x += run;
        continue;
      }
      // A raw packet stops before the next pair of equal pixels, so that the pair can start a run.
      // For A B C C it takes A and B (header byte 1), and the next pass packs the two C. The last
      // pixel of a row has no partner and simply joins the packet.
      int raw = 1;
      while (x + raw < w && raw < 128 && !(x + raw + 1 < w && pixel(x + raw, row) == pixel(x + raw + 1, row))) ++raw;
      out.push_back(static_cast<std::uint8_t>(raw - 1));
      for (int i = 0; i < raw; ++i) {
        const auto p = pixel(x + i, row);
        out.insert(out.end(), p.begin(), p.end());
      }
      x += raw;
    }
  }
  // TGA 2.0 footer: no extension or developer areas.
  Put32(out, 0);
  Put32(out, 0);
  PutText(out, "TRUEVISION-XFILE.");
  // PutText leaves out the terminator, but the signature needs it: 4 + 4 + 17 + 1 makes the 26
  // bytes that readers look for at the end.
  out.push_back(0);
  return out;
}

// ---- DDS --------------------------------------------------------------------------------

namespace {

// Header flags, naming the fields that hold valid values. Pitch and linear size share one field,
// so WriteDds sets just one of the two.
constexpr std::uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8, kPixelFormat = 0x1000,
                        kMipMapCount = 0x20000, kLinearSize = 0x80000;
constexpr std::uint32_t kAlphaPixels = 0x1, kFourCC = 0x4, kRgb = 0x40;
constexpr std::uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;

// Puts the first letter in the lowest byte, so that Put32 writes the letters in reading order:
// "DXT1" becomes 0x31545844.
std::uint32_t FourCC(const char (&code)[5]) {
  return static_cast<std::uint32_t>(code[0]) | static_cast<std::uint32_t>(code[1]) << 8 |
         static_cast<std::uint32_t>(code[2]) << 16 | static_cast<std::uint32_t>(code[3]) << 24;
}

}  // namespace

Bytes WriteDds(const std::vector<Canvas>& given, DdsFormat format) {
  // At least one level is required, as levels[0] is read at once. Two or more levels are written
  // as given, without checking their sizes.
  const std::vector<Canvas> levels = given.size() == 1 ? MipChain(given[0]) : given;
  const int w = levels[0].width(), h = levels[0].height();
  const bool compressed = format != DdsFormat::Argb32;
  // For Argb32 this yields the DXT5 flags, which then go unused, as each use depends on
  // `compressed`.
  const int squishFlags = (format == DdsFormat::Dxt1 ? squish::kDxt1 : squish::kDxt5) | squish::kColourClusterFit;
  // Bytes of the whole top level when compressed, otherwise bytes per row: 512 × 512 in DXT1 gives
  // 131072, a plain picture 64 wide gives 256.
  const std::uint32_t topSize =
      compressed ? static_cast<std::uint32_t>(squish::GetStorageRequirements(w, h, squishFlags))
                 : static_cast<std::uint32_t>(w) * 4;

  Bytes out;
  PutText(out, "DDS ");
  // Header size, not counting the four magic bytes before it; pixel data therefore starts at byte
  // 128.
  Put32(out, 124);
  Put32(out, kCaps | kHeight | kWidth | kPixelFormat | kMipMapCount | (compressed ? kLinearSize : kPitch));
  Put32(out, static_cast<std::uint32_t>(h));
  Put32(out, static_cast<std::uint32_t>(w));
  Put32(out, topSize);
  Put32(out, 0);  // depth
  Put32(out, static_cast<std::uint32_t>(levels.size()));
  for (int i = 0; i < 11; ++i) Put32(out, 0);
  Put32(out, 32);  // pixel format size
  if (compressed) {
    Put32(out, kFourCC);
    Put32(out, format == DdsFormat::Dxt1 ? FourCC("DXT1") : FourCC("DXT5"));
    for (int i = 0; i < 5; ++i) Put32(out, 0);
  } else {
    Put32(out, kRgb | kAlphaPixels);
    Put32(out, 0);
    Put32(out, 32);
    // Masks for red, green, blue and alpha. Read as little-endian words they mean B, G, R, A in
    // memory, the order in which the pixel loop below writes them.
    Put32(out, 0x00FF0000);
    Put32(out, 0x0000FF00);
    Put32(out, 0x000000FF);
    Put32(out, 0xFF000000);
  }
  Put32(out, kCapsComplex | kCapsTexture | kCapsMipMap);
  for (int i = 0; i < 4; ++i) Put32(out, 0);

  for (const Canvas& level : levels) {
    const Bytes rgba = ToRgba8(level);
    if (compressed) {
      // Block sizes round up, so even a 1 × 1 level takes a full 4 × 4 block: 8 bytes in DXT1, 16
      // in DXT5.
      Bytes blocks(static_cast<std::size_t>(squish::GetStorageRequirements(level.width(), level.height(), squishFlags)));
      squish::CompressImage(rgba.data(), level.width(), level.height(), blocks.data(), squishFlags);
      out.insert(out.end(), blocks.begin(), blocks.end());
    } else {
      for (std::size_t i = 0; i < rgba.size(); i += 4) out.insert(out.end(), {rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]});
    }
  }
  return out;
}

// ---- BMP --------------------------------------------------------------------------------

Bytes WriteBmp24(const Canvas& canvas) {
  const int w = canvas.width(), h = canvas.height();
  // Rows are padded to a multiple of 4 bytes: 5 pixels need 15 bytes and take 16.
  const std::uint32_t stride = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u;
  const std::uint32_t dataSize = stride * static_cast<std::uint32_t>(h);
  const Bytes rgba = ToRgba8(canvas);
  Bytes out;
  PutText(out, "BM");
  Put32(out, 54 + dataSize);
  Put32(out, 0);
  // Pixels start after the 14-byte file header and the 40-byte info header.
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(w));
  Put32(out, static_cast<std::uint32_t>(h));  // positive: rows bottom to top
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // no compression
  Put32(out, dataSize);
  Put32(out, 2835);  // 72 dots per inch
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int row = h - 1; row >= 0; --row) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i = (static_cast<std::size_t>(row) * w + x) * 4;
      out.insert(out.end(), {rgba[i + 2], rgba[i + 1], rgba[i]});
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(w) * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

// ---- PNG --------------------------------------------------------------------------------

namespace {

// The length counts the data alone, while the checksum covers type and data but not the length;
// `start` is therefore taken after the length is written. An empty chunk such as IEND still gets
// the checksum of its type.
void PutChunk(Bytes& out, const char (&type)[5], const Bytes& data) {
  Put32BigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  Put32BigEndian(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

Bytes WritePng(const Canvas& canvas) {
  const int w = canvas.width(), h = canvas.height();
  const Bytes rgba = ToRgba8(canvas);
  Bytes raw;
  for (int y = 0; y < h; ++y) {
    // Each row needs this byte in front, making 4 × w + 1 bytes; without it a decoder would take
    // the first red value for a filter number.
    raw.push_back(0);  // filter: none
    const auto row = rgba.begin() + static_cast<std::ptrdiff_t>(y) * w * 4;
    raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(w) * 4);
  }
  // Goes in as the room available, the worst case for this input, and comes back from compress2 as
  // the size used, to which the buffer is then cut.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return {};
  packed.resize(packedSize);

  Bytes header;
  Put32BigEndian(header, static_cast<std::uint32_t>(w));
  Put32BigEndian(header, static_cast<std::uint32_t>(h));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace

  Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", {});
  return out;
}
