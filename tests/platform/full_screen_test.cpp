// Full screen on an X server without a window manager (as under Xvfb, or a kiosk): the
// picture covers the whole screen in its own shape, centred between black bars, and a
// switch to a window and back puts the window where it was and covers the screen again.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/device.h"
#include "platform/window.h"
#include "support/x_server.h"

namespace {

using test_support::XScreenImage;

constexpr std::uint32_t kPicture = 0xFF3366CC, kBlack = 0xFF000000;

struct Rect {
  int x0, y0, x1, y1;  // x1, y1 past the edge
};

struct Screen {
  const char* name;
  int width, height;
  Rect picture;  // where a 640 x 480 back buffer shows on it
};

// 640 x 480 doubled is 1280 x 960: bars above and below. On a wide screen 2.25 times is
// 1440 x 1080: bars left and right.
const Screen kScreens[] = {
    {"Square", 1280, 1024, {0, 32, 1280, 992}},
    {"Wide", 1920, 1080, {240, 0, 1680, 1080}},
};

void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

class FullScreen : public ::testing::TestWithParam<Screen> {};

void Pump(Window& window) {
  Message m;
  while (window.Peek(m, true)) {}
}

// Presents the picture until the server shows `at` in its colour (the server draws what
// it is sent in its own time): the screen then.
XScreenImage PresentAndRead(Device& device, Window& window, int atX, int atY) {
  XScreenImage image;
  for (int tries = 0; tries < 100; ++tries) {
    Pump(window);
    EXPECT_EQ(device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kPicture, 1.0f), S_OK);
    EXPECT_EQ(device.Present(), S_OK);
    image = test_support::ReadXScreen();
    if (image.width > atX && image.height > atY && image.at(atX, atY) == kPicture) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return image;
}

void ExpectPictureIn(const XScreenImage& image, const Rect& r) {
  ASSERT_FALSE(image.pixels.empty());
  const int cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
  const struct {
    int x, y;
    std::uint32_t colour;
  } samples[] = {
      {r.x0, r.y0, kPicture},         {r.x1 - 1, r.y0, kPicture},  {r.x0, r.y1 - 1, kPicture},
      {r.x1 - 1, r.y1 - 1, kPicture}, {cx, cy, kPicture},
      // Just outside each edge, where the screen goes on.
      {r.x0 - 1, cy, kBlack},         {r.x1, cy, kBlack},          {cx, r.y0 - 1, kBlack},
      {cx, r.y1, kBlack},
  };
  for (const auto& s : samples) {
    if (s.x < 0 || s.y < 0 || s.x >= image.width || s.y >= image.height) continue;
    EXPECT_EQ(image.at(s.x, s.y), s.colour) << "at " << s.x << ", " << s.y;
  }
}

}  // namespace

TEST_P(FullScreen, ThePictureKeepsItsShapeCentredBetweenBlackBars) {
  const Screen& screen = GetParam();
  test_support::PrivateXServer server(screen.width, screen.height);
  ASSERT_TRUE(server.started()) << "no Xvfb";
  auto window = CreateScreenWindow({"full screen test", 640, 480});
  ASSERT_NE(window, nullptr);

  PresentParameters fullScreen;
  fullScreen.windowed = false;
  fullScreen.backBufferWidth = 640;
  fullScreen.backBufferHeight = 480;
  fullScreen.backBufferFormat = D3DFMT_X8R8G8B8;
  HRESULT hr = E_FAIL;
  auto device = CreateGLDevice(*window, fullScreen, &hr);
  ASSERT_EQ(hr, S_OK);
  const Rect& picture = screen.picture;
  ExpectPictureIn(PresentAndRead(*device, *window, picture.x0, picture.y0), picture);
  int width = 0, height = 0;
  window->ClientSize(width, height);
  EXPECT_EQ(width, screen.width);
  EXPECT_EQ(height, screen.height);

  // In a window the picture is the window's, where the window was.
  PresentParameters windowed;
  ASSERT_EQ(device->Reset(windowed), S_OK);
  EXPECT_EQ(device->GetPresentParameters().backBufferWidth, 640u);
  EXPECT_EQ(device->GetPresentParameters().backBufferHeight, 480u);
  ExpectPictureIn(PresentAndRead(*device, *window, 0, 0), {0, 0, 640, 480});

  ASSERT_EQ(device->Reset(fullScreen), S_OK);
  ExpectPictureIn(PresentAndRead(*device, *window, picture.x0, picture.y0), picture);
  device.reset();
  window->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Screens, FullScreen, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct RhwVertex {
  float x, y, z, rhw;
  std::uint32_t color;
};
constexpr std::uint32_t kRhwFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// A frame: the clear colour, a near square on the left half and a far one over the whole
// picture drawn after it, which the depth test keeps behind. Read back, then presented.
std::uint32_t DrawFrame(Device& device, VertexBuffer& quads, std::uint32_t clear, std::uint32_t near,
                        std::uint32_t far, int width, int height) {
  EXPECT_EQ(device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f), S_OK);
  const float w = float(width), h = float(height), half = w / 2;
  const RhwVertex v[8] = {{0, h, 0.2f, 1, near},    {0, 0, 0.2f, 1, near},
                          {half, h, 0.2f, 1, near}, {half, 0, 0.2f, 1, near},
                          {0, h, 0.6f, 1, far},     {0, 0, 0.6f, 1, far},
                          {w, h, 0.6f, 1, far},     {w, 0, 0.6f, 1, far}};
  void* data = nullptr;
  EXPECT_EQ(quads.Lock(0, sizeof v, &data, D3DLOCK_DISCARD), S_OK);
  if (data) std::memcpy(data, v, sizeof v);
  EXPECT_EQ(quads.Unlock(), S_OK);
  EXPECT_EQ(device.BeginScene(), S_OK);
  EXPECT_EQ(device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
  EXPECT_EQ(device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), S_OK);
  EXPECT_EQ(device.EndScene(), S_OK);
  std::shared_ptr<Surface> back, copy;
  EXPECT_EQ(device.GetBackBuffer(back), S_OK);
  EXPECT_EQ(device.CreateImageSurface(1, 1, D3DFMT_X8R8G8B8, copy), S_OK);
  const SurfaceRect left{4, 4, 5, 5};
  const SurfacePoint corner{0, 0};
  EXPECT_EQ(device.CopyRects(*back, &left, *copy, &corner), S_OK);
  LockedRect locked;
  std::uint32_t pixel = 0;
  if (SUCCEEDED(copy->LockRect(locked, D3DLOCK_READONLY))) {
    std::memcpy(&pixel, locked.bits, 4);
    copy->UnlockRect();
  }
  pixel |= 0xFF000000u;  // the format keeps no alpha
  EXPECT_EQ(device.Present(), S_OK);
  return pixel;
}

