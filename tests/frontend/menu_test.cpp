/*
 * Drives the menus one frame at a time without a window and checks the tree, hit boxes,
 * navigation, settings, saved games and high scores. The fixture gives the shell pointers to its
 * own settings and callbacks that record what the menus ask for, so a test reads a command's
 * effect from the fixture's fields. The shell is connected before the menus are built, so that
 * labels can show those settings. Tests place the highlight through g_pCurrentMenu and selected,
 * then send flags through UpdateMenu. The menus, scores, pointer and sound hooks are globals
 * shared between tests, which is why SetUp renews most of them.
 */
#include "frontend/menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "render/display.h"
#include "store/hiscores.h"
#include "store/saves.h"
#include "world/input_values.h"
#include "world/sound_hooks.h"

namespace {

// Outside the fixture because the sound hook that fills it captures nothing; SetUp has to empty it
// for each test.
std::vector<int> g_played;

class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and test name keep tests that run at the same time from sharing save and
    // score files.
    dir_ = std::filesystem::temp_directory_path() /
           ("flak_menus_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    g_played.clear();
    g_SoundHooks = SilentSoundHooks();
    g_SoundHooks.soundUp = [] { return true; };
    g_SoundHooks.soundOn = [] { return true; };
    g_SoundHooks.playSegment = [](int segment) { g_played.push_back(segment); };
    // The pixel numbers in the tests are worked out for this size unless they pass another.
    g_ScreenWidth = 640;
    g_ScreenHeight = 480;
    MenuShell shell;
    shell.fullScreen = &fullScreen;
    shell.colorDepth = &colorDepth;
    shell.displayMode = &displayMode;
    shell.soundOn = &soundOn;
    shell.soundVolume = &soundVolume;
    shell.cdMusicOn = &cdMusicOn;
    shell.musicVolume = &musicVolume;
    shell.randomTrackOrder = &randomOrder;
    shell.menuSkill = &skill;
    shell.mouseSensitivity = &mouse;
    shell.mouseInvert = &mouseInvert;
    shell.joystickSensitivity = &joystick;
    shell.forceFeedbackOn = &feedback;
    shell.joystickInvert = &joystickInvert;
    // Fills in the game whether or not one runs; the result tells which, so a test switches it
    // with gameRunning alone.
    shell.runningGame = [this](RunningGame& game) {
      game = running;
      return gameRunning;
    };
    shell.startGame = [this](const RunningGame& game, std::uint32_t score) {
      started.push_back(game);
      startScore = score;
    };
    shell.setActionMap = [this](bool game, bool) { gameMap = game; };
    shell.closeWindow = [this] { closed = true; };
    shell.hiScorePath = (dir_ / "hiscore.dat").string();
    shell.savePath = (dir_ / "FlaktonSave.dat").string();
    ConnectMenus(shell);
    BuildMenus();
    g_pCurrentMenu = g_pMainMenu;
    g_HiScores = {};
  }
  void TearDown() override {
    DestroyMenus();
    // The connected shell points into this fixture, so an empty one replaces it before the fixture
    // is destroyed.
    ConnectMenus({});
    g_SoundHooks = SilentSoundHooks();
    std::filesystem::remove_all(dir_);
  }

  // One menu frame with these flags.
  void Press(MenuFlags flags) {
    // Replaces the whole set, so a flag not named by the caller is 0 in this frame.
    g_InputValues.menu = flags;
    UpdateMenu();
  }
  void Select() { Press({.select = 1}); }
  // Goes through the tree rather than by key presses, so it reaches an item from whatever menu is
  // current. A failed ASSERT leaves only this helper, and the test goes on.
  void Open(int command) {
    MenuNode* item = MainMenuItem(command);
    ASSERT_NE(item, nullptr);
    g_pCurrentMenu = item->parent;
    for (int i = 0; i < item->parent->ChildCount(); ++i)
      if (item->parent->Child(i) == item) item->parent->selected = i;
    Select();
  }
  // Looks only among the current menu's children, so the item's page must be open first. A missing
  // item is recorded as a failure and the first child returned, so that callers still have a node
  // to use.
  MenuNode* Highlight(int command) {
    MenuNode* menu = g_pCurrentMenu;
    for (int i = 0; i < menu->ChildCount(); ++i)
      if (menu->Child(i)->command == command) {
        menu->selected = i;
        return menu->Child(i);
      }
    ADD_FAILURE() << "no item " << command;
    return menu->Child(0);
  }

