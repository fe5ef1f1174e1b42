#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>
#include <vector>

#include "app/hiscore_page.h"
#include "app/settings.h"
#include "app/shell.h"
#include "app/shell_harness.h"
#include "platform/device.h"
#include "platform/timer.h"
#include "render/display.h"
#include "world/input_values.h"
#include "support/temp_dir.h"

namespace {

using test_support::ReadFileBytes;
using test_support::TempDir;

// Stand-ins for menu pages: the shell only compares and stores their addresses.
MenuNode g_menuPages[2];
MenuNode* const kMainMenu = &g_menuPages[0];
MenuNode* const kPauseMenu = &g_menuPages[1];

constexpr WPARAM kClick = ~WPARAM{0};  // marks a left-button release in key lists

int Drawn(const ShellHarness& h, Scene scene) { return h.drawn[static_cast<int>(scene)]; }

class Shell : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.path().empty()); }

  // Loading, intro start, then the intro with the app timer just reset.
  void RunToIntro() {
    harness.Run(2);
    ASSERT_EQ(g_GameState, GS_INTRO);
  }
  // The intro cut short; the main menu is shown when mainMenu is set.
  void RunToPlay(MenuNode* mainMenu) {
    RunToIntro();
    g_pMainMenu = mainMenu;
    harness.PostKey(VK_SPACE);
    harness.Run(1);
    ASSERT_EQ(g_GameState, GS_PLAY);
    ASSERT_EQ(g_pCurrentMenu, mainMenu);
  }
  void Press(const std::vector<WPARAM>& keys) {
    for (WPARAM key : keys) {
      if (key == kClick) {
        harness.Post(WM_LBUTTONUP, 0, 10 | 20 << 16);
      } else {
        harness.PostKey(key);
      }
    }
    harness.Run(1);
  }
  void Type(std::string_view text) {
    for (char c : text) harness.Post(WM_CHAR, static_cast<unsigned char>(c));
    harness.Run(1);
  }

  TempDir dir;
  const std::string settingsPath = dir.File(kSettingsFileName);
  ShellHarness harness{settingsPath};
};

std::vector<WPARAM> Keys(std::string_view letters) { return {letters.begin(), letters.end()}; }

}  // namespace

TEST_F(Shell, LaunchRunsLoadingIntroStartIntro) {
  EXPECT_EQ(g_GameState, GS_LOADING);
  EXPECT_EQ(g_bReady, 1);
  harness.Run(1);
  EXPECT_EQ(g_bActive, 1);
  EXPECT_EQ(g_GameState, GS_INTRO_START);
  harness.Run(1);
  EXPECT_EQ(g_GameState, GS_INTRO);
  EXPECT_EQ(Drawn(harness, Scene::Intro), 1);
  EXPECT_EQ(harness.frames, 2);
}

TEST_F(Shell, IntroShowsTheMainMenuAfter15SecondsOfAppTime) {
  harness.stepSeconds = 0.5;
  RunToIntro();
  g_pMainMenu = kMainMenu;
  harness.Run(29);  // 14.5 s since the intro began
  EXPECT_EQ(g_GameState, GS_INTRO);
  EXPECT_EQ(g_pCurrentMenu, nullptr);
  harness.Run(2);
  EXPECT_EQ(g_GameState, GS_PLAY);
  EXPECT_EQ(g_pCurrentMenu, kMainMenu);
}

TEST_F(Shell, AnyKeyOrClickEndsTheIntro) {
  for (WPARAM key : {WPARAM{'A'}, VK_SPACE, VK_ESCAPE, VK_F5, kClick}) {
    SCOPED_TRACE(key);
    ShellHarness h(settingsPath);
    h.Run(2);
    ASSERT_EQ(g_GameState, GS_INTRO);
    g_pMainMenu = kMainMenu;
    if (key == kClick) {
      h.Post(WM_LBUTTONUP);
    } else {
      h.PostKey(key);
    }
    h.Run(1);
    EXPECT_EQ(g_GameState, GS_PLAY);
    EXPECT_EQ(g_pCurrentMenu, kMainMenu);
  }
}

TEST_F(Shell, InactiveWindowFreezesAppTimeAndDrawsNothing) {
  harness.stepSeconds = 0.5;
  RunToIntro();
  harness.Run(10);  // 5 s of intro
  const int drawn = Drawn(harness, Scene::Intro), frames = harness.frames;
  harness.Post(WM_ACTIVATEAPP, 0);
  harness.Run(1);
  EXPECT_EQ(g_bActive, 0);
  EXPECT_EQ(g_bCursorVisible, 1);
  const double frozen = g_AppTimer.GetAppTime();

  harness.Run(100);  // 50 s in the background: the intro must not run out
  EXPECT_EQ(g_GameState, GS_INTRO);
  EXPECT_EQ(g_AppTimer.GetAppTime(), frozen);
  EXPECT_EQ(Drawn(harness, Scene::Intro), drawn);
  EXPECT_EQ(harness.frames, frames);
  harness.Post(WM_ACTIVATEAPP, 1);
  harness.Run(1);
  EXPECT_EQ(g_bCursorVisible, 0);
  EXPECT_GT(harness.frames, frames);
  harness.Run(17);  // 14 s of intro in all
  EXPECT_EQ(g_GameState, GS_INTRO);
  harness.Run(3);
  EXPECT_EQ(g_GameState, GS_PLAY);
}

