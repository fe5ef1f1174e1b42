// The controls page behind "View Devices" and "Config Devices": its rows, stepping devices
// and maps, capturing a new control, defaults, and leaving it, over a small table of
// actions that stands where the shell puts input's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/menu.h"
#include "render/display.h"
#include "store/hiscores.h"
#include "world/input_values.h"
#include "world/sound_hooks.h"

namespace {

struct TableAction {
  std::string name;
  std::vector<std::string> controls;  // by kind: keyboard, mouse, controller, joystick
  bool fixedOnKeyboard = false;
};

class ControlsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    g_SoundHooks = SilentSoundHooks();
    g_HiScores = {};  // leaving a page writes no high-score file
    g_ScreenWidth = 640;
    g_ScreenHeight = 480;
    g_PointerX = 320;
    g_PointerY = 240;
    MenuShell shell;
    shell.setActionMap = [this](bool game, bool newSearch) { maps.push_back({game, newSearch}); };
    ControlsLink& link = shell.controls;
    link.devices = [this] { return devices; };
    link.actionCount = [this](int map) { return int(actions[map].size()); };
    link.actionName = [this](int map, int action) { return actions[map][std::size_t(action)].name; };
    link.actionControls = [this](int map, int action, int kind) {
      return actions[map][std::size_t(action)].controls[std::size_t(kind)];
    };
    link.actionFixed = [this](int map, int action, int kind) {
      return kind == 0 && actions[map][std::size_t(action)].fixedOnKeyboard;
    };
    link.beginCapture = [this](int map, int action) {
      captures.push_back({map, action});
      capture = ControlsCapture::Waiting;
    };
    link.cancelCapture = [this] { capture = ControlsCapture::Cancelled; };
    link.captureStatus = [this](int& kind) {
      kind = capturedKind;
      return capture;
    };
    link.resetBindings = [this] { ++resets; };
    link.saveBindings = [this] { ++saves; };
    ConnectMenus(shell);
    BuildMenus();
  }
  void TearDown() override {
    DestroyMenus();
    ConnectMenus({});
  }

  void Press(MenuFlags flags) {
    g_InputValues.menu = flags;
    UpdateMenu();
  }
  // The Input Menu's item opened with Select.
  MenuNode* Open(int command) {
    MenuNode* input = MainMenuItem(MC_INPUT_MENU);
    g_pCurrentMenu = input;
    for (int i = 0; i < input->ChildCount(); ++i)
      if (input->Child(i)->command == command) input->selected = i;
    Press({.select = 1});
    EXPECT_EQ(g_pCurrentMenu, MainMenuItem(command));
    return g_pCurrentMenu;
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (const auto& row : g_pCurrentMenu->children) labels.push_back(row->label);
    return labels;
  }
  std::vector<std::string> Details() const {
    std::vector<std::string> details;
    for (const auto& row : g_pCurrentMenu->children) details.push_back(row->detail);
    return details;
  }

  std::vector<ControlsDevice> devices{{"Keyboard", 0}, {"Mouse", 1}, {"Pad", 2}};
  std::vector<TableAction> actions[2] = {
      {{"Fire weapons", {"Space", "Left button", "A", "Button 0"}},
       {"Display game menu", {"F1", "", "Back", "Button 8"}, true},
       {"Turn", {"", "", "Left stick left/right", "Axis 0"}}},
      {{"Select", {"Return", "Left button", "A", "Button 0"}}, {"Quit menu", {"Escape", "", "B", "Button 1"}}}};
  std::vector<std::pair<bool, bool>> maps;
  std::vector<std::pair<int, int>> captures;
  ControlsCapture capture = ControlsCapture::Idle;
  int capturedKind = 0;
  int resets = 0, saves = 0;
};

TEST_F(ControlsPage, ListsTheDevicesAndEveryActionWithItsControls) {
  struct Case {
    int command;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {MC_CONFIG_DEVICES,
       {"Device", "Controls of", "Fire weapons", "Display game menu", "Turn", "Reset to defaults", "Back"}},
      {MC_VIEW_DEVICES, {"Device", "Controls of", "Fire weapons", "Display game menu", "Turn", "Back"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    maps.clear();
    MenuNode* page = Open(c.command);
    EXPECT_EQ(Labels(), c.labels);
    EXPECT_EQ(page->selected, 2);  // the first action
    const std::vector<std::string> details = Details();
    EXPECT_EQ(details[0], "Keyboard  (1 of 3)");
    EXPECT_EQ(details[1], "the game");
    EXPECT_EQ(details[2], "Space");
    EXPECT_EQ(details[3], "F1  (fixed)");
    EXPECT_EQ(details[4], "-");
    // The devices are looked for as the page opens.
    EXPECT_EQ(maps, (std::vector<std::pair<bool, bool>>{{false, true}}));
    std::vector<MenuItemView> items;
    const MenuView view = ViewOfMenu(*page, items);
    ASSERT_EQ(view.items.size(), c.labels.size());
    EXPECT_EQ(view.items[2].detail, "Space");
  }
}

TEST_F(ControlsPage, LeftAndRightStepTheDeviceAndTheMap) {
  MenuNode* page = Open(MC_CONFIG_DEVICES);
  page->selected = 0;
  Press({.right = 1});
  EXPECT_EQ(Details()[0], "Mouse  (2 of 3)");
  EXPECT_EQ(Details()[2], "Left button");
  Press({.left = 1});
  Press({.left = 1});  // round to the last
  EXPECT_EQ(Details()[0], "Pad  (3 of 3)");
  EXPECT_EQ(Details()[4], "Left stick left/right");
  EXPECT_EQ(Details()[3], "Back");  // fixed on the keyboard only

  page->selected = 1;
  Press({.right = 1});
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Device", "Controls of", "Select", "Quit menu",
                                                "Reset to defaults", "Back"}));
  EXPECT_EQ(Details()[1], "the menus");
  EXPECT_EQ(Details()[2], "A");
  Press({.select = 1});
  EXPECT_EQ(Details()[1], "the game");
  EXPECT_EQ(page->ChildCount(), 7);

  // A controller unplugged while the page is up: the list follows.
  devices.pop_back();
  Press({});
  EXPECT_EQ(Details()[0], "Mouse  (2 of 2)");
}

