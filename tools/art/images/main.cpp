// flakton-art-images <texture folder> <resource folder> [file ...]
// Draws every texture the game reads from its texture pack into the texture folder, and
// the menu pointer bitmap and the program icon into the resource folder; with file names
// given, only those (for working on one picture). The output depends on nothing but this
// program, so every build makes the same bytes.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "art.h"
#include "platform/file.h"
#include "image_files.h"

namespace {

enum class FileType { Tga, TgaTopLeft, TgaRunLength, Dxt1, Dxt5, Dds32, Bmp, Png };

struct Output {
  const char* file;
  FileType type;
  Levels (*make)(int);
  int variant;
};

// The mix of TGA and DDS kinds is deliberate: the game's reader meets every kind it must
// take (both origins, run-length, DXT1, DXT5, plain 32-bit DDS, own mip chains).
constexpr Output kTextures[] = {
    {"Texture1.tga", FileType::Tga, MakeTexture1, 0},
    {"Texture2.tga", FileType::Tga, MakeTexture2, 0},
    {"Texture3.tga", FileType::TgaTopLeft, MakeTexture3, 0},
    {"Texture4.tga", FileType::Tga, MakeTexture4, 0},
    {"Texture5.tga", FileType::TgaRunLength, MakeTexture5, 0},
    {"Texture6.tga", FileType::TgaRunLength, MakeTexture6, 0},
    {"Logo1.tga", FileType::TgaRunLength, MakeLogo, 0},
    {"Menu.dds", FileType::Dxt1, MakeMenuBackground, 0},
    {"MenuSmk.dds", FileType::Dxt1, MakeMenuSmoke, 0},
    {"MenuR.dds", FileType::Dxt1, MakeMenuPanel, 0},
    {"Scr01.dds", FileType::Dxt1, MakeMenuPicture, 0},
    {"Aim1.dds", FileType::Dxt5, MakeCrosshair, 0},
    {"Aim2.dds", FileType::Dxt5, MakeCrosshair, 1},
    {"Aim3.dds", FileType::Dxt5, MakeCrosshair, 2},
    {"Aim4.dds", FileType::Dds32, MakeCrosshair, 3},
    {"refmap1.tga", FileType::Tga, MakeShimmerMap, 0},
    {"sun1.tga", FileType::Tga, MakeSkyBody, 0},
    {"moon1.tga", FileType::Tga, MakeSkyBody, 1},
    {"planet1.tga", FileType::TgaTopLeft, MakeSkyBody, 2},
    {"planet2.tga", FileType::Tga, MakeSkyBody, 3},
    {"planet3.tga", FileType::Tga, MakeSkyBody, 4},
    {"sun2.tga", FileType::TgaRunLength, MakeSkyBody, 5},
    {"Weapon1.tga", FileType::TgaRunLength, MakeWeaponIcon, 0},
    {"Weapon2.tga", FileType::TgaRunLength, MakeWeaponIcon, 1},
    {"Weapon3.tga", FileType::TgaRunLength, MakeWeaponIcon, 2},
    {"Weapon4.tga", FileType::TgaRunLength, MakeWeaponIcon, 3},
    {"Weapon5.tga", FileType::TgaRunLength, MakeWeaponIcon, 4},
    {"Weapon6.tga", FileType::TgaRunLength, MakeWeaponIcon, 5},
    {"Weapon7.tga", FileType::TgaRunLength, MakeWeaponIcon, 6},
    {"Weapon8.tga", FileType::TgaRunLength, MakeWeaponIcon, 7},
    {"Weapon9.tga", FileType::TgaRunLength, MakeWeaponIcon, 8},
};

constexpr Output kResources[] = {
    {"pointer.bmp", FileType::Bmp, MakePointer, 0},
    {"flakton.png", FileType::Png, MakeIcon, 0},
};

// Skins are named by the mesh files; their extension says how to write them.
FileType SkinType(std::string_view file) {
  return file.ends_with(".dds") || file.ends_with(".DDS") ? FileType::Dxt5 : FileType::Tga;
}

Bytes Encode(const Levels& levels, FileType type) {
  switch (type) {
    case FileType::Tga: return WriteTga(levels[0], TgaOrigin::BottomLeft, false);
    case FileType::TgaTopLeft: return WriteTga(levels[0], TgaOrigin::TopLeft, false);
    case FileType::TgaRunLength: return WriteTga(levels[0], TgaOrigin::BottomLeft, true);
    case FileType::Dxt1: return WriteDds(levels, DdsFormat::Dxt1);
    case FileType::Dxt5: return WriteDds(levels, DdsFormat::Dxt5);
    case FileType::Dds32: return WriteDds(levels, DdsFormat::Argb32);
    case FileType::Bmp: return WriteBmp24(levels[0]);
    case FileType::Png: return WritePng(levels[0]);
  }
  return {};
}

// A file whose bytes did not change keeps its time stamp, so that what is built from it
// is not built again.
bool Save(const std::filesystem::path& path, const Bytes& bytes) {
  const std::span<const std::byte> content = std::as_bytes(std::span(bytes));
  if (FileHoldsExactly(path.string(), content) || SUCCEEDED(WriteFileReplacing(path.string(), content))) return true;
  std::fprintf(stderr, "flakton-art-images: cannot write %s\n", path.c_str());
  return false;
}

bool Make(const std::filesystem::path& folder, const char* file, FileType type, Levels (*make)(int), int variant) {
  const Bytes bytes = Encode(make(variant), type);
  if (bytes.empty()) {
    std::fprintf(stderr, "flakton-art-images: cannot encode %s\n", file);
    return false;
  }
  return Save(folder / file, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: flakton-art-images <texture folder> <resource folder> [file ...]\n");
    return 2;
  }
  const std::filesystem::path textures = argv[1], resources = argv[2];
  const std::vector<std::string_view> only(argv + 3, argv + argc);
  auto wanted = [&](std::string_view file) { return only.empty() || std::ranges::find(only, file) != only.end(); };
  std::error_code error;
  std::filesystem::create_directories(textures, error);
  std::filesystem::create_directories(resources, error);
  bool ok = true;
  std::size_t made = 0;
  auto make = [&](const std::filesystem::path& folder, const char* file, FileType type, Levels (*producer)(int), int variant) {
    if (!wanted(file)) return;
    ok = Make(folder, file, type, producer, variant) && ok;
    ++made;
  };
  for (const Output& o : kTextures) make(textures, o.file, o.type, o.make, o.variant);
  const auto skins = SkinFiles();
  for (std::size_t i = 0; i < skins.size(); ++i) make(textures, skins[i], SkinType(skins[i]), MakeSkin, static_cast<int>(i));
  for (const Output& o : kResources) make(resources, o.file, o.type, o.make, o.variant);
  if (made < only.size()) {
    std::fprintf(stderr, "flakton-art-images: some of the files asked for are not drawn here\n");
    return 1;
  }
  return ok ? 0 : 1;
}