TEST_F(Shell, CheatCodes) {
  const struct {
    const char* name;
    std::vector<WPARAM> keys;
    bool menuShown;
    std::int32_t scoreBefore, scoreAfter;
    std::array<std::int32_t, CHEAT_COUNT> flags;
  } cases[] = {
      {"nuke in play", Keys("FKNUKE"), false, 15000, 5000, {1, 0, 0, 0, 0}},
      {"nuke takes the score to 0", Keys("FKNUKE"), false, 8000, 0, {1, 0, 0, 0, 0}},
      {"nuke in a menu does nothing", Keys("FKNUKE"), true, 15000, 15000, {0, 0, 0, 0, 0}},
      {"weapons in play do nothing", Keys("FKALLW"), false, 100, 100, {0, 0, 0, 0, 0}},
      {"all weapons in a menu", Keys("FKALLW"), true, 100, 100, {0, 1, 0, 0, 0}},
      {"one set at a time", Keys("FKE1WFKE2W"), true, 0, 0, {0, 0, 0, 1, 0}},
      {"a set toggles off", Keys("FKE3WFKE3W"), true, 0, 0, {0, 0, 0, 0, 0}},
      {"another key clears", Keys("FKNUXKE"), false, 15000, 15000, {0, 0, 0, 0, 0}},
      {"F5 clears too", {'F', 'K', 'N', 'U', VK_F5, 'K', 'E'}, false, 15000, 15000, {}},
      {"a click clears", {'F', 'K', 'N', 'U', kClick, 'K', 'E'}, false, 15000, 15000, {}},
      {"retyped after clearing", Keys("FKNXFKNUKE"), false, 15000, 5000, {1, 0, 0, 0, 0}},
      {"a repeated F clears", Keys("FFKNUKE"), false, 15000, 15000, {}},
      {"keys before F are ignored", Keys("QZFKNUKE"), false, 15000, 5000, {1, 0, 0, 0, 0}},
      {"F1 is not cheat entry", {'F', 'K', VK_F1, 'N', 'U', 'K', 'E'}, false, 15000, 5000,
       {1, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShellHarness h(settingsPath);
    h.Run(2);
    g_pMainMenu = c.menuShown ? kMainMenu : nullptr;
    h.PostKey(VK_RETURN);
    h.Run(1);
    ASSERT_EQ(g_GameState, GS_PLAY);
    g_Campaign.score = c.scoreBefore;
    for (WPARAM key : c.keys) {
      if (key == kClick) {
        h.Post(WM_LBUTTONUP);
      } else {
        h.PostKey(key);
      }
    }
    h.Run(1);
    EXPECT_EQ(g_CheatFlags, c.flags);
    EXPECT_EQ(g_Campaign.score, c.scoreAfter);
    EXPECT_EQ(g_CheatBuffer.armed, 0);
  }
}

TEST_F(Shell, HalfTypedCheatStaysArmedUntilTheNextKey) {
  RunToPlay(nullptr);
  Press(Keys("FKE"));
  EXPECT_EQ(g_CheatBuffer.armed, 1);
  EXPECT_EQ(std::string_view(g_CheatBuffer.text.data(), g_CheatBuffer.length), "FKE");
  Press(Keys("4"));
  EXPECT_EQ(g_CheatBuffer.armed, 0);
  EXPECT_EQ(g_CheatBuffer.length, 0);
}

TEST_F(Shell, F5AndF6ToggleTheDisplaySettingsWrittenAtShutdown) {
  RunToIntro();
  Press({VK_F5, VK_F6});
  EXPECT_EQ(g_Settings.showFrameRate, 1);
  EXPECT_EQ(g_Settings.showMakerCaption, 0);
  Press({VK_F5, VK_F5, VK_F6, VK_F6});
  EXPECT_EQ(g_Settings.showFrameRate, 1);
  EXPECT_EQ(g_Settings.showMakerCaption, 0);
  EXPECT_FALSE(std::filesystem::exists(settingsPath));

  EXPECT_EQ(harness.Close(), 0);
  const std::vector<unsigned char> bytes = ReadFileBytes(settingsPath);
  ASSERT_EQ(bytes.size(), 68u);
  EXPECT_EQ(bytes[36], 1);
  EXPECT_EQ(bytes[40], 0);
}

TEST_F(Shell, SettingsAndCommandLineAreReadAtStart) {
  g_Settings = {};
  g_Settings.soundVolume = -1500;
  ASSERT_EQ(SaveSettings(settingsPath), S_OK);
  ShellHarness h(settingsPath, "m3 b16");
  EXPECT_EQ(g_Settings.soundVolume, -1500);
  EXPECT_EQ(g_Settings.displayMode, 3);
  EXPECT_EQ(g_Settings.colorDepth, 0);
  EXPECT_EQ(h.Close(), 0);
  // The command line's choices are kept for the next run.
  g_Settings = {};
  ASSERT_EQ(LoadSettings(settingsPath), S_OK);
  EXPECT_EQ(g_Settings.displayMode, 3);
  EXPECT_EQ(g_Settings.soundVolume, -1500);
}

TEST_F(Shell, WindowCloseEndsThroughTheNormalShutdown) {
  RunToIntro();
  EXPECT_EQ(harness.Close(), 0);
  EXPECT_TRUE(harness.finished());
  EXPECT_TRUE(harness.window().IsDestroyed());
  EXPECT_EQ(g_bReady, 0);
  EXPECT_EQ(g_pWindow, nullptr);
  EXPECT_EQ(ReadFileBytes(settingsPath).size(), 68u);
}

TEST_F(Shell, QuitSignalEndsThroughTheNormalShutdown) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    std::filesystem::remove(settingsPath);
    ShellHarness h(settingsPath);
    h.Run(3);
    ASSERT_EQ(raise(sig), 0);
    h.Run(5);
    EXPECT_TRUE(h.finished());
    EXPECT_EQ(h.exitCode(), 0);
    EXPECT_EQ(ReadFileBytes(settingsPath).size(), 68u);
  }
}

