// Text on OpenGL, read back from the back buffer: every pixel of a drawn string against the
// atlas texel it shows, the shapes of known glyphs, point and linear sampling, blending over
// the scene, and the same pixels after a device reset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "render/font.h"
#include "render/render_cache.h"
#include "support/back_buffer.h"

namespace {

constexpr std::uint32_t kWidth = 640, kHeight = 480;

class GLText : public ::testing::Test {
 protected:
  void SetUp() override {
    PresentParameters parameters;
    parameters.backBufferWidth = kWidth;
    parameters.backBufferHeight = kHeight;
    device = CreateOffscreenGLDevice(parameters);
    ASSERT_NE(device, nullptr);
    g_MeshRenderCache.SetDevice(device.get());
    ASSERT_EQ(CreateFonts(*device), S_OK);
    RestoreFonts();
  }
  void TearDown() override {
    DeleteFonts();
    g_MeshRenderCache.SetDevice(nullptr);
  }

  // One frame: the scene cleared to a colour, then the text.
  std::vector<std::uint32_t> Frame(std::uint32_t background, const std::function<void()>& draw) {
    device->BeginScene();
    device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f);
    draw();
    EXPECT_EQ(FlushText(), S_OK);
    device->EndScene();
    return test_support::ReadBackBuffer(*device, kWidth, kHeight);
  }

  std::unique_ptr<Device> device;
};

// The alpha (0..15) of every atlas texel.
std::vector<int> AtlasAlpha(Font& font) {
  const std::uint32_t size = font.AtlasSize();
  std::vector<int> alpha(std::size_t(size) * size);
  LockedRect locked;
  if (FAILED(font.Atlas()->LockRect(0, locked, D3DLOCK_READONLY))) return {};
  for (std::uint32_t y = 0; y < size; ++y)
    for (std::uint32_t x = 0; x < size; ++x) {
      std::uint16_t texel = 0;
      std::memcpy(&texel, static_cast<const std::byte*>(locked.bits) + y * locked.pitch + 2 * x, 2);
      alpha[std::size_t(y) * size + x] = texel >> 12;
    }
  font.Atlas()->UnlockRect(0);
  return alpha;
}

int Red(std::uint32_t argb) { return int(argb >> 16 & 0xFF); }
int Green(std::uint32_t argb) { return int(argb >> 8 & 0xFF); }
int Blue(std::uint32_t argb) { return int(argb & 0xFF); }

// Screen position of pixel (px, py)'s corner in the text placement's units.
float PlaceX(float px) { return px * 2 / kWidth - 1; }
float PlaceY(float py) { return py * 2 / kHeight + 1; }

// Where the glyphs of a text drawn at pixel (px, py) with one pixel per texel land.
struct Placed {
  char c;
  std::uint32_t left, top, width, height;  // on the screen
  std::uint32_t u, v;                      // the cell's corner in the atlas
};
std::vector<Placed> PlaceOneToOne(const Font& font, std::string_view text, std::uint32_t px,
                                  std::uint32_t py) {
  std::vector<Placed> placed;
  const float size = float(font.AtlasSize());
  for (char c : text) {
    const GlyphRect& g = font.Glyph(static_cast<unsigned char>(c));
    const auto u = std::uint32_t(std::lround(g.left * size)), v = std::uint32_t(std::lround(g.top * size));
    const auto w = std::uint32_t(std::lround((g.right - g.left) * size));
    const auto h = std::uint32_t(std::lround((g.bottom - g.top) * size));
    placed.push_back({c, px, py, w, h, u, v});
    px += w;
  }
  return placed;
}

}  // namespace

