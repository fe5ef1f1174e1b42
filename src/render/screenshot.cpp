/*
 * Reads the device's back buffer into a ScreenImage and turns such an image into a PNG, first in
 * memory and then on disk. ReadBackBuffer goes through a second surface, which it locks for
 * reading. EncodePng strips the pixels to RGB rows, packs them with zlib and wraps the result in
 * chunks. An empty result is its only sign of failure, and WritePngFile turns that into E_FAIL
 * before it writes.
 */
#include "render/screenshot.h"

#include <zlib.h>

#include <cstring>
#include <span>

#include "platform/file.h"

namespace {

// Highest byte first, as PNG wants its numbers: 640 goes out as 00 00 02 80.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

// The length counts the data alone, while the CRC covers type and data; start is therefore taken
// after the length is written. IEND has length 0 and a CRC over its four type bytes.
void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
  PutU32(out, std::uint32_t(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
  PutU32(out, std::uint32_t(crc));
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const ScreenImage& image) {
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() != std::size_t(image.width) * image.height)
    return {};
  // Every row starts with its filter type, 0: the bytes as they are.
  const std::size_t rowBytes = 1 + std::size_t(image.width) * 3;
  std::vector<std::uint8_t> raw(rowBytes * image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::uint8_t* row = raw.data() + y * rowBytes;
    row[0] = 0;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint32_t argb = image.pixels[std::size_t(y) * image.width + x];
      row[1 + x * 3] = std::uint8_t(argb >> 16);
      row[2 + x * 3] = std::uint8_t(argb >> 8);
      row[3 + x * 3] = std::uint8_t(argb);
    }
  }
  // compressBound gives the worst case; compress2 then puts the true size in packedSize, and the
  // resize cuts the unused tail that would otherwise end up in IDAT.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK) return {};
  packed.resize(packedSize);

  std::vector<std::uint8_t> header;
  PutU32(header, image.width);
  PutU32(header, image.height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits per sample, RGB, deflate, no filter choice, no interlace

  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});
  return file;
}

bool ReadBackBuffer(Device& device, ScreenImage& image) {
  const PresentParameters& p = device.GetPresentParameters();
  std::shared_ptr<Surface> back, copy;
  if (FAILED(device.GetBackBuffer(back)) ||
      FAILED(device.CreateImageSurface(p.backBufferWidth, p.backBufferHeight, D3DFMT_A8R8G8B8, copy)) ||
      FAILED(device.CopyRects(*back, nullptr, *copy, nullptr)))
    return false;
  LockedRect locked;
  if (FAILED(copy->LockRect(locked, D3DLOCK_READONLY))) return false;
  image.width = p.backBufferWidth;
  image.height = p.backBufferHeight;
  image.pixels.resize(std::size_t(image.width) * image.height);
  // Row by row, because the pitch may be wider than the pixels: 3 pixels take 12 bytes, yet the
  // next row may start 16 bytes on.
  for (std::uint32_t y = 0; y < image.height; ++y)
    std::memcpy(&image.pixels[std::size_t(y) * image.width],
                static_cast<const std::byte*>(locked.bits) + std::ptrdiff_t(y) * locked.pitch, image.width * 4);
  copy->UnlockRect();
  return true;
}

HRESULT WritePngFile(const std::string& path, const ScreenImage& image, std::string* problem) {
  const std::vector<std::uint8_t> file = EncodePng(image);
  if (file.empty()) {
    if (problem) *problem = "cannot encode " + path;
    return E_FAIL;
  }
  return WriteFileReplacing(path, std::as_bytes(std::span(file)), {}, problem);
}