// The game takes the quit signals before its window opens: one that comes while it starts
// ends it through the normal shutdown too.
TEST_F(Shell, AQuitSignalBeforeTheWindowOpensEndsTheGameOnceItRuns) {
  std::filesystem::remove(settingsPath);
  InstallQuitSignals();
  ASSERT_EQ(raise(SIGTERM), 0);
  ShellHarness h(settingsPath);
  h.Run(3);
  EXPECT_TRUE(h.finished());
  EXPECT_EQ(h.exitCode(), 0);
  EXPECT_EQ(test_support::ReadFileBytes(settingsPath).size(), 68u);
}

// Settings that cannot be saved do not stop the game; one line says so.
TEST_F(Shell, SettingsThatCannotBeSavedAreReportedOnce) {
  const std::string nowhere = dir.File("missing/FlaktonSetting.dat");
  ShellHarness h(nowhere);
  h.Run(2);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(h.Close(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "The settings could not be saved: cannot write " + nowhere + ": No such file or directory\n");
}

TEST_F(Shell, InactiveWindowStillHearsTheQuitSignal) {
  RunToIntro();
  harness.Post(WM_ACTIVATEAPP, 0);
  harness.Run(1);
  ASSERT_EQ(raise(SIGTERM), 0);
  // The loop is waiting in Get: the signal must wake it and end the program.
  Message msg;
  while (RunLoopPass(harness.window(), msg) != LoopPass::Quit) {}
  EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(Shell, WindowMessages) {
  Window& w = harness.window();
  MinMaxInfo info;
  w.Send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.minTrackWidth, 320);
  EXPECT_EQ(info.minTrackHeight, 200);
  EXPECT_EQ(w.Send(WM_SETCURSOR), 1);
  for (WPARAM command : {SC_MAXIMIZE, SC_SIZE, SC_MOVE, SC_KEYMENU, SC_MONITORPOWER, SC_MOVE | 2})
    EXPECT_EQ(w.Send(WM_SYSCOMMAND, command), 1) << command;
  EXPECT_EQ(w.Send(WM_SYSCOMMAND, 0xF060), 0);  // close goes to the default handling
  // Alt+Enter switches between window and full screen; the video menu marks the new mode.
  const std::int32_t fullScreen = g_Settings.fullScreen;
  EXPECT_EQ(w.Send(WM_SYSKEYDOWN, VK_RETURN), 0);
  EXPECT_FALSE(w.IsDestroyed());
  EXPECT_NE(g_Settings.fullScreen, fullScreen);
  EXPECT_EQ(MainMenuItem(MC_WINDOWED)->label, g_Settings.fullScreen ? "Windowed" : ">Windowed<");
}

TEST_F(Shell, PaintShowsTheLoadingNoticeThenTheWorld) {
  harness.window().Send(WM_PAINT);
  EXPECT_EQ(Drawn(harness, Scene::LoadingNotice), 1);
  RunToIntro();
  harness.window().Send(WM_PAINT);
  EXPECT_EQ(Drawn(harness, Scene::World), 1);
}

TEST_F(Shell, RenderDrawsWhatTheStateShows) {
  const struct {
    std::int32_t state;
    MenuNode* menu;
    int scene;  // -1: nothing drawn, nothing presented
    bool calm = false;  // drawn at half the display's rate
  } cases[] = {
      {GS_LOADING, nullptr, -1},
      {GS_INTRO_START, nullptr, -1},
      {GS_INTRO, nullptr, int(Scene::Intro)},
      {GS_PLAY, nullptr, int(Scene::World)},
      {GS_PLAY, kMainMenu, int(Scene::MenuPage), true},
      {GS_PLAY, kPauseMenu, int(Scene::World), true},
      {GS_MISSION_START, nullptr, -1},
      {GS_MISSION_TITLE, nullptr, int(Scene::MissionTitle)},
      {GS_MISSION_BRIEF, nullptr, int(Scene::World)},
      {GS_MISSION_END, nullptr, int(Scene::World)},
      {GS_ABOUT, nullptr, int(Scene::About)},
      {GS_EPISODE_END, nullptr, int(Scene::World)},
      {GS_HISCORE_ENTRY, kMainMenu, int(Scene::MenuPage), true},
      {GS_HISCORE_ENTRY, nullptr, int(Scene::World)},
      {GS_HISCORE_ENTRY, kPauseMenu, int(Scene::World), true},
      {1, nullptr, -1},
      {4, nullptr, -1},
      {13, nullptr, -1},
      {-1, nullptr, -1},
  };
  g_pInGameMenu = kPauseMenu;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    std::vector<int> drawn;
    g_ShellHooks.drawScene = [&](Scene s) { drawn.push_back(static_cast<int>(s)); };
    g_GameState = c.state;
    g_pCurrentMenu = c.menu;
    EXPECT_EQ(Render(), S_OK);
    EXPECT_EQ(drawn, c.scene < 0 ? std::vector<int>{} : std::vector<int>{c.scene});
    EXPECT_EQ(CalmScene(), c.calm);
  }
  g_pCurrentMenu = nullptr;
}

