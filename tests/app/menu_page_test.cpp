// The enemy information page drawn by the running shell on the recording device: the
// chosen aircraft's propellers or rotors turn where they sit on the body shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/settings.h"
#include "app/shell.h"
#include "app/shell_harness.h"
#include "app/shell_local.h"
#include "frontend/menu.h"
#include "render/menu_draw.h"
#include "support/temp_dir.h"

using test_support::TempDir;

namespace {

// The world matrices of the blended rotor draws of the last frame, one per rotor.
std::vector<Matrix> RotorWorlds() {
  auto* device = dynamic_cast<RecordingDevice*>(g_pd3dDevice);
  std::vector<Matrix> worlds;
  if (!device) return worlds;
  for (const RecordingDevice::Draw& draw : device->Draws()) {
    const bool rotor = draw.renderStates[D3DRS_ALPHABLENDENABLE] == 1 &&
                       draw.renderStates[D3DRS_SRCBLEND] == D3DBLEND_ONE &&
                       draw.renderStates[D3DRS_DESTBLEND] == D3DBLEND_INVSRCCOLOR;
    if (!rotor) continue;
    if (std::none_of(worlds.begin(), worlds.end(), [&](const Matrix& m) { return m == draw.world; }))
      worlds.push_back(draw.world);
  }
  return worlds;
}

// How far a rotor's pivot sits from the point the body turns about.
float PivotDistance(const Matrix& world) {
  return std::hypot(world(3, 0) - 11.5f, world(3, 1) - 1.0f, world(3, 2) - 55.0f);
}

struct PreviewCase {
  int entry;  // the aircraft type
  std::vector<float> distances;
};

class EnemyPreview : public ::testing::TestWithParam<PreviewCase> {};

}  // namespace

TEST_P(EnemyPreview, RotorsTurnWhereTheySitOnTheBody) {
  const PreviewCase& c = GetParam();
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  g_Settings = {};
  g_Settings.fullScreen = 0;
  ASSERT_EQ(SaveSettings(dir.File(kSettingsFileName)), S_OK);
  ShellHarness harness(dir.File(kSettingsFileName));
  harness.Run(2);
  harness.PostKey(VK_SPACE);  // the intro gives way to the main menu
  harness.Run(1);
  ASSERT_EQ(g_GameState, GS_PLAY);
  MenuNode* page = MainMenuItem(MC_ENEMIES_INFO);
  ASSERT_NE(page, nullptr);
  g_pCurrentMenu = page;
  page->selected = c.entry;
  ReleaseMenuEnemyPreview();
  auto* device = dynamic_cast<RecordingDevice*>(g_pd3dDevice);
  ASSERT_NE(device, nullptr);

  // The harness counts scenes instead of drawing them: the page is drawn here.
  device->ClearCalls();
  DrawCurrentMenuPage();
  ASSERT_EQ(MenuShownEntry(), c.entry);
  const std::vector<Matrix> first = RotorWorlds();
  ASSERT_EQ(first.size(), c.distances.size());
  std::vector<float> distances;
  for (const Matrix& world : first) distances.push_back(PivotDistance(world));
  std::sort(distances.begin(), distances.end());
  for (std::size_t i = 0; i < distances.size(); ++i) EXPECT_NEAR(distances[i], c.distances[i], 0.01f) << i;

  // A frame later every rotor stands at another angle, its pivot where the body took it.
  harness.Run(1);
  device->ClearCalls();
  DrawCurrentMenuPage();
  const std::vector<Matrix> second = RotorWorlds();
  ASSERT_EQ(second.size(), first.size());
  for (std::size_t i = 0; i < second.size(); ++i) {
    EXPECT_FALSE(second[i] == first[i]) << i;
    EXPECT_NEAR(PivotDistance(second[i]), PivotDistance(first[i]), 0.01f) << i;
  }
}

// The pivots: the rotor's place on a body of the type's size, moved onto the body drawn
// at radius 8.7 (A6M5 11, AH-64A 15.5, Fw200 32, SU25 none).
INSTANTIATE_TEST_SUITE_P(
    Types, EnemyPreview,
    ::testing::Values(PreviewCase{0, {8.1f * 8.7f / 11}},
                      PreviewCase{6, {2.2f * 8.7f / 15.5f, std::hypot(1.0f, 2.5f, 14.5f) * 8.7f / 15.5f}},
                      PreviewCase{5,
                                  {std::hypot(5.0f, 2.0f, 16.0f) * 8.7f / 32, std::hypot(5.0f, 2.0f, 16.0f) * 8.7f / 32,
                                   std::hypot(13.5f, 2.0f, 14.5f) * 8.7f / 32, std::hypot(13.5f, 2.0f, 14.5f) * 8.7f / 32}},
                      PreviewCase{13, {}}),
    [](const auto& info) { return "Type" + std::to_string(info.param.entry); });
