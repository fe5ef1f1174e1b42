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
// The pointer where it rests now (the display puts it in the middle of the screen) counts
// as not moved: a new menu keeps its highlight until the player moves the mouse.
void NoteRestingPointer();
