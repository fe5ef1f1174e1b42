// Inside the front end only: what its files share.
#pragma once
#include "frontend/menu.h"

extern MenuShell g_MenuShell;
// The table the High Scores page shows, 0..3.
extern int g_HiScoreTableIndex;

MenuNode* FindMenuNode(MenuNode* node, int command);
// Every label the settings decide: skill, depth, mode marks, toggles, sliders.
void RelabelFromSettings();
void PlayMenuSound(int segment);
// The pointer where the display put it counts as not moved: a pointer the player never
// touched highlights nothing.
void ResetMenuHover();

// The controls page (controls_page.cpp): the "View Devices" or "Config Devices" node made
// current with rows of its own; its frame, its rows' commands and leaving it.
bool IsControlsPage(const MenuNode& menu);
void OpenControlsPage(MenuNode& page);
// Once a frame while the page is current, before the menu's flags are read: the capture's
// outcome and the devices plugged in or out.
void RefreshControlsPage();
// up: Right (or a click right of the slider line) on the device and map rows.
void RunControlsCommand(MenuNode& row, bool up);
// Any capture stops and the bindings are written.
void LeaveControlsPage();