// Frames without input, each at `at`.
void FramesOfNothing(int n, double at) {
  g_InputValues = {};
  for (int i = 0; i < n; ++i) NoteFrameInput(at);
}

// A menu nobody touches is drawn at a tenth of the display's rate once kQuietSeconds and
// kQuietFrames have passed; a key, a click, a menu press or a pointer move bring back half
// the rate at once. Play is never slowed, and the enemies page keeps its aircraft turning
// smoothly.
TEST_F(Shell, AMenuLeftAloneSlowsDownUntilThePlayerActs) {
  g_GameState = GS_PLAY;
  g_pCurrentMenu = kMainMenu;
  g_InputValues = {};
  double now = 1000.0;
  NoteFrameInput(now);  // whatever the pointer did before the test
  NoteActivity(now);
  EXPECT_EQ(RefreshesPerFrame(now), 2);
  FramesOfNothing(kQuietFrames, now);
  EXPECT_EQ(RefreshesPerFrame(now + kQuietSeconds - 0.01), 2);  // not long enough
  EXPECT_EQ(RefreshesPerFrame(now + kQuietSeconds), kQuietRefreshes);
  NoteActivity(now);
  FramesOfNothing(kQuietFrames - 1, now);  // a slow machine: long enough, too few frames
  EXPECT_EQ(RefreshesPerFrame(now + 100), 2);
  FramesOfNothing(1, now);
  now += kQuietSeconds;
  EXPECT_EQ(RefreshesPerFrame(now), kQuietRefreshes);

  const std::function<void()> acts[] = {
      [] { g_InputValues.menu.down = 1; },
      [] { g_InputValues.menu.select = 1; },
      [] { g_PointerX += 1; },
      [] { g_InputValues.aimY = 0.5f; },
  };
  for (const auto& act : acts) {
    act();
    NoteFrameInput(now);
    EXPECT_EQ(RefreshesPerFrame(now), 2);
    FramesOfNothing(kQuietFrames, now + 0.1);  // frames of nothing keep the recent activity
    EXPECT_EQ(RefreshesPerFrame(now + 0.1), 2);
    now += kQuietSeconds;
    EXPECT_EQ(RefreshesPerFrame(now), kQuietRefreshes);
  }
  // Keys, characters and clicks reach the game as window messages.
  for (std::uint32_t message : {WM_KEYDOWN, WM_CHAR, WM_LBUTTONUP}) {
    SCOPED_TRACE(message);
    const double before = SystemClock().Now();
    harness.window().Send(message, message == WM_KEYDOWN ? VK_SHIFT : 'a', 0);
    g_GameState = GS_PLAY;  // whatever the message did to the menus
    g_pCurrentMenu = kMainMenu;
    FramesOfNothing(kQuietFrames, before);
    EXPECT_EQ(RefreshesPerFrame(before + kQuietSeconds - 0.5), 2);
    EXPECT_EQ(RefreshesPerFrame(SystemClock().Now() + kQuietSeconds), kQuietRefreshes);
  }

  g_pCurrentMenu = nullptr;
  EXPECT_EQ(RefreshesPerFrame(now + 100), 1);  // play
  MenuNode enemies;
  enemies.command = MC_ENEMIES_INFO;
  g_pCurrentMenu = &enemies;
  EXPECT_EQ(RefreshesPerFrame(now + 100), 2);
  g_pCurrentMenu = nullptr;
}

