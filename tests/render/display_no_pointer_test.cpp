// The display in a program that carries no pointer image: the start fails with error 3
// once the game textures are made, as for a missing texture.
#include <gtest/gtest.h>

#include "platform/system.h"
#include "platform/window.h"
#include "render/display.h"
#include "render/display_fixture.h"

TEST(DisplayWithoutPointer, StartFailsWithTheTextureError) {
  SetMessageBoxesToStderr(true);
  ASSERT_TRUE(FindResource(kPointerResourceType, kPointerResourceName).empty());
  RecordingDevice* recorder = nullptr;
  SetDisplayDeviceFactory([&](Window&, const PresentParameters& parameters, HRESULT* result) {
    std::unique_ptr<RecordingDevice> device = CreateRecordingDevice(parameters);
    recorder = device.get();
    if (result) *result = device ? S_OK : E_FAIL;
    return std::unique_ptr<Device>(std::move(device));
  });
  const std::vector<std::byte> bytes = MakeTestPack();
  TexturePack pack;
  ASSERT_EQ(pack.OpenBytes(bytes), S_OK);
  TestDisplaySettings settings;
  settings.Connect();
  std::unique_ptr<Window> window = CreateHeadlessWindow();

  EXPECT_EQ(CreateDisplay(*window, pack), E_FAIL);
  EXPECT_EQ(settings.errors, std::vector<DisplayError>{DISPLAY_ERROR_TEXTURES});
  ASSERT_NE(recorder, nullptr);
  // The four font atlases and the game textures.
  EXPECT_EQ(recorder->CountCalls("CreateTexture"), std::size_t(4 + GAME_TEXTURE_COUNT));
  // Nothing of the display's own buffers is made after the failure.
  std::size_t buffers = 0;
  for (const RecordingDevice::Call& call : recorder->Calls())
    if (call.name == "CreateVertexBuffer" && !IsMeshDrawingCopy(call)) ++buffers;
  EXPECT_EQ(buffers, 0u);
  EXPECT_EQ(g_bReady, 0);
  DeleteDisplayObjects();
  SetDisplayDeviceFactory(nullptr);
  ConnectDisplay({});
}
