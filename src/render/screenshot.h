// Frames read back from the device and kept as PNG files: the viewer's screenshots and the
// demo run's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "platform/device.h"

// 0xAARRGGBB pixels, rows top to bottom.
struct ScreenImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// The device's back buffer as it stands after EndScene (or after Present, which leaves it).
bool ReadBackBuffer(Device& device, ScreenImage& image);
// An opaque RGB PNG of the image (alpha is dropped); empty when it cannot be encoded.
std::vector<std::uint8_t> EncodePng(const ScreenImage& image);
// The PNG written as platform/file.h writes files: replaced whole, through a link, into a
// device or a pipe. problem gets the reason when it fails.
HRESULT WritePngFile(const std::string& path, const ScreenImage& image, std::string* problem);
