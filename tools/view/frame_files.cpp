// Frames read back from the device and written as PNG files (zlib does the deflating).
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/file.h"
#include "view.h"

namespace view {

namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
  PutU32(out, std::uint32_t(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
  PutU32(out, std::uint32_t(crc));
}

// The whole file, or empty when zlib fails.
std::vector<std::uint8_t> EncodePng(const Image& image) {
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

}  // namespace

bool ReadBackBuffer(Device& device, Image& image) {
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
  for (std::uint32_t y = 0; y < image.height; ++y)
    std::memcpy(&image.pixels[std::size_t(y) * image.width],
                static_cast<const std::byte*>(locked.bits) + std::ptrdiff_t(y) * locked.pitch, image.width * 4);
  copy->UnlockRect();
  return true;
}

bool WritePng(const std::string& path, const Image& image) {
  std::vector<std::uint8_t> file;
  if (image.width > 0 && image.height > 0 && image.pixels.size() == std::size_t(image.width) * image.height)
    file = EncodePng(image);
  std::string problem = "cannot encode " + path;
  if (!file.empty() && SUCCEEDED(WriteFileReplacing(path, std::as_bytes(std::span(file)), {}, &problem))) return true;
  std::fprintf(stderr, "flakton-view: %s\n", problem.c_str());
  return false;
}

int FinishRun() {
  std::string problem;
  if (FinishStandardOutput(&problem)) return 0;
  std::fprintf(stderr, "flakton-view: %s\n", problem.c_str());
  return 1;
}

std::string NextScreenshotPath(const std::string& folder) {
  for (int n = 0; n < 1000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "flakton-view-%03d.png", n);
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error) return path.string();
  }
  return {};
}

}  // namespace view
