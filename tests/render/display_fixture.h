// What the display tests share: a texture pack of the thirteen game textures built in
// memory, and the player's display settings with the errors the display raised.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/texture_pack.h"
#include "platform/device.h"
#include "render/display.h"

// A mesh's drawing copy: a write-only vertex or index buffer in the default pool (the
// display's own default-pool buffers are dynamic, its write-only ones managed).
inline bool IsMeshDrawingCopy(const RecordingDevice::Call& call) {
  const bool buffer = call.name == "CreateVertexBuffer" || call.name == "CreateIndexBuffer";
  return buffer && call.args.size() == 4 && call.args[1] == D3DUSAGE_WRITEONLY &&
         call.args[3] == D3DPOOL_DEFAULT;
}

// Each channel a multiple of 0x11, so the colour survives a 4-bit texel format; never black,
// which the colour key would make transparent.
inline std::uint32_t TestTextureColour(int texture) {
  return 0xFF000000u | std::uint32_t(0x11 * (texture + 1)) << 16 |
         std::uint32_t(0x11 * (15 - texture)) << 8 | 0x44u;
}

// A 2 × 2 true-colour TGA of one colour.
inline std::vector<std::byte> SolidTga(std::uint32_t argb) {
  std::vector<std::byte> file(18);
  file[2] = std::byte{2};                        // uncompressed true colour
  file[12] = std::byte{2};                       // width
  file[14] = std::byte{2};                       // height
  file[16] = std::byte{24};                      // bits per pixel
  file[17] = std::byte{0x20};                    // top row first
  for (int pixel = 0; pixel < 4; ++pixel)
    for (int shift : {0, 8, 16}) file.push_back(std::byte(argb >> shift));  // B, G, R
  return file;
}

// The game textures in a pack, each in its own colour. leaveOut drops one from the pack;
// damage puts bytes there that are no image.
inline std::vector<std::byte> MakeTestPack(int leaveOut = -1, int damage = -1) {
  std::vector<std::vector<std::byte>> files;
  std::vector<TexturePackImage> images;
  for (int i = 0; i < GAME_TEXTURE_COUNT; ++i)
    files.push_back(i == damage ? std::vector<std::byte>(8, std::byte{0x5A})
                                : SolidTga(TestTextureColour(i)));
  for (int i = 0; i < GAME_TEXTURE_COUNT; ++i)
    if (i != leaveOut) images.push_back({kGameTextureNames[i], files[std::size_t(i)]});
  std::vector<std::byte> pack;
  BuildTexturePack(images, pack);
  return pack;
}

// The player's display settings, tied to the display with the errors it raises.
struct TestDisplaySettings {
  std::int32_t fullScreen = 1, colorDepth = 1, displayMode = 1, refreshRate = 0;
  std::vector<DisplayError> errors;

  void Connect() {
    ConnectDisplay({&fullScreen, &colorDepth, &displayMode, &refreshRate,
                    [this](DisplayError error) { errors.push_back(error); }});
  }
};