// At one pixel per texel every pixel of the text is its atlas texel's alpha in white over
// black, and there is nothing outside the glyphs' cells.
TEST_F(GLText, EachPixelShowsItsAtlasTexel) {
  for (Font* font : {g_pFontCaption.get(), g_pFontSmall.get(), g_pFontTitle.get(),
                     g_pFontBody.get()}) {
    SCOPED_TRACE(font->FaceUsed());
    const std::string_view text = "Hx|g";
    const std::uint32_t px = 37, py = 21;
    const float scale = font->LineHeight() / kHeight;
    const std::vector<std::uint32_t> pixels = Frame(0xFF000000, [&] {
      ASSERT_EQ(font->DrawTextAt(PlaceX(px), PlaceY(py), 0.9f, scale, scale, 0xFFFFFFFF, text),
                S_OK);
    });
    ASSERT_EQ(pixels.size(), std::size_t(kWidth) * kHeight);
    const std::vector<int> alpha = AtlasAlpha(*font);
    const std::uint32_t size = font->AtlasSize();

    std::vector<bool> inText(pixels.size(), false);
    std::size_t covered = 0, wrong = 0;
    for (const Placed& glyph : PlaceOneToOne(*font, text, px, py))
      for (std::uint32_t j = 0; j < glyph.height; ++j)
        for (std::uint32_t i = 0; i < glyph.width; ++i) {
          const std::size_t at = std::size_t(glyph.top + j) * kWidth + glyph.left + i;
          inText[at] = true;
          const int want = 17 * alpha[std::size_t(glyph.v + j) * size + glyph.u + i];
          const std::uint32_t got = pixels[at];
          if (std::abs(Red(got) - want) > 1 || Green(got) != Red(got) || Blue(got) != Red(got))
            ++wrong;
          if (want > 0) ++covered;
        }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(covered, 100u);
    std::size_t stray = 0;
    for (std::size_t at = 0; at < pixels.size(); ++at)
      if (!inText[at] && (pixels[at] & 0xFFFFFF) != 0) ++stray;
    EXPECT_EQ(stray, 0u);
  }
}

// The glyphs are the letters: an H has two stems and a bar between them, and nothing above
// or below the bar in its middle; a | is one stroke from top to bottom.
TEST_F(GLText, GlyphsHaveTheShapesOfTheirLetters) {
  for (Font* font : {g_pFontCaption.get(), g_pFontSmall.get(), g_pFontTitle.get(),
                     g_pFontBody.get()}) {
    SCOPED_TRACE(font->FaceUsed());
    const std::uint32_t px = 50, py = 40;
    const float scale = font->LineHeight() / kHeight;
    const std::vector<std::uint32_t> pixels = Frame(0xFF000000, [&] {
      font->DrawTextAt(PlaceX(px), PlaceY(py), 0.9f, scale, scale, 0xFFFFFFFF, "H|");
    });
    ASSERT_FALSE(pixels.empty());
    const std::vector<Placed> placed = PlaceOneToOne(*font, "H|", px, py);
    const auto inked = [&](std::uint32_t x, std::uint32_t y) {
      return Red(pixels[std::size_t(y) * kWidth + x]) >= 128;
    };
    // Runs of ink along a column or a row of the glyph's cell.
    const auto runs = [&](const Placed& g, bool column, std::uint32_t at) {
      int count = 0;
      bool previous = false;
      const std::uint32_t length = column ? g.height : g.width;
      for (std::uint32_t k = 0; k < length; ++k) {
        const bool now = column ? inked(g.left + at, g.top + k) : inked(g.left + k, g.top + at);
        if (now && !previous) ++count;
        previous = now;
      }
      return count;
    };
    const Placed& h = placed[0];
    // The middle column crosses the bar once.
    EXPECT_EQ(runs(h, true, h.width / 2), 1);
    // Find the bar's row: there the row is one run from stem to stem; above it two stems.
    std::uint32_t bar = 0;
    for (std::uint32_t y = 0; y < h.height; ++y)
      if (inked(h.left + h.width / 2, h.top + y)) {
        bar = y;
        break;
      }
    ASSERT_GT(bar, 0u);
    EXPECT_EQ(runs(h, false, bar + 1), 1);
    EXPECT_EQ(runs(h, false, bar - 3), 2);
    const Placed& bar2 = placed[1];
    EXPECT_EQ(runs(bar2, true, bar2.width / 2), 1);
    EXPECT_EQ(runs(bar2, false, bar2.height / 2), 1);
  }
}