TEST_F(ControlsPage, SelectOnAnActionWaitsForItsNewControl) {
  MenuNode* page = Open(MC_CONFIG_DEVICES);
  Press({.select = 1});  // "Fire weapons"
  EXPECT_EQ(captures, (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_EQ(Details()[2], "press a control  (Escape: keep)");
  Press({.select = 1});  // still waiting: no second capture
  EXPECT_EQ(captures.size(), 1u);
  EXPECT_EQ(Details()[2], "press a control  (Escape: keep)");

  // A button of the pad was taken: the page shows the pad.
  actions[0][0].controls[2] = "Right shoulder";
  capture = ControlsCapture::Done;
  capturedKind = 2;
  Press({});
  EXPECT_EQ(Details()[0], "Pad  (3 of 3)");
  EXPECT_EQ(Details()[2], "Right shoulder");

  // Escape during a capture keeps the old control.
  page->selected = 3;
  Press({.select = 1});
  EXPECT_EQ(captures.back(), (std::pair<int, int>{0, 1}));
  capture = ControlsCapture::Cancelled;
  Press({});
  EXPECT_EQ(Details()[3], "Back");
  EXPECT_EQ(saves, 0);  // input writes what a capture changed
}

TEST_F(ControlsPage, ViewingChangesNothing) {
  Open(MC_VIEW_DEVICES);
  Press({.select = 1});
  EXPECT_TRUE(captures.empty());
  EXPECT_EQ(Details()[2], "Space");
  Press({.back = 1});
  EXPECT_EQ(g_pCurrentMenu, MainMenuItem(MC_INPUT_MENU));
  EXPECT_EQ(saves, 0);
}

TEST_F(ControlsPage, ResetAndBackKeepTheBindings) {
  MenuNode* page = Open(MC_CONFIG_DEVICES);
  page->selected = 5;
  Press({.select = 1});
  EXPECT_EQ(resets, 1);
  // Back while a capture waits stops it, writes the bindings and searches the devices
  // again for the menus; by the Back row or by the flag alike.
  for (bool byRow : {true, false}) {
    SCOPED_TRACE(byRow);
    page = Open(MC_CONFIG_DEVICES);
    Press({.select = 1});
    maps.clear();
    const int savesBefore = saves;
    if (byRow) {
      page->selected = page->ChildCount() - 1;
      Press({.select = 1});
    } else {
      Press({.back = 1});
    }
    EXPECT_EQ(capture, ControlsCapture::Cancelled);
    EXPECT_EQ(saves, savesBefore + 1);
    EXPECT_EQ(g_pCurrentMenu, MainMenuItem(MC_INPUT_MENU));
    EXPECT_EQ(maps, (std::vector<std::pair<bool, bool>>{{false, true}}));
  }
}

TEST_F(ControlsPage, PointerBoxesFollowTheRows) {
  MenuNode* page = Open(MC_CONFIG_DEVICES);
  for (int row = 0; row < page->ChildCount() - 1; ++row) {
    const MenuBox box = MenuHitBox(*page, row, 640, 480);
    EXPECT_NEAR(box.top, (0.6 + 0.07 * row) * 240, 0.5) << row;
    EXPECT_EQ(box.left, 64);
  }
  const MenuBox back = MenuHitBox(*page, page->ChildCount() - 1, 640, 480);
  EXPECT_EQ(back.left, 288);
  EXPECT_EQ(back.top, 432);
  // The pointer on the "Turn" row highlights it; Select there starts its capture.
  MenuHover(100, (0.6f + 0.07f * 4) * 240 + 5, 640, 480);
  EXPECT_EQ(page->selected, 4);
  Press({.select = 1});
  EXPECT_EQ(captures, (std::vector<std::pair<int, int>>{{0, 2}}));
}

TEST_F(ControlsPage, APointerThePlayerNeverMovedHighlightsNothing) {
  g_pCurrentMenu = g_pMainMenu;
  MenuHover(g_PointerX, g_PointerY, 640, 480);  // the middle, over "Weapons Info"
  EXPECT_EQ(g_pMainMenu->selected, 1);
  MenuHover(100, 160, 640, 480);  // moved onto "Load Game"
  EXPECT_EQ(g_pMainMenu->selected, 2);
  // A mode switch puts the pointer back in the middle: the highlight stays.
  g_PointerX = 320;
  g_PointerY = 240;
  ++g_PointerCentred;
  MenuHover(g_PointerX, g_PointerY, 640, 480);
  EXPECT_EQ(g_pMainMenu->selected, 2);
}

}  // namespace
