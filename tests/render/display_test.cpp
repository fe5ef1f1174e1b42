// The display device on the recording device and a headless window: the mode table and the
// choice of mode, what CreateDisplay makes and in which order, its start-up errors, the
// reset after a lost device, mode switches, and the shell's use of all of them.
#include "render/display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/shell.h"
#include "mission/mission.h"
#include "platform/system.h"
#include "platform/window.h"
#include "render/camera.h"
#include "render/display_fixture.h"
#include "render/font.h"
#include "render/render_cache.h"
#include "render/vertex.h"
#include "support/temp_dir.h"

namespace {

using test_support::TempDir;
using test_support::WriteFileBytes;

// The filled slots, one line each: "row slot WxH@Hz format".
std::vector<std::string> Filled(const ModeTable& table) {
  std::vector<std::string> lines;
  for (int row = 0; row < kModeRows; ++row)
    for (int slot = 0; slot < kModeSlots; ++slot) {
      const ModeSlot& m = table[row][slot];
      // A width of 0 marks an empty slot, the same test the callers of a ModeTable use, so a table
      // with nothing in it gives an empty list.
      if (m.width == 0) continue;
      char line[64];
      // The format is printed as its Direct3D number: 20 is R8G8B8, 22 is X8R8G8B8, 24 is X1R5G5B5
      // and 25 is A1R5G5B5.
      std::snprintf(line, sizeof line, "%d %d %ux%u@%u %u", row, slot, m.width, m.height,
                    m.refreshRate, m.format);
      lines.push_back(line);
    }
  return lines;
}

// The creation calls the device saw, with their arguments, but for the meshes' drawing
// copies, which the fixed and sky models make when the build's mesh pack is found.
std::vector<std::string> Creations(const RecordingDevice& device) {
  std::vector<std::string> lines;
  for (const RecordingDevice::Call& call : device.Calls()) {
    // rfind with position 0 matches at the start of the name alone, so this is a prefix test:
    // CreateTexture passes, and a call such as Reset or LightEnable does not.
    if (call.name.rfind("Create", 0) != 0 || IsMeshDrawingCopy(call)) continue;
    std::string line = call.name;
    // The recorder keeps arguments as doubles; the cast makes 512.0 print as "512" instead of
    // "512.000000", which the expected lines depend on.
    for (double arg : call.args) line += " " + std::to_string(static_cast<long long>(arg));
    lines.push_back(line);
  }
  return lines;
}

// Colour formats of 16 and 32 bits a pixel. D16 here is R5G6B5 and has nothing to do with
// D3DFMT_D16, the depth-buffer format in the present parameters further down.
constexpr std::uint32_t D16 = D3DFMT_R5G6B5, D32 = D3DFMT_X8R8G8B8;

}  // namespace

// ---------------------------------------------------------------------------------------
// The mode table.

TEST(ModeTable, EachSlotKeepsItsHighestFormatAtThatFormatsHighestRefresh) {
  // The format number is compared before the refresh rate. At 800x600, format 24 beats 23 although
  // 23 offers 100 Hz, and the better of its own rates, 70, stays. At 1024x768, format 22 at 75 Hz
  // beats 20 at 120 Hz. At 1600x1200, format 25 wins even with a rate of 0. The list is unsorted
  // on purpose, so the result can't come from taking the first or last entry.
  const DisplayMode modes[] = {
      {800, 600, 85, D3DFMT_R5G6B5},     {800, 600, 60, D3DFMT_X1R5G5B5},
      {800, 600, 70, D3DFMT_X1R5G5B5},   {800, 600, 100, D3DFMT_R5G6B5},
      {1024, 768, 120, D3DFMT_R8G8B8},   {1024, 768, 100, D3DFMT_A8R8G8B8},
      {1024, 768, 60, D3DFMT_X8R8G8B8},  {1024, 768, 75, D3DFMT_X8R8G8B8},
      {1024, 768, 85, D3DFMT_A8R8G8B8},  {1600, 1200, 0, D3DFMT_A1R5G5B5},
      {1600, 1200, 75, D3DFMT_X1R5G5B5},
  };
  ModeTable table;
  // Slot 4 of row 1 has no counterpart in the modes above, so it would show up in the result as "1
  // 4 1280x1024@60 22" if BuildModeTable merged into the old table instead of starting from an
  // empty one.
  table[1][4] = {1280, 1024, 60, D32};  // left from before: cleared
  BuildModeTable(modes, table);
  EXPECT_EQ(Filled(table), (std::vector<std::string>{"0 1 800x600@70 24", "0 5 1600x1200@0 25",
                                                     "1 2 1024x768@75 22"}));
}

TEST(ModeTable, OnlyTheSixSizesInSixteenOrThirtyTwoBitsTakeASlot) {
  // Most entries miss by one property: a height that is close (1280x960), the sides swapped
  // (480x640), or a format that is no display format of either depth (A4R4G4B4, UNKNOWN). The
  // 24-bit R8G8B8 does count and lands in row 1 with the 32-bit modes, which is why 640x480
  // appears with format 20.
  const DisplayMode modes[] = {
      {320, 200, 60, D16},    {512, 384, 60, D16},      {640, 350, 60, D16},
      {640, 400, 60, D32},    {1280, 960, 60, D32},     {1920, 1080, 60, D32},
      {480, 640, 60, D32},    {640, 480, 60, D3DFMT_A4R4G4B4},
      {800, 600, 60, D3DFMT_UNKNOWN},                   {1152, 864, 75, D32},
      {640, 480, 60, D3DFMT_R8G8B8},
  };
  ModeTable table;
  BuildModeTable(modes, table);
  EXPECT_EQ(Filled(table), (std::vector<std::string>{"1 0 640x480@60 20", "1 3 1152x864@75 22"}));
}

