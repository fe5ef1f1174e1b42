// flakton-pack tpk: builds, lists and unpacks the texture pack.
//   tpk build DIR -o FILE        every .tga and .dds file of DIR (not its subfolders)
//   tpk list FILE                offset, size and name of every image
//   tpk extract FILE NAME -o OUT the bytes of one image, the name in any letter case
// argv[0] is the subcommand's own name ("tpk").
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "assets/image.h"
#include "assets/texture_pack.h"
#include "common.h"
#include "subcommands.h"

namespace {

namespace fs = std::filesystem;

bool IsImageFile(const fs::path& path) { return HasExtension(path, ".tga") || HasExtension(path, ".dds"); }

constexpr const char* kUsage =
    "usage: flakton-pack tpk build DIR -o FILE\n"
    "       flakton-pack tpk list FILE\n"
    "       flakton-pack tpk extract FILE NAME -o OUT\n";

int Build(const fs::path& dir, const std::string& output) {
  std::vector<std::string> names;
  if (!FilesOfFolder("tpk", dir, IsImageFile, names)) return 1;

  std::vector<std::vector<std::byte>> contents(names.size());
  std::vector<TexturePackImage> images;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!ReadInput("tpk", dir / names[i], kMaxTexturePackBytes, contents[i])) return 1;
    // The pack takes only images the game can decode, so broken art shows here, not in play.
    Image image;
    if (const HRESULT hr = DecodeImage(contents[i], {}, image); FAILED(hr)) {
      std::fprintf(stderr, "tpk: %s is not an image the game can read (0x%08X)\n", names[i].c_str(),
                   static_cast<unsigned>(hr));
      return 1;
    }
    images.push_back({names[i], contents[i]});
  }

  std::vector<std::byte> pack;
  const HRESULT hr = BuildTexturePack(images, pack);
  if (hr == E_INVALIDARG) {
    std::fputs("tpk: every name must be 1 to 59 printable ASCII characters and differ from the "
               "others in more than letter case\n", stderr);
    return 1;
  }
  if (FAILED(hr)) {
    std::fputs("tpk: the images do not fit in one pack (4 GiB at most)\n", stderr);
    return 1;
  }
  if (!WriteOutput("tpk", output, pack)) return 1;
  std::printf("tpk: %zu images, %zu bytes -> %s\n", images.size(), pack.size(), output.c_str());
  return FinishOutput("tpk");
}

// Opens exactly the named file: no resources, no data folder.
bool OpenPackFile(const std::string& path, TexturePack& pack) {
  std::string problem;
  if (FAILED(pack.OpenFile(path, &problem))) {
    std::fprintf(stderr, "tpk: %s\n", problem.c_str());
    return false;
  }
  return true;
}

int List(const std::string& path) {
  TexturePack pack;
  if (!OpenPackFile(path, pack)) return 1;
  for (std::size_t i = 0; i < pack.ImageCount(); ++i) {
    const std::string name(pack.ImageName(i));
    std::printf("%10u %10u  %s\n", pack.ImageOffset(i), pack.ImageSize(i), name.c_str());
  }
  return FinishOutput("tpk");
}

int Extract(const std::string& path, const std::string& name, const std::string& output) {
  TexturePack pack;
  if (!OpenPackFile(path, pack)) return 1;
  std::vector<std::byte> image;
  if (!pack.Find(name, image)) {
    std::fprintf(stderr, "tpk: %s holds no image named %s\n", path.c_str(), name.c_str());
    return 1;
  }
  return WriteOutput("tpk", output, image) ? 0 : 1;
}

}  // namespace

int RunTpk(int argc, char** argv) {
  return RunBuildListExtract(argc, argv, kUsage, {Build, List, Extract});
}
