// Text on the recording device: the faces found for the game's fonts, the atlas and its
// glyph table, the scale rule, the queued screen text and its draw calls and states, 3D
// text, measuring, and the bytes a text may hold.
#include "render/font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

#include "render/font_local.h"
#include "render/render_cache.h"
#include "render/vertex.h"

namespace {

// Checks fonts against a device that records calls instead of showing pixels. The TextTest fixture
// puts a device under the shared drawing cache, MakeFonts builds the game's fonts on it, and a
// test then queues text, flushes it and looks at the recorded draws, whose raw vertex bytes
// VerticesOf turns back into typed vertices. The layout, texel and scale rules are tested as plain
// functions with no device at all. The game fonts and the cache are globals that outlive a test,
// so the fixture takes both off the old device before it makes another or ends.
template <class Vertex>
std::vector<Vertex> VerticesOf(const RecordingDevice::Draw& draw) {
  std::vector<Vertex> vertices(draw.vertices.size() / sizeof(Vertex));
  std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(Vertex));
  return vertices;
}

// A device of the given back-buffer size for the tests, with the drawing cache on it.
class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { UseDevice(640, 480); }
  void TearDown() override {
    DeleteFonts();
    g_MeshRenderCache.SetDevice(nullptr);
  }
  // Also called in the middle of a test to change the screen size. The order matters: the fonts go
  // first, then the cache lets go of its pointer, and only then does the assignment destroy the
  // old device, so neither global is left holding a dead one. Vertices or sizes wanted from the
  // old device must be copied out before the call.
  void UseDevice(std::uint32_t width, std::uint32_t height) {
    PresentParameters parameters;
    parameters.backBufferWidth = width;
    parameters.backBufferHeight = height;
    DeleteFonts();
    g_MeshRenderCache.SetDevice(nullptr);
    device = CreateRecordingDevice(parameters);
    ASSERT_NE(device, nullptr);
    g_MeshRenderCache.SetDevice(device.get());
    // The scene stays open for the test body, so tests can draw at once without a BeginScene of
    // their own.
    device->BeginScene();
  }
  // The four game fonts, drawable.
  void MakeFonts() {
    // An ASSERT in a helper returns from the helper alone, so after a failure here the test body
    // would still run on. The calls made while building are cleared at the end, which lets tests
    // count from zero.
    ASSERT_EQ(CreateFonts(*device), S_OK);
    RestoreFonts();
    device->ClearCalls();
  }

  std::unique_ptr<RecordingDevice> device;
};