// The pause menu over the standing world is drawn every frame while the player acts, and
// held like a still picture once nobody has touched the game for kQuietSeconds and
// kQuietFrames. Opening it counts as the player acting: its key may never reach the
// window as a message (the input devices take it).
TEST_F(Shell, APauseMenuLeftAloneIsHeldUntilThePlayerActs) {
  int drawn = 0;
  g_ShellHooks.drawScene = [&](Scene) { ++drawn; };
  g_GameState = GS_PLAY;
  g_pInGameMenu = kPauseMenu;
  g_pCurrentMenu = nullptr;
  auto renderThrice = [&] {
    const int before = drawn;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Render(), S_OK);
    return drawn - before;
  };
  auto leftAlone = [] {
    NoteFrameInput(SystemClock().Now());  // whatever the pointer and menus did before
    NoteActivity(SystemClock().Now() - kQuietSeconds - 1);
    FramesOfNothing(kQuietFrames, SystemClock().Now());
  };
  leftAlone();  // play, then the pause menu opens
  g_pCurrentMenu = kPauseMenu;
  FramesOfNothing(1, SystemClock().Now());
  EXPECT_FALSE(HoldsPauseMenu(SystemClock().Now()));
  EXPECT_EQ(renderThrice(), 3);
  leftAlone();
  EXPECT_TRUE(HoldsPauseMenu(SystemClock().Now()));
  EXPECT_EQ(renderThrice(), 1);
  EXPECT_EQ(renderThrice(), 0);
  RedrawPicture();  // exposed, resized, activated: one picture again
  EXPECT_EQ(renderThrice(), 1);
  NoteActivity(SystemClock().Now());
  EXPECT_EQ(renderThrice(), 3);
  // The main menu's smoke drifts on: never held.
  g_pCurrentMenu = kMainMenu;
  leftAlone();
  EXPECT_FALSE(HoldsPauseMenu(SystemClock().Now()));
  EXPECT_EQ(renderThrice(), 3);
  g_pCurrentMenu = nullptr;
}

// A paused mission without a menu is drawn and presented once; then nothing until the
// window is exposed, resized or activated, a key or click comes, or the device was reset.
// Unpaused, every frame is drawn again.
TEST_F(Shell, APausedMissionIsPresentedOnceUntilThePictureIsAskedForAgain) {
  RunToIntro();
  g_GameState = GS_PLAY;
  g_pCurrentMenu = nullptr;
  g_InputValues.paused = 1;
  int drawn = 0;
  g_ShellHooks.drawScene = [&](Scene) { ++drawn; };
  auto* device = dynamic_cast<RecordingDevice*>(g_pd3dDevice);
  ASSERT_NE(device, nullptr);
  // Frames drawn and presented by three passes of Render (a lost device fails them).
  auto renderThrice = [&] {
    const int drawnBefore = drawn;
    const std::uint64_t presentedBefore = device->Counters().frames;
    for (int i = 0; i < 3; ++i) Render();
    EXPECT_EQ(std::uint64_t(drawn - drawnBefore), device->Counters().frames - presentedBefore);
    return drawn - drawnBefore;
  };
  EXPECT_TRUE(ShowsStillPicture());
  EXPECT_TRUE(CalmScene());
  EXPECT_EQ(renderThrice(), 1);
  EXPECT_EQ(renderThrice(), 0);

  const struct {
    std::uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
  } asks[] = {
      {WM_PAINT, 0, 0},         {WM_SIZE, 0, 640 | 480 << 16}, {WM_ACTIVATEAPP, 1, 0},
      {WM_KEYDOWN, VK_F6, 0},  {WM_LBUTTONUP, 0, 10 | 20 << 16},
  };
  for (const auto& ask : asks) {
    SCOPED_TRACE(ask.message);
    harness.window().Send(ask.message, ask.wParam, ask.lParam);
    EXPECT_EQ(renderThrice(), 1);
  }
  device->SimulateDeviceLost();
  EXPECT_EQ(renderThrice(), 0);
  device->SimulateDeviceRestorable();
  EXPECT_EQ(renderThrice(), 1);  // the first pass resets the device, the next draws

  g_InputValues.paused = 0;
  EXPECT_FALSE(ShowsStillPicture());
  EXPECT_EQ(renderThrice(), 3);
}