// The screen once the server shows `colour` at (x, y), or after a second.
test_support::XScreenImage ReadWhenShown(Window& window, int x, int y, std::uint32_t colour) {
  test_support::XScreenImage image;
  for (int tries = 0; tries < 50; ++tries) {
    Pump(window);
    image = test_support::ReadXScreen();
    if (image.width > x && image.height > y && image.at(x, y) == colour) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return image;
}

}  // namespace

// A window of the back buffer's size takes the frames straight into its own buffers once
// it has shown one: they come out depth tested, read back, and on the screen as frames
// drawn into the device's targets do. A frame drawn while the window changed size is
// dropped, the window keeps its last picture, and the reset to the new size draws again.
TEST(WindowFrames, AWindowOfTheBackBuffersSizeShowsTheFramesDrawnIntoIt) {
  test_support::PrivateXServer server(400, 300);
  ASSERT_TRUE(server.started()) << "no Xvfb";
  auto window = CreateScreenWindow({"window frames test", 160, 120});
  ASSERT_NE(window, nullptr);
  PresentParameters windowed;
  windowed.backBufferFormat = D3DFMT_X8R8G8B8;
  windowed.enableAutoDepthStencil = true;
  windowed.autoDepthStencilFormat = D3DFMT_D16;
  HRESULT hr = E_FAIL;
  auto device = CreateGLDevice(*window, windowed, &hr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_EQ(device->GetPresentParameters().backBufferWidth, 160u);
  std::shared_ptr<VertexBuffer> quads;
  // A reset takes the states back to their defaults.
  const auto makeQuads = [&] {
    ASSERT_EQ(device->CreateVertexBuffer(8 * sizeof(RhwVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                         kRhwFvf, D3DPOOL_DEFAULT, quads),
              S_OK);
    ASSERT_EQ(device->SetVertexShader(kRhwFvf), S_OK);
    ASSERT_EQ(device->SetStreamSource(0, quads.get(), sizeof(RhwVertex)), S_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, 0), S_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), S_OK);
  };
  makeQuads();

  // The first frame goes through the targets, the later ones into the window.
  const struct {
    std::uint32_t clear, near, far;
  } frames[] = {{0xFF000000, 0xFFFF0000, 0xFF0000FF},
                {0xFF000000, 0xFF00FF00, 0xFFFF00FF},
                {0xFF000000, 0xFFFFFF00, 0xFF00FFFF}};
  // Each frame read back, and on the screen: the near square at (20, y), the far one
  // behind it and on its own at (farX, y).
  const auto drawAndShow = [&](int width, int height, int farX, int y) {
    for (const auto& f : frames) {
      SCOPED_TRACE(f.near);
      EXPECT_EQ(DrawFrame(*device, *quads, f.clear, f.near, f.far, width, height), f.near);
      const auto shown = ReadWhenShown(*window, farX, y, f.far);
      ASSERT_FALSE(shown.pixels.empty());
      EXPECT_EQ(shown.at(20, y), f.near);
      EXPECT_EQ(shown.at(farX, y), f.far);
    }
  };
  drawAndShow(160, 120, 120, 60);

  SDL_Window* handle = nullptr;
  for (Uint32 id = 1; id < 256 && !handle; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::strcmp(SDL_GetWindowTitle(w), "window frames test") == 0)
      handle = w;
  ASSERT_NE(handle, nullptr);
  SDL_SetWindowSize(handle, 200, 150);
  int width = 0, height = 0;
  for (int tries = 0; tries < 50 && width != 200; ++tries) {
    Pump(*window);
    SDL_Delay(20);
    SDL_GL_GetDrawableSize(handle, &width, &height);
  }
  ASSERT_EQ(width, 200);
  DrawFrame(*device, *quads, 0xFF000000, 0xFFFFFFFF, 0xFF808080, 160, 120);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto kept = test_support::ReadXScreen();
  ASSERT_FALSE(kept.pixels.empty());
  EXPECT_EQ(kept.at(20, 60), 0xFFFFFF00u) << "the last picture stays";

  // Buffers of the default pool go before a reset.
  ASSERT_EQ(device->SetStreamSource(0, nullptr, 0), S_OK);
  quads.reset();
  ASSERT_EQ(device->Reset(windowed), S_OK);
  ASSERT_EQ(device->GetPresentParameters().backBufferWidth, 200u);
  makeQuads();
  drawAndShow(200, 150, 180, 140);
  ASSERT_EQ(device->SetStreamSource(0, nullptr, 0), S_OK);
  quads.reset();
  device.reset();
  window->Destroy();
}
