// File formats the generator writes: TGA (plain or run-length, either origin), DDS
// (DXT1, DXT5 through libsquish, or plain 32-bit, always with a full mip chain), 24-bit
// BMP and RGBA PNG. Each returns the complete file as bytes.
#pragma once
#include <cstdint>
#include <vector>

#include "canvas.h"

using Bytes = std::vector<std::uint8_t>;

// 8-bit RGBA, rows top to bottom; colours are clamped and rounded.
Bytes ToRgba8(const Canvas& canvas);

enum class TgaOrigin { BottomLeft, TopLeft };
Bytes WriteTga(const Canvas& canvas, TgaOrigin origin, bool runLength);

enum class DdsFormat { Dxt1, Dxt5, Argb32 };
// levels[0] is the image, each further level half the size of the one before; a single
// level gets its chain by box filtering.
Bytes WriteDds(const std::vector<Canvas>& levels, DdsFormat format);

Bytes WriteBmp24(const Canvas& canvas);
// Empty when zlib fails.
Bytes WritePng(const Canvas& canvas);
