// The OpenGL device against the fixed-function results it reproduces, checked on read-back
// pixels: lighting, fog, alpha test, blending, culling, depth, pixel centres, texture
// stages and coordinates, copies and resets. Runs on a real OpenGL 3.3 (Mesa llvmpipe under
// Xvfb in the test runs).
#include "platform/device_gl_local.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/device.h"
#include "platform/window.h"

namespace {

// Draws small scenes through the Direct3D-style Device interface and compares the pixels read back
// with values worked out in the test. The fixture GLDeviceTest makes a fresh off-screen device for
// each test; its helpers set states, fill a vertex buffer, draw, and copy the back buffer into an
// image that can be locked. States stay set until changed or until the device is created again or
// reset, so the order of the Set and Stage calls inside a test matters. The last test makes its
// own devices from windows instead.
constexpr int kSize = 32;

// The members follow the order the vertex format code prescribes: position, rhw, colour, texture
// coordinates. Draw copies these structs byte for byte and passes sizeof as the stride, so a
// reordered or added member must be matched in the format constant. The same holds for the three
// vertex types below.
struct RhwVertex {
  float x, y, z, rhw;
  std::uint32_t color;
  float u, v;
};
// XYZRHW marks positions that are already in screen coordinates, so the transforms, lighting and
// fog do not apply to them.
constexpr std::uint32_t kRhwFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct ColorVertex {
  float x, y, z;
  std::uint32_t color;
  float u, v;
};
constexpr std::uint32_t kColorFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct NormalVertex {
  float x, y, z, nx, ny, nz, u, v;
};
constexpr std::uint32_t kNormalFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

struct NormalColorVertex {
  float x, y, z, nx, ny, nz;
  std::uint32_t color;
  float u, v;
};
// With a normal as well as a colour, the colour serves as the diffuse material when lighting is on
// and as the plain vertex colour when it is off.
constexpr std::uint32_t kNormalColorFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct Rgba {
  double r, g, b, a;
};

// Splits 0xAARRGGBB into fractions of 1. For example 0x80FF4020 gives red 1, green 64/255 = 0.251,
// blue 32/255 = 0.125 and alpha 128/255 = 0.502.
Rgba Channels(std::uint32_t argb) {
  return {(argb >> 16 & 0xFF) / 255.0, (argb >> 8 & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
          (argb >> 24) / 255.0};
}

// Within `tolerance` steps of 1/255 on every channel.
::testing::AssertionResult Near(std::uint32_t got, Rgba want, double tolerance = 2.5) {
  // The worst channel decides. The default of 2.5 steps leaves room for rounding in the vertex,
  // blend and conversion steps; values that must be exact are compared with EXPECT_EQ in the tests
  // instead.
  Rgba g = Channels(got);
  double worst = std::max({std::abs(g.r - want.r), std::abs(g.g - want.g), std::abs(g.b - want.b),
                           std::abs(g.a - want.a)});
  if (worst * 255.0 <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got " << g.r << " " << g.g << " " << g.b << " " << g.a << ", want " << want.r << " "
         << want.g << " " << want.b << " " << want.a;
}

PresentParameters Parameters(std::uint32_t format = D3DFMT_A8R8G8B8) {
  PresentParameters p;
  p.backBufferWidth = kSize;
  p.backBufferHeight = kSize;
  p.backBufferFormat = format;
  return p;
}

// Owns the device under test and the helpers around it. The helpers assert inside void functions,
// which ends the helper but not the test that called it, so one failure can bring later ones with
// it.
class GLDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { Create(Parameters()); }
  void TearDown() override {
    // glGetError needs a current context, so it is asked only while a device exists. An OpenGL
    // error raised anywhere in the test and not yet fetched shows up here, even if all pixels were
    // right.
    if (device) {
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
  }

  void Create(const PresentParameters& parameters, GLDeviceOptions options = {}) {
    // The old device goes before the new one is made; the assignment below would otherwise hold
    // both alive for a while. hr starts as E_FAIL so that a creation that leaves it unset fails
    // the check.
    device.reset();
    HRESULT hr = E_FAIL;
    device = CreateOffscreenGLDevice(parameters, options, &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_NE(device, nullptr);
    // Culling and lighting are switched off so that a test which does not look at them can draw in
    // either winding and see its vertex colours unchanged. Tests of these two features set them
    // again.
    Set(D3DRS_CULLMODE, D3DCULL_NONE);
    Set(D3DRS_LIGHTING, 0);
  }

  void Set(std::uint32_t state, std::uint32_t value) {
    ASSERT_EQ(device->SetRenderState(state, value), S_OK);
  }
  void Stage(std::uint32_t stage, std::uint32_t type, std::uint32_t value) {
    ASSERT_EQ(device->SetTextureStageState(stage, type, value), S_OK);
  }
  void Clear(std::uint32_t color, float z = 1.0f) {
    ASSERT_EQ(device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, z), S_OK);
  }

  // Puts the vertices into a new managed buffer, binds it and draws from vertex 0. The primitive
  // count is not derived from the vertices: a strip of n vertices holds n − 2 triangles, so the
  // four-vertex quads pass 2. Draw opens and closes its own scene, so tests that need several
  // draws in one scene call the device directly.
  template <class V>
  void Draw(std::uint32_t fvf, std::uint32_t type, const std::vector<V>& vertices,
            std::uint32_t primitives) {
    std::shared_ptr<VertexBuffer> buffer;
    ASSERT_EQ(device->CreateVertexBuffer(std::uint32_t(vertices.size() * sizeof(V)),
                                         D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, buffer),
              S_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(V));
    ASSERT_EQ(buffer->Unlock(), S_OK);
    ASSERT_EQ(device->SetVertexShader(fvf), S_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer.get(), sizeof(V)), S_OK);
    ASSERT_EQ(device->BeginScene(), S_OK);
    ASSERT_EQ(device->DrawPrimitive(type, 0, primitives), S_OK);
    ASSERT_EQ(device->EndScene(), S_OK);
  }

  // A screen rectangle as a strip: left-bottom, left-top, right-bottom, right-top, which is
  // clockwise on screen.
  void DrawScreenQuad(float x0, float y0, float x1, float y1, std::uint32_t color, float z = 0.5f,
                      float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    Draw<RhwVertex>(kRhwFvf, D3DPT_TRIANGLESTRIP,
                    {{x0, y1, z, 1, color, u0, v1},
                     {x0, y0, z, 1, color, u0, v0},
                     {x1, y1, z, 1, color, u1, v1},
                     {x1, y0, z, 1, color, u1, v0}},
                    2);
  }

  void DrawFullScreen(std::uint32_t color) {
    // Pixel centres lie on whole numbers, so edges at −0.5 and 31.5 cover the centres 0 to 31.
    // This also puts the texture coordinate of pixel x at (x + 0.5) / 32.
    DrawScreenQuad(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, color);
  }

  // A camera at the origin looking along +z, 90° field of view.
  void UsePerspective() {
    ASSERT_EQ(
        device->SetTransform(D3DTS_PROJECTION, MatrixPerspectiveFovLH(kPi / 2, 1.0f, 1.0f, 100.0f)),
        S_OK);
  }

  // Copies the back buffer into an A8R8G8B8 image, because that can be locked, and returns it row
  // after row without padding. The size comes from the surface, not from kSize, so it also works
  // after a reset to another size.
  std::vector<std::uint32_t> Pixels() {
    SurfaceDesc desc;
    std::shared_ptr<Surface> back, image;
    EXPECT_EQ(device->GetBackBuffer(back), S_OK);
    desc = back->GetDesc();
    EXPECT_EQ(device->CreateImageSurface(desc.width, desc.height, D3DFMT_A8R8G8B8, image), S_OK);
    EXPECT_EQ(device->CopyRects(*back, nullptr, *image, nullptr), S_OK);
    LockedRect locked;
    EXPECT_EQ(image->LockRect(locked, 0), S_OK);
    std::vector<std::uint32_t> pixels(std::size_t(desc.width) * desc.height);
    // Rows in the locked image are `pitch` bytes apart, which may be more than width × 4, so each
    // row is copied on its own.
    for (std::uint32_t y = 0; y < desc.height; ++y)
      std::memcpy(pixels.data() + y * desc.width,
                  static_cast<std::byte*>(locked.bits) + y * locked.pitch, desc.width * 4);
    image->UnlockRect();
    return pixels;
  }
  // Reads the whole back buffer for one pixel and indexes it with kSize, so it is meant for the
  // 32-pixel-wide device. Tests that look at several pixels keep the result of Pixels() instead.
  std::uint32_t Pixel(int x, int y) { return Pixels()[std::size_t(y) * kSize + x]; }

  std::shared_ptr<Texture> MakeTexture(std::uint32_t width, std::uint32_t height,
                                       std::uint32_t format,
                                       const std::vector<std::uint32_t>& texels,
                                       std::uint32_t levels = 1) {
    // Fills level 0 and no other; `texels` holds one value per texel, row by row, in the texture's
    // own format.
    std::shared_ptr<Texture> texture;
    EXPECT_EQ(device->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, texture),
              S_OK);
    LockedRect locked;
    EXPECT_EQ(texture->LockRect(0, locked, 0), S_OK);
    // For a 16-bit format the two low bytes of each value are copied, which on a little-endian
    // machine are its low 16 bits: 0x07E0 is stored as E0 07.
    std::uint32_t bpp = FormatBytesPerPixel(format);
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x)
        std::memcpy(static_cast<std::byte*>(locked.bits) + y * locked.pitch + x * bpp,
                    &texels[y * width + x], bpp);
    EXPECT_EQ(texture->UnlockRect(0), S_OK);
    return texture;
  }

