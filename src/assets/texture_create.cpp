/*
 * Turns an image file in memory into a filled device texture. The file is decoded to RGBA8 levels
 * within the device's size limit, a texture with as many levels is created, and each level is
 * locked and converted texel by texel. The format is checked before any decoding, because the
 * texel writer cannot report an error. The caller's pointer is set only once every level is
 * filled, so a failure midway leaves it empty.
 */
#include "assets/texture_create.h"

#include <algorithm>
#include <cstring>

#include "assets/image.h"

namespace {

// Must list the same formats as WriteTexel: one accepted here but lacking there would be written
// as zeros.
bool WritableFormat(std::uint32_t format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4: return true;
    default: return false;
  }
}

// One RGBA8 pixel as a texel of the format, little-endian as the device lays texels out.
void WriteTexel(std::byte* out, std::uint32_t format, const std::uint8_t* rgba) {
  const std::uint32_t r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
  std::uint32_t v = 0;
  switch (format) {
    case D3DFMT_A8R8G8B8: v = a << 24 | r << 16 | g << 8 | b; break;
    case D3DFMT_X8R8G8B8: v = 0xFF000000u | r << 16 | g << 8 | b; break;
    case D3DFMT_R8G8B8: v = r << 16 | g << 8 | b; break;
    // Low bits are dropped, not rounded: r 255, g 128, b 7 become 31, 32 and 0, so v is 0xFC00.
    case D3DFMT_R5G6B5: v = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3; break;
    case D3DFMT_X1R5G5B5: v = 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3; break;
    // One bit of alpha remains: 128 and above is opaque, 127 and below transparent.
    case D3DFMT_A1R5G5B5: v = (a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3; break;
    case D3DFMT_A4R4G4B4: v = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4; break;
  }
  for (std::uint32_t i = 0; i < FormatBytesPerPixel(format); ++i)
    out[i] = static_cast<std::byte>(v >> (8 * i));
}

HRESULT FillLevel(Texture& texture, std::uint32_t level, std::uint32_t format, const ImageLevel& image) {
  SurfaceDesc desc;
  if (HRESULT hr = texture.GetLevelDesc(level, desc); FAILED(hr)) return hr;
  // The loops below run by the image's size, so a smaller level would be written past its end.
  if (desc.width != std::uint32_t(image.width) || desc.height != std::uint32_t(image.height))
    return E_FAIL;
  LockedRect locked;
  if (HRESULT hr = texture.LockRect(level, locked, 0); FAILED(hr)) return hr;
  const std::uint32_t texelBytes = FormatBytesPerPixel(format);
  for (int y = 0; y < image.height; ++y) {
    // Rows step by the device's pitch, which can be wider than the texels; source rows are packed
    // at four bytes a pixel.
    std::byte* row = static_cast<std::byte*>(locked.bits) + std::ptrdiff_t(y) * locked.pitch;
    const std::uint8_t* source = image.rgba.data() + std::size_t(y) * image.width * 4;
    for (int x = 0; x < image.width; ++x) WriteTexel(row + std::size_t(x) * texelBytes, format, source + x * 4);
  }
  return texture.UnlockRect(level);
}

}  // namespace

HRESULT CreateTextureFromFileInMemory(Device& device, std::span<const std::byte> file,
                                      const TextureParameters& parameters,
                                      std::shared_ptr<Texture>& texture) {
  texture.reset();
  if (!WritableFormat(parameters.format)) return E_INVALIDARG;

  ImageOptions options;
  options.colourKey = parameters.colourKey;
  // The decoder takes 0 for the whole chain. The cap of 32 also keeps the cast to int positive.
  options.mipLevels = parameters.mipLevels == D3DX_DEFAULT
                          ? 0
                          : static_cast<int>(std::min<std::uint32_t>(parameters.mipLevels, 32));
  const DeviceCaps& caps = device.GetDeviceCaps();
  const std::uint32_t largest = std::min(caps.maxTextureWidth, caps.maxTextureHeight);
  // A device reporting 0 sets no limit, and the option keeps its default.
  if (largest > 0) options.maxSize = static_cast<int>(std::min<std::uint32_t>(largest, kMaxImageSize));

  Image image;
  if (HRESULT hr = DecodeImage(file, options, image); FAILED(hr)) return hr;

  std::shared_ptr<Texture> made;
  if (HRESULT hr = device.CreateTexture(std::uint32_t(image.width), std::uint32_t(image.height),
                                        std::uint32_t(image.levels.size()), parameters.usage,
                                        parameters.format, parameters.pool, made);
      FAILED(hr))
    return hr;
  // The loop indexes image.levels by the texture's level count, so the two must agree.
  if (made->LevelCount() != image.levels.size()) return E_FAIL;
  for (std::uint32_t level = 0; level < made->LevelCount(); ++level)
    if (HRESULT hr = FillLevel(*made, level, parameters.format, image.levels[level]); FAILED(hr)) return hr;
  texture = std::move(made);
  return S_OK;
}
