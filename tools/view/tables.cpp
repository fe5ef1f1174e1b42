// The device's ties to the game's mesh and texture tables, made the way the display makes
// them for a 32-bit mode.
#include <cstdio>

#include "assets/mesh.h"
#include "platform/file.h"
#include "render/render_cache.h"
#include "store/compound.h"
#include "view.h"

namespace view {

MeshTables::MeshTables(Device& device) {
  const std::string meshes = MeshPackPath();
  if (meshes.empty())
    std::fprintf(stderr, "flakton-view: no usable %s here or in %s; no mesh shows\n", kMeshPackName,
                 DataDirectory().c_str());
  else if (meshes != kMeshPackName)
    std::fprintf(stderr, "flakton-view: the meshes come from %s\n", meshes.c_str());
  if (std::string problem; FAILED(textures_.Open("Flakton.tpk", &problem)))
    std::fprintf(stderr, "flakton-view: %s; meshes are drawn untextured\n", problem.c_str());
  g_MeshRenderCache.SetDevice(&device);
  // The game's texture parameters in a 32-bit mode: whole mip chains, opaque black keyed out.
  g_MeshRegistry.SetDevice(&device, TextureParameters{});
  g_TextureTable.SetTexturePack(textures_.IsOpen() ? &textures_ : nullptr);
}

MeshTables::~MeshTables() {
  g_MeshRegistry.DestroyAll();
  g_MeshRegistry.SetDevice(nullptr, {});
  g_TextureTable.SetTexturePack(nullptr);
  g_MeshRenderCache.SetDevice(nullptr);
}

std::string MeshPackPath() {
  std::string path;
  StoreStorage* pack = OpenMeshPack(kMeshPackName, &path);
  StoreCloseStorage(pack);
  return path;
}

std::unique_ptr<Device> CreateOffscreenDevice(std::uint32_t width, std::uint32_t height) {
  PresentParameters p;
  p.backBufferWidth = width;
  p.backBufferHeight = height;
  HRESULT hr = E_FAIL;
  std::unique_ptr<Device> device = CreateOffscreenGLDevice(p, &hr);
  if (!device) std::fprintf(stderr, "flakton-view: no OpenGL 3.3 device (0x%08X); is there a display?\n", unsigned(hr));
  return device;
}

}  // namespace view
