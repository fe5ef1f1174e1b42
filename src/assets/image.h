// Image files (TGA, DDS, and uncompressed BMP for the bitmap resources) decoded from memory into 8-bit RGBA pixels with a mip chain,
// ready for texture upload. Decoding knows nothing about the device: the device uploads
// what comes out of here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/result.h"

// Neither side of an image may exceed this; larger headers are treated as damaged files.
constexpr int kMaxImageSize = 8192;
// The game's colour key: opaque black becomes fully transparent.
constexpr std::uint32_t kOpaqueBlackKey = 0xFF000000u;

struct ImageLevel {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width × height pixels, rows top to bottom, R G B A bytes
};

struct Image {
  int width = 0;  // of level 0
  int height = 0;
  std::vector<ImageLevel> levels;  // each level half the size of the one before, down to 1 × 1
};

struct ImageOptions {
  // ARGB colour that becomes transparent black 0x00000000 wherever a pixel of the file
  // matches it exactly; 0 means no key. Generated mip levels are filtered from keyed pixels.
  std::uint32_t colourKey = 0;
  // 0: the whole chain down to 1 × 1; otherwise at most this many levels.
  int mipLevels = 0;
  // Levels wider or taller than this are left out, so the image starts at the first level
  // that fits (a device's texture size limit).
  int maxSize = kMaxImageSize;
};

// Decodes a complete image file: DDS (DXT1, DXT3, DXT5, or uncompressed RGB with
// optional alpha and luminance, with or without its own mip levels) or TGA (true colour,
// grey or colour-mapped, uncompressed or run-length encoded, any origin). Mip levels the
// file does not carry are made by 2 × 2 box filtering. On failure the image is left
// empty: E_INVALIDARG for empty input or bad options, E_NOTIMPL for a kind of image this
// reader does not take (cube maps, volumes, unknown compression), E_FAIL for a damaged
// file, E_OUTOFMEMORY when the pixels do not fit in memory.
HRESULT DecodeImage(std::span<const std::byte> file, const ImageOptions& options, Image& image);