// Asks the device itself, not the cache, so it shows what really reached the device. The result
// code is dropped, and value starts at 0, so an expected 0 is a weaker check than any other
// number.
std::uint32_t RenderState(Device& device, std::uint32_t state) {
  std::uint32_t value = 0;
  device.GetRenderState(state, value);
  return value;
}
std::uint32_t StageState(Device& device, std::uint32_t stage, std::uint32_t type) {
  std::uint32_t value = 0;
  device.GetTextureStageState(stage, type, value);
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Faces.

TEST(FontFaces, EachGameFaceGetsItsFreeStandIn) {
  const struct {
    const char* face;
    const char* family;
    const char* style;
  } cases[] = {
      {"Times New Roman", "Liberation Serif", "Regular"},
      {"Arial", "Liberation Sans", "Regular"},
      {"Tahoma", "DejaVu Sans Condensed", "Condensed"},
      {"Impact", "Open Sans Condensed", "Bold"},
      {"impact", "Open Sans Condensed", "Bold"},  // face names are not case-sensitive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face);
    const std::vector<FontFaceFile> faces = FindFontFaces(c.face, 0);
    // The Windows face itself would come first on a system that has it.
    auto standIn = faces.begin();
    while (standIn != faces.end() && strcasecmp(standIn->family.c_str(), c.face) == 0) ++standIn;
    ASSERT_NE(standIn, faces.end());
    EXPECT_EQ(standIn->family, c.family);
    EXPECT_EQ(standIn->style, c.style);
  }
}

TEST_F(TextTest, MissingFaceFallsBackToAnInstalledFace) {
  Font font("Flakton Has No Such Face", 24, 0);
  EXPECT_EQ(font.BuildAtlas(device.get()), S_OK);
  EXPECT_NE(font.Atlas(), nullptr);
  EXPECT_FALSE(font.FaceUsed().empty());
  EXPECT_GT(font.LineHeight(), 0);
}

TEST_F(TextTest, WithoutAnyFaceTheFontFailsAndDrawsNothing) {
  // Points fontconfig at a configuration without fonts for this process. From here to unsetenv the
  // checks are EXPECTs, which carry on after a failure; an ASSERT could leave the variable set for
  // the tests that follow.
  ASSERT_EQ(setenv("FONTCONFIG_FILE", FLAK_SOURCE_DIR "/tests/render/data/no_fonts.conf", 1), 0);
  EXPECT_TRUE(FindFontFaces("Arial", 0).empty());
  Font font("Arial", 24, 0);
  EXPECT_EQ(font.BuildAtlas(device.get()), E_NOTFOUND);
  EXPECT_EQ(font.Atlas(), nullptr);
  // The face is looked up before a texture is made, so a failed build leaves nothing on the device
  // to release.
  EXPECT_EQ(device->CountCalls("CreateTexture"), 0u);
  EXPECT_TRUE(FAILED(font.RestoreBuffers()));
  EXPECT_TRUE(FAILED(font.DrawTextAt(0, 1.5f, 0.9f, 0.05f, 0.05f, 0xFFFFFFFF, "text")));
  EXPECT_TRUE(FAILED(font.DrawText3D("text")));
  EXPECT_EQ(font.MeasureText("text").width, 0);
  EXPECT_EQ(CreateFonts(*device), E_NOTFOUND);
  unsetenv("FONTCONFIG_FILE");
}

// ---------------------------------------------------------------------------------------
// The atlas.

TEST_F(TextTest, AtlasHoldsThePrintableCharactersInRowsOneTexelApart) {
  const struct {
    const char* face;
    std::uint32_t height, size;
  } cases[] = {{"Times New Roman", 30, 512}, {"Tahoma", 30, 512}, {"Impact", 48, 1024},
               {"Arial", 24, 512}, {"Arial", 12, 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
    // The recorder is shared by the cases of the loop, so it is emptied for each one; otherwise
    // the count of one CreateTexture would hold for the first case only.
    device->ClearCalls();
    Font font(c.face, c.height, 0);
    ASSERT_EQ(font.BuildAtlas(device.get()), S_OK);
    EXPECT_EQ(font.AtlasSize(), c.size);
    EXPECT_EQ(font.TextScale(), 1.0f);
    // Square, one level, 4-bit alpha, managed.
    ASSERT_EQ(device->CountCalls("CreateTexture"), 1u);
    for (const RecordingDevice::Call& call : device->Calls())
      if (call.name == "CreateTexture")
        EXPECT_EQ(call.args, (std::vector<double>{double(c.size), double(c.size), 1, 0,
                                                  D3DFMT_A4R4G4B4, D3DPOOL_MANAGED}));

    const float s = float(c.size);
    // The space is the first cell, in the atlas corner. Cells share one height, so its height in
    // texels serves as the measure for the rest and must equal LineHeight.
    const GlyphRect space = font.Glyph(' ');
    const float cell = (space.bottom - space.top) * s;
    EXPECT_EQ(font.LineHeight(), cell);
    EXPECT_EQ(space.left, 0.0f);
    EXPECT_EQ(space.top, 0.0f);
    for (unsigned ch = 33; ch <= 126; ++ch) {
      const GlyphRect prev = font.Glyph(static_cast<unsigned char>(ch - 1));
      const GlyphRect g = font.Glyph(static_cast<unsigned char>(ch));
      EXPECT_FLOAT_EQ((g.bottom - g.top) * s, cell) << ch;
      EXPECT_LE(g.right * s, s) << ch;
      EXPECT_LE(g.bottom * s, s) << ch;
      // Two neighbours with the same top are in one row, and then the gap between them must be
      // exactly one texel. A different top means a row was started, one cell height and one texel
      // further down.
      if (g.top == prev.top) {
        EXPECT_FLOAT_EQ(g.left * s, prev.right * s + 1) << ch;
      } else {
        // A new row only when the glyph did not fit behind the last one.
        EXPECT_EQ(g.left, 0.0f) << ch;
        EXPECT_FLOAT_EQ(g.top * s, prev.top * s + cell + 1) << ch;
        // The fit test counts the glyph's width and the gap behind it. With cells of 10 in 256
        // texels, a row whose last cell ends at 252 would put the next at 253, and 253 + 10 + 1 =
        // 264 is too much, so a new row is right.
        EXPECT_GT(prev.right * s + 1 + (g.right - g.left) * s + 1, s) << ch;
      }
    }
    // Byte 127 lies just past the last printable character and must have a cell of no width, so it
    // takes no room in a text.
    const GlyphRect del = font.Glyph(127);
    EXPECT_EQ(del.right - del.left, 0.0f);

    // White texels with 4-bit alpha; ink inside the cells only.
    Texture& atlas = *font.Atlas();
    LockedRect locked;
    ASSERT_EQ(atlas.LockRect(0, locked, D3DLOCK_READONLY), S_OK);
    // Marks the texels that belong to a cell; the gaps and the unused rest stay false. The atlas
    // size is a power of two, so multiplying a coordinate by it adds no rounding before the cut to
    // a whole texel.
    std::vector<bool> inCell(std::size_t(c.size) * c.size, false);
    for (unsigned ch = 32; ch <= 126; ++ch) {
      const GlyphRect g = font.Glyph(static_cast<unsigned char>(ch));
      for (auto y = std::uint32_t(g.top * s); y < std::uint32_t(g.bottom * s); ++y)
        for (auto x = std::uint32_t(g.left * s); x < std::uint32_t(g.right * s); ++x)
          inCell[std::size_t(y) * c.size + x] = true;
    }
    std::size_t opaque = 0, stray = 0, odd = 0;
    for (std::uint32_t y = 0; y < c.size; ++y)
      for (std::uint32_t x = 0; x < c.size; ++x) {
        std::uint16_t texel = 0;
        // The pitch is in bytes and may be wider than the row, so rows are stepped by it and not
        // by the width times 2. Copying the two bytes avoids reading a 16-bit value through a byte
        // pointer.
        std::memcpy(&texel, static_cast<const std::byte*>(locked.bits) + y * locked.pitch + 2 * x,
                    2);
        // A texel is either wholly zero or has its low 12 bits set, which is white in 4-4-4 with
        // the alpha in the top four bits. Ink in a gap counts as stray, since it would bleed into
        // a neighbour under linear sampling.
        if (texel != 0 && (texel & 0x0FFF) != 0x0FFF) ++odd;
        if (texel != 0 && !inCell[std::size_t(y) * c.size + x]) ++stray;
        if ((texel >> 12) == 15) ++opaque;
      }
    atlas.UnlockRect(0);
    EXPECT_EQ(odd, 0u);
    EXPECT_EQ(stray, 0u);
    // An empty atlas would pass the two checks above, so a fair number of fully opaque texels is
    // asked for as well.
    EXPECT_GT(opaque, 500u);
  }
}

TEST(AtlasLayout, RowsFillLeftToRightWithOneTexelGaps) {
  std::array<std::uint32_t, kGlyphCount> advances;
  advances.fill(10);
  std::array<GlyphCell, kGlyphCount> cells;
  // 23 cells of 10 and their gaps fit in 256 texels; the 24th would end at 264.
  ASSERT_TRUE(LayOutGlyphs(advances, 12, 256, cells));
  // Cells advance by width plus gap, 10 + 1 = 11, so cell 22 begins at 22 × 11 = 242 and ends at
  // 252. Rows advance by 12 + 1 = 13.
  EXPECT_EQ(cells[1].x, 11u);
  EXPECT_EQ(cells[22].x, 242u);
  EXPECT_EQ(cells[23].x, 0u);
  EXPECT_EQ(cells[23].y, 13u);
  // With 23 cells to a row, 94 = 4 × 23 + 2, so the last printable character is the third cell of
  // the fifth row, at y 52.
  EXPECT_EQ(cells[94].y, 4u * 13);
  EXPECT_EQ(cells[94].width, 10u);
  // A row of 64 texels holds 5 such cells, so 95 of them need 19 rows, or 247 texels of height,
  // and the layout must report that they do not fit.
  EXPECT_FALSE(LayOutGlyphs(advances, 12, 64, cells));
  // A glyph wider than the whole atlas fits in no row, however many are started, so this has to
  // come back as false too.
  advances[5] = 300;
  EXPECT_FALSE(LayOutGlyphs(advances, 12, 256, cells));
}

TEST(AtlasLayout, CoverageBecomesWhiteWithItsTopFourBitsAsAlpha) {
  // The low four bits of the coverage are cut, not rounded: 0x7F gives alpha 7. Coverage under 16
  // therefore gives alpha 0, and such a texel is a plain 0 and not 0x0FFF, which keeps untouched
  // and barely touched texels alike.
  const struct {
    std::uint8_t coverage;
    std::uint16_t texel;
  } cases[] = {{0, 0}, {15, 0}, {16, 0x1FFF}, {0x7F, 0x7FFF}, {0xF0, 0xFFFF}, {0xFF, 0xFFFF}};
  for (const auto& c : cases) EXPECT_EQ(AtlasTexel(c.coverage), c.texel) << int(c.coverage);
}

TEST(AtlasScale, FollowsTheScreenHeightAndTheDevicesLargestTexture) {
  // The scale is the screen height over 480, so 1200 gives 2.5. A height of 20 would give about
  // 0.04 and is held at 0.25.
  EXPECT_EQ(WantedTextScale(480), 1.0f);
  EXPECT_EQ(WantedTextScale(1200), 2.5f);
  EXPECT_EQ(WantedTextScale(600), 1.25f);
  EXPECT_EQ(WantedTextScale(20), 0.25f);  // a window shrunk to almost nothing

  // The first size tried follows from the font height alone: 1024 for 48, 512 for 24, 256 for 12.
  // The largest is 2048 or the device's limit, whichever is smaller. When the first size is over
  // the limit, the scale shrinks by the same ratio: 24 at scale 2 would start at 512, a limit of
  // 256 halves that, and the scale becomes 1.
  const struct {
    std::uint32_t height;
    float wanted;
    std::uint32_t maxTexture, size, largest;
    float scale;
  } cases[] = {
      {48, 1.0f, 4096, 1024, 2048, 1.0f},
      {24, 1.0f, 4096, 512, 2048, 1.0f},
      {12, 1.0f, 4096, 256, 2048, 1.0f},
      {48, 1.0f, 256, 256, 256, 0.25f},   // the title font on a device of 256 texels
      {48, 2.5f, 1024, 1024, 1024, 2.5f},
      {24, 2.0f, 256, 256, 256, 1.0f},
  };
  for (const auto& c : cases) {
    const AtlasStart start = StartAtlas(c.height, c.wanted, c.maxTexture);
    EXPECT_EQ(start.size, c.size) << c.height << " " << c.maxTexture;
    EXPECT_EQ(start.largest, c.largest) << c.height << " " << c.maxTexture;
    EXPECT_EQ(start.scale, c.scale) << c.height << " " << c.maxTexture;
  }
  // At a quarter of the scale the glyphs have a quarter of the pixel height.
  EXPECT_EQ(GlyphPixelHeight(48, 1.0f), 64);
  // Pixels are the font height times the scale times 4/3: 48 × 0.25 × 4/3 = 16.
  EXPECT_EQ(GlyphPixelHeight(48, 0.25f), 16);
  EXPECT_EQ(GlyphPixelHeight(30, 1.0f), 40);
  EXPECT_EQ(GlyphPixelHeight(24, 1.0f), 32);

  // 1024 × 768 to 1152 × 864 keeps the atlas; 640 × 480 to 800 × 600 does not.
  EXPECT_FALSE(ScaleChangedEnough(WantedTextScale(768), WantedTextScale(864)));
  // Heights 768 and 864 give scales 1.6 and 1.8, too close to be worth a new atlas in either
  // direction. From 480 to 600 the scale goes from 1 to 1.25, and from 1200 to 1024 it falls from
  // 2.5 to about 2.13; both are enough.
  EXPECT_FALSE(ScaleChangedEnough(WantedTextScale(864), WantedTextScale(768)));
  EXPECT_TRUE(ScaleChangedEnough(WantedTextScale(480), WantedTextScale(600)));
  EXPECT_TRUE(ScaleChangedEnough(WantedTextScale(1200), WantedTextScale(1024)));
  EXPECT_FALSE(ScaleChangedEnough(1.0f, 1.0f));
}

TEST_F(TextTest, LargerScreensGetSharperAtlasesAndTheSameTextSizes) {
  Font small("Impact", 48, 0);
  ASSERT_EQ(small.BuildAtlas(device.get()), S_OK);
  const TextExtent smallExtent = small.MeasureText("Mission completed");
  const float smallLine = small.LineHeight();
  // This font is a local and not one of the game fonts, so the test gives back its atlas itself
  // while the device that made it still exists.
  small.ReleaseAtlas();
  UseDevice(1600, 1200);
  Font large("Impact", 48, 0);
  ASSERT_EQ(large.BuildAtlas(device.get()), S_OK);
  // The first size for this height is 1024, as the scale test shows, but at 2.5 times the scale
  // the glyphs need more, so the build moves on to 2048.
  EXPECT_EQ(large.AtlasSize(), 2048u);
  EXPECT_FLOAT_EQ(large.TextScale(), 2.5f);
  EXPECT_NEAR(large.LineHeight() / smallLine, 2.5f, 0.05f);
  // Measured in texels of the 640 × 480 atlas, a text keeps its size.
  EXPECT_NEAR(large.MeasureText("Mission completed").width, smallExtent.width, 4);
  EXPECT_NEAR(large.MeasureText("Mission completed").height, smallExtent.height, 1);
}

// ---------------------------------------------------------------------------------------
// Screen text.

TEST_F(TextTest, EachFontDrawsItsQueuedTextInOneCallPerFrame) {
  MakeFonts();
  const struct {
    Font* font;
    const char* text;
  } calls[] = {
      {g_pFontBody.get(), "Friendly Objects Crushed/Total: 2 / 7"},
      {g_pFontBody.get(), "Hint: Use F1 to switch game\\menu mode."},
      {g_pFontSmall.get(), "Time left: 00:01:05"},
      {g_pFontBody.get(), "Press any key to continue..."},
      {g_pFontTitle.get(), "Mission: Convoy"},
      {g_pFontSmall.get(), "Score: 00001250"},
      {g_pFontCaption.get(), "K o r v e l   S t u d i o"},
      {g_pFontTitle.get(), "Paused"},
  };
  std::map<Font*, std::size_t> characters;
  for (const auto& call : calls) {
    // A shadow and the text, as the HUD draws them.
    ASSERT_EQ(call.font->DrawTextAt(-0.45f + 0.004f, 1.3f + 0.004f, 0.9f, 0.045f, 0.045f,
                                    0xFF000000, call.text),
              S_OK);
    ASSERT_EQ(call.font->DrawTextAt(-0.45f, 1.3f, 0.9f, 0.045f, 0.045f, 0xFF21FF18, call.text),
              S_OK);
    // Counts the shadow and the text, spaces included, since a space is a quad like any other
    // glyph. The title font gets 2 × (15 + 6) = 42 characters and so 84 triangles. The totals stay
    // well below 1024 per font, so no batch is sent early.
    characters[call.font] += 2 * std::strlen(call.text);
  }
  // DrawTextAt has only queued so far. The draws appear with FlushText, one for each font although
  // the calls above switch back and forth between them.
  EXPECT_EQ(device->Draws().size(), 0u);
  ASSERT_EQ(FlushText(), S_OK);

  // In the order the fonts were first used: body, small, title, caption.
  const Font* order[] = {g_pFontBody.get(), g_pFontSmall.get(), g_pFontTitle.get(),
                         g_pFontCaption.get()};
  ASSERT_EQ(device->Draws().size(), 4u);
  EXPECT_EQ(device->CountCalls("DrawPrimitive"), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const RecordingDevice::Draw& draw = device->Draws()[i];
    EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(draw.startVertex, 0u);
    EXPECT_EQ(draw.primitiveCount, 2 * characters[const_cast<Font*>(order[i])]) << i;
    EXPECT_EQ(draw.textureIds[0], order[i]->Atlas()->Id()) << i;
    EXPECT_EQ(draw.fvf, ScreenVertex::kFvf);
    EXPECT_EQ(draw.stride, sizeof(ScreenVertex));
  }
  // Drawn once: the next frame starts empty.
  device->ClearCalls();
  EXPECT_EQ(FlushText(), S_OK);
  EXPECT_EQ(device->Calls().size(), 0u);
}

TEST_F(TextTest, TextPassSetsItsStatesAndLeavesTheScenesAsItFoundThem) {
  MakeFonts();
  Font& font = *g_pFontBody;
  std::shared_ptr<Texture> scene;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, scene), S_OK);
  // A scene in the middle of something else entirely.
  const std::pair<std::uint32_t, std::uint32_t> sceneStates[] = {
      {D3DRS_ALPHABLENDENABLE, 0}, {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ONE}, {D3DRS_ALPHATESTENABLE, 0},
      {D3DRS_ALPHAREF, 128},       {D3DRS_ALPHAFUNC, D3DCMP_LESS},
      {D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_ZENABLE, 1},
      {D3DRS_FOGENABLE, 1},        {D3DRS_FILLMODE, D3DFILL_WIREFRAME}};
  // Each of these values differs from the one the text pass needs, so a state it failed to set or
  // to put back would show up below. They go through the cache and not straight to the device, so
  // the cache's record agrees with the device when the pass begins.
  for (const auto& [state, value] : sceneStates) g_MeshRenderCache.SetRenderState(state, value);
  g_MeshRenderCache.SetTexture(0, scene.get());
  g_MeshRenderCache.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  g_MeshRenderCache.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  g_MeshRenderCache.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  g_MeshRenderCache.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);

  ASSERT_EQ(font.DrawTextAt(-1, 1, 0.9f, 0.05f, 0.05f, 0xFFFFFFFF, "point"), S_OK);
  ASSERT_EQ(font.DrawTextAt(-1, 1.5f, 0.9f, 0.05f, 0.05f, 0xFFFFFFFF, "linear", TEXT_FILTERED),
            S_OK);
  ASSERT_EQ(font.DrawTextAt(-1, 2, 0.9f, 0.05f, 0.05f, 0xFFFFFFFF, "point again"), S_OK);
  ASSERT_EQ(font.Flush(), S_OK);

  // One draw per run of the same filter.
  ASSERT_EQ(device->Draws().size(), 3u);
  // Runs are split where the filter changes and are not gathered by filter. Two draws would
  // suffice for two filters, but the third text would then no longer be drawn over the second.
  const std::uint32_t filters[] = {D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_POINT};
  for (std::size_t i = 0; i < 3; ++i) {
    const RecordingDevice::Draw& draw = device->Draws()[i];
    const auto& rs = draw.renderStates;
    EXPECT_EQ(rs[D3DRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(rs[D3DRS_SRCBLEND], D3DBLEND_SRCALPHA);
    EXPECT_EQ(rs[D3DRS_DESTBLEND], D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(rs[D3DRS_ALPHATESTENABLE], 1u);
    // A 4-bit alpha widens to steps of 17, so with an opaque colour the faintest ink gives 17 and
    // passes the test against 8, while empty texels give 0 and are dropped.
    EXPECT_EQ(rs[D3DRS_ALPHAREF], 8u);
    EXPECT_EQ(rs[D3DRS_ALPHAFUNC], D3DCMP_GREATEREQUAL);
    EXPECT_EQ(rs[D3DRS_FILLMODE], D3DFILL_SOLID);
    EXPECT_EQ(rs[D3DRS_CULLMODE], D3DCULL_CCW);
    EXPECT_EQ(rs[D3DRS_ZENABLE], 0u);
    EXPECT_EQ(rs[D3DRS_FOGENABLE], 0u);
    EXPECT_EQ(rs[D3DRS_CLIPPING], 1u);
    const auto& stage0 = draw.stageStates[0];
    EXPECT_EQ(stage0[D3DTSS_COLOROP], D3DTOP_MODULATE);
    EXPECT_EQ(stage0[D3DTSS_COLORARG1], D3DTA_TEXTURE);
    EXPECT_EQ(stage0[D3DTSS_ALPHAOP], D3DTOP_MODULATE);
    EXPECT_EQ(stage0[D3DTSS_ALPHAARG1], D3DTA_TEXTURE);
    EXPECT_EQ(stage0[D3DTSS_MINFILTER], filters[i]) << i;
    EXPECT_EQ(stage0[D3DTSS_MAGFILTER], filters[i]) << i;
    EXPECT_EQ(stage0[D3DTSS_MIPFILTER], D3DTEXF_NONE);
    EXPECT_EQ(draw.stageStates[1][D3DTSS_COLOROP], D3DTOP_DISABLE);
    EXPECT_EQ(draw.stageStates[1][D3DTSS_ALPHAOP], D3DTOP_DISABLE);
    EXPECT_EQ(draw.textureIds[0], font.Atlas()->Id());
  }

  for (const auto& [state, value] : sceneStates)
    EXPECT_EQ(RenderState(*device, state), value) << state;
  EXPECT_EQ(StageState(*device, 0, D3DTSS_COLOROP), D3DTOP_SELECTARG1);
  EXPECT_EQ(StageState(*device, 0, D3DTSS_ALPHAARG1), D3DTA_DIFFUSE);
  EXPECT_EQ(StageState(*device, 0, D3DTSS_MINFILTER), D3DTEXF_LINEAR);
  // The scene never set this filter, so point is simply what it held before the text; the linear
  // run in the middle must not leave its own value behind.
  EXPECT_EQ(StageState(*device, 0, D3DTSS_MAGFILTER), D3DTEXF_POINT);
  EXPECT_EQ(StageState(*device, 1, D3DTSS_COLOROP), D3DTOP_MODULATE);
  Texture* bound = nullptr;
  device->GetTexture(0, bound);
  EXPECT_EQ(bound, scene.get());
  // The vertex format and the stream stay set, and the cache knows it.
  std::uint32_t fvf = 0;
  device->GetVertexShader(fvf);
  EXPECT_EQ(fvf, ScreenVertex::kFvf);
  EXPECT_EQ(g_MeshRenderCache.VertexShader(), ScreenVertex::kFvf);
}

TEST_F(TextTest, EmptyTextDrawsNothingAndTouchesNoState) {
  MakeFonts();
  EXPECT_EQ(g_pFontBody->DrawTextAt(0, 1.5f, 0.9f, 0.05f, 0.05f, 0xFFFFFFFF, ""), S_OK);
  // Not an empty string, but none of its bytes is printable, so nothing may enter the queue and
  // the flush must not make a single device call.
  EXPECT_EQ(g_pFontBody->DrawTextAt(0, 1.5f, 0.9f, 0.05f, 0.05f, 0xFFFFFFFF, "\t\x80\xff"), S_OK);
  device->ClearCalls();
  EXPECT_EQ(FlushText(), S_OK);
  EXPECT_EQ(device->Calls().size(), 0u);
}

TEST_F(TextTest, LongTextIsDrawnInBatchesOf1024Characters) {
  MakeFonts();
  const std::string text(1025, 'W');
  ASSERT_EQ(g_pFontBody->DrawTextAt(-1, 1, 0.9f, 0.001f, 0.001f, 0xFFFFFFFF, text), S_OK);
  // The full batch goes as the 1025th character comes, so the queue never outgrows the
  // vertex buffer.
  EXPECT_EQ(device->Draws().size(), 1u);
  ASSERT_EQ(FlushText(), S_OK);
  ASSERT_EQ(device->Draws().size(), 2u);
  EXPECT_EQ(device->Draws()[0].primitiveCount, 2048u);
  EXPECT_EQ(device->Draws()[1].primitiveCount, 2u);
  // The last character continues where the first 1024 ended.
  const auto first = VerticesOf<ScreenVertex>(device->Draws()[0]);
  const auto last = VerticesOf<ScreenVertex>(device->Draws()[1]);
  ASSERT_EQ(last.size(), 6u);
  // Corner 0 is the bottom left and corner 3 the top right, so their difference is the glyph's
  // width. The small tolerance below allows for the rounding of 1024 additions.
  const float width = first[3].x - first[0].x;
  EXPECT_NEAR(last[0].x, first[0].x + 1024 * width, 0.01f);
  EXPECT_EQ(last[0].y, first[0].y);
}

TEST_F(TextTest, QuadsPlaceTheTextOnTheScreen) {
  UseDevice(800, 600);
  MakeFonts();
  Font& font = *g_pFontBody;
  const float line = font.LineHeight(), size = float(font.AtlasSize());
  ASSERT_EQ(font.DrawTextAt(-0.5f, 1.0f, 0.9f, 0.05f, 0.05f, 0x80FF2010, "A\nB"), S_OK);
  ASSERT_EQ(font.Flush(), S_OK);
  ASSERT_EQ(device->Draws().size(), 1u);
  const auto v = VerticesOf<ScreenVertex>(device->Draws()[0]);
  ASSERT_EQ(v.size(), 12u);
  // A at (x + 1) × W / 2, y 0, on pixel edges; B one line (600 × 0.05 = 30 pixels) lower at
  // the same x.
  EXPECT_FLOAT_EQ(v[1].x, 200 - 0.5f);
  // Screen text has y 1 at the top edge and grows downwards. The half pixel comes off because
  // Direct3D 8 puts pixel centres on whole coordinates, so x is (-0.5 + 1) × 800 / 2 - 0.5 =
  // 199.5. Without it texels would fall between pixels and point sampling could pick the wrong
  // ones.
  EXPECT_FLOAT_EQ(v[1].y, -0.5f);
  EXPECT_FLOAT_EQ(v[7].x, v[1].x);
  EXPECT_FLOAT_EQ(v[7].y, v[1].y + 30);
  // Every line is 30 pixels high; glyphs keep their proportions.
  EXPECT_FLOAT_EQ(v[0].y - v[1].y, 30);
  const GlyphRect a = font.Glyph('A');
  EXPECT_FLOAT_EQ(v[3].x - v[1].x, (a.right - a.left) * size * 30 / line);
  // Two triangles (bottom-left, top-left, bottom-right) and (top-right, bottom-right,
  // top-left) with the glyph's cell, the colour, the depth and rhw 1.
  const float corners[6][4] = {{v[1].x, v[0].y, a.left, a.bottom}, {v[1].x, v[1].y, a.left, a.top},
                               {v[3].x, v[0].y, a.right, a.bottom}, {v[3].x, v[1].y, a.right, a.top},
                               {v[3].x, v[0].y, a.right, a.bottom}, {v[1].x, v[1].y, a.left, a.top}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, corners[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].y, corners[i][1]) << i;
    EXPECT_EQ(v[i].u, corners[i][2]) << i;
    EXPECT_EQ(v[i].v, corners[i][3]) << i;
    EXPECT_EQ(v[i].z, 0.9f);
    EXPECT_EQ(v[i].rhw, 1.0f);
    EXPECT_EQ(v[i].color, 0x80FF2010u);
  }
}

// Texts are drawn byte for byte: every printable byte its glyph, newlines a new line, and
// nothing else anything at all.
TEST_F(TextTest, OnlyPrintableBytesAndNewlinesTakeRoom) {
  MakeFonts();
  // Gives the raw vertices of the first draw, or none if nothing was drawn. Comparing bytes
  // compares positions as well, so a skipped byte that still moved the pen would be noticed.
  const auto drawn = [&](std::string_view text) {
    device->ClearCalls();
    g_pFontBody->DrawTextAt(-0.9f, 1.3f, 0.9f, 0.045f, 0.045f, 0xFFFFFFFF, text);
    FlushText();
    return device->Draws().empty() ? std::vector<std::byte>{} : device->Draws()[0].vertices;
  };
  // The last case is split into two literals because a hex escape takes in as many hex digits as
  // follow it, and the A would otherwise become part of \x1b.
  const struct {
    std::string_view text, same;
  } cases[] = {
      {"Focke-Wulf\t Fw200", "Focke-Wulf Fw200"},      // the tab in the enemy's name
      {"caf\xe9 au lait", "caf au lait"},               // Latin-1
      {"caf\xc3\xa9 au lait", "caf au lait"},           // UTF-8
      {"\x01\x1b" "A\r", "A"},                          // other control bytes
  };
  for (const auto& c : cases) EXPECT_EQ(drawn(c.text), drawn(c.same)) << c.same;

  // The hint line keeps its backslash, the statistics their spelling and dots.
  const std::string_view quoted[] = {
      "Hint: Use F1 to switch game\\menu mode.",
      "Emenies on the level Destroyed/Total...: 12 / 15",
      "Shooting accuracy.................................: 42.50%",
  };
  for (std::string_view text : quoted) {
    const std::vector<std::byte> vertices = drawn(text);
    // Six vertices for each byte means that none was dropped, dots and spaces included.
    ASSERT_EQ(vertices.size(), text.size() * 6 * sizeof(ScreenVertex)) << text;
    std::vector<ScreenVertex> v(text.size() * 6);
    std::memcpy(v.data(), vertices.data(), vertices.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      const GlyphRect& g = g_pFontBody->Glyph(static_cast<unsigned char>(text[i]));
      // Vertex 6 × i + 1 is the top-left corner of glyph i, so its texture coordinates name the
      // cell that was used.
      EXPECT_EQ(v[6 * i + 1].u, g.left) << text << " " << i;
      EXPECT_EQ(v[6 * i + 1].v, g.top) << text << " " << i;
    }
  }
  // The loop would also pass if the backslash had a cell of no width, so its width is checked on
  // its own.
  EXPECT_GT(g_pFontBody->Glyph('\\').right - g_pFontBody->Glyph('\\').left, 0);
}

TEST_F(TextTest, MeasuringGivesTheWidestLineAndAllLines) {
  MakeFonts();
  for (Font* font : {g_pFontCaption.get(), g_pFontSmall.get(), g_pFontTitle.get(),
                     g_pFontBody.get()}) {
    SCOPED_TRACE(font->FaceName());
    const float size = float(font->AtlasSize());
    const int line = int(font->LineHeight());
    const auto width = [&](char c) {
      return (font->Glyph(static_cast<unsigned char>(c)).right -
              font->Glyph(static_cast<unsigned char>(c)).left) *
             size;
    };
    // At 480 lines the text scale is 1, so sizes can be compared with plain atlas texels. The
    // height is one line plus one for each newline, even a trailing one, and the empty text still
    // has the height of a line.
    EXPECT_EQ(font->MeasureText("").width, 0);
    EXPECT_EQ(font->MeasureText("").height, line);
    EXPECT_EQ(font->MeasureText("ab\n").width, int(width('a') + width('b')));
    EXPECT_EQ(font->MeasureText("ab\n").height, 2 * line);
    EXPECT_EQ(font->MeasureText("a\nabc\nab").width, int(width('a') + width('b') + width('c')));
    EXPECT_EQ(font->MeasureText("a\nabc\nab").height, 3 * line);
    EXPECT_EQ(font->MeasureText("a\tb\xe9").width, font->MeasureText("ab").width);
  }
}

// ---------------------------------------------------------------------------------------
// 3D text.

TEST_F(TextTest, Text3DIsFlatGeometryOneUnitPerTenTexels) {
  MakeFonts();
  Font& font = *g_pFontTitle;
  const float size = float(font.AtlasSize());
  const GlyphRect n = font.Glyph('N'), o = font.Glyph('o');
  // The division by 10 turns texels into world units. It holds as it stands because the atlas here
  // has scale 1.
  const float nw = (n.right - n.left) * size / 10, ow = (o.right - o.left) * size / 10;
  const float line = font.LineHeight() / 10;

  ASSERT_EQ(font.DrawText3D("No\nN"), S_OK);
  ASSERT_EQ(device->Draws().size(), 1u);
  const RecordingDevice::Draw& draw = device->Draws()[0];
  EXPECT_EQ(draw.fvf, WeatherVertex::kFvf);
  EXPECT_EQ(draw.stride, sizeof(WeatherVertex));
  EXPECT_EQ(draw.primitiveCount, 6u);
  EXPECT_EQ(draw.renderStates[D3DRS_CULLMODE], D3DCULL_CCW);
  EXPECT_EQ(draw.stageStates[0][D3DTSS_MINFILTER], D3DTEXF_POINT);
  const auto v = VerticesOf<WeatherVertex>(draw);
  ASSERT_EQ(v.size(), 18u);
  // (x, y) with the cell's bottom, (x, y + h) with its top, and so on; the second line one
  // line height lower.
  EXPECT_FLOAT_EQ(v[0].x, 0);
  // In 3D y grows upwards, the other way from screen text: the first line stands on y 0 and
  // reaches up to the line height, and the second starts below zero.
  EXPECT_FLOAT_EQ(v[0].y, 0);
  EXPECT_EQ(v[0].v, n.bottom);
  EXPECT_FLOAT_EQ(v[1].y, line);
  EXPECT_EQ(v[1].v, n.top);
  EXPECT_FLOAT_EQ(v[2].x, nw);
  EXPECT_FLOAT_EQ(v[6].x, nw);
  EXPECT_FLOAT_EQ(v[8].x, nw + ow);
  EXPECT_FLOAT_EQ(v[12].x, 0);
  EXPECT_FLOAT_EQ(v[12].y, -line);
  for (const WeatherVertex& vertex : v) {
    EXPECT_EQ(vertex.z, 0.0f);
    EXPECT_EQ(vertex.nz, -1.0f);
  }

  // Centred on the origin, seen from both sides, filtered: the culling and the filter hold
  // for the draw only.
  device->ClearCalls();
  ASSERT_EQ(font.DrawText3D("No", TEXT_CENTERED | TEXT_TWO_SIDED | TEXT_FILTERED), S_OK);
  ASSERT_EQ(device->Draws().size(), 1u);
  EXPECT_EQ(device->Draws()[0].renderStates[D3DRS_CULLMODE], D3DCULL_NONE);
  EXPECT_EQ(device->Draws()[0].stageStates[0][D3DTSS_MINFILTER], D3DTEXF_LINEAR);
  const auto centred = VerticesOf<WeatherVertex>(device->Draws()[0]);
  const TextExtent extent = font.MeasureText("No");
  // Half the width at a tenth of a unit per texel is a factor of 0.05: a text 40 texels wide is 4
  // units wide and starts at x -2.
  EXPECT_FLOAT_EQ(centred[0].x, -float(extent.width) * 0.05f);
  EXPECT_FLOAT_EQ(centred[0].y, -float(extent.height) * 0.05f);
  EXPECT_EQ(RenderState(*device, D3DRS_CULLMODE), D3DCULL_CCW);
  EXPECT_EQ(StageState(*device, 0, D3DTSS_MINFILTER), D3DTEXF_POINT);
}

// 3D text keeps its size in the world on every screen.
TEST_F(TextTest, Text3DHasTheSameSizeWhateverTheAtlas) {
  Font small("Arial", 24, 0);
  ASSERT_EQ(small.BuildAtlas(device.get()), S_OK);
  ASSERT_EQ(small.RestoreBuffers(), S_OK);
  ASSERT_EQ(small.DrawText3D("Options"), S_OK);
  // The vertices are copied out here because the device that recorded them is destroyed by
  // UseDevice further down.
  const auto smallVertices = VerticesOf<WeatherVertex>(device->Draws().back());
  small.ReleaseBuffers();
  small.ReleaseAtlas();

  UseDevice(1280, 1024);
  Font large("Arial", 24, 0);
  ASSERT_EQ(large.BuildAtlas(device.get()), S_OK);
  ASSERT_EQ(large.RestoreBuffers(), S_OK);
  // 1024 / 480 is about 2.13. The check makes sure that the two texts really come from atlases of
  // different scale, or their equal size would prove nothing.
  ASSERT_GT(large.TextScale(), 2.0f);
  ASSERT_EQ(large.DrawText3D("Options"), S_OK);
  const auto largeVertices = VerticesOf<WeatherVertex>(device->Draws().back());
  ASSERT_EQ(largeVertices.size(), smallVertices.size());
  // The right edge of the last glyph and the line's height, within the rounding of hinted
  // advances.
  EXPECT_NEAR(largeVertices.back().x, smallVertices.back().x, 0.5f);
  EXPECT_NEAR(largeVertices[1].y, smallVertices[1].y, 0.2f);
}

// ---------------------------------------------------------------------------------------
// Life with the device.

TEST_F(TextTest, BuffersGoBeforeAResetAndComeBackWithTheSameAtlas) {
  MakeFonts();
  const std::uint32_t atlas = g_pFontTitle->Atlas()->Id();
  InvalidateFonts();
  EXPECT_TRUE(FAILED(g_pFontTitle->DrawTextAt(0, 1.5f, 0.9f, 0.1f, 0.1f, 0xFFFFFFFF, "Paused")));
  // Nothing of the fonts is left in the default pool, so the device can be reset.
  ASSERT_EQ(device->Reset(device->GetPresentParameters()), S_OK);
  // A reset puts the device's states back to their defaults, so the cache has to drop what it
  // remembers before the fonts are restored and draw through it.
  g_MeshRenderCache.Reset();
  // The rest of this test draws, so a scene is opened again on the reset device.
  device->BeginScene();
  device->ClearCalls();
  RestoreFonts();
  EXPECT_EQ(device->CountCalls("CreateTexture"), 0u);
  // One vertex buffer and two state blocks for each of the four fonts. The atlases are in the
  // managed pool, which outlives a reset, so no texture is made.
  EXPECT_EQ(device->CountCalls("CreateVertexBuffer"), 4u);
  EXPECT_EQ(device->CountCalls("EndStateBlock"), 8u);
  EXPECT_EQ(g_pFontTitle->Atlas()->Id(), atlas);
  EXPECT_EQ(g_pFontTitle->DrawTextAt(0, 1.5f, 0.9f, 0.1f, 0.1f, 0xFFFFFFFF, "Paused"), S_OK);
  EXPECT_EQ(FlushText(), S_OK);
  EXPECT_EQ(device->Draws().size(), 1u);

  // A queue left when the device goes is forgotten, not drawn after the reset.
  g_pFontBody->DrawTextAt(0, 1.5f, 0.9f, 0.1f, 0.1f, 0xFFFFFFFF, "lost");
  // Invalidating must empty the queue along with the buffers; otherwise the text queued above
  // would turn up in the first flush after RestoreFonts.
  InvalidateFonts();
  RestoreFonts();
  device->ClearCalls();
  EXPECT_EQ(FlushText(), S_OK);
  EXPECT_EQ(device->Draws().size(), 0u);
}

TEST_F(TextTest, ResetToAMuchLargerScreenRendersTheAtlasAgain) {
  MakeFonts();
  const std::uint32_t before = g_pFontBody->Atlas()->Id();
  const float line = g_pFontBody->LineHeight();
  // Each step starts from the atlas the last one left, so their order matters. The scale goes from
  // 1 to 1.6 and is rebuilt; 1.8 is close enough to keep the 1.6 atlas; 2.5 and then 1 are rebuilt
  // again.
  const struct {
    std::uint32_t width, height;
    bool rebuilt;
  } steps[] = {{1024, 768, true}, {1152, 864, false}, {1600, 1200, true}, {640, 480, true}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.height);
    InvalidateFonts();
    PresentParameters parameters = device->GetPresentParameters();
    parameters.backBufferWidth = step.width;
    parameters.backBufferHeight = step.height;
    ASSERT_EQ(device->Reset(parameters), S_OK);
    g_MeshRenderCache.Reset();
    device->ClearCalls();
    RestoreFonts();
    // Four textures or none: the fonts share the screen height, so they are rebuilt together or
    // not at all.
    EXPECT_EQ(device->CountCalls("CreateTexture"), step.rebuilt ? 4u : 0u);
  }
  // Back at 640 × 480 the atlas is as it was at the start.
  EXPECT_NE(g_pFontBody->Atlas()->Id(), before);
  EXPECT_EQ(g_pFontBody->LineHeight(), line);
  EXPECT_EQ(g_pFontBody->TextScale(), 1.0f);
}