TEST(ModeTable, ChoiceFallsBackToSixteenBitsAndThenDown) {
  // The order the cases pin down is: the exact mode asked for, then the same size in 16 bits, then
  // smaller 16-bit sizes. Asking for row 1, slot 1 with 640x480 in 16 bits and 1024x768 in 32 bits
  // gives row 0, slot 0: a larger or 32-bit mode that wasn't asked for is not taken. When the
  // search finds nothing, the result is false and both indices end at 0.
  const struct {
    const char* name;
    std::vector<DisplayMode> modes;
    std::int32_t row, slot;
    bool found;
    std::int32_t wantRow, wantSlot;
  } cases[] = {
      {"1024x768 only in 32 bits, asked in 16: the highest lower 16-bit size",
       {{640, 480, 60, D16}, {800, 600, 60, D16}, {1024, 768, 60, D32}, {1280, 1024, 60, D16}},
       0, 2, true, 0, 1},
      {"a 32-bit mode that exists", {{1024, 768, 60, D32}}, 1, 2, true, 1, 2},
      {"a missing 32-bit mode takes the 16-bit one of its size",
       {{800, 600, 60, D16}, {1024, 768, 60, D16}, {640, 480, 60, D32}}, 1, 2, true, 0, 2},
      {"and then the 16-bit sizes below it", {{640, 480, 60, D16}, {1024, 768, 60, D32}}, 1, 1,
       true, 0, 0},
      {"no 16-bit mode at all", {{640, 480, 60, D32}, {1024, 768, 60, D32}}, 1, 1, false, 0, 0},
      {"no 16-bit mode, but the 32-bit one asked for", {{1024, 768, 60, D32}}, 1, 2, true, 1, 2},
      {"no mode at all", {}, 1, 1, false, 0, 0},
      {"slot 9 of the command line starts at the top",
       {{640, 480, 60, D16}, {800, 600, 60, D16}, {1600, 1200, 60, D16}}, 0, 9, true, 0, 5},
      {"a negative slot starts at the bottom", {{640, 480, 60, D16}}, 1, -3, true, 0, 0},
      {"a row of neither depth", {{800, 600, 60, D16}, {800, 600, 60, D32}}, 7, 1, true, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModeTable table;
    BuildModeTable(c.modes, table);
    // ChooseDisplayMode rewrites both indices in place, so it gets copies and the case table keeps
    // the values that were asked for.
    std::int32_t row = c.row, slot = c.slot;
    EXPECT_EQ(ChooseDisplayMode(table, row, slot), c.found);
    EXPECT_EQ(row, c.wantRow);
    EXPECT_EQ(slot, c.wantSlot);
  }
}

// ---------------------------------------------------------------------------------------
// The display on the recording device.

class Display : public ::testing::Test {
 protected:
  // Everything CreateDisplay needs is put in place here, but the display itself is not created, so
  // a test can first change the settings, the pack, the sun or the device hook and then call
  // Create.
  void SetUp() override {
    SetMessageBoxesToStderr(true);
    ASSERT_EQ(pack.OpenBytes(packBytes), S_OK);
    settings.Connect();
    SetDisplayDeviceFactory([this](Window&, const PresentParameters& parameters, HRESULT* result) {
      // The parameters are recorded before the device is made, so a refused attempt leaves its
      // entry in the list too.
      made.push_back(parameters);
      std::unique_ptr<RecordingDevice> device =
          noDevice ? nullptr : CreateRecordingDevice(parameters);
      // The raw pointer is taken before ownership moves to the display. It dangles once
      // DeleteDisplayObjects has destroyed the device, so tests must read the recorder before that
      // call.
      recorder = device.get();
      // The hook runs before CreateDisplay receives the device, so a failure set here already
      // applies to the first object the display makes.
      if (recorder && prepare) prepare(*recorder);
      if (result) *result = device ? S_OK : D3DERR_NOTAVAILABLE;
      return std::unique_ptr<Device>(std::move(device));
    });
  }
  // The display goes first, while its factory and settings are still connected. The factory
  // captures this fixture and the settings belong to it, so both must be disconnected before the
  // fixture is destroyed.
  void TearDown() override {
    DeleteDisplayObjects();
    SetDisplayDeviceFactory(nullptr);
    ConnectDisplay({});
    // The mission data is global. A sun left at a position other than zero would light the world
    // in the next test, which may count on light 0 being unset.
    g_MissionInfo.suns[0].pos = {};
  }

  HRESULT Create() { return CreateDisplay(*window, pack); }
  // Takes messages off the queue up to and including the first WM_CLOSE. A result of false
  // therefore means the queue is now empty, and a close that was seen once is not reported again
  // by a later call.
  bool ClosePosted() {
    Message msg;
    while (window->Peek(msg, true))
      if (msg.message == WM_CLOSE) return true;
    return false;
  }

  std::unique_ptr<Window> window = CreateHeadlessWindow();
  // Declared before the pack, so the bytes the pack was opened on are destroyed after it.
  std::vector<std::byte> packBytes = MakeTestPack();
  TexturePack pack;
  TestDisplaySettings settings;
  // One entry for each call of the factory. A mode switch resets the existing device and adds
  // nothing here.
  std::vector<PresentParameters> made;
  RecordingDevice* recorder = nullptr;  // the display's device, while it exists
  bool noDevice = false;
  // Optional: an empty function is skipped when a device is made.
  std::function<void(RecordingDevice&)> prepare;
};

// Blending mip levels costs a software rasteriser every textured pixel twice; a graphics
// processor does it for nothing.
TEST(MipFilter, PointForSoftwareRasterisersLinearForTheRest) {
  // The AMD string is the trap: a hardware driver that names LLVM because it compiles its shaders
  // with it. Matching "LLVM" would give that card the point filter, so the choice must rest on the
  // names of the software rasterisers themselves. An empty name counts as hardware.
  const struct {
    const char* renderer;
    std::uint32_t filter;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", D3DTEXF_POINT},
      {"softpipe", D3DTEXF_POINT},
      {"Google SwiftShader", D3DTEXF_POINT},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", D3DTEXF_LINEAR},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", D3DTEXF_LINEAR},
      {"", D3DTEXF_LINEAR},  // a device that does not say
  };
  for (const auto& c : cases) {
    DeviceCaps caps;
    caps.adapterRenderer = c.renderer;
    EXPECT_EQ(MipFilterFor(caps), c.filter) << c.renderer;
  }
}

