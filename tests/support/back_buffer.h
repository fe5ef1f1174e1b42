// The back buffer of a device read back into memory: what a drawing test looks at.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/device.h"

namespace test_support {

// The top-left width × height pixels as 0xAARRGGBB, rows from the top; empty when the
// device cannot hand them out.
inline std::vector<std::uint32_t> ReadBackBuffer(Device& device, std::uint32_t width, std::uint32_t height) {
  std::shared_ptr<Surface> back, copy;
  if (FAILED(device.GetBackBuffer(back)) || FAILED(device.CreateImageSurface(width, height, D3DFMT_A8R8G8B8, copy)) ||
      FAILED(device.CopyRects(*back, nullptr, *copy, nullptr)))
    return {};
  back.reset();
  LockedRect locked;
  if (FAILED(copy->LockRect(locked, D3DLOCK_READONLY))) return {};
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  for (std::uint32_t y = 0; y < height; ++y)
    std::memcpy(&pixels[std::size_t(y) * width], static_cast<const std::byte*>(locked.bits) + std::ptrdiff_t(y) * locked.pitch,
                std::size_t(width) * 4);
  copy->UnlockRect();
  return pixels;
}

// One pixel of a side × side back buffer as 0x00RRGGBB, y from the top; a failed read is a
// test failure and reads as 0.
inline std::uint32_t BackBufferPixel(Device& device, std::uint32_t side, std::uint32_t x, std::uint32_t y) {
  const std::vector<std::uint32_t> pixels = ReadBackBuffer(device, side, side);
  EXPECT_FALSE(pixels.empty()) << "the back buffer could not be read";
  return pixels.empty() ? 0 : pixels[std::size_t(y) * side + x] & 0xFFFFFFu;
}

}  // namespace test_support