  std::unique_ptr<Device> device;
};

TEST_F(GLDeviceTest, ClearsTheViewportWithAlphaAndReportsItsContext) {
  std::printf("OpenGL %s, %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  // The texts are compared with what OpenGL itself reports, so the test holds on whichever driver
  // runs it.
  EXPECT_GE(device->GetDeviceCaps().maxTextureWidth, 1024u);
  EXPECT_EQ(device->GetDeviceCaps().driverVersion, reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  EXPECT_EQ(device->GetDeviceCaps().adapterRenderer, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  EXPECT_FALSE(device->GetDeviceCaps().adapterVendor.empty());
  EXPECT_EQ(device->GetPresentParameters().backBufferWidth, std::uint32_t(kSize));
  Clear(0x80FF4020);
  // Start 4 and width 10 cover columns 4 to 13; start 8 and height 6 cover rows 8 to 13. Row 14
  // and column 14 are the first ones outside and must keep the earlier colour.
  ASSERT_EQ(device->SetViewport({4, 8, 10, 6, 0, 1}), S_OK);
  ASSERT_EQ(device->Clear(D3DCLEAR_TARGET, 0xFF00FF00, 1.0f), S_OK);
  auto pixels = Pixels();
  EXPECT_EQ(pixels[0], 0x80FF4020u);
  EXPECT_EQ(pixels[8 * kSize + 4], 0xFF00FF00u);    // top-left of the viewport
  EXPECT_EQ(pixels[13 * kSize + 13], 0xFF00FF00u);  // bottom-right
  EXPECT_EQ(pixels[14 * kSize + 13], 0x80FF4020u);
  EXPECT_EQ(pixels[13 * kSize + 14], 0x80FF4020u);
  // The write masks do not limit a clear.
  Set(D3DRS_COLORWRITEENABLE, 0);
  Set(D3DRS_ZWRITEENABLE, 0);
  // The viewport has to be the whole buffer again, or pixel (0, 0) would lie outside the clear.
  ASSERT_EQ(device->SetViewport({0, 0, kSize, kSize, 0, 1}), S_OK);
  Clear(0x11223344);
  EXPECT_EQ(Pixel(0, 0), 0x11223344u);

  // Parameters the device cannot honour fail the creation.
  HRESULT hr = S_OK;
  // An off-screen device has no window to take a missing size from, so the creation must fail. hr
  // holds S_OK beforehand, which shows that the failing call writes it.
  PresentParameters noSize;
  EXPECT_EQ(CreateOffscreenGLDevice(noSize, &hr), nullptr);
  EXPECT_EQ(hr, D3DERR_INVALIDCALL);
  EXPECT_EQ(CreateOffscreenGLDevice(Parameters(D3DFMT_A4R4G4B4), &hr), nullptr);
  EXPECT_EQ(hr, D3DERR_INVALIDCALL);

  // A back buffer without alpha reads it as opaque.
  Create(Parameters(D3DFMT_X8R8G8B8));
  Clear(0x80FF4020);
  EXPECT_EQ(Pixel(3, 3), 0xFFFF4020u);
}

// Integer screen coordinates are pixel centres: a quad one pixel wide around a centre
// covers exactly that pixel, drawn from screen vertices or through the transforms.
TEST_F(GLDeviceTest, PixelCentresAreIntegerCoordinates) {
  struct Case {
    int x, y;
    bool transformed;
  } cases[] = {{0, 0, false}, {5, 7, false}, {31, 31, false},
               {0, 0, true},  {5, 7, true},  {31, 30, true}};
  for (const Case& c : cases) {
    Clear(0xFF000000);
    float x0 = c.x - 0.5f, x1 = c.x + 0.5f, y0 = c.y - 0.5f, y1 = c.y + 0.5f;
    if (c.transformed) {
      // Identity transforms: screen x = (1 + ndc x) × 16, screen y = (1 − ndc y) × 16.
      auto nx = [](float x) { return x / (kSize / 2.0f) - 1.0f; };
      // ndc y points up and screen y points down, hence the flip. For the pixel in row 7 the
      // quad's edges 6.5 and 7.5 become 0.59375 and 0.53125.
      auto ny = [](float y) { return 1.0f - y / (kSize / 2.0f); };
      Draw<ColorVertex>(kColorFvf, D3DPT_TRIANGLESTRIP,
                        {{nx(x0), ny(y1), 0.5f, 0xFFFFFFFF, 0, 0},
                         {nx(x0), ny(y0), 0.5f, 0xFFFFFFFF, 0, 0},
                         {nx(x1), ny(y1), 0.5f, 0xFFFFFFFF, 0, 0},
                         {nx(x1), ny(y0), 0.5f, 0xFFFFFFFF, 0, 0}},
                        2);
    } else {
      DrawScreenQuad(x0, y0, x1, y1, 0xFFFFFFFF);
    }
    auto pixels = Pixels();
    // The count catches a quad that spills onto a neighbour; the check after it catches one that
    // lights a single but wrong pixel.
    int lit = 0;
    for (std::uint32_t p : pixels) lit += p == 0xFFFFFFFF;
    EXPECT_EQ(lit, 1) << c.x << "," << c.y << (c.transformed ? " transformed" : " screen");
    EXPECT_EQ(pixels[std::size_t(c.y) * kSize + c.x], 0xFFFFFFFFu) << c.x << "," << c.y;
  }

  // A line list draws along the pixel column of its x.
  Clear(0xFF000000);
  Draw<RhwVertex>(kRhwFvf, D3DPT_LINELIST,
                  {{10, 4, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {10, 20, 0.5f, 1, 0xFFFFFFFF, 0, 0}}, 1);
  auto pixels = Pixels();
  EXPECT_EQ(pixels[12 * kSize + 10], 0xFFFFFFFFu);
  EXPECT_EQ(pixels[12 * kSize + 9], 0xFF000000u);
  EXPECT_EQ(pixels[12 * kSize + 11], 0xFF000000u);
}

// Depth runs 0..1 from the near to the far plane, whether OpenGL offers clip control or
// the shader maps it.
TEST_F(GLDeviceTest, DepthRunsFromZeroToOne) {
  for (bool clipControl : {true, false}) {
    SCOPED_TRACE(clipControl ? "clip control" : "depth mapped in the shader");
    // Clip control is chosen when the device is created, so each round needs a new device. That
    // also brings the depth test back, which the end of the round before switched off.
    Create(Parameters(), GLDeviceOptions{clipControl});
    Clear(0xFF000000, 0.5f);
    DrawScreenQuad(0, 0, 7, 7, 0xFFFF0000, 0.4f);   // in front of the cleared depth
    DrawScreenQuad(8, 0, 15, 7, 0xFF00FF00, 0.6f);  // behind it
    // Through the transforms (all identity): clip z is the depth.
    auto quad = [](float x0, float x1, float z, std::uint32_t color) {
      // The quad spans y from −1 to 0, the lower half of the screen. Each of the four calls below
      // takes a quarter of the width, so their colours are read in row 24 at columns 4, 12, 20 and
      // 28.
      return std::vector<ColorVertex>{{x0, -1, z, color, 0, 0},
                                      {x0, 0, z, color, 0, 0},
                                      {x1, -1, z, color, 0, 0},
                                      {x1, 0, z, color, 0, 0}};
    };
    // Depth 0.45 passes against the cleared 0.5 and 0.55 does not. If OpenGL's usual −1..1 range
    // were left in place, 0.45 would be stored as (0.45 + 1) / 2 = 0.725 and the blue quad would
    // vanish.
    Draw(kColorFvf, D3DPT_TRIANGLESTRIP, quad(-1.0f, -0.5f, 0.45f, 0xFF0000FF), 2);
    Draw(kColorFvf, D3DPT_TRIANGLESTRIP, quad(-0.5f, 0.0f, 0.55f, 0xFF00FFFF), 2);
    // Outside 0..1 is clipped away even without the depth test.
    Set(D3DRS_ZENABLE, 0);
    // A z of −0.25 is inside OpenGL's own clip range of −1..1, so this quad stays away only if the
    // near plane really sits at 0.
    Draw(kColorFvf, D3DPT_TRIANGLESTRIP, quad(0.0f, 0.5f, -0.25f, 0xFFFFFFFF), 2);
    Draw(kColorFvf, D3DPT_TRIANGLESTRIP, quad(0.5f, 1.0f, 1.25f, 0xFFFFFFFF), 2);
    auto pixels = Pixels();
    auto at = [&](int x, int y) { return pixels[std::size_t(y) * kSize + x]; };
    EXPECT_EQ(at(3, 3), 0xFFFF0000u);
    EXPECT_EQ(at(11, 3), 0xFF000000u);
    EXPECT_EQ(at(4, 24), 0xFF0000FFu);
    EXPECT_EQ(at(12, 24), 0xFF000000u);
    EXPECT_EQ(at(20, 24), 0xFF000000u);
    EXPECT_EQ(at(28, 24), 0xFF000000u);
  }
}

// Clockwise on screen is the front face; the default culls counter-clockwise triangles.
TEST_F(GLDeviceTest, CullsByScreenWinding) {
  struct Case {
    std::uint32_t cull;
    bool clockwise, drawn;
  } cases[] = {
      {D3DCULL_NONE, true, true},  {D3DCULL_NONE, false, true}, {D3DCULL_CCW, true, true},
      {D3DCULL_CCW, false, false}, {D3DCULL_CW, true, false},   {D3DCULL_CW, false, true},
  };
  for (bool transformed : {false, true}) {
    for (const Case& c : cases) {
      Clear(0xFF000000);
      Set(D3DRS_CULLMODE, c.cull);
      // Top-left, top-right, bottom-left is clockwise on screen.
      float xs[3] = {4, 28, 4}, ys[3] = {4, 4, 28};
      if (!c.clockwise) {
        // Swapping two corners keeps the triangle's shape and reverses its winding. Pixel (8, 8)
        // lies inside either way, since 8 + 8 is below the 32 of the slanted edge.
        std::swap(xs[1], xs[2]);
        std::swap(ys[1], ys[2]);
      }
      // The same triangle, converted to ndc with y flipped. It lands on the same pixels, so the
      // winding seen on screen, and with it the result, must match that of the screen vertices.
      if (transformed) {
        std::vector<ColorVertex> v;
        for (int i = 0; i < 3; ++i)
          v.push_back({xs[i] / 16 - 1, 1 - ys[i] / 16, 0.5f, 0xFFFFFFFF, 0, 0});
        Draw(kColorFvf, D3DPT_TRIANGLELIST, v, 1);
      } else {
        std::vector<RhwVertex> v;
        for (int i = 0; i < 3; ++i) v.push_back({xs[i], ys[i], 0.5f, 1, 0xFFFFFFFF, 0, 0});
        Draw(kRhwFvf, D3DPT_TRIANGLELIST, v, 1);
      }
      EXPECT_EQ(Pixel(8, 8) == 0xFFFFFFFF, c.drawn)
          << "cull " << c.cull << (c.clockwise ? " clockwise" : " counter-clockwise")
          << (transformed ? " transformed" : " screen");
    }
  }
}

// The lighting formula: emissive + ambient material × (global ambient + Σ light ambient ×
// attenuation) + diffuse material × Σ light diffuse × N·L × attenuation, with the vertex
// colour as the diffuse material when the vertex has one.
TEST_F(GLDeviceTest, LightsVerticesAsTheFixedPipelineDoes) {
  UsePerspective();
  Set(D3DRS_LIGHTING, 1);
  Set(D3DRS_AMBIENT, 0x00404040);  // 0.25
  D3DMATERIAL8 material;
  material.Diffuse = {0.8f, 0.6f, 0.4f, 1.0f};
  material.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
  material.Emissive = {0.05f, 0.0f, 0.0f, 0.0f};
  ASSERT_EQ(device->SetMaterial(material), S_OK);
  // The global ambient as the device gets it: 0x40 is 64 of 255, or 0.251.
  const double ga = 64 / 255.0;

  // One light and the way the quad is lit by it. Directional cases leave height, range and the
  // three attenuation factors at 0, and the expected value below does not use them.
  struct Case {
    const char* name;
    std::uint32_t type;
    Vector3 direction;  // directional lights
    float height;       // point lights: distance in front of the quad's centre
    float range, a0, a1, a2;
    bool vertexColor;
  } cases[] = {
      {"directional", D3DLIGHT_DIRECTIONAL, {1, 0, 2}, 0, 0, 0, 0, 0, false},
      {"directional from behind", D3DLIGHT_DIRECTIONAL, {0, 0, -1}, 0, 0, 0, 0, 0, false},
      {"directional, vertex colour", D3DLIGHT_DIRECTIONAL, {1, 0, 2}, 0, 0, 0, 0, 0, true},
      {"point, constant", D3DLIGHT_POINT, {}, 3, 100, 1, 0, 0, false},
      {"point, linear", D3DLIGHT_POINT, {}, 3, 100, 0, 0.4f, 0, false},
      {"point, quadratic", D3DLIGHT_POINT, {}, 3, 100, 0.5f, 0, 0.05f, false},
      {"point, out of range", D3DLIGHT_POINT, {}, 3, 4, 1, 0, 0, false},
  };
  // The corners sit at (±2, ±2, 5). With the 90° view, depth 5 shows −5 to 5, so the quad covers
  // the middle of the screen, pixel (16, 16) included.
  const float s = 2.0f, z = 5.0f;  // the quad's half-size and distance
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3DLIGHT8 light;
    light.Type = c.type;
    light.Diffuse = {1.0f, 0.5f, 1.0f, 1.0f};
    light.Ambient = {0.1f, 0.1f, 0.1f, 0.0f};
    light.Direction = c.direction;
    // The quad is at depth 5 and faces the camera, so a height of 3 puts the light at z = 2,
    // between the camera and the quad.
    light.Position = {0, 0, z - c.height};
    light.Range = c.range;
    light.Attenuation0 = c.a0;
    light.Attenuation1 = c.a1;
    light.Attenuation2 = c.a2;
    // Light 0 is replaced in each round, so no more than one light is ever active and no earlier
    // case adds to the sum.
    ASSERT_EQ(device->SetLight(0, light), S_OK);
    ASSERT_EQ(device->LightEnable(0, true), S_OK);

    // Every corner sees the light alike, so the quad is one colour.
    double ndotl = 0, attenuation = 1;
    bool reached = true;
    if (c.type == D3DLIGHT_DIRECTIONAL) {
      // Direction is the way the light travels; the formula needs the way back to it. For {1, 0,
      // 2} the product with the normal is 2 / √5 = 0.894, so red is 0.05 + 0.2 × (0.251 + 0.1) +
      // 0.8 × 0.894 = 0.836. A light from behind gives −1, which is held at 0.
      Vector3 l = -Vec3Normalize(c.direction);
      ndotl = std::max(0.0f, Vec3Dot({0, 0, -1}, l));
    } else {
      // Lighting is worked out at the corners, so the distance is that from the light to a corner:
      // √(2 × 4 + 9) = 4.123. A range of 4 therefore misses the quad although its centre is just 3
      // away. In the linear case N·L is 3 / 4.123 = 0.728 and the attenuation 1 / (0.4 × 4.123) =
      // 0.606.
      double d = std::sqrt(2 * s * s + c.height * c.height);
      reached = d <= c.range;
      ndotl = c.height / d;
      attenuation = 1.0 / (c.a0 + c.a1 * d + c.a2 * d * d);
    }
    Rgba md =
        c.vertexColor ? Rgba{0x20 / 255.0, 0x80 / 255.0, 0xFF / 255.0, 1} : Rgba{0.8, 0.6, 0.4, 1};
    // Beyond the range a light adds nothing, neither diffuse nor ambient. Within it, a point
    // light's ambient part fades with distance just as its diffuse part does.
    double la = reached ? 0.1 * attenuation : 0.0;
    double k = reached ? ndotl * attenuation : 0.0;
    auto channel = [&](double me, double mdc, double ld) {
      // The material's ambient is 0.2 in all three channels, which is why it stands here as a
      // plain number. Sums above 1 are cut off, as the colour would be on screen.
      return std::clamp(me + 0.2 * (ga + la) + mdc * ld * k, 0.0, 1.0);
    };
    Rgba want{channel(0.05, md.r, 1.0), channel(0, md.g, 0.5), channel(0, md.b, 1.0), 1.0};

    Clear(0xFF000000);
    if (c.vertexColor) {
      // Stage 0 takes its alpha from the (missing, so white) texture: the result is opaque.
      const std::uint32_t color = 0x402080FF;
      Draw<NormalColorVertex>(kNormalColorFvf, D3DPT_TRIANGLESTRIP,
                              {{-s, -s, z, 0, 0, -1, color, 0, 0},
                               {-s, s, z, 0, 0, -1, color, 0, 0},
                               {s, -s, z, 0, 0, -1, color, 0, 0},
                               {s, s, z, 0, 0, -1, color, 0, 0}},
                              2);
    } else {
      Draw<NormalVertex>(kNormalFvf, D3DPT_TRIANGLESTRIP,
                         {{-s, -s, z, 0, 0, -1, 0, 0},
                          {-s, s, z, 0, 0, -1, 0, 0},
                          {s, -s, z, 0, 0, -1, 0, 0},
                          {s, s, z, 0, 0, -1, 0, 0}},
                         2);
    }
    EXPECT_TRUE(Near(Pixel(16, 16), want));
  }

  // Normals turn with the world transform: the quad built facing away and turned round
  // is lit as the one above.
  ASSERT_EQ(device->SetTransform(D3DTS_WORLD, MatrixRotationY(kPi)), S_OK);
  // Half a turn takes the quad from z = −5 to z = 5 and its normal from +z to −z, so it faces the
  // light fully and N·L is 1. The turn also reverses the winding on screen, which is harmless here
  // because culling is off. The light's type is left at the struct's default, and the expected
  // value is that of a directional light.
  D3DLIGHT8 light;
  light.Diffuse = {1.0f, 0.5f, 1.0f, 1.0f};
  light.Ambient = {0.1f, 0.1f, 0.1f, 0.0f};
  light.Direction = {0, 0, 1};
  ASSERT_EQ(device->SetLight(0, light), S_OK);
  Clear(0xFF000000);
  Draw<NormalVertex>(kNormalFvf, D3DPT_TRIANGLESTRIP,
                     {{-s, -s, -z, 0, 0, 1, 0, 0},
                      {-s, s, -z, 0, 0, 1, 0, 0},
                      {s, -s, -z, 0, 0, 1, 0, 0},
                      {s, s, -z, 0, 0, 1, 0, 0}},
                     2);
  EXPECT_TRUE(Near(Pixel(16, 16), {0.05 + 0.2 * (ga + 0.1) + 0.8, 0.2 * (ga + 0.1) + 0.6 * 0.5,
                                   0.2 * (ga + 0.1) + 0.4, 1.0}));

  // Unlit vertices keep their colour, or are white without one.
  Set(D3DRS_LIGHTING, 0);
  // The quads below are built at positive z again; with the half turn still set they would end up
  // behind the camera.
  ASSERT_EQ(device->SetTransform(D3DTS_WORLD, MatrixIdentity()), S_OK);
  Clear(0xFF000000);
  Draw<NormalVertex>(kNormalFvf, D3DPT_TRIANGLESTRIP,
                     {{-s, -s, z, 0, 0, -1, 0, 0},
                      {-s, s, z, 0, 0, -1, 0, 0},
                      {s, -s, z, 0, 0, -1, 0, 0},
                      {s, s, z, 0, 0, -1, 0, 0}},
                     2);
  EXPECT_EQ(Pixel(16, 16), 0xFFFFFFFFu);
  Clear(0xFF000000);
  Draw<NormalColorVertex>(kNormalColorFvf, D3DPT_TRIANGLESTRIP,
                          {{-s, -s, z, 0, 0, -1, 0xFF2080FF, 0, 0},
                           {-s, s, z, 0, 0, -1, 0xFF2080FF, 0, 0},
                           {s, -s, z, 0, 0, -1, 0xFF2080FF, 0, 0},
                           {s, s, z, 0, 0, -1, 0xFF2080FF, 0, 0}},
                          2);
  // The material and the light are still set at this point, so the exact colours also show that
  // neither is used once lighting is off.
  EXPECT_EQ(Pixel(16, 16), 0xFF2080FFu);
}

// Linear vertex fog on view-space depth: f = (end − z) / (end − start), colour =
// f × colour + (1 − f) × fog colour; screen vertices are never fogged.
TEST_F(GLDeviceTest, FogsByViewDepth) {
  // The camera looks along +z from the origin and no world or view transform is set, so a vertex's
  // z is its view depth.
  UsePerspective();
  Set(D3DRS_FOGENABLE, 1);
  // Fog is pure red and the quads are pure blue, so red reads as 1 − f and blue as f. The fog
  // colour's alpha is 0, yet the result must stay opaque: fog does not touch alpha.
  Set(D3DRS_FOGCOLOR, 0x00FF0000);
  // Render states are 32-bit integers, so the two distances are handed over as the bits of a
  // float.
  Set(D3DRS_FOGSTART, FloatToDword(10.0f));
  Set(D3DRS_FOGEND, FloatToDword(50.0f));
  // With start 10 and end 50, depth 30 gives (50 − 30) / 40 = 0.5 and depth 40 gives 0.25. Depth 5
  // would give 1.125 and depth 60 −0.25; both are held to 0..1. With both modes off there is no
  // fog, although fog itself is enabled.
  struct Case {
    std::uint32_t vertexMode, tableMode;
    float depth;
    double f;
  } cases[] = {
      {D3DFOG_LINEAR, D3DFOG_NONE, 30, 0.5}, {D3DFOG_LINEAR, D3DFOG_NONE, 5, 1.0},
      {D3DFOG_LINEAR, D3DFOG_NONE, 60, 0.0}, {D3DFOG_LINEAR, D3DFOG_NONE, 40, 0.25},
      {D3DFOG_NONE, D3DFOG_LINEAR, 30, 0.5},  // per pixel
      {D3DFOG_NONE, D3DFOG_NONE, 30, 1.0},
  };
  for (const Case& c : cases) {
    Set(D3DRS_FOGVERTEXMODE, c.vertexMode);
    Set(D3DRS_FOGTABLEMODE, c.tableMode);
    Clear(0xFF000000);
    // The quad grows with its depth, so after the projection it covers the middle half of the
    // screen in every case.
    float s = c.depth * 0.5f;
    Draw<ColorVertex>(kColorFvf, D3DPT_TRIANGLESTRIP,
                      {{-s, -s, c.depth, 0xFF0000FF, 0, 0},
                       {-s, s, c.depth, 0xFF0000FF, 0, 0},
                       {s, -s, c.depth, 0xFF0000FF, 0, 0},
                       {s, s, c.depth, 0xFF0000FF, 0, 0}},
                      2);
    EXPECT_TRUE(Near(Pixel(16, 16), {1 - c.f, 0, c.f, 1}))
        << "depth " << c.depth << " vertex mode " << c.vertexMode << " table mode " << c.tableMode;
  }
  // The last case left both fog modes off. Fog has to be on again here, or the screen quad would
  // keep its colour for the wrong reason.
  Set(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  Set(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  Clear(0xFF000000);
  DrawFullScreen(0xFF0000FF);
  EXPECT_EQ(Pixel(16, 16), 0xFF0000FFu);
}

// The alpha test compares the 0..255 alpha with the reference by every function.
TEST_F(GLDeviceTest, AlphaTestComparesWithTheReference) {
  // Without a texture the stage's texture alpha reads as 1, so alpha is taken from the vertex
  // colour; 0x80 then reaches the test as 128.
  Stage(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  Set(D3DRS_ALPHATESTENABLE, 1);
  const std::uint32_t refs[3] = {127, 128, 129};
  struct Case {
    std::uint32_t func;
    bool passes[3];  // alpha 128 against 127, 128, 129
  } cases[] = {
      {D3DCMP_NEVER, {false, false, false}},      {D3DCMP_LESS, {false, false, true}},
      {D3DCMP_EQUAL, {false, true, false}},       {D3DCMP_LESSEQUAL, {false, true, true}},
      {D3DCMP_GREATER, {true, false, false}},     {D3DCMP_NOTEQUAL, {true, false, true}},
      {D3DCMP_GREATEREQUAL, {true, true, false}}, {D3DCMP_ALWAYS, {true, true, true}},
  };
  for (const Case& c : cases) {
    Set(D3DRS_ALPHAFUNC, c.func);
    for (int r = 0; r < 3; ++r) {
      Set(D3DRS_ALPHAREF, refs[r]);
      Clear(0xFF000000);
      DrawFullScreen(0x80FFFFFF);
      // Blending is off, so a fragment that passes replaces the pixel with 0x80FFFFFF, and one
      // that fails leaves the cleared black.
      EXPECT_EQ(Pixel(5, 5) != 0xFF000000u, c.passes[r])
          << "function " << c.func << " reference " << refs[r];
    }
  }
}

// The expected weight of one channel (0 to 3 for red, green, blue, alpha), from the values before
// blending. The saturating factor is min(source alpha, 1 − destination alpha) for colours and 1
// for alpha. The two BOTH modes are not handled here; the caller replaces them with a pair of
// plain factors first.
double Factor(std::uint32_t blend, int channel, Rgba src, Rgba dst) {
  double s[4] = {src.r, src.g, src.b, src.a}, d[4] = {dst.r, dst.g, dst.b, dst.a};
  switch (blend) {
    case D3DBLEND_ZERO:
      return 0;
    case D3DBLEND_ONE:
      return 1;
    case D3DBLEND_SRCCOLOR:
      return s[channel];
    case D3DBLEND_INVSRCCOLOR:
      return 1 - s[channel];
    case D3DBLEND_SRCALPHA:
      return src.a;
    case D3DBLEND_INVSRCALPHA:
      return 1 - src.a;
    case D3DBLEND_DESTALPHA:
      return dst.a;
    case D3DBLEND_INVDESTALPHA:
      return 1 - dst.a;
    case D3DBLEND_DESTCOLOR:
      return d[channel];
    case D3DBLEND_INVDESTCOLOR:
      return 1 - d[channel];
    case D3DBLEND_SRCALPHASAT:
      return channel == 3 ? 1 : std::min(src.a, 1 - dst.a);
    default:
      return 0;
  }
}

// result = source × source factor + destination × destination factor, per channel,
// alpha included; destination alpha is the back buffer's own.
TEST_F(GLDeviceTest, BlendsWithEveryFactor) {
  // As fractions the source is 0.753, 0.502, 0.125 with alpha 0.251, the destination 0.251, 0.125,
  // 0.063 with alpha 0.502. Ordinary alpha blending, for example, gives red 0.753 × 0.251 + 0.251
  // × 0.749 = 0.377.
  const std::uint32_t source = 0x40C08020, destination = 0x80402010;
  struct Case {
    std::uint32_t src, dst;
  } cases[] = {
      {D3DBLEND_ONE, D3DBLEND_ZERO},
      {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
      {D3DBLEND_ONE, D3DBLEND_ONE},
      {D3DBLEND_SRCCOLOR, D3DBLEND_DESTALPHA},
      {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
      {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
      {D3DBLEND_INVDESTALPHA, D3DBLEND_ONE},
      {D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR},
      {D3DBLEND_INVDESTCOLOR, D3DBLEND_DESTCOLOR},
      {D3DBLEND_SRCALPHASAT, D3DBLEND_ONE},
      {D3DBLEND_BOTHSRCALPHA, D3DBLEND_ONE},
      {D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ONE},
  };
  // Makes the vertex colour's alpha the source alpha; the missing texture would supply 1 instead.
  Stage(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  Set(D3DRS_ALPHABLENDENABLE, 1);
  for (const Case& c : cases) {
    Set(D3DRS_SRCBLEND, c.src);
    Set(D3DRS_DESTBLEND, c.dst);
    Clear(destination);
    DrawFullScreen(source);
    Rgba s = Channels(source), d = Channels(destination);
    std::uint32_t srcFactor = c.src, dstFactor = c.dst;
    // A BOTH mode given as the source factor fixes both factors. The ONE set as destination factor
    // in those two cases must have no effect, so the expected value drops it.
    if (c.src == D3DBLEND_BOTHSRCALPHA)
      srcFactor = D3DBLEND_SRCALPHA, dstFactor = D3DBLEND_INVSRCALPHA;
    if (c.src == D3DBLEND_BOTHINVSRCALPHA)
      srcFactor = D3DBLEND_INVSRCALPHA, dstFactor = D3DBLEND_SRCALPHA;
    double out[4], in[4] = {s.r, s.g, s.b, s.a}, old[4] = {d.r, d.g, d.b, d.a};
    for (int ch = 0; ch < 4; ++ch)
      out[ch] = std::min(
          1.0, in[ch] * Factor(srcFactor, ch, s, d) + old[ch] * Factor(dstFactor, ch, s, d));
    EXPECT_TRUE(Near(Pixel(9, 9), {out[0], out[1], out[2], out[3]}))
        << "source factor " << c.src << ", destination factor " << c.dst;
  }

  // Without alpha in the back buffer, destination alpha is 1: the sun's blend adds its
  // colour squared.
  Create(Parameters(D3DFMT_X8R8G8B8));
  // The new device starts with default states, so blending has to be set up again. The source
  // alpha is left alone, since neither of these two factors reads it.
  Set(D3DRS_ALPHABLENDENABLE, 1);
  Set(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
  Set(D3DRS_DESTBLEND, D3DBLEND_DESTALPHA);
  Clear(destination);
  DrawFullScreen(source);
  Rgba s = Channels(source), d = Channels(destination);
  // Red is 0.753² + 0.251 = 0.818. The stored 0x80 of the clear colour must count as 1, for the
  // blend and for the alpha read back.
  EXPECT_TRUE(Near(Pixel(9, 9), {s.r * s.r + d.r, s.g * s.g + d.g, s.b * s.b + d.b, 1.0}));
}

// Texture stages: the operations and arguments the game uses, and a missing texture reads
// as opaque white.
TEST_F(GLDeviceTest, CombinesTextureStages) {
  // As fractions the texel is 1, 0.502, 0.251 with alpha 0.502, the vertex colour 0.251, 0.502,
  // 0.125 with alpha 0.753, and the factor is pure green with alpha 0.376. The channels differ
  // enough that a swapped argument or channel shows in most cases.
  const std::uint32_t texel = 0x80FF8040, diffuse = 0xC0408020, factor = 0x6000FF00;
  auto texture = MakeTexture(1, 1, D3DFMT_A8R8G8B8, {texel});
  Rgba t = Channels(texel), d = Channels(diffuse);
  auto clamp1 = [](double v) { return std::clamp(v, 0.0, 1.0); };
  // The first six states belong to stage 0. Stage 1 is off except in the last case, which
  // multiplies the result of stage 0 by the vertex colour. In the complement case, green is (1 −
  // 0.502) × 0.753 = 0.375 and alpha 1 − 0.753 = 0.247.
  struct Case {
    const char* name;
    bool textured;
    std::uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    std::uint32_t stage1ColorOp;
    Rgba want;
  } cases[] = {
      {"modulate",
       true,
       D3DTOP_MODULATE,
       D3DTA_TEXTURE,
       D3DTA_DIFFUSE,
       D3DTOP_SELECTARG1,
       D3DTA_TEXTURE,
       D3DTA_DIFFUSE,
       D3DTOP_DISABLE,
       {t.r * d.r, t.g * d.g, t.b * d.b, t.a}},
      {"modulate alpha",
       true,
       D3DTOP_SELECTARG1,
       D3DTA_TEXTURE,
       D3DTA_DIFFUSE,
       D3DTOP_MODULATE,
       D3DTA_TEXTURE,
       D3DTA_DIFFUSE,
       D3DTOP_DISABLE,
       {t.r, t.g, t.b, t.a * d.a}},
      {"select diffuse", true, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2,
       D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, d},
      {"add",
       true,
       D3DTOP_ADD,
       D3DTA_TEXTURE,
       D3DTA_DIFFUSE,
       D3DTOP_ADD,
       D3DTA_TEXTURE,
       D3DTA_DIFFUSE,
       D3DTOP_DISABLE,
       {clamp1(t.r + d.r), clamp1(t.g + d.g), clamp1(t.b + d.b), clamp1(t.a + d.a)}},
      {"disabled stage passes diffuse", true, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
       D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, d},
      {"missing texture modulates as white",
       false,
       D3DTOP_MODULATE,
       D3DTA_TEXTURE,
       D3DTA_DIFFUSE,
       D3DTOP_SELECTARG1,
       D3DTA_TEXTURE,
       D3DTA_DIFFUSE,
       D3DTOP_DISABLE,
       {d.r, d.g, d.b, 1.0}},
      {"complement and replicate",
       true,
       D3DTOP_MODULATE,
       D3DTA_TEXTURE | D3DTA_COMPLEMENT,
       D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE,
       D3DTOP_SELECTARG1,
       D3DTA_DIFFUSE | D3DTA_COMPLEMENT,
       D3DTA_DIFFUSE,
       D3DTOP_DISABLE,
       {(1 - t.r) * d.a, (1 - t.g) * d.a, (1 - t.b) * d.a, 1 - d.a}},
      {"texture factor",
       true,
       D3DTOP_MODULATE,
       D3DTA_TEXTURE,
       D3DTA_TFACTOR,
       D3DTOP_SELECTARG2,
       D3DTA_TEXTURE,
       D3DTA_TFACTOR,
       D3DTOP_DISABLE,
       {0, t.g, 0, 0x60 / 255.0}},
      {"blend by texture alpha",
       true,
       D3DTOP_BLENDTEXTUREALPHA,
       D3DTA_TEXTURE,
       D3DTA_DIFFUSE,
       D3DTOP_SELECTARG1,
       D3DTA_TEXTURE,
       D3DTA_DIFFUSE,
       D3DTOP_DISABLE,
       {t.r * t.a + d.r * (1 - t.a), t.g * t.a + d.g * (1 - t.a), t.b * t.a + d.b * (1 - t.a),
        t.a}},
      {"second stage on the current colour",
       true,
       D3DTOP_SELECTARG1,
       D3DTA_TEXTURE,
       D3DTA_DIFFUSE,
       D3DTOP_SELECTARG1,
       D3DTA_TEXTURE,
       D3DTA_DIFFUSE,
       D3DTOP_MODULATE,
       {t.r * d.r, t.g * d.g, t.b * d.b, t.a}},
  };
  Set(D3DRS_TEXTUREFACTOR, factor);
  for (const Case& c : cases) {
    // Stage states outlast a draw, so each case writes the full set again and nothing carries over
    // from the one before. A null texture unbinds the last one.
    ASSERT_EQ(device->SetTexture(0, c.textured ? texture.get() : nullptr), S_OK);
    Stage(0, D3DTSS_COLOROP, c.colorOp);
    Stage(0, D3DTSS_COLORARG1, c.colorArg1);
    Stage(0, D3DTSS_COLORARG2, c.colorArg2);
    Stage(0, D3DTSS_ALPHAOP, c.alphaOp);
    Stage(0, D3DTSS_ALPHAARG1, c.alphaArg1);
    Stage(0, D3DTSS_ALPHAARG2, c.alphaArg2);
    Stage(1, D3DTSS_COLOROP, c.stage1ColorOp);
    // CURRENT is what stage 0 produced. Only stage 1's colour operation is set; the last case
    // expects stage 0's alpha to come through unchanged.
    Stage(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    Stage(1, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    Clear(0xFF000000);
    DrawFullScreen(diffuse);
    EXPECT_TRUE(Near(Pixel(7, 7), c.want)) << c.name;
  }
}

// Texels as the formats store them, point and linear filtering, and mip levels.
TEST_F(GLDeviceTest, SamplesTexturesByFormatAndFilter) {
  Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Short channels are widened by repeating their bits: in 0x8F4F, alpha 8 becomes 0x88 and green
  // 4 becomes 0x44. Formats with an X in place of alpha read as opaque even though the unused bits
  // are 0, while A1R5G5B5 with its top bit clear gives alpha 0.
  struct FormatCase {
    std::uint32_t format, texel, want;
  } formats[] = {
      {D3DFMT_A8R8G8B8, 0x80FF4020, 0x80FF4020}, {D3DFMT_X8R8G8B8, 0x00FF4020, 0xFFFF4020},
      {D3DFMT_A4R4G4B4, 0x8F4F, 0x88FF44FF},     {D3DFMT_A1R5G5B5, 0x7C00, 0x00FF0000},
      {D3DFMT_X1R5G5B5, 0x001F, 0xFF0000FF},     {D3DFMT_R5G6B5, 0x07E0, 0xFF00FF00},
  };
  for (const FormatCase& f : formats) {
    auto texture = MakeTexture(1, 1, f.format, {f.texel});
    ASSERT_EQ(device->SetTexture(0, texture.get()), S_OK);
    Clear(0xFF000000);
    DrawFullScreen(0xFFFFFFFF);
    EXPECT_EQ(Pixel(3, 3), f.want) << "format " << f.format;
    // Locked again, each format gives its texel back exactly, unused bits included.
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, locked, D3DLOCK_READONLY), S_OK);
    // Starts at 0 because the 16-bit formats fill two bytes only; the rest must be zero to compare
    // equal with the texel.
    std::uint32_t back = 0;
    std::memcpy(&back, locked.bits, FormatBytesPerPixel(f.format));
    EXPECT_EQ(back, f.texel) << "format " << f.format;
    ASSERT_EQ(texture->UnlockRect(0), S_OK);
  }

  // Two texels, black and white, across the screen: pixel 15 lies 0.47 of the way.
  auto ramp = MakeTexture(2, 1, D3DFMT_A8R8G8B8, {0xFF000000, 0xFFFFFFFF});
  ASSERT_EQ(device->SetTexture(0, ramp.get()), S_OK);
  Stage(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  Stage(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  DrawFullScreen(0xFFFFFFFF);
  // Pixel 15 samples at 15.5 / 32 × 2 = 0.97 texels, still in the black one, and pixel 16 at 1.03,
  // in the white one.
  EXPECT_EQ(Pixel(15, 3), 0xFF000000u);
  EXPECT_EQ(Pixel(16, 3), 0xFFFFFFFFu);
  Stage(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  DrawFullScreen(0xFFFFFFFF);
  // Linear filtering runs between texel centres, which lie at 0.5 and 1.5. Pixel 15 is at 0.969,
  // so white has a share of 0.469.
  double g = 15.5 / 32 * 2 - 0.5;
  EXPECT_TRUE(Near(Pixel(15, 3), {g, g, g, 1}, 3));

  // A 2 × 2 texture on a 1 × 1 quad needs its second level.
  std::shared_ptr<Texture> mipped;
  ASSERT_EQ(device->CreateTexture(2, 2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, mipped), S_OK);
  // Each level is one flat colour, so the pixel tells which level was read, whatever the filter
  // inside a level does.
  const std::uint32_t colors[2] = {0xFFFF0000, 0xFF00FF00};
  for (std::uint32_t level = 0; level < 2; ++level) {
    LockedRect locked;
    ASSERT_EQ(mipped->LockRect(level, locked, 0), S_OK);
    std::uint32_t side = 2 >> level;
    for (std::uint32_t y = 0; y < side; ++y)
      for (std::uint32_t x = 0; x < side; ++x)
        std::memcpy(static_cast<std::byte*>(locked.bits) + y * locked.pitch + x * 4, &colors[level],
                    4);
    ASSERT_EQ(mipped->UnlockRect(level), S_OK);
  }
  ASSERT_EQ(device->SetTexture(0, mipped.get()), S_OK);
  for (std::uint32_t mip : {D3DTEXF_NONE, D3DTEXF_POINT}) {
    Stage(0, D3DTSS_MIPFILTER, mip);
    Clear(0xFF000000);
    // The whole texture falls on pixel 5, so one pixel step crosses two texels and the wanted
    // level is log2(2) = 1. Without a mip filter level 0 is read all the same.
    DrawScreenQuad(4.5f, 4.5f, 5.5f, 5.5f, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(5, 5), colors[mip == D3DTEXF_NONE ? 0 : 1]) << "mip filter " << mip;
  }
}

// Camera-space normals as texture coordinates through the texture matrix, as the shimmer
// pass uses them: with the normal facing the camera, the matrix's fourth row picks the texel.
TEST_F(GLDeviceTest, GeneratesCoordinatesFromCameraSpaceNormals) {
  UsePerspective();
  auto texture =
      MakeTexture(2, 2, D3DFMT_A8R8G8B8, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  ASSERT_EQ(device->SetTexture(0, texture.get()), S_OK);
  Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // The vertices' own coordinates are all 0 and would pick the red texel every time; the other
  // three colours appear only if the coordinates really come from the normal.
  Stage(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
  Stage(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  struct Case {
    float tx, ty;
    std::uint32_t want;
  } cases[] = {{0.25f, 0.25f, 0xFFFF0000},
               {0.75f, 0.25f, 0xFF00FF00},
               {0.25f, 0.75f, 0xFF0000FF},
               {0.75f, 0.75f, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    // The normal counts as the row vector (x, y, z, 1), so u = x × m[0][0] + y × m[1][0] + z ×
    // m[2][0] + m[3][0]. Facing the camera it is (0, 0, −1), and as m[2][0] is 0 this leaves tx; v
    // likewise leaves ty. A value of 0.25 lies in the first of two texels, 0.75 in the second.
    Matrix m = MatrixIdentity();
    m.m[0][0] = 0;
    m.m[1][1] = 0.7f;  // v also takes the normal's y, which is 0 here
    m.m[3][0] = c.tx;
    m.m[3][1] = c.ty;
    ASSERT_EQ(device->SetTransform(D3DTS_TEXTURE0, m), S_OK);
    Clear(0xFF000000);
    Draw<NormalVertex>(kNormalFvf, D3DPT_TRIANGLESTRIP,
                       {{-2, -2, 5, 0, 0, -1, 0, 0},
                        {-2, 2, 5, 0, 0, -1, 0, 0},
                        {2, -2, 5, 0, 0, -1, 0, 0},
                        {2, 2, 5, 0, 0, -1, 0, 0}},
                       2);
    EXPECT_EQ(Pixel(16, 16), c.want) << c.tx << ", " << c.ty;
  }
}

TEST_F(GLDeviceTest, CopiesRectanglesIntoAndOutOfTheBackBuffer) {
  Clear(0xFF000000);
  std::shared_ptr<Surface> picture, back, wide;
  ASSERT_EQ(device->CreateImageSurface(4, 3, D3DFMT_A8R8G8B8, picture), S_OK);
  LockedRect locked;
  ASSERT_EQ(picture->LockRect(locked, 0), S_OK);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      // Every pixel carries its own column in red and its row in green, so a shifted, flipped or
      // transposed copy would be noticed.
      std::uint32_t v = 0xFF000000u | std::uint32_t(x) << 16 | std::uint32_t(y) << 8 | 0x55;
      std::memcpy(static_cast<std::byte*>(locked.bits) + y * locked.pitch + x * 4, &v, 4);
    }
  ASSERT_EQ(picture->UnlockRect(), S_OK);
  ASSERT_EQ(device->GetBackBuffer(back), S_OK);
  SurfacePoint at{10, 5};
  ASSERT_EQ(device->CopyRects(*picture, nullptr, *back, &at), S_OK);
  auto pixels = Pixels();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(pixels[std::size_t(5 + y) * kSize + 10 + x],
                0xFF000000u | std::uint32_t(x) << 16 | std::uint32_t(y) << 8 | 0x55);
  // The pixel just above the copy and the one just right of it, column 10 + 4, must still be
  // black.
  EXPECT_EQ(pixels[4 * kSize + 10], 0xFF000000u);
  EXPECT_EQ(pixels[5 * kSize + 14], 0xFF000000u);

  // A part of the back buffer into a 16-bit image.
  std::shared_ptr<Surface> small;
  ASSERT_EQ(device->CreateImageSurface(2, 2, D3DFMT_R5G6B5, small), S_OK);
  // Right and bottom are exclusive, so this is columns 11 and 12 of rows 6 and 7. The first pixel
  // copied is the picture's (1, 1), 0xFF010155.
  SurfaceRect part{11, 6, 13, 8};
  SurfacePoint origin{0, 0};
  ASSERT_EQ(device->CopyRects(*back, &part, *small, &origin), S_OK);
  ASSERT_EQ(small->LockRect(locked, 0), S_OK);
  std::uint16_t first;
  std::memcpy(&first, locked.bits, 2);
  small->UnlockRect();
  // Blue 0x55 is 85, and 85 >> 3 = 10 fills the low five bits.
  EXPECT_EQ(first, std::uint16_t(0x55 >> 3));  // red 1 and green 1 vanish in 5 and 6 bits
}

TEST_F(GLDeviceTest, ResetRebuildsTheBackBufferAndKeepsManagedObjects) {
  auto texture = MakeTexture(1, 1, D3DFMT_A8R8G8B8, {0xFF00FF00});
  std::shared_ptr<VertexBuffer> dynamic;
  ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(RhwVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                       kRhwFvf, D3DPOOL_DEFAULT, dynamic),
            S_OK);
  PresentParameters p = Parameters();
  p.backBufferWidth = 48;
  p.backBufferHeight = 40;
  // A live buffer in the default pool blocks a reset; the managed texture does not. The call must
  // fail cleanly enough that the same reset succeeds once the buffer is gone.
  EXPECT_EQ(device->Reset(p), D3DERR_INVALIDCALL);
  dynamic.reset();
  ASSERT_EQ(device->Reset(p), S_OK);
  D3DVIEWPORT8 viewport;
  device->GetViewport(viewport);
  EXPECT_EQ(viewport, (D3DVIEWPORT8{0, 0, 48, 40, 0.0f, 1.0f}));
  std::uint32_t cull = 0;
  device->GetRenderState(D3DRS_CULLMODE, cull);
  // The fixture had switched culling off, so reading CCW shows that the reset put the render
  // states back to their defaults.
  EXPECT_EQ(cull, D3DCULL_CCW);
  // The texture object was made before the reset and is bound again without being refilled; the
  // green read below comes from its kept contents.
  ASSERT_EQ(device->SetTexture(0, texture.get()), S_OK);
  ASSERT_EQ(device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f), S_OK);
  // Edges for 48 × 40 pixels, and culling is on again: the quad is still drawn because its strip
  // runs clockwise. The last pixel, 39 × 48 + 47, proves that the full new size is covered.
  DrawScreenQuad(-0.5f, -0.5f, 47.5f, 39.5f, 0xFFFFFFFF);
  auto pixels = Pixels();
  ASSERT_EQ(pixels.size(), 48u * 40u);
  EXPECT_EQ(pixels[39 * 48 + 47], 0xFF00FF00u);
}

// A dynamic buffer refilled with discard between draws: each draw shows what was in the
// buffer when it was made.
TEST_F(GLDeviceTest, DiscardRefillsDoNotDisturbEarlierDraws) {
  std::shared_ptr<VertexBuffer> buffer;
  ASSERT_EQ(device->CreateVertexBuffer(8 * sizeof(RhwVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                       kRhwFvf, D3DPOOL_DEFAULT, buffer),
            S_OK);
  std::shared_ptr<IndexBuffer> indices;
  ASSERT_EQ(device->CreateIndexBuffer(12, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                      D3DPOOL_DEFAULT, indices),
            S_OK);
  void* data = nullptr;
  ASSERT_EQ(indices->Lock(0, 0, &data, D3DLOCK_DISCARD), S_OK);
  // Two triangles over corners laid out as in the strip quads. The second starts 2, 1, so both run
  // the same way round.
  const std::uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(data, quad, sizeof quad);
  ASSERT_EQ(indices->Unlock(), S_OK);
  ASSERT_EQ(device->SetVertexShader(kRhwFvf), S_OK);
  ASSERT_EQ(device->SetStreamSource(0, buffer.get(), sizeof(RhwVertex)), S_OK);
  ASSERT_EQ(device->SetIndices(indices.get(), 0), S_OK);
  Clear(0xFF000000);
  ASSERT_EQ(device->BeginScene(), S_OK);
  struct Fill {
    float x0, x1;
    std::uint32_t color;
  } fills[] = {{0, 10, 0xFFFF0000}, {20, 30, 0xFF00FF00}};
  for (const Fill& f : fills) {
    // Both rounds write the same bytes at the start of the buffer within one scene. If the first
    // draw saw the second contents, the red quad would be missing at (5, 5) and green drawn twice.
    ASSERT_EQ(buffer->Lock(0, 4 * sizeof(RhwVertex), &data, D3DLOCK_DISCARD), S_OK);
    RhwVertex v[4] = {{f.x0, 10, 0.5f, 1, f.color, 0, 0},
                      {f.x0, 0, 0.5f, 1, f.color, 0, 0},
                      {f.x1, 10, 0.5f, 1, f.color, 0, 0},
                      {f.x1, 0, 0.5f, 1, f.color, 0, 0}};
    std::memcpy(data, v, sizeof v);
    ASSERT_EQ(buffer->Unlock(), S_OK);
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), S_OK);
  }
  ASSERT_EQ(device->EndScene(), S_OK);
  EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u);
  EXPECT_EQ(Pixel(25, 5), 0xFF00FF00u);
  // The bindings are cleared before the local buffers go out of scope. The same is done at the end
  // of the next test.
  ASSERT_EQ(device->SetStreamSource(0, nullptr, 0), S_OK);
  ASSERT_EQ(device->SetIndices(nullptr, 0), S_OK);
}

// A static buffer written once keeps no memory copy; locked again (here only its second
// quad, not discarded) it gives back what it holds, and a write of part of it leaves the
// rest drawing as before, also when it is written again and again.
TEST_F(GLDeviceTest, StaticBuffersGiveBackTheirBytesWhenLockedAgain) {
  std::shared_ptr<VertexBuffer> buffer;
  ASSERT_EQ(device->CreateVertexBuffer(8 * sizeof(RhwVertex), D3DUSAGE_WRITEONLY, kRhwFvf,
                                       D3DPOOL_DEFAULT, buffer),
            S_OK);
  auto quad = [](float x0, float x1, std::uint32_t color) {
    return std::array<RhwVertex, 4>{{{x0, 10, 0.5f, 1, color, 0, 0},
                                     {x0, 0, 0.5f, 1, color, 0, 0},
                                     {x1, 10, 0.5f, 1, color, 0, 0},
                                     {x1, 0, 0.5f, 1, color, 0, 0}}};
  };
  // One buffer holds two quads: vertices 0 to 3 are the red one on the left, 4 to 7 the green one
  // on the right.
  std::array<RhwVertex, 8> both{};
  const auto red = quad(0, 10, 0xFFFF0000), green = quad(20, 30, 0xFF00FF00);
  std::copy(red.begin(), red.end(), both.begin());
  std::copy(green.begin(), green.end(), both.begin() + 4);
  void* data = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, &data, 0), S_OK);
  std::memcpy(data, both.data(), sizeof both);
  ASSERT_EQ(buffer->Unlock(), S_OK);
  for (std::uint32_t blue : {0xFF0000FFu, 0xFF0000F0u}) {
    SCOPED_TRACE(blue);
    // Offset and size are in bytes: 4 vertices of 28 bytes skip the red quad and lock just the
    // second.
    ASSERT_EQ(buffer->Lock(4 * sizeof(RhwVertex), 4 * sizeof(RhwVertex), &data, 0), S_OK);
    RhwVertex held[4];
    std::memcpy(held, data, sizeof held);
    // The first round must find the green written at the start, the second the blue of the first
    // round. So both the original upload and a partial rewrite have to be readable.
    EXPECT_EQ(held[3].color, blue == 0xFF0000FFu ? 0xFF00FF00u : 0xFF0000FFu);
    EXPECT_EQ(held[3].x, 30.0f);
    const auto rewritten = quad(20, 30, blue);
    std::memcpy(data, rewritten.data(), sizeof rewritten);
    ASSERT_EQ(buffer->Unlock(), S_OK);
    ASSERT_EQ(device->SetVertexShader(kRhwFvf), S_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer.get(), sizeof(RhwVertex)), S_OK);
    Clear(0xFF000000);
    ASSERT_EQ(device->BeginScene(), S_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
    // Starts at vertex 4, the rewritten quad. The draw before it uses vertices 0 to 3, which were
    // never locked again and must still come out red.
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), S_OK);
    ASSERT_EQ(device->EndScene(), S_OK);
    EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(Pixel(25, 5), blue);
  }
  ASSERT_EQ(device->SetStreamSource(0, nullptr, 0), S_OK);
}

// The screen window's device: the back buffer takes the window's size, presents, and goes
// before the window; a headless window gets an off-screen device of its size.
TEST(GLScreenDevice, DrawsAndPresentsOnTheWindow) {
  auto window = CreateScreenWindow({"device test", 64, 48});
  ASSERT_NE(window, nullptr);
  HRESULT hr = E_FAIL;
  // No size is given, so the device takes the window's 64 × 48, as checked below.
  auto device = CreateGLDevice(*window, PresentParameters{}, &hr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetPresentParameters().backBufferWidth, 64u);
  EXPECT_EQ(device->GetPresentParameters().backBufferHeight, 48u);
  EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_EQ(device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060, 1.0f), S_OK);
    ASSERT_EQ(device->Present(), S_OK);
  }
  // The new back buffer is smaller than the window, and presenting it must still succeed.
  PresentParameters windowed;
  windowed.backBufferWidth = 32;
  windowed.backBufferHeight = 24;
  ASSERT_EQ(device->Reset(windowed), S_OK);
  ASSERT_EQ(device->Present(), S_OK);
  // Asked before the device goes, while there is still a context to ask.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  device.reset();
  window->Destroy();

  // Declared before the device, so at the end of the test the device is destroyed first, the same
  // order as above.
  auto headless = CreateHeadlessWindow(40, 30);
  auto offscreen = CreateGLDevice(*headless, PresentParameters{}, &hr);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(offscreen->GetPresentParameters().backBufferWidth, 40u);
  EXPECT_EQ(offscreen->Present(), S_OK);
}

}  // namespace