  // Both volumes start at the top of their ranges, 0 and 65535, and fullScreen 0 means the window
  // is the marked mode.
  std::int32_t fullScreen = 0, colorDepth = 1, displayMode = 1, soundOn = 1, soundVolume = 0;
  std::int32_t cdMusicOn = 0, musicVolume = 65535, randomOrder = 1, skill = 2, feedback = 1;
  // For both invert settings 1 reads "On" and -1 reads "Off". A smaller joystick value means more
  // sensitivity: 0.2 shows six bars and 0.05 shows nine.
  float mouse = 5, mouseInvert = -1, joystick = 0.2f, joystickInvert = 1;
  bool gameRunning = false, gameMap = false, closed = false;
  RunningGame running;
  std::vector<RunningGame> started;
  // Not 0, so that the 0 a new game passes can be seen to arrive.
  std::uint32_t startScore = 99;
  std::filesystem::path dir_;
};

TEST_F(Menus, TreeData) {
  ASSERT_NE(g_pMainMenu, nullptr);
  EXPECT_EQ(g_pMainMenu->label, "Main Menu");
  // The highlight starts on "New Game", since "Continue Game" at index 0 has no box without a
  // running game.
  EXPECT_EQ(g_pMainMenu->selected, 1);
  const int mainCommands[] = {66, 2, 3, 60, 61, 5, 6, 7, 30};
  ASSERT_EQ(g_pMainMenu->ChildCount(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(g_pMainMenu->Child(i)->command, mainCommands[i]);
  EXPECT_EQ(MainMenuItem(MC_EXIT)->kind, 1);
  EXPECT_FLOAT_EQ(MainMenuItem(MC_HIGH_SCORES)->x, -0.55f);
  // Twenty slots, five to an episode, and the Back item at index 20.
  EXPECT_EQ(MainMenuItem(MC_LOAD_GAME)->ChildCount(), 21);
  EXPECT_EQ(MainMenuItem(MC_ENEMIES_INFO)->ChildCount(), 20);
  EXPECT_EQ(MainMenuItem(MC_WEAPONS_INFO)->ChildCount(), 10);
  EXPECT_EQ(MainMenuItem(MC_HIGH_SCORES)->ChildCount(), 11);
  EXPECT_EQ(MainMenuItem(MC_LOAD_GAME)->Child(19)->command, 51);
  EXPECT_EQ(g_pInGameMenu->label, "Game paused");
  EXPECT_EQ(g_pInGameMenu->command, MC_PAUSE_MENU);
  // Labels from the settings: a window is marked, sliders filled by the values.
  EXPECT_EQ(MainMenuItem(MC_WINDOWED)->label, ">Windowed<");
  EXPECT_EQ(MainMenuItem(MC_SOUND_VOLUME)->label, "Sound volume: [-]||||||||||[+]");
  EXPECT_EQ(MainMenuItem(MC_MUSIC_VOLUME)->label, "Music volume: [-]||||||||||[+]");
  EXPECT_EQ(MainMenuItem(MC_MOUSE_SENSITIVITY)->label, "Mouse sensitive: [-]............[+]");
  EXPECT_EQ(MainMenuItem(MC_JOYSTICK_SENSITIVITY)->label, "Joystick sensitive: [-]||||||....[+]");
  EXPECT_EQ(MainMenuItem(MC_INVERT_MOUSE)->label, "Invert mouse: Off");
  EXPECT_EQ(MainMenuItem(MC_INVERT_JOYSTICK)->label, "Invert joystick: On");
  EXPECT_EQ(MainMenuItem(MC_CD_MUSIC)->label, "CD Music: Off");
}

TEST_F(Menus, HitBoxes) {
  // No game: "Continue Game" takes no room and "New Game" has the first box.
  EXPECT_EQ(MenuHitBox(*g_pMainMenu, 0, 640, 480).width, 0);
  const MenuBox newGame = MenuHitBox(*g_pMainMenu, 1, 640, 480);
  EXPECT_EQ(newGame.left, 32);
  EXPECT_EQ(newGame.top, 120);
  EXPECT_EQ(newGame.width, 330);
  EXPECT_EQ(newGame.height, 50);
  // Positions count in half screen heights: 0.14 * 240 = 33.6, so the top moves from 120 to 153.6.
  // With boxes 50 high, neighbours overlap.
  EXPECT_NEAR(MenuHitBox(*g_pMainMenu, 2, 640, 480).top, 154, 0.5);  // 0.14 further
  // The Back of the wide lists sits apart, scaled with the screen.
  const MenuNode& load = *MainMenuItem(MC_LOAD_GAME);
  // The position is a share of the screen: 0.45 * 1280 = 576 and 0.9 * 1024 = 921.6, rounded to
  // 922.
  const MenuBox back = MenuHitBox(load, 20, 1280, 1024);
  EXPECT_EQ(back.left, 576);
  EXPECT_EQ(back.top, 922);
  EXPECT_EQ(back.width, 1140);
  // Placed items: their own position; the pause menu's are twice as wide.
  const MenuBox yes = MenuHitBox(*MainMenuItem(MC_EXIT), 0, 640, 480);
  EXPECT_EQ(yes.left, 208);
  EXPECT_EQ(yes.top, 240);
  EXPECT_EQ(yes.width, 100);
  EXPECT_EQ(MenuHitBox(*g_pInGameMenu, 0, 640, 480).width, 200);
}

// The display puts the pointer in the middle of the screen, where it may lie over an item;
// until the player moves the mouse the main menu keeps "New Game" highlighted.
TEST_F(Menus, APointerThatNeverMovedHighlightsNothing) {
  g_PointerX = 320, g_PointerY = 240;  // over "Weapons Info" of the main menu
  // Built again after the pointer is placed, so that this place counts as its resting position and
  // the first hover is no movement.
  BuildMenus();
  g_pCurrentMenu = g_pMainMenu;
  MenuHover(g_PointerX, g_PointerY, 640, 480);
  EXPECT_EQ(g_pMainMenu->selected, 1);
  MenuHover(g_PointerX, g_PointerY + 1, 640, 480);  // now it moved
  EXPECT_EQ(g_pMainMenu->selected, 4);
  // One sound for the one change of highlight; the hover that changed nothing was silent.
  EXPECT_EQ(g_played, (std::vector<int>{SEG_BUTTON2}));
}

TEST_F(Menus, NavigationByFlagsAndMouse) {
  // The highlight wraps at both ends: up from 0 reaches 8, the last of nine, and down returns to
  // 0. The keys stop on "Continue Game" even while it has no box.
  g_pMainMenu->selected = 0;
  Press({.up = 1});
  EXPECT_EQ(g_pMainMenu->selected, 8);
  Press({.down = 1});
  EXPECT_EQ(g_pMainMenu->selected, 0);
  EXPECT_EQ(g_played, (std::vector<int>{SEG_BUTTON2, SEG_BUTTON2}));
  EXPECT_EQ(g_InputValues.menu.down, 0);  // the flags are cleared

  // A y of 160 is also inside "New Game"'s box, 120 to 170; where the two overlap, the later item
  // gets the highlight.
  MenuHover(100, 160, 640, 480);  // inside "Load Game"'s box (top 154)
  EXPECT_EQ(g_pMainMenu->selected, 2);
  // Moved away by hand, so a hover that wrongly acted would show as 2. The 5 is also the "Options"
  // item that the Select below opens.
  g_pMainMenu->selected = 5;
  MenuHover(100, 160, 640, 480);  // the pointer did not move: nothing
  EXPECT_EQ(g_pMainMenu->selected, 5);

  // Select opens, Back goes up, Back on the main menu asks whether to exit.
  Select();
  EXPECT_EQ(g_pCurrentMenu, MainMenuItem(MC_OPTIONS));
  Press({.back = 1});
  EXPECT_EQ(g_pCurrentMenu, g_pMainMenu);
  Press({.back = 1});
  EXPECT_EQ(g_pCurrentMenu, MainMenuItem(MC_EXIT));
  g_pCurrentMenu->selected = 0;
  Select();  // "Yes"
  EXPECT_TRUE(closed);
  EXPECT_EQ(g_pCurrentMenu, nullptr);
  EXPECT_TRUE(gameMap);

  // Back on the pause menu resumes the game.
  g_pCurrentMenu = g_pInGameMenu;
  // Cleared because "Yes" above already set it; the true below must come from resuming.
  gameMap = false;
  Press({.back = 1});
  EXPECT_EQ(g_pCurrentMenu, nullptr);
  EXPECT_TRUE(gameMap);
}

TEST_F(Menus, SettingCommands) {
  Open(MC_SOUND_MENU);
  Highlight(MC_SOUND_VOLUME);
  Press({.right = 1});  // already at 0
  EXPECT_EQ(soundVolume, 0);
  for (int i = 0; i < 12; ++i) Press({.left = 1});
  EXPECT_EQ(soundVolume, -5000);
  EXPECT_EQ(MainMenuItem(MC_SOUND_VOLUME)->label, "Sound volume: [-]..........[+]");
  MenuNode* music = Highlight(MC_MUSIC_VOLUME);
  // A step is 6553: ten of them take 65535 down to 5, and the last two presses change nothing
  // because another step would pass below 0.
  for (int i = 0; i < 12; ++i) Press({.left = 1});
  EXPECT_EQ(musicVolume, 5);
  EXPECT_EQ(music->label, "Music volume: [-]..........[+]");
  // A click right of 0.4274 of the width raises, left of it lowers.
  g_PointerX = 0.43f * 640;
  // Select on a slider takes its direction from the pointer: 0.43 * 640 = 275.2 is right of the
  // dividing point at about 273.5, so 5 + 6553 = 6558.
  Select();
  EXPECT_EQ(musicVolume, 6558);
  g_PointerX = 0.42f * 640;
  Select();
  EXPECT_EQ(musicVolume, 5);
  MenuNode* sound = Highlight(MC_SOUND);
  Select();
  EXPECT_EQ(soundOn, 0);
  EXPECT_EQ(sound->label, "Sound: Off");
  Select();
  MenuNode* order = Highlight(MC_TRACK_ORDER);
  Select();
  EXPECT_EQ(randomOrder, 0);
  EXPECT_EQ(order->label, "Track order: One by one");

  Open(MC_INPUT_MENU);
  Highlight(MC_MOUSE_SENSITIVITY);
  // More presses than the range has room for: the value stops at 17, and the bars show its
  // distance from 5, which is 12.
  for (int i = 0; i < 15; ++i) Press({.right = 1});
  EXPECT_EQ(mouse, 17.0f);
  EXPECT_EQ(MainMenuItem(MC_MOUSE_SENSITIVITY)->label, "Mouse sensitive: [-]||||||||||||[+]");
  Highlight(MC_JOYSTICK_SENSITIVITY);
  for (int i = 0; i < 5; ++i) Press({.right = 1});
  EXPECT_NEAR(joystick, 0.05f, 1e-6);
  EXPECT_EQ(MainMenuItem(MC_JOYSTICK_SENSITIVITY)->label, "Joystick sensitive: [-]|||||||||.[+]");
  MenuNode* invert = Highlight(MC_INVERT_MOUSE);
  Select();
  EXPECT_EQ(mouseInvert, 1.0f);
  EXPECT_EQ(invert->label, "Invert mouse: On");
  Highlight(MC_INVERT_JOYSTICK);
  Select();
  EXPECT_EQ(joystickInvert, -1.0f);
  Highlight(MC_FORCE_FEEDBACK);
  Select();
  EXPECT_EQ(feedback, 0);

  Open(MC_NEW_GAME);
  MenuNode* skillItem = Highlight(MC_SKILL);
  // Select goes back and forth between 1 and 2. A 3 that is already set stays, and only the label
  // is brought up to date.
  Select();
  EXPECT_EQ(skill, 1);
  EXPECT_EQ(skillItem->label, "Skill level: Novice");
  Select();
  EXPECT_EQ(skill, 2);
  skill = 3;
  Select();
  EXPECT_EQ(skill, 3);
  EXPECT_EQ(skillItem->label, "Skill level: Ace");

  // Without a display a mode switch has nothing to change and succeeds.
  Open(MC_VIDEO_MENU);
  // The number added to MC_MODE_0 is the display mode. Choosing one also leaves the window, so
  // fullScreen turns from 0 to 1 and the mark moves to the new item.
  Highlight(MC_MODE_0 + 2);
  Select();
  EXPECT_EQ(fullScreen, 1);
  EXPECT_EQ(displayMode, 2);
  EXPECT_EQ(MainMenuItem(MC_MODE_0 + 2)->label, ">1024x768<");
  EXPECT_EQ(MainMenuItem(MC_WINDOWED)->label, "Windowed");
}

TEST_F(Menus, NewGameAutosavesAndLoadGameStartsTheSlot) {
  gameRunning = true;
  // Episode, mission, skill and score. The skill differs from the setting's 2, so the check below
  // shows that a new game takes the setting and not the running game's skill.
  running = {2, 5, 3, 700};
  Open(MC_NEW_GAME);
  Highlight(MC_EPISODE_1 + 2);
  Select();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].episode, 3u);
  EXPECT_EQ(started[0].mission, 1u);
  EXPECT_EQ(started[0].skill, 2u);
  EXPECT_EQ(startScore, 0u);
  EXPECT_EQ(g_pCurrentMenu, nullptr);
  // The running game was saved into episode 2's first slot.
  g_pCurrentMenu = g_pMainMenu;
  Open(MC_LOAD_GAME);
  // Dots pad the row, so only the first 51 characters are compared, up to two dots past the
  // bracket. Episode 2 begins at child 5, after episode 1's five slots.
  EXPECT_EQ(g_pCurrentMenu->Child(5)->label.substr(0, 51),
            "6. [ Episode:2 - Mission:5 Skill:Pro Scores:700 ]..");
  EXPECT_EQ(g_pCurrentMenu->Child(0)->label,
            "1. [ Episode:1 Empty]..................................................");
  gameRunning = false;
  g_pCurrentMenu->selected = 0;
  Select();  // an empty slot does nothing
  EXPECT_EQ(started.size(), 1u);
  // The page is still the current menu because the empty slot left it open, so no new Open is
  // needed.
  g_pCurrentMenu->selected = 5;
  Select();
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[1].episode, 2u);
  EXPECT_EQ(started[1].mission, 5u);
  EXPECT_EQ(started[1].skill, 3u);
  // A loaded game carries its saved score on, where a new game starts from 0.
  EXPECT_EQ(startScore, 700u);
}

TEST_F(Menus, HighScoresCycleAndBackSaves) {
  Open(MC_HIGH_SCORES);
  MenuNode* page = MainMenuItem(MC_HIGH_SCORES);
  EXPECT_EQ(page->label, "High scores - Episode I");
  EXPECT_EQ(page->Child(0)->label, " 1. [Empty]_________________________ 0");
  const char* titles[] = {"High scores - Episode II", "High scores - Episode III",
                          "High scores - Xmas Pack", "High scores - Episode I"};
  page->selected = 3;
  for (const char* title : titles) {
    Select();
    EXPECT_EQ(page->label, title);
  }
  g_HiScores.tables[1].push_back({321, 1, "ZED"});
  Press({.back = 1});
  EXPECT_EQ(page->label, "High scores");
  // Emptied so that the entry checked below can only have come from the file that Back wrote.
  g_HiScores = {};
  LoadHighScores((dir_ / "hiscore.dat").string());
  ASSERT_EQ(g_HiScores.tables[1].size(), 1u);
  EXPECT_EQ(g_HiScores.tables[1][0].name, "ZED");
}

}  // namespace
