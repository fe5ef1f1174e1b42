// What the HUD tests share: an OpenGL device of a given size with the game fonts, the
// screen buffers and white game textures, and the back buffer read back after a frame.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "mission/mission.h"
#include "render/display.h"
#include "render/font.h"
#include "render/hud.h"
#include "render/render_cache.h"
#include "support/back_buffer.h"

// A 4 × 4 texture of one ARGB colour.
inline std::shared_ptr<Texture> SolidTexture(Device& device, std::uint32_t argb) {
  std::shared_ptr<Texture> texture;
  if (FAILED(device.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture))) return nullptr;
  LockedRect locked;
  if (FAILED(texture->LockRect(0, locked, 0))) return nullptr;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      std::memcpy(static_cast<std::byte*>(locked.bits) + y * locked.pitch + 4 * x, &argb, 4);
  texture->UnlockRect(0);
  return texture;
}

class HudScreen {
 public:
  using Pixels = std::vector<std::uint32_t>;  // 0xAARRGGBB, rows from the top

  explicit HudScreen(std::uint32_t width = 640, std::uint32_t height = 480) : width(width), height(height) {
    PresentParameters parameters;
    parameters.backBufferWidth = width;
    parameters.backBufferHeight = height;
    device = CreateOffscreenGLDevice(parameters);
    if (!device) return;
    g_ScreenWidth = width;
    g_ScreenHeight = height;
    g_MeshRenderCache.SetDevice(device.get());
    fonts = CreateFonts(*device) == S_OK;
    RestoreFonts();
    device->CreateVertexBuffer(4 * sizeof(ScreenColorVertex), D3DUSAGE_WRITEONLY, ScreenColorVertex::kFvf,
                               D3DPOOL_MANAGED, g_pFullScreenQuadVB);
    device->CreateVertexBuffer(kScreenBufferVertices * sizeof(ScreenVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                               ScreenVertex::kFvf, D3DPOOL_DEFAULT, g_pScreenVB);
    device->CreateIndexBuffer(kSpriteArrayIndices * 2, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                              D3DPOOL_DEFAULT, g_pSpriteArrayIB);
    for (auto& texture : g_pGameTextures) texture = SolidTexture(*device, 0xFFFFFFFFu);
    g_pPointerTexture = SolidTexture(*device, 0xFFFFFFFFu);
    g_MissionInfo = MissionInfo{};
  }
  ~HudScreen() {
    for (auto& texture : g_pGameTextures) texture.reset();
    g_pPointerTexture.reset();
    g_pFullScreenQuadVB.reset();
    g_pScreenVB.reset();
    g_pSpriteArrayIB.reset();
    DeleteFonts();
    g_MeshRenderCache.SetDevice(nullptr);
    g_MissionInfo = MissionInfo{};
  }
  bool Ready() const { return device && fonts; }

  // A scene of its own (draw begins and ends it), read back.
  Pixels Screen(const std::function<void(Device&)>& draw) {
    draw(*device);
    return ReadBack();
  }
  // A black scene with draw in it, its text flushed.
  Pixels Frame(const std::function<void(Device&)>& draw) {
    device->BeginScene();
    device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f);
    draw(*device);
    FlushText();
    device->EndScene();
    return ReadBack();
  }

  std::uint32_t At(const Pixels& pixels, std::uint32_t x, std::uint32_t y) const {
    return pixels[std::size_t(y) * width + x] & 0x00FFFFFFu;
  }
  // Pixels in the rectangle that are not black.
  int Lit(const Pixels& pixels, std::uint32_t left, std::uint32_t top, std::uint32_t right,
          std::uint32_t bottom) const {
    int lit = 0;
    for (std::uint32_t y = top; y < bottom && y < height; ++y)
      for (std::uint32_t x = left; x < right && x < width; ++x) lit += At(pixels, x, y) != 0;
    return lit;
  }
  // The pixel row of placement y.
  std::uint32_t Row(float y) const { return std::uint32_t(std::max(0.0f, (y - 1) * float(height) / 2)); }
  // The rows below the text of `lines` lines of scale sy placed at y, with its shadow.
  std::uint32_t BelowText(float y, float sy, int lines = 1) const { return Row(y + 2 * sy * float(lines) + 0.008f) + 2; }

  std::uint32_t width, height;
  std::unique_ptr<Device> device;
  bool fonts = false;

 private:
  Pixels ReadBack() {
    return test_support::ReadBackBuffer(*device, width, height);
  }
};
