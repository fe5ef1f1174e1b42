// Full screen on an X server without a window manager (as under Xvfb, or a kiosk): the
// picture covers the whole screen in its own shape, centred between black bars, and a
// switch to a window and back puts the window where it was and covers the screen again.
#include <gtest/gtest.h>

#include <chrono>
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