// Three pixels per texel: nearest-texel sampling repeats each texel in a 3 × 3 block, linear
// sampling blends between them.
TEST_F(GLText, FilteredTextIsSampledLinearly) {
  Font& font = *g_pFontTitle;
  const float scale = 3 * font.LineHeight() / kHeight;
  const std::uint32_t px = 10, py = 10;
  for (const bool filtered : {false, true}) {
    SCOPED_TRACE(filtered ? "filtered" : "point");
    const std::vector<std::uint32_t> pixels = Frame(0xFF000000, [&] {
      font.DrawTextAt(PlaceX(px), PlaceY(py), 0.9f, scale, scale, 0xFFFFFFFF, "O",
                      filtered ? TEXT_FILTERED : 0);
    });
    ASSERT_FALSE(pixels.empty());
    const Placed o = PlaceOneToOne(font, "O", px, py)[0];
    std::size_t between = 0, blocksBroken = 0;
    for (std::uint32_t j = 0; j < o.height * 3; ++j)
      for (std::uint32_t i = 0; i < o.width * 3; ++i) {
        const std::uint32_t got = pixels[std::size_t(py + j) * kWidth + px + i];
        const int level = Red(got);
        if (std::abs(level - 17 * std::lround(level / 17.0)) > 1) ++between;
        const std::uint32_t corner =
            pixels[std::size_t(py + j / 3 * 3) * kWidth + px + i / 3 * 3];
        if (std::abs(Red(got) - Red(corner)) > 1) ++blocksBroken;
      }
    if (filtered) {
      EXPECT_GT(between, 50u);
      EXPECT_GT(blocksBroken, 50u);
    } else {
      EXPECT_EQ(between, 0u);
      EXPECT_EQ(blocksBroken, 0u);
    }
  }
}

// The colour's alpha times the glyph's blends the colour over the scene.
TEST_F(GLText, TextBlendsItsColourOverTheScene) {
  Font& font = *g_pFontBody;
  const float scale = font.LineHeight() / kHeight;
  const std::uint32_t px = 100, py = 100;
  const std::vector<std::uint32_t> pixels = Frame(0xFF0000FF, [&] {
    font.DrawTextAt(PlaceX(px), PlaceY(py), 0.9f, scale, scale, 0x80FF0000, "W");
  });
  ASSERT_FALSE(pixels.empty());
  const std::vector<int> alpha = AtlasAlpha(font);
  const Placed w = PlaceOneToOne(font, "W", px, py)[0];
  std::size_t checked = 0;
  for (std::uint32_t j = 0; j < w.height; ++j)
    for (std::uint32_t i = 0; i < w.width; ++i) {
      const int a = alpha[std::size_t(w.v + j) * font.AtlasSize() + w.u + i];
      const double blend = a / 15.0 * (128 / 255.0);
      const std::uint32_t got = pixels[std::size_t(py + j) * kWidth + px + i];
      EXPECT_NEAR(Red(got), 255 * blend, 2.0) << i << " " << j;
      EXPECT_NEAR(Blue(got), 255 * (1 - blend), 2.0) << i << " " << j;
      EXPECT_EQ(Green(got), 0);
      if (a == 15) ++checked;
    }
  EXPECT_GT(checked, 20u);
}

TEST_F(GLText, TextLooksTheSameAfterADeviceReset) {
  const auto draw = [&] {
    g_pFontBody->DrawTextAt(-0.9f, 1.3f, 0.9f, 0.045f, 0.045f, 0xFFFFFFFF,
                            "Friendly Objects Crushed/Total: 2 / 7");
    g_pFontTitle->DrawTextAt(-0.2f, 1.8f, 0.9f, 0.13f, 0.25f, 0xFFFFFFFF, "Paused");
  };
  const std::vector<std::uint32_t> before = Frame(0xFF000000, draw);
  InvalidateFonts();
  ASSERT_EQ(device->Reset(device->GetPresentParameters()), S_OK);
  g_MeshRenderCache.Reset();
  RestoreFonts();
  const std::vector<std::uint32_t> after = Frame(0xFF000000, draw);
  ASSERT_FALSE(before.empty());
  EXPECT_TRUE(before == after);
}
