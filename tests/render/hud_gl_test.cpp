// The HUD's texts and the screens on OpenGL, read back: each line drawn by the HUD covers
// exactly the pixels of its expected text drawn alone at its place, the screens light what
// their captions, logo bands and credits cover and nothing else, and the crosshair spans
// its gun's width.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "hud_fixture.h"
#include "render/hud_local.h"

namespace {

struct Inputs {
  HudScene scene;
  HudState state;
  HudStatistics statistics;
};

Font* Body() { return g_pFontBody.get(); }
Font* Small() { return g_pFontSmall.get(); }
Font* Title() { return g_pFontTitle.get(); }

struct LineCase {
  const char* name;
  std::function<void(Inputs&)> setup;
  Font* (*font)();
  float x, y, sx, sy;
  std::uint32_t colour;
  std::string text;
  std::uint32_t left = 0, right = 640;  // the columns compared
  int lines = 1;
  // Lines set as tightly as the statistics: only the rows between this line's shadow and
  // the next line's top are compared, as the glyph cells touch.
  bool tight = false;
};

void PrintTo(const LineCase& line, std::ostream* out) { *out << line.name; }

HudStatistics Statistics(std::int32_t accuracyBonus, std::int32_t levelBonus) {
  HudStatistics s;
  s.destroyed = 12, s.enemiesAtStart = 15, s.buildingsLeft = 4, s.buildingsAtStart = 5;
  s.shots = 120, s.hits = 48, s.accuracy = 40.0f;
  s.accuracyBonus = accuracyBonus, s.levelBonus = levelBonus;
  s.levelScore = 2400, s.totalScore = 9100;
  return s;
}

void MissionEnd(Inputs& in, std::int32_t accuracyBonus, std::int32_t levelBonus) {
  in.scene.phase = HudPhase::MissionEnd;
  in.statistics = Statistics(accuracyBonus, levelBonus);
}

constexpr std::uint32_t kGreen = 0xFF00FF0Au;
constexpr char kRadio[] = "Enemy planes incoming!!";  // 23 characters

const LineCase kLines[] = {
    {"destroyed", [](Inputs& in) { MissionEnd(in, 0, 0); }, Body, -0.35f, 1.4f, 0.025f, 0.025f, kGreen,
     "Emenies on the level Destroyed/Total...: 12 / 15", 0, 640, 1, true},
    {"saved", [](Inputs& in) { MissionEnd(in, 0, 0); }, Body, -0.35f, 1.45f, 0.025f, 0.025f, kGreen,
     "Objects on the level Saved/Total...........: 4 / 5", 0, 640, 1, true},
    {"shots", [](Inputs& in) { MissionEnd(in, 0, 0); }, Body, -0.35f, 1.51f, 0.025f, 0.025f, kGreen,
     "Shots/Hits.............................................: 120 / 48", 0, 640, 1, true},
    {"accuracy", [](Inputs& in) { MissionEnd(in, 0, 0); }, Body, -0.35f, 1.56f, 0.025f, 0.025f, kGreen,
     "Shooting accuracy.................................: 40.00%", 0, 640, 1, true},
    {"scores without bonuses", [](Inputs& in) { MissionEnd(in, 0, 0); }, Body, -0.35f, 1.61f, 0.025f, 0.025f,
     kGreen, "Scores for the level/Total.......................: 2400 / 9100", 0, 640, 1, true},
    {"accuracy bonus", [](Inputs& in) { MissionEnd(in, 500, 1000); }, Body, -0.35f, 1.61f, 0.025f, 0.025f, kGreen,
     "Bonus for shooting accuracy.................: 500", 0, 640, 1, true},
    {"level bonus", [](Inputs& in) { MissionEnd(in, 500, 1000); }, Body, -0.35f, 1.66f, 0.025f, 0.025f, kGreen,
     "Bonus for the level completion..............: 1000", 0, 640, 1, true},
    {"scores after both bonuses", [](Inputs& in) { MissionEnd(in, 500, 1000); }, Body, -0.35f, 1.71f, 0.025f,
     0.025f, kGreen, "Scores for the level/Total.......................: 2400 / 9100", 0, 640, 1, true},
    {"level bonus alone", [](Inputs& in) { MissionEnd(in, 0, 1000); }, Body, -0.35f, 1.61f, 0.025f, 0.025f, kGreen,
     "Bonus for the level completion..............: 1000", 0, 640, 1, true},
    {"continue", [](Inputs& in) { MissionEnd(in, 0, 0); }, Body, -0.2f, 2.8f, 0.025f, 0.025f, kGreen,
     "Press any key to continue..."},
    {"failed", [](Inputs& in) { MissionEnd(in, 0, 0), in.scene.resultColor = 0xFFFF0101u; }, Title, -0.55f, 1.1f,
     0.112f, 0.112f, 0xFFFF0101u, "        Mission failed"},
    {"completed",
     [](Inputs& in) { MissionEnd(in, 0, 0), in.scene.missionWon = true, in.scene.resultColor = 0xFF01FF01u; },
     Title, -0.55f, 1.1f, 0.112f, 0.112f, 0xFF01FF01u, "Mission completed"},
    {"episode end", [](Inputs& in) { in.scene.phase = HudPhase::EpisodeEnd; }, Title, -0.8f, 1.5f, 0.05f, 0.05f,
     0xFFF0F0FFu,
     "Congratulation!!!\nYou have successfully completed this episode.\nTry other, become the best!", 0, 640, 3},
    {"radio typing", [](Inputs& in) { in.state.radioText = kRadio, in.state.radioX = -0.3f, in.state.radioAge = 0.35f; },
     Body, -0.3f, 1.2f, 0.045f, 0.045f, 0xFFFFFFFFu, "Enemy|"},
    {"radio typed at 1.61 s",
     [](Inputs& in) { in.state.radioText = kRadio, in.state.radioX = -0.3f, in.state.radioAge = 1.61f; }, Body, -0.3f,
     1.2f, 0.045f, 0.045f, 0xFFFFFFFFu, kRadio},
    {"radio fading", [](Inputs& in) { in.state.radioText = kRadio, in.state.radioX = -0.3f, in.state.radioAge = 3.5f; },
     Body, -0.3f, 1.2f, 0.045f, 0.045f, 0x80FFFFFFu, kRadio},
    {"countdown", [](Inputs& in) { in.state.countdownShown = true, in.state.timeLeft = 65.2f; }, Small, -0.6f, 1.0f,
     0.05f, 0.05f, 0x80FF0000u, "Time left: 00:01:05", 0, 320},
    {"score", [](Inputs& in) { in.state.score = 1234; }, Small, 0.0f, 1.0f, 0.05f, 0.05f, 0x80FF0000u,
     "Score: 00001234", 320, 640},
    {"friendly losses",
     [](Inputs& in) { in.state.friendlyLossTimer = 2, in.state.buildingsAtStart = 7, in.state.buildingsLeft = 5; },
     Body, -0.45f, 1.3f, 0.045f, 0.045f, 0xFFFFFFFFu, "Friendly Objects Crushed/Total: 2 / 7"},
    {"hint", [](Inputs& in) { in.state.hintTimer = 3; }, Body, -0.55f, 1.3f, 0.045f, 0.045f, 0xB4FFFFFFu,
     "Hint: Use F1 to switch game\\menu mode."},
    {"hint fading", [](Inputs& in) { in.state.hintTimer = 0.5f; }, Body, -0.55f, 1.3f, 0.045f, 0.045f, 0x78FFFFFFu,
     "Hint: Use F1 to switch game\\menu mode."},
    {"crush bonus fading",
     [](Inputs& in) { in.state.crushMessage = 4, in.state.crushTimer = 0.5f, in.state.crushText = "Gold crush x3"; },
     Body, -0.45f, 2.8f, 0.045f, 0.045f, 0x78FF0000u, "Gold crush x3"},
};

class HudLines : public ::testing::TestWithParam<LineCase> {};

// The HUD's line covers exactly the pixels of the expected text, shadow included.
TEST_P(HudLines, DrawnAsWritten) {
  const LineCase& line = GetParam();
  HudScreen screen;
  ASSERT_TRUE(screen.Ready());
  Inputs in;
  line.setup(in);
  const HudScreen::Pixels hud =
      screen.Frame([&](Device& device) { DrawHud(device, in.scene, in.state, in.statistics); });
  const HudScreen::Pixels expected = screen.Frame([&](Device&) {
    hud::ShadowedText(line.font(), line.x, line.y, line.sx, line.sy, line.colour, line.text);
  });
  const std::uint32_t top = screen.Row(line.y) + (line.tight ? 2 : 0);
  const std::uint32_t bottom = line.tight ? screen.Row(line.y + 0.05f) : screen.BelowText(line.y, line.sy, line.lines);
  EXPECT_GT(screen.Lit(expected, line.left, top, line.right, bottom), 20);
  int differing = 0;
  for (std::uint32_t y = top; y < bottom; ++y)
    for (std::uint32_t x = line.left; x < line.right; ++x)
      differing += screen.At(hud, x, y) != screen.At(expected, x, y);
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, HudLines, ::testing::ValuesIn(kLines), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

// The briefing's title is centred by its measured width, over the darkened world; the
// score is not drawn on the state screens.
TEST(HudBriefing, TitleCentredAndNoScore) {
  HudScreen screen;
  ASSERT_TRUE(screen.Ready());
  g_MissionInfo.name = "Harbour";
  g_MissionInfo.objective = "Keep the docks standing.";
  Inputs in;
  in.scene.phase = HudPhase::Briefing;
  in.state.score = 1234;
  const HudScreen::Pixels hud =
      screen.Frame([&](Device& device) { DrawHud(device, in.scene, in.state, in.statistics); });
  const float w = float(g_pFontTitle->MeasureText("Mission: Harbour").width);
  const HudScreen::Pixels expected = screen.Frame([&](Device&) {
    hud::ShadowedText(Title(), (640 - w * 0.42f) / 640 - 1, 1.11f, 0.06f, 0.06f, 0xFF21FF18u, "Mission: Harbour");
  });
  const std::uint32_t top = screen.Row(1.11f), bottom = screen.BelowText(1.11f, 0.06f);
  EXPECT_GT(screen.Lit(expected, 0, top, 640, bottom), 20);
  for (std::uint32_t y = top; y < bottom; ++y)
    for (std::uint32_t x = 0; x < 640; ++x) ASSERT_EQ(screen.At(hud, x, y), screen.At(expected, x, y)) << x << "," << y;
  EXPECT_EQ(screen.Lit(hud, 320, 0, 640, screen.BelowText(1.0f, 0.05f)), 0);  // no score
  EXPECT_GT(screen.Lit(hud, 0, screen.Row(1.3f), 640, screen.BelowText(1.3f, 0.038f)), 20);  // the objective
}

// The intro: the studio caption fades in and out within its band, dark at its ends; the
// logo's bands slide in from the corners and settle in their rectangles.
TEST(HudScreens, IntroCaptionsAndLogo) {
  HudScreen screen;
  ASSERT_TRUE(screen.Ready());
  const auto title = [&](double t) { return screen.Screen([t](Device& device) { DrawTitle(device, t); }); };
  const std::uint32_t top = screen.Row(1.8f), bottom = screen.BelowText(1.8f, 0.07f);
  EXPECT_EQ(screen.Lit(title(0.0), 0, 0, 640, 480), 0);
  const HudScreen::Pixels bright = title(1.5);
  EXPECT_GT(screen.Lit(bright, 0, top, 640, bottom), 100);
  EXPECT_EQ(screen.Lit(bright, 0, 0, 640, top), 0);
  EXPECT_EQ(screen.Lit(bright, 0, bottom, 640, 480), 0);
  EXPECT_EQ(screen.Lit(title(5.5), 0, 0, 640, 480), 0);  // "presents" is dark from 5 s on
  EXPECT_GT(screen.Lit(title(7.0), 0, screen.Row(1.76f), 640, screen.BelowText(1.76f, 0.11f)), 100);

  const std::uint32_t cx = 320, cy = 240;
  const HudScreen::Pixels logo = title(13.0);
  for (auto [x, y] : {std::pair{cx, cy - 200}, {cx - 200, cy + 140}, {cx, cy + 90}, {cx + 200, cy + 195}})
    EXPECT_NE(screen.At(logo, x, y), 0u) << x << "," << y;
  for (auto [x, y] : {std::pair{cx - 215, cy}, {cx, cy - 215}, {cx + 215, cy + 160}, {cx, cy + 205}})
    EXPECT_EQ(screen.At(logo, x, y), 0u) << x << "," << y;
  // Halfway in, the first band's top-left corner is halfway from the screen's corner.
  const HudScreen::Pixels sliding = title(9.1);
  EXPECT_NE(screen.At(sliding, 60, 20), 0u);
  EXPECT_EQ(screen.At(sliding, 50, 20), 0u);
  EXPECT_EQ(screen.At(sliding, 60, 10), 0u);
}

// The mission title card: its texts in the first second's fade, dark as it starts; its very
// first frame on a fresh device already shows them.
TEST(HudScreens, MissionTitleCard) {
  HudScreen screen;
  ASSERT_TRUE(screen.Ready());
  const HudScreen::Pixels card = screen.Screen([](Device& d) { DrawMissionTitle(d, 3, 4, "Harbour", 1.0); });
  EXPECT_EQ(screen.Lit(screen.Screen([](Device& d) { DrawMissionTitle(d, 3, 2, "Harbour", 0.0); }), 0, 0, 640, 480), 0);
  const HudScreen::Pixels expected = screen.Frame([](Device&) {
    hud::Text(Title(), -0.21f, 1.7f, 0.06f, 0.1f, 0xFFFFFFFFu, "X m a s  P a c k  1");
  });
  const std::uint32_t top = screen.Row(1.7f), bottom = screen.Row(1.8f);
  EXPECT_GT(screen.Lit(expected, 0, top, 640, bottom), 50);
  for (std::uint32_t y = top; y < bottom; ++y)
    for (std::uint32_t x = 0; x < 640; ++x) ASSERT_EQ(screen.At(card, x, y), screen.At(expected, x, y)) << x << "," << y;
  EXPECT_GT(screen.Lit(card, 0, screen.Row(1.8f), 640, screen.Row(2.05f)), 200);  // "Mission 3"
  EXPECT_GT(screen.Lit(card, 0, screen.Row(2.3f), 640, screen.Row(2.36f)), 50);   // "'Harbour'"
}

// The about scroller moves up 0.2 per second, a frame counting at least a thousandth of a
// second, and starts again below -2; its heading shows in yellow where it has scrolled to.
TEST(HudScreens, AboutScrolls) {
  HudScreen screen;
  ASSERT_TRUE(screen.Ready());
  ResetAboutScroll();
  const auto about = [&](double now) { return screen.Screen([now](Device& d) { DrawAbout(d, now); }); };
  EXPECT_EQ(screen.Lit(about(10.0), 0, 0, 640, 480), 0);  // everything below the screen
  EXPECT_FLOAT_EQ(AboutScrollPosition(), 3.0f);
  const HudScreen::Pixels scrolled = about(15.0);
  EXPECT_FLOAT_EQ(AboutScrollPosition(), 2.0f);
  int yellow = 0;
  for (std::uint32_t y = screen.Row(2.0f); y < screen.Row(2.1f); ++y)
    for (std::uint32_t x = 0; x < 640; ++x) {
      const std::uint32_t p = screen.At(scrolled, x, y);
      yellow += (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) < 60;
    }
  EXPECT_GT(yellow, 20);
  EXPECT_EQ(screen.Lit(scrolled, 0, 0, 640, screen.Row(2.0f)), 0);
  about(15.0);
  EXPECT_NEAR(AboutScrollPosition(), 2.0f - 0.0002f, 1e-6);
  about(36.0);
  EXPECT_FLOAT_EQ(AboutScrollPosition(), 3.0f);
  ResetAboutScroll();
}

struct CrosshairCase {
  std::int32_t gun;
  std::uint32_t width, height;
  std::uint32_t litLeft, darkLeft;  // columns just inside and outside the left edge
};

// Each gun group's crosshair spans its share of the screen width, centred.
TEST(HudScreens, CrosshairWidthByGun) {
  const CrosshairCase cases[] = {
      {0, 640, 480, 194, 190},   // 0.2 × 640 either side
      {4, 640, 480, 270, 267},   // × 0.4
      {6, 640, 480, 258, 254},   // × 0.5
      {8, 640, 480, 277, 273},   // × 0.35
      {0, 1024, 768, 309, 305},  // 409.6 wide
  };
  for (const CrosshairCase& c : cases) {
    SCOPED_TRACE(c.gun);
    HudScreen screen(c.width, c.height);
    ASSERT_TRUE(screen.Ready());
    g_pGameTextures[TEX_AIM] = SolidTexture(*screen.device, 0x00FFFFFFu);  // below the alpha reference
    const HudScreen::Pixels pixels = screen.Frame([&](Device& device) { DrawCrosshair(device, c.gun); });
    const std::uint32_t mid = c.height / 2;
    EXPECT_EQ(screen.At(pixels, c.litLeft, mid), 0xFFFFFFu);
    EXPECT_EQ(screen.At(pixels, c.darkLeft, mid), 0u);
    EXPECT_EQ(screen.At(pixels, c.width - 1 - c.litLeft, mid), 0xFFFFFFu);
    EXPECT_EQ(screen.At(pixels, c.width - 1 - c.darkLeft, mid), 0u);
  }
}

}  // namespace