TEST_F(Shell, FrameMoveRunsWhatTheStateRuns) {
  const struct {
    std::int32_t state;
    MenuNode* menu;
    std::int32_t next;
    int worldUpdates, outcomeChecks, menuUpdates;
  } cases[] = {
      {GS_LOADING, nullptr, GS_INTRO_START, 0, 0, 0},
      {GS_INTRO_START, nullptr, GS_INTRO, 0, 0, 0},
      {GS_INTRO, nullptr, GS_INTRO, 0, 0, 0},
      {GS_PLAY, nullptr, GS_PLAY, 1, 1, 0},
      {GS_PLAY, kMainMenu, GS_PLAY, 0, 0, 1},
      {GS_MISSION_START, nullptr, GS_MISSION_TITLE, 0, 0, 0},
      {GS_MISSION_TITLE, nullptr, GS_MISSION_TITLE, 0, 0, 0},
      {GS_MISSION_BRIEF, nullptr, GS_MISSION_BRIEF, 1, 0, 0},
      {GS_MISSION_END, nullptr, GS_MISSION_END, 1, 0, 0},
      {GS_ABOUT, nullptr, GS_ABOUT, 0, 0, 0},
      {GS_EPISODE_END, nullptr, GS_EPISODE_END, 1, 0, 0},
      {GS_HISCORE_ENTRY, kMainMenu, GS_HISCORE_ENTRY, 1, 0, 0},
      {1, nullptr, 1, 0, 0, 0},
      {4, nullptr, 4, 0, 0, 0},
      {13, nullptr, 13, 0, 0, 0},
      {-1, nullptr, -1, 0, 0, 0},
  };
  int worldUpdates = 0, outcomeChecks = 0, menuUpdates = 0;
  g_ShellHooks.updateFrame = [&] { ++worldUpdates; };
  g_ShellHooks.missionOutcome = [&] {
    ++outcomeChecks;
    return MissionOutcome::Running;
  };
  g_ShellHooks.updateMenu = [&] { ++menuUpdates; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    worldUpdates = outcomeChecks = menuUpdates = 0;
    g_GameState = c.state;
    g_pCurrentMenu = c.menu;
    FrameMove();
    EXPECT_EQ(g_GameState, c.next);
    EXPECT_EQ(worldUpdates, c.worldUpdates);
    EXPECT_EQ(outcomeChecks, c.outcomeChecks);
    EXPECT_EQ(menuUpdates, c.menuUpdates);
  }
  g_GameState = GS_LOADING;
  g_pCurrentMenu = nullptr;
}

TEST_F(Shell, KeysClicksAndCharactersDoNothingInStatesWithoutKeys) {
  int starts = 0;
  g_ShellHooks.startMission = [&](int) {
    ++starts;
    return S_OK;
  };
  g_pMainMenu = kMainMenu;
  const HiScoreEntry entry{{}, 100};
  ShowHiScoreTable(1, {&entry, 1}, 0);  // a name entry is open, to see characters go nowhere
  ASSERT_EQ(g_HiScorePage.viewing, 0);
  // The states whose screens take no key, and numbers that are no state.
  const std::int32_t states[] = {GS_LOADING, GS_INTRO_START, GS_MISSION_START, GS_MISSION_TITLE,
                                 1, 4, 13, -1};
  Window& w = harness.window();
  for (std::int32_t state : states) {
    SCOPED_TRACE(state);
    g_GameState = state;
    // 'F' last: in play it would arm the cheat buffer.
    for (WPARAM key : {VK_RETURN, VK_ESCAPE, VK_F1, VK_F12, WPARAM{'F'}}) w.Send(WM_KEYDOWN, key);
    w.Send(WM_LBUTTONUP);
    w.Send(WM_CHAR, 'a');
    EXPECT_EQ(g_GameState, state);
    EXPECT_EQ(g_pCurrentMenu, nullptr);
    EXPECT_EQ(g_CheatBuffer.armed, 0);
    EXPECT_EQ(g_HiScorePage.name, "");
    EXPECT_EQ(g_HiScorePage.viewing, 0);
  }
  EXPECT_EQ(starts, 0);
  g_GameState = GS_LOADING;
}

TEST_F(Shell, LastFrameRateIsMeasuredOverFrameMoveAndRender) {
  RunToIntro();
  g_ShellHooks.drawScene = [this](Scene) { harness.clock.Advance(0.02); };
  harness.Run(1);
  EXPECT_NEAR(g_fLastFrameRate, 50.0f, 0.01f);
  // A frame that takes no app time leaves the last rate standing.
  g_ShellHooks.drawScene = nullptr;
  harness.Run(1);
  EXPECT_NEAR(g_fLastFrameRate, 50.0f, 0.01f);
}

TEST_F(Shell, F1ReturnsFromTheMenuToTheLoadedMission) {
  RunToPlay(kMainMenu);
  g_Settings.menuSkill = 1;
  Press({VK_F1});  // no mission behind the menu: nothing to return to
  EXPECT_EQ(g_pCurrentMenu, kMainMenu);
  g_bGameInProgress = 1;
  Press({VK_F1});
  EXPECT_EQ(g_pCurrentMenu, nullptr);
  EXPECT_EQ(g_Campaign.skill, 1);
}

