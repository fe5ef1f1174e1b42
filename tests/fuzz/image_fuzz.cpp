// Any bytes given to the image decoder: it must fail cleanly or return a consistent chain.
#include <cstddef>
#include <cstdint>
#include <span>

#include "assets/image.h"

namespace {

void Check(const Image& image) {
  if (image.levels.empty() || image.width != image.levels[0].width ||
      image.height != image.levels[0].height)
    __builtin_trap();
  int width = image.width, height = image.height;
  for (const ImageLevel& level : image.levels) {
    if (level.width != width || level.height != height ||
        level.rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
      __builtin_trap();
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::byte> file(reinterpret_cast<const std::byte*>(data), size);
  Image image;
  if (SUCCEEDED(DecodeImage(file, {}, image))) Check(image);
  // The game's settings for model textures: the key, a short chain, a size limit.
  ImageOptions options;
  options.colourKey = kOpaqueBlackKey;
  options.mipLevels = 3;
  options.maxSize = 16;
  if (SUCCEEDED(DecodeImage(file, options, image))) {
    Check(image);
    if (image.width > 16 || image.height > 16 || image.levels.size() > 3) __builtin_trap();
  }
  return 0;
}
