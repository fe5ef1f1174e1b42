// Any bytes taken as a texture pack: opening must fail cleanly, or every image must lie
// inside the bytes, read back as those bytes, and be found again by its name in another
// letter case.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "assets/texture_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
  TexturePack pack;
  if (FAILED(pack.OpenBytes(bytes))) {
    if (pack.IsOpen()) __builtin_trap();
    return 0;
  }
  for (std::size_t i = 0; i < pack.ImageCount(); ++i) {
    const std::uint32_t offset = pack.ImageOffset(i), length = pack.ImageSize(i);
    if (std::uint64_t{offset} + length > size) __builtin_trap();
    std::vector<std::byte> image;
    if (!pack.ReadImage(i, image) || image.size() != length ||
        !std::equal(image.begin(), image.end(), bytes.begin() + offset))
      __builtin_trap();
    const std::string_view name = pack.ImageName(i);
    if (name.empty()) continue;
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<std::byte> found;
    if (!pack.Find(upper, found) || found != image) __builtin_trap();
  }
  return 0;
}