TEST_F(Shell, AboutScreenIgnoresTheClickThatOpenedIt) {
  RunToPlay(kMainMenu);
  OpenAboutScreen();
  Press({kClick});
  EXPECT_EQ(g_GameState, GS_ABOUT);
  Press({kClick});
  EXPECT_EQ(g_GameState, GS_PLAY);
  OpenAboutScreen();
  Press({'X'});
  EXPECT_EQ(g_GameState, GS_PLAY);
}

// The world's part of a mission, played by the test.
class MissionFlow : public Shell {
 protected:
  void SetUp() override {
    Shell::SetUp();
    g_ShellHooks.startMission = [this](int advance) {
      starts.push_back(advance);
      g_Campaign.mission += advance;
      return S_OK;
    };
    g_ShellHooks.updateFrame = [this] { ++updates; };
    g_ShellHooks.missionOutcome = [this] { return outcome; };
  }
  // New Game from the menu up to play, through title card and briefing.
  void PlayMission(int episode, int mission) {
    RunToPlay(kMainMenu);
    g_Campaign.episode = episode;
    g_Campaign.mission = mission;
    g_pCurrentMenu = nullptr;
    BeginMission(0);
    harness.Run(1);
    ASSERT_EQ(g_GameState, GS_MISSION_TITLE);
    harness.Run(30);  // 1.5 s
    ASSERT_EQ(g_GameState, GS_MISSION_TITLE);
    harness.Run(12);
    ASSERT_EQ(g_GameState, GS_MISSION_BRIEF);
    Press({'A'});
    ASSERT_EQ(g_GameState, GS_PLAY);
  }
  void EndMission(MissionOutcome result, std::uint32_t color) {
    outcome = result;
    harness.Run(1);
    ASSERT_EQ(g_GameState, GS_MISSION_END);
    EXPECT_EQ(g_MissionResult, result);
    EXPECT_EQ(g_ResultColor, color);
    outcome = MissionOutcome::Running;
  }

  std::vector<int> starts;
  int updates = 0;
  MissionOutcome outcome = MissionOutcome::Running;
};

TEST_F(MissionFlow, FailedMissionIsRetried) {
  PlayMission(2, 4);
  EXPECT_EQ(g_bGameInProgress, 1);
  const int before = updates;
  harness.Run(3);
  EXPECT_EQ(updates, before + 3);
  EndMission(MissionOutcome::Lost, 0xFFFF0101);
  Press({VK_SPACE});  // the same step's frame moves on to the title card
  EXPECT_EQ(g_GameState, GS_MISSION_TITLE);
  EXPECT_EQ(starts, (std::vector<int>{0, 0}));
  EXPECT_EQ(g_Campaign.mission, 4);
}

TEST_F(MissionFlow, WonMissionLeadsToTheNext) {
  PlayMission(1, 3);
  EndMission(MissionOutcome::Won, 0xFF01FF01);
  Press({kClick});
  EXPECT_EQ(g_GameState, GS_MISSION_TITLE);
  EXPECT_EQ(starts, (std::vector<int>{0, 1}));
  EXPECT_EQ(g_Campaign.mission, 4);
}

TEST_F(MissionFlow, LastMissionOfAnEpisodeEndsTheEpisode) {
  const struct {
    int episode, mission;
  } lasts[] = {{1, 10}, {2, 10}, {3, 10}, {4, 5}};
  for (const auto& last : lasts) {
    SCOPED_TRACE(last.episode);
    starts.clear();
    g_GameState = GS_LOADING;
    PlayMission(last.episode, last.mission);
    EndMission(MissionOutcome::Won, 0xFF01FF01);
    Press({'A'});
    EXPECT_EQ(g_GameState, GS_EPISODE_END);
    EXPECT_EQ(g_bGameInProgress, 0);
    EXPECT_EQ(starts, (std::vector<int>{0}));
  }
}

