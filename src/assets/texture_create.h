// Device textures made from image files in memory (the TGA and DDS files of the texture
// pack), with the creation parameters the display hands out: mip levels, usage, texel
// format, pool and colour key. Decoding is image.h's; this only uploads what it gives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/result.h"
#include "platform/device.h"

// "Take it from the file" for sizes and mip levels.
constexpr std::uint32_t D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr std::uint32_t D3DX_FILTER_TRIANGLE = 4;
constexpr std::uint32_t D3DX_FILTER_MIRROR = 7u << 16;

struct TextureParameters {
  std::uint32_t mipLevels = D3DX_DEFAULT;  // 0 or D3DX_DEFAULT: the whole chain
  std::uint32_t usage = 0;
  std::uint32_t format = D3DFMT_A8R8G8B8;
  std::uint32_t pool = D3DPOOL_MANAGED;
  // Kept for the record: the image decoder always filters its mip levels 2 × 2.
  std::uint32_t filter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR;
  std::uint32_t mipFilter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR;
  std::uint32_t colourKey = 0xFF000000u;  // this ARGB colour becomes transparent black; 0 none
};

// Decodes the file and fills a new texture of the file's size (cut down to the device's
// largest texture) with its mip chain, converted to the parameters' format. The texture
// is left empty on failure: the decoder's code for a bad file, E_INVALIDARG for a format
// the texels cannot be written in, or the device's code.
HRESULT CreateTextureFromFileInMemory(Device& device, std::span<const std::byte> file,
                                      const TextureParameters& parameters,
                                      std::shared_ptr<Texture>& texture);