TEST_F(Display, CreationMakesTheDeviceObjectsInOrder) {
  ASSERT_EQ(Create(), S_OK);
  EXPECT_EQ(g_bReady, 1);
  EXPECT_TRUE(settings.errors.empty());
  ASSERT_NE(recorder, nullptr);
  // The display takes over the very device the factory returned, so the recorder sees its calls
  // directly.
  EXPECT_EQ(g_pd3dDevice, recorder);

  // The fonts' atlases first: caption, small, title and body font.
  std::vector<std::string> expected = {
      "CreateTexture 512 512 1 0 26 1", "CreateTexture 512 512 1 0 26 1",
      "CreateTexture 1024 1024 1 0 26 1", "CreateTexture 512 512 1 0 26 1"};
  // Arguments are width, height, mip levels, usage, format and pool. The test images are 2x2, so a
  // full mip chain has two levels (2x2 and 1x1); format 21 is A8R8G8B8 and pool 1 is the managed
  // pool.
  for (int i = 0; i < GAME_TEXTURE_COUNT; ++i) expected.push_back("CreateTexture 2 2 2 0 21 1");
  // Buffer arguments are bytes, usage, vertex or index format, and pool. The pointer's seven
  // levels are its width halved down: 76, 38, 19, 9, 4, 2, 1. Format 322 takes 24 bytes a vertex,
  // so 96 bytes hold four and 96000 hold 4000; with 16-bit indices, 12000 bytes hold 6000, six for
  // each four vertices. Usage 520 is dynamic plus write-only, and goes with pool 0, the default
  // pool, whose contents a reset loses. Managed objects come first and default-pool objects last.
  const std::vector<std::string> rest = {
      "CreateTexture 76 38 7 0 21 1",          // the pointer
      "CreateVertexBuffer 80 8 68 1",          // full-screen quad
      "CreateVertexBuffer 96 8 322 1",         // single quad
      "CreateVertexBuffer 48 8 322 1",         // two vertices
      "CreateVertexBuffer 172032 520 0 0",     // the four fonts' vertex buffers
      "CreateVertexBuffer 172032 520 0 0",
      "CreateVertexBuffer 172032 520 0 0",
      "CreateVertexBuffer 172032 520 0 0",
      "CreateImageSurface 640 480 22",         // off-screen image
      "CreateVertexBuffer 96000 520 322 0",    // g_pSpriteArrayVB
      "CreateIndexBuffer 12000 520 101 0",     // g_pSpriteArrayIB
      "CreateVertexBuffer 240 520 322 0",      // ten vertices
      "CreateVertexBuffer 6720 520 324 0",     // screen buffer
  };
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(Creations(*recorder), expected);

  for (int i = 0; i < GAME_TEXTURE_COUNT; ++i) ASSERT_NE(g_pGameTextures[i], nullptr) << i;
  ASSERT_NE(g_pPointerTexture, nullptr);
  // The format follows the default mode, 32 bits in full screen. Opaque black is the colour key,
  // and the managed pool is what lets the textures outlive a device reset.
  EXPECT_EQ(g_GameTextureParameters.format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(g_GameTextureParameters.colourKey, 0xFF000000u);
  EXPECT_EQ(g_GameTextureParameters.pool, D3DPOOL_MANAGED);
}

TEST_F(Display, RestoreSetsScreenCameraLightsAndStates) {
  ASSERT_EQ(Create(), S_OK);
  Device& d = *g_pd3dDevice;
  D3DVIEWPORT8 viewport;
  d.GetViewport(viewport);
  EXPECT_EQ(viewport, (D3DVIEWPORT8{0, 0, 800, 600, 0.0f, 1.0f}));
  EXPECT_EQ(g_ScreenWidth, 800u);
  EXPECT_EQ(g_ScreenHeight, 600u);
  // The pointer starts in the middle of the back buffer: 800 / 2 and 600 / 2.
  EXPECT_EQ(g_PointerX, 400.0f);
  EXPECT_EQ(g_PointerY, 300.0f);

  Matrix view, projection;
  d.GetTransform(D3DTS_VIEW, view);
  d.GetTransform(D3DTS_PROJECTION, projection);
  EXPECT_EQ(view, MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
  // An aspect of 1.0 stands for a 4:3 screen, since the camera's aspect is the width over the
  // height times 0.75: 800 / 600 * 0.75 = 1.
  EXPECT_EQ(projection, MatrixPerspectiveFovLH(kPi / 4, 1.0f, 1.0f, 3000.0f));
  EXPECT_EQ(g_Camera.farPlane, 3000.0f);

  D3DMATERIAL8 material;
  d.GetMaterial(material);
  EXPECT_EQ(material.Diffuse, (D3DCOLORVALUE{1, 1, 1, 1}));
  EXPECT_EQ(material.Ambient, (D3DCOLORVALUE{1, 1, 1, 1}));

  const struct {
    std::uint32_t state, value;
  } renderStates[] = {{D3DRS_LIGHTING, 1}, {D3DRS_AMBIENT, 0x33838383}, {D3DRS_ZENABLE, 1}};
  for (const auto& s : renderStates) {
    std::uint32_t value = 0;
    d.GetRenderState(s.state, value);
    EXPECT_EQ(value, s.value) << s.state;
  }
  const struct {
    std::uint32_t type, value;
  } stageStates[] = {{D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
                     {D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_MINFILTER, D3DTEXF_POINT},
                     {D3DTSS_MAGFILTER, D3DTEXF_POINT}, {D3DTSS_MIPFILTER, D3DTEXF_LINEAR}};
  for (const auto& s : stageStates) {
    std::uint32_t value = 0;
    d.GetTextureStageState(0, s.type, value);
    EXPECT_EQ(value, s.value) << s.type;
  }

  // No mission yet, so no sun: light 0 is never set; the explosions' lights are off.
  bool enabled = true;
  // Direct3D refuses to report on a light that was neither set nor enabled, so this error shows
  // that light 0 was left alone, which a plain "off" would not.
  EXPECT_EQ(d.GetLightEnable(0, enabled), D3DERR_INVALIDCALL);
  for (std::uint32_t light = 1; light <= kDynamicLightCount; ++light) {
    ASSERT_EQ(d.GetLightEnable(light, enabled), S_OK) << light;
    EXPECT_FALSE(enabled) << light;
  }
  EXPECT_EQ(recorder->CountCalls("SetLight"), 0u);
  // One call for each explosion light and no more, so light 0 was not switched off by a call
  // either.
  EXPECT_EQ(recorder->CountCalls("LightEnable"), kDynamicLightCount);

  // The darkened frame's corners, 30 and 20 pixels inside the screen.
  void* data = nullptr;
  ASSERT_EQ(g_pFullScreenQuadVB->Lock(0, 0, &data, D3DLOCK_READONLY), S_OK);
  const auto* corners = static_cast<const ScreenColorVertex*>(data);
  // The corners come as a triangle strip: bottom left, top left, bottom right, top right. With a
  // margin of 30 across and 20 down on 800x600, x is 30 or 800 - 30 = 770 and y is 20 or 600 - 20
  // = 580.
  const float expected[4][2] = {{30, 580}, {30, 20}, {770, 580}, {770, 20}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(corners[i].x, expected[i][0]) << i;
    EXPECT_EQ(corners[i].y, expected[i][1]) << i;
    EXPECT_EQ(corners[i].z, 0.0f);
    EXPECT_EQ(corners[i].rhw, 1.0f);
  }
  // The checks in the loop are EXPECTs, which don't leave the test, so a wrong corner still
  // reaches this unlock.
  g_pFullScreenQuadVB->Unlock();
}

TEST_F(Display, FirstSunLightsTheWorld) {
  // Has to be set before Create, because the restore step inside it reads the sun. The light
  // shines from the sun towards the origin: the position is 50 long, so the direction is (0, -30,
  // 40) / 50 = (0, -0.6, 0.8).
  g_MissionInfo.suns[0].pos = {0, 30, -40};
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(Create(), S_OK);
  const std::string debug = ::testing::internal::GetCapturedStderr();
  // The debug line also goes to stderr, which is why the capture must surround Create.
  EXPECT_NE(debug.find("RestoreDisplayObjects::g_pSun[0]!=NULL\n"), std::string::npos);
  D3DLIGHT8 light;
  bool enabled = false;
  g_pd3dDevice->GetLight(0, light);
  g_pd3dDevice->GetLightEnable(0, enabled);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_NEAR(light.Direction.x, 0.0f, 1e-6f);
  EXPECT_NEAR(light.Direction.y, -0.6f, 1e-6f);
  EXPECT_NEAR(light.Direction.z, 0.8f, 1e-6f);
  EXPECT_EQ(light.Range, 1000.0f);
  EXPECT_EQ(light.Diffuse.r, 1.0f);
  EXPECT_EQ(light.Diffuse.g, 1.0f);
  EXPECT_EQ(light.Diffuse.b, 1.0f);
}

TEST_F(Display, ModeAndTextureFormatFollowTheSettings) {
  // A window is 640x480 whatever slot is set, and its textures are 16-bit even on a 32-bit
  // desktop. In full screen, the textures follow the depth of the mode really used. A refresh
  // setting of 0 takes the rate of the chosen mode, 60 here, while 75 is passed on as it is. Slot
  // 7 in 32 bits finds no mode and falls back to row 0, slot 5.
  const struct {
    const char* name;
    std::int32_t fullScreen, row, slot, refresh;
    PresentParameters parameters;
    std::uint32_t textureFormat;
    std::int32_t usedRow, usedSlot;
  } cases[] = {
      {"32-bit full screen", 1, 1, 2, 0,
       {1024, 768, D3DFMT_X8R8G8B8, false, true, D3DFMT_D16, 60, D3DPRESENT_INTERVAL_IMMEDIATE},
       D3DFMT_A8R8G8B8, 1, 2},
      {"16-bit full screen at a refresh of the player's", 1, 0, 3, 75,
       {1152, 864, D3DFMT_R5G6B5, false, true, D3DFMT_D16, 75, D3DPRESENT_INTERVAL_IMMEDIATE},
       D3DFMT_A4R4G4B4, 0, 3},
      {"a window takes the desktop's format", 0, 1, 1, 0,
       {640, 480, D3DFMT_X8R8G8B8, true, true, D3DFMT_D16, 0, D3DPRESENT_INTERVAL_DEFAULT},
       D3DFMT_A4R4G4B4, 1, 1},
      {"a slot the screen lacks falls back, and the settings keep it", 1, 1, 7, 0,
       {1600, 1200, D3DFMT_R5G6B5, false, true, D3DFMT_D16, 60, D3DPRESENT_INTERVAL_IMMEDIATE},
       D3DFMT_A4R4G4B4, 0, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With the list cleared, the size check below shows that one Create asks for exactly one
    // device.
    made.clear();
    settings.fullScreen = c.fullScreen;
    settings.colorDepth = c.row;
    settings.displayMode = c.slot;
    settings.refreshRate = c.refresh;
    ASSERT_EQ(Create(), S_OK);
    ASSERT_EQ(made.size(), 1u);
    const PresentParameters& p = made[0];
    EXPECT_EQ(p.backBufferWidth, c.parameters.backBufferWidth);
    EXPECT_EQ(p.backBufferHeight, c.parameters.backBufferHeight);
    EXPECT_EQ(p.backBufferFormat, c.parameters.backBufferFormat);
    EXPECT_EQ(p.windowed, c.parameters.windowed);
    EXPECT_TRUE(p.enableAutoDepthStencil);
    EXPECT_EQ(p.autoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(p.fullScreenRefreshRate, c.parameters.fullScreenRefreshRate);
    EXPECT_EQ(p.presentationInterval, c.parameters.presentationInterval);
    SurfaceDesc desc;
    // The format is read from a texture that was made, not from g_GameTextureParameters, so the
    // setting is shown to have reached the device.
    g_pGameTextures[TEX_MENU]->GetLevelDesc(0, desc);
    EXPECT_EQ(desc.format, c.textureFormat);
    // CreateDisplay writes the mode it settled on back to the settings, so after a fallback they
    // name the mode in use and not the one asked for.
    EXPECT_EQ(settings.colorDepth, c.usedRow);
    EXPECT_EQ(settings.displayMode, c.usedSlot);
    EXPECT_EQ(g_ScreenWidth, c.parameters.backBufferWidth);
    DeleteDisplayObjects();
  }
}

TEST_F(Display, StartUpFailuresRaiseTheirErrors) {
  // The texture count shows how far the start got, and a refused call is counted as well. Four
  // atlases come first, so the first game texture missing gives 4, and the device refusing
  // textures gives 5: four failed atlases and the first game texture, which stops the start. In
  // the last three cases all the textures exist, the pointer included, which makes 18.
  const struct {
    const char* name;
    bool noDevice;
    int leaveOut, damage;
    const char* failingCall;
    DisplayError error;
    std::size_t texturesMade;
  } cases[] = {
      {"no device", true, -1, -1, nullptr, DISPLAY_ERROR_NO_DEVICE, 0},
      // The four font atlases come first.
      {"the first texture missing from the pack", false, TEX_SPRITES1, -1, nullptr,
       DISPLAY_ERROR_TEXTURES, 4},
      {"the last texture missing from the pack", false, TEX_REFLECTION, -1, nullptr,
       DISPLAY_ERROR_TEXTURES, 16},
      {"a texture that is no image", false, -1, TEX_MENU, nullptr, DISPLAY_ERROR_TEXTURES, 10},
      // Fonts without an atlas draw nothing but do not stop the start; the first game
      // texture does.
      {"a texture the device refuses", false, -1, -1, "CreateTexture", DISPLAY_ERROR_TEXTURES, 5},
      {"a managed buffer", false, -1, -1, "CreateVertexBuffer", DISPLAY_ERROR_OBJECTS, 18},
      {"the off-screen image", false, -1, -1, "CreateImageSurface", DISPLAY_ERROR_OBJECTS, 18},
      {"a dynamic buffer", false, -1, -1, "CreateIndexBuffer", DISPLAY_ERROR_OBJECTS, 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings.errors.clear();
    noDevice = c.noDevice;
    // The bytes last for one pass of the loop, and the next pass opens the pack on new ones.
    const std::vector<std::byte> bytes = MakeTestPack(c.leaveOut, c.damage);
    ASSERT_EQ(pack.OpenBytes(bytes), S_OK);
    std::size_t textures = 0;
    // Create runs this hook within the same pass of the loop, so the references it holds to the
    // current case are valid when it is called.
    prepare = [&](RecordingDevice& device) {
      if (c.failingCall) device.FailCalls(c.failingCall, E_OUTOFMEMORY);
    };
    EXPECT_EQ(Create(), E_FAIL);
    EXPECT_EQ(settings.errors, std::vector<DisplayError>{c.error});
    EXPECT_EQ(g_bReady, 0);
    // Must come before DeleteDisplayObjects, which destroys the device that holds the count.
    // Without a device the factory has set the recorder to null, and the count stays 0.
    if (recorder) textures = recorder->CountCalls("CreateTexture");
    EXPECT_EQ(textures, c.texturesMade);
    DeleteDisplayObjects();
    // The device is gone, so the pointer is cleared before the next case.
    recorder = nullptr;
  }
  // The last case's bytes went out of scope with the loop, so the pack is closed before the
  // fixture goes on to TearDown.
  pack.Close();
}

// ---------------------------------------------------------------------------------------
// Lost devices and mode switches.

TEST_F(Display, LostDeviceSkipsFramesAndTheResetRebuildsTheDefaultPool) {
  ASSERT_EQ(Create(), S_OK);
  // In this state Render draws a scene through the shell's hook, so the counter tells a drawn
  // frame from a skipped one.
  g_GameState = GS_INTRO;
  int drawn = 0;
  g_ShellHooks.drawScene = [&](Scene) { ++drawn; };
  const Texture* menu = g_pGameTextures[TEX_MENU].get();
  // The ids tell a rebuilt buffer from an old one, which comparing addresses could not do
  // reliably, since a new object may be given the address of the freed one.
  const std::uint32_t spritesBefore = g_pSpriteArrayVB->Id(), screenBefore = g_pScreenVB->Id();

  recorder->SimulateDeviceLost();
  EXPECT_EQ(Render(), D3DERR_DEVICELOST);
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(g_bReady, 1);  // the loop goes on asking the device every frame
  recorder->SimulateDeviceRestorable();
  // The counts of Reset and Present below then start at the frame that does the reset.
  recorder->ClearCalls();
  EXPECT_EQ(Render(), S_OK);  // the reset takes this frame
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(recorder->CountCalls("Reset"), 1u);
  EXPECT_EQ(recorder->CountCalls("Present"), 0u);
  EXPECT_EQ(g_bReady, 1);
  EXPECT_FALSE(ClosePosted());

  // The same object as before: managed textures are kept through the reset and are not loaded
  // again from the pack.
  EXPECT_EQ(g_pGameTextures[TEX_MENU].get(), menu);
  EXPECT_NE(g_pSpriteArrayVB->Id(), spritesBefore);
  EXPECT_NE(g_pScreenVB->Id(), screenBefore);
  // The state cache started over with the device and took the restore's states again.
  std::uint32_t ambient = 0;
  g_pd3dDevice->GetRenderState(D3DRS_AMBIENT, ambient);
  EXPECT_EQ(ambient, 0x33838383u);
  // The cache and the device must agree. If the cache kept its values from before the reset while
  // the device went back to its defaults, it would take later settings for repeats and skip them.
  EXPECT_EQ(g_MeshRenderCache.RenderState(D3DRS_AMBIENT), 0x33838383u);

  EXPECT_EQ(Render(), S_OK);
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(recorder->CountCalls("Present"), 1u);
  // The hook holds a reference to the local counter, so it must be gone before the test returns.
  // The game state is global and is put back for the same reason.
  g_ShellHooks = {};
  g_GameState = GS_LOADING;
}

TEST_F(Display, FailedResetClosesTheWindow) {
  // A refused Reset raises no error box of its own, while a failed rebuild of the buffers reports
  // the display-objects error. Both end with the display not ready and a close message posted.
  const struct {
    const char* name;
    const char* failingCall;
    std::vector<DisplayError> errors;
  } cases[] = {
      {"the device does not reset", "Reset", {}},
      {"the dynamic buffers cannot be made again", "CreateVertexBuffer", {DISPLAY_ERROR_OBJECTS}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings.errors.clear();
    ASSERT_EQ(Create(), S_OK);
    // Set after Create has succeeded, so the failure hits the reset and not the start.
    recorder->FailCalls(c.failingCall, E_OUTOFMEMORY);
    ResetDevice();
    EXPECT_EQ(g_bReady, 0);
    EXPECT_EQ(settings.errors, c.errors);
    // This also takes the close message off the queue, so the second case can't pass on the
    // message of the first.
    EXPECT_TRUE(ClosePosted());
    DeleteDisplayObjects();
  }
}

TEST_F(Display, SwitchesChangeTheModeOnlyWhenAskedForAnother) {
  // A switch is stricter than the start: a mode the table lacks is refused with E_INVALIDARG and
  // nothing changes, with no fallback to another mode. Slot 6 is inside the table but empty, while
  // slot 9 and row 2 are outside it and must be caught before the table is read. In a window, the
  // slot and row asked for don't matter, so window to window does no reset.
  const struct {
    const char* name;
    std::int32_t startFullScreen;
    std::int32_t fullScreen, slot, row;
    HRESULT result;
    std::size_t resets;
    std::uint32_t width, height, format;
    bool windowed;
    std::int32_t refreshSetting;  // a switch to full screen writes the mode's rate
  } cases[] = {
      {"window to window", 0, 0, 1, 1, S_OK, 0, 640, 480, D32, true, 0},
      {"full screen to the same mode", 1, 1, 1, 1, S_OK, 0, 800, 600, D32, false, 0},
      {"window to full screen", 0, 1, 2, 1, S_OK, 1, 1024, 768, D32, false, 60},
      {"full screen to another size", 1, 1, 4, 1, S_OK, 1, 1280, 1024, D32, false, 60},
      {"full screen to another depth", 1, 1, 1, 0, S_OK, 1, 800, 600, D16, false, 60},
      {"full screen to window", 1, 0, 1, 1, S_OK, 1, 640, 480, D32, true, 0},
      {"a slot the table lacks", 0, 1, 6, 1, E_INVALIDARG, 0, 640, 480, D32, true, 0},
      {"a slot outside the table", 0, 1, 9, 1, E_INVALIDARG, 0, 640, 480, D32, true, 0},
      {"a row outside the table", 0, 1, 1, 2, E_INVALIDARG, 0, 640, 480, D32, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts at 800x600 in 32 bits, or in a 640x480 window, with no refresh rate set, so
    // a rate of 60 afterwards can only come from the switch.
    settings = {c.startFullScreen, 1, 1, 0, {}};
    settings.Connect();
    ASSERT_EQ(Create(), S_OK);
    recorder->ClearCalls();
    EXPECT_EQ(SwitchDisplayMode(c.fullScreen, c.slot, c.row), c.result);
    EXPECT_EQ(recorder->CountCalls("Reset"), c.resets);
    // Refused and needless switches leave the display ready too, so the game goes on drawing in
    // its old mode.
    EXPECT_EQ(g_bReady, 1);
    const PresentParameters& p = g_pd3dDevice->GetPresentParameters();
    EXPECT_EQ(p.backBufferWidth, c.width);
    EXPECT_EQ(p.backBufferHeight, c.height);
    EXPECT_EQ(p.backBufferFormat, c.format);
    EXPECT_EQ(p.windowed, c.windowed);
    EXPECT_EQ(g_ScreenWidth, c.width);
    EXPECT_EQ(settings.fullScreen, c.windowed ? 0 : 1);
    EXPECT_EQ(settings.refreshRate, c.refreshSetting);
    DeleteDisplayObjects();
  }
}

TEST_F(Display, SwitchWaitsUntilTheDisplayIsReady) {
  settings.fullScreen = 0;
  ASSERT_EQ(Create(), S_OK);
  // Puts the display in the state it has during start-up or a reset. A switch asked for then is
  // dropped, not queued: it returns S_OK, but neither the device nor the settings change.
  g_bReady = 0;
  recorder->ClearCalls();
  EXPECT_EQ(SwitchDisplayMode(1, 1, 1), S_OK);
  EXPECT_EQ(recorder->CountCalls("Reset"), 0u);
  EXPECT_EQ(settings.fullScreen, 0);
}

TEST_F(Display, FailedSwitchKeepsTheModeThatWorkedForTheNextReset) {
  settings.fullScreen = 0;
  ASSERT_EQ(Create(), S_OK);
  recorder->FailCalls("Reset", D3DERR_INVALIDCALL);
  EXPECT_EQ(SwitchDisplayMode(1, 2, 1), E_FAIL);
  EXPECT_EQ(g_bReady, 0);
  // The setting is written after the reset has worked, so a failed switch doesn't leave the
  // settings claiming full screen.
  EXPECT_EQ(settings.fullScreen, 0);
  // Default-pool buffers must be released before a Direct3D device can be reset, and after the
  // failure they have not been made again.
  EXPECT_EQ(g_pSpriteArrayVB, nullptr);
  // Giving S_OK as the result lifts the failure.
  recorder->FailCalls("Reset", S_OK);
  recorder->ClearCalls();
  ResetDevice();
  EXPECT_EQ(g_bReady, 1);
  ASSERT_EQ(recorder->Calls().size() > 0, true);
  // The buffers were already released by the failed switch, so the reset comes first. Its
  // arguments are width, height, format and windowed: the old 640x480 window, not the 1024x768
  // full screen that failed.
  const RecordingDevice::Call& reset = recorder->Calls().front();
  EXPECT_EQ(reset.name, "Reset");
  EXPECT_EQ(reset.args, (std::vector<double>{640, 480, double(D32), 1}));
}

TEST_F(Display, FontsLiveWithTheDevice) {
  settings.fullScreen = 0;
  ASSERT_EQ(Create(), S_OK);
  const struct {
    const Font* font;
    const char* face;
    std::uint32_t height;
  } fonts[] = {{g_pFontCaption.get(), "Times New Roman", 30},
               {g_pFontSmall.get(), "Tahoma", 30},
               {g_pFontTitle.get(), "Impact", 48},
               {g_pFontBody.get(), "Arial", 24}};
  for (const auto& f : fonts) {
    ASSERT_NE(f.font, nullptr) << f.face;
    EXPECT_EQ(f.font->FaceName(), f.face);
    EXPECT_EQ(f.font->Height(), f.height);
    EXPECT_NE(f.font->Atlas(), nullptr) << f.face;
  }
  // Compared by id below, to tell a kept atlas from one that was rendered again.
  const std::uint32_t atlas = g_pFontTitle->Atlas()->Id();

  // After a lost device the buffers are new and the atlas is the one made at the start.
  recorder->SimulateDeviceLost();
  recorder->SimulateDeviceRestorable();
  ResetDevice();
  ASSERT_EQ(g_bReady, 1);
  EXPECT_EQ(g_pFontTitle->Atlas()->Id(), atlas);
  recorder->BeginScene();
  recorder->ClearCalls();
  EXPECT_EQ(g_pFontTitle->DrawTextAt(-0.2f, 1.8f, 0.9f, 0.13f, 0.25f, 0xFFFFFFFF, "Paused"), S_OK);
  // DrawTextAt collects the text and the flush sends it to the device, so the six letters of
  // "Paused" make a single draw.
  EXPECT_EQ(FlushText(), S_OK);
  EXPECT_EQ(recorder->Draws().size(), 1u);
  recorder->EndScene();

  // A much larger screen gets atlases rendered for it.
  ASSERT_EQ(SwitchDisplayMode(1, 5, 1), S_OK);
  // Slot 5 is 1600x1200. The text scale of 2.5 is 1600 / 640, and glyphs that much larger need an
  // atlas of 2048 on a side, so this reset replaces the atlas where the one after the lost device
  // kept it.
  EXPECT_NE(g_pFontTitle->Atlas()->Id(), atlas);
  EXPECT_EQ(g_pFontTitle->AtlasSize(), 2048u);
  EXPECT_FLOAT_EQ(g_pFontTitle->TextScale(), 2.5f);

  DeleteDisplayObjects();
  EXPECT_EQ(g_pFontCaption, nullptr);
  EXPECT_EQ(g_pFontBody, nullptr);
}

// ---------------------------------------------------------------------------------------
// The shell's side: start-up, Alt+Enter, shutdown.

class ShellDisplay : public Display {
 protected:
  void SetUp() override {
    Display::SetUp();
    // After AppInit the display works on the shell's g_Settings and not on the fixture's own
    // settings, so these tests set and check the global. It starts from its defaults to keep one
    // test from affecting another.
    g_Settings = {};
    ASSERT_FALSE(dir.path().empty());
    previous = std::filesystem::current_path();
    // The shell opens its pack by a relative name, so the working directory is moved to the
    // temporary one, where WritePack puts the file.
    std::filesystem::current_path(dir.path());
  }
  void TearDown() override {
    // The shell is shut down before the directory changes back. A test may have called AppCleanup
    // already, and the base class deletes the display objects again, so both have to put up with a
    // display that is gone.
    AppCleanup();
    std::filesystem::current_path(previous);
    g_Settings = {};
    Display::TearDown();
  }
  void WritePack(const std::vector<std::byte>& bytes) {
    WriteFileBytes(dir.File("Flakton.tpk"), bytes);
  }

  TempDir dir;
  std::filesystem::path previous;
};

TEST_F(ShellDisplay, StartOpensThePackAndTheDisplay) {
  WritePack(MakeTestPack());
  g_Settings.fullScreen = 0;
  ASSERT_EQ(AppInit(*window), S_OK);
  EXPECT_EQ(g_bReady, 1);
  ASSERT_NE(g_pd3dDevice, nullptr);
  EXPECT_TRUE(g_pd3dDevice->GetPresentParameters().windowed);
  // Called by hand, so that the checks below see what it released before TearDown runs.
  AppCleanup();
  EXPECT_EQ(g_bReady, 0);
  EXPECT_EQ(g_pd3dDevice, nullptr);
  EXPECT_EQ(g_pGameTextures[TEX_SPRITES1], nullptr);
}

TEST_F(ShellDisplay, MissingTextureShowsErrorThreeAndReleasesTheDisplay) {
  WritePack(MakeTestPack(TEX_AIM));
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(FAILED(AppInit(*window)));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Could not load textures\nFlakor3D: Couldn't load game textures.\n\nEither your "
            "graphics hardware does not have\nsufficient resources, or the OpenGL driver was\nnot "
            "properly installed.\n");
  // These hold straight after the failed AppInit, without a call of AppCleanup: showing the error
  // already releases the display.
  EXPECT_EQ(g_bReady, 0);
  EXPECT_EQ(g_pd3dDevice, nullptr);
  EXPECT_EQ(g_pGameTextures[TEX_SPRITES1], nullptr);
}

// A system without a single font face: the start ends with the display-objects error, and
// the debugger output says what is missing.
TEST_F(ShellDisplay, NoFontFaceAtAllShowsErrorFive) {
  WritePack(MakeTestPack());
  // Points fontconfig at a configuration without fonts. It must be set before AppInit, which makes
  // the fonts.
  ASSERT_EQ(setenv("FONTCONFIG_FILE", FLAK_SOURCE_DIR "/tests/render/data/no_fonts.conf", 1), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(FAILED(AppInit(*window)));
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Removed before the checks, so the later tests in this process find the system's fonts again.
  unsetenv("FONTCONFIG_FILE");
  // All four faces are tried and reported, in the order the fonts are made, before the start ends
  // with one error box.
  EXPECT_EQ(said,
            "No installed font face can draw \"Times New Roman\"\n"
            "No installed font face can draw \"Tahoma\"\n"
            "No installed font face can draw \"Impact\"\n"
            "No installed font face can draw \"Arial\"\n"
            "Couldn't load create a d3d object\nFlakor3D: Couldn't create display objects.\nYourr "
            "graphics hardware does not have\nsufficient resources to run this app.\n");
  EXPECT_EQ(g_bReady, 0);
  EXPECT_EQ(g_pd3dDevice, nullptr);
  EXPECT_EQ(g_pFontBody, nullptr);
}

TEST_F(ShellDisplay, AltEnterSwitchesBetweenWindowAndFullScreen) {
  WritePack(MakeTestPack());
  g_Settings.fullScreen = 1;
  // The slot is kept while the game is in a window, so the second Alt+Enter comes back to 1024x768
  // and not to the default 800x600.
  g_Settings.displayMode = 2;
  ASSERT_EQ(AppInit(*window), S_OK);
  MsgProc(*window, WM_SYSKEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(g_Settings.fullScreen, 0);
  EXPECT_TRUE(g_pd3dDevice->GetPresentParameters().windowed);
  MsgProc(*window, WM_SYSKEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(g_Settings.fullScreen, 1);
  EXPECT_EQ(g_pd3dDevice->GetPresentParameters().backBufferWidth, 1024u);
  // This also empties the queue, so the close found at the end comes from the failed switch.
  EXPECT_FALSE(ClosePosted());

  recorder->FailCalls("Reset", D3DERR_INVALIDCALL);
  MsgProc(*window, WM_SYSKEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(ClosePosted());
}

// The error box releases the display in the middle of the reset; the reset must not touch
// it afterwards, and the game still closes.
TEST_F(ShellDisplay, FailedRestoreDuringPlayShowsErrorFiveAndCloses) {
  WritePack(MakeTestPack());
  ASSERT_EQ(AppInit(*window), S_OK);
  g_GameState = GS_INTRO;
  recorder->SimulateDeviceLost();
  recorder->SimulateDeviceRestorable();
  // The reset itself succeeds and the rebuild after it fails, at the index buffer, when a new
  // vertex buffer already exists.
  recorder->FailCalls("CreateIndexBuffer", E_OUTOFMEMORY);
  ::testing::internal::CaptureStderr();
  // Render still reports success; the failure reaches the game through the posted close message.
  // The device is destroyed during this call, so the recorder must not be used after it.
  EXPECT_EQ(Render(), S_OK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Couldn't load create a d3d object\nFlakor3D: Couldn't create display objects.\nYourr "
            "graphics hardware does not have\nsufficient resources to run this app.\n");
  EXPECT_EQ(g_pd3dDevice, nullptr);
  EXPECT_EQ(g_bReady, 0);
  EXPECT_TRUE(ClosePosted());
  g_GameState = GS_LOADING;
}