TEST_F(MissionFlow, EpisodeEndOpensTheHighScoreEntry) {
  PlayMission(2, 10);
  g_Campaign.score = 123456;
  EndMission(MissionOutcome::Won, 0xFF01FF01);
  Press({'A'});
  ASSERT_EQ(g_GameState, GS_EPISODE_END);
  Press({VK_RETURN});
  ASSERT_EQ(g_GameState, GS_HISCORE_ENTRY);
  EXPECT_EQ(g_HiScorePage.title, "High scores - Episode II");
  EXPECT_EQ(g_HiScorePage.rows[0], " 1. |_______________________________  123456");
  EXPECT_EQ(g_HiScorePage.rows[1], " 2. [Empty]_________________________ 0");

  // Keys other than Enter, Escape and F12 do nothing; typing goes through characters.
  Press({VK_SPACE, 'A'});
  EXPECT_EQ(g_GameState, GS_HISCORE_ENTRY);
  Type("Ace Gunner\b\bR!");
  EXPECT_EQ(g_HiScorePage.name, "Ace GunnR!");
  EXPECT_EQ(g_HiScorePage.rows[0], " 1. Ace GunnR!|_____________________  123456");
  Type(std::string(30, 'x'));
  EXPECT_EQ(g_HiScorePage.name.size(), 25u);
  Type(std::string(30, '\b'));
  EXPECT_EQ(g_HiScorePage.name, "");
  Type("Zed\x01\x7f\xe9");  // not printable ASCII: ignored
  EXPECT_EQ(g_HiScorePage.name, "Zed");

  // Enter commits, as the platform sends it: key down, then the character.
  harness.PostKey(VK_RETURN);
  harness.Post(WM_CHAR, VK_RETURN);
  harness.Run(1);
  EXPECT_EQ(g_GameState, GS_PLAY);
  EXPECT_EQ(g_HiScorePage.viewing, 1);
  EXPECT_EQ(g_HiScorePage.rows[0], " 1. Zed_____________________________  123456");
  // The page is the High Scores menu, and the table survives in hiscore.dat.
  ASSERT_EQ(g_pCurrentMenu, MainMenuItem(MC_HIGH_SCORES));
  EXPECT_EQ(g_pCurrentMenu->Child(0)->label, " 1. Zed_____________________________  123456");
  g_HiScores = {};
  LoadHighScores(g_GameFiles.hiScores);
  ASSERT_EQ(g_HiScores.tables[1].size(), 1u);
  EXPECT_EQ(g_HiScores.tables[1][0].name, "Zed");
  EXPECT_EQ(g_HiScores.tables[1][0].score, 123456u);
}

TEST_F(MissionFlow, HighScorePageLeftWithEscapeOrF12) {
  for (WPARAM key : {VK_ESCAPE, VK_F12}) {
    SCOPED_TRACE(key);
    g_GameState = GS_EPISODE_END;
    Press({'A'});
    ASSERT_EQ(g_GameState, GS_HISCORE_ENTRY);
    harness.PostKey(key);
    harness.Post(WM_CHAR, key == VK_ESCAPE ? 27 : 0);
    harness.Run(1);
    EXPECT_EQ(g_GameState, GS_PLAY);
    EXPECT_EQ(g_HiScorePage.title, "High scores");
  }
}

TEST_F(MissionFlow, ViewedHighScorePageCyclesTheEpisodes) {
  RunToIntro();
  ShowHiScoreTable(3, {}, -1);  // a score that did not place
  g_GameState = GS_HISCORE_ENTRY;
  Type("abc");
  EXPECT_EQ(g_HiScorePage.name, "");
  std::vector<std::string> titles;
  for (WPARAM key : {VK_RETURN, VK_SPACE, VK_RETURN, VK_SPACE}) {
    Press({key});
    titles.push_back(g_HiScorePage.title);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"High scores - Xmas Pack", "High scores - Episode I",
                                              "High scores - Episode II",
                                              "High scores - Episode III"}));
  EXPECT_EQ(g_GameState, GS_HISCORE_ENTRY);
}

TEST(ShowError, WritesItsTextsAndReleasesTheDevices) {
  const struct {
    ErrorCode code;
    const char* debug;
    const char* box;
  } cases[] = {
      {ERROR_NO_DIRECT3D, "Could not create Direct3D\n",
       "Could not create Direct3D.\n\nPlease make sure you have the latest OpenGL\ndriver "
       "installed on your system."},
      {ERROR_NO_DEVICE, "Could not create a Direct3D device\n",
       "Could not create a Direct3D device. Your\ngraphics accelerator is not sufficient to\n"
       "run this demo, or your desktop is using\na color format that cannot be accelerated "
       "by\nyour graphics card (try 16-bit mode)."},
      {ERROR_TEXTURES, "Could not load textures\n",
       "Couldn't load game textures.\n\nEither your graphics hardware does not have\n"
       "sufficient resources, or the OpenGL driver was\nnot properly installed."},
      {ERROR_MODELS, "Could not load .x models\n",
       "Couldn't load game geometry.\n\nEither your graphics hardware does not have\n"
       "sufficient resources, or the OpenGL driver was\nnot properly installed."},
      {ERROR_DISPLAY_OBJECTS, "Couldn't load create a d3d object\n",
       "Couldn't create display objects.\nYourr graphics hardware does not have\nsufficient "
       "resources to run this app."},
      {ERROR_INPUT, "Could not create input objects\n", "Could not create input objects."},
  };
  TempDir dir;
  ShellHarness harness(dir.File(kSettingsFileName));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    g_bReady = 1;
    g_bCursorVisible = 0;
    ::testing::internal::CaptureStderr();
    ShowError(c.code);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string(c.debug) + "Flakor3D: " + c.box + "\n");
    EXPECT_EQ(g_bReady, 0);
    EXPECT_EQ(g_bCursorVisible, 1);
  }
  ::testing::internal::CaptureStderr();
  ShowError("Mission script damaged");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Mission script damaged\nFlakor3D: Mission script damaged\n");
}
