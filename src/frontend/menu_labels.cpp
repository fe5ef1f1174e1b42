// The labels the settings write: toggles, sliders and the display-mode marks.
#include <algorithm>
#include <cmath>

#include "frontend/menu_local.h"

namespace {

// Turns the current settings into the text of the main menu's items. RelabelFromSettings reads the
// settings through the pointers in g_MenuShell and rewrites the labels in place, so it has to run
// again after a setting changes. Slider texts come from SliderLabel, which copies a row's template
// from kSliders and redraws its bars by the count from FilledBars.
struct Slider {
  std::int32_t command;
  std::string_view base;
  std::size_t firstBar;
  int bars;
};
// firstBar is the index just after "[-]" in base, so rewording a label moves it: "Sound volume: "
// is 14 characters, plus 3 gives 17.
constexpr Slider kSliders[] = {
    {MC_SOUND_VOLUME, "Sound volume: [-]||||||||||[+]", 17, 10},
    {MC_MUSIC_VOLUME, "Music volume: [-]||||||||||[+]", 17, 10},
    {MC_MOUSE_SENSITIVITY, "Mouse sensitive: [-]||||||||||||[+]", 20, 12},
    {MC_JOYSTICK_SENSITIVITY, "Joystick sensitive: [-]||||||||||[+]", 23, 10},
};

// Indexed by command minus MC_WINDOWED, so the order must follow the command numbers.
constexpr std::string_view kModeLabels[] = {"Windowed", "640x480",   "800x600",  "1024x768",
                                            "1152x864", "1280x1024", "1600x1200"};

template <typename T>
T Read(const T* value, T fallback) {
  return value ? *value : fallback;
}

// Halves to even.
int Nearest(float v) { return static_cast<int>(std::nearbyint(v)); }

// Maps a setting onto its bars: sound volume -2500 gives 2500 / 500 = 5. The joystick runs
// backwards, a smaller value filling more: 0.2 gives 10 - 4 = 6, 0.5 gives 0.
int FilledBars(std::int32_t command) {
  const MenuShell& shell = g_MenuShell;
  switch (command) {
    case MC_SOUND_VOLUME: return (Read(shell.soundVolume, 0) + 5000) / 500;
    case MC_MUSIC_VOLUME: return Read(shell.musicVolume, 32767) / 6553;
    case MC_MOUSE_SENSITIVITY: return Nearest(Read(shell.mouseSensitivity, 5.0f)) - 5;
    case MC_JOYSTICK_SENSITIVITY: return 10 - Nearest(20 * Read(shell.joystickSensitivity, 0.2f));
    default: return 0;
  }
}

// A command without a node is skipped.
void SetLabel(int command, std::string text) {
  if (MenuNode* node = MainMenuItem(command)) node->label = std::move(text);
}

std::string OnOff(std::string_view head, bool on) {
  return std::string(head) + (on ? "On" : "Off");
}

}  // namespace

std::string SliderLabel(int command) {
  for (const Slider& slider : kSliders) {
    if (slider.command != command) continue;
    std::string label(slider.base);
    // A setting outside its range would otherwise give a negative or too large count.
    const int filled = std::clamp(FilledBars(command), 0, slider.bars);
    for (int bar = 0; bar < slider.bars; ++bar)
      label[slider.firstBar + std::size_t(bar)] = bar < filled ? '|' : '.';
    return label;
  }
  // A command that is no slider gets an empty text.
  return {};
}

void RelabelMenus() { RelabelFromSettings(); }

void RelabelFromSettings() {
  const MenuShell& shell = g_MenuShell;
  const std::int32_t skill = Read(shell.menuSkill, 2);
  SetLabel(MC_SKILL, skill == 1   ? "Skill level: Novice"
                     : skill == 3 ? "Skill level: Ace"
                                  : "Skill level: Pro");
  SetLabel(MC_COLOR_DEPTH,
           Read(shell.colorDepth, 1) ? "Color depth: 32bpp" : "Color depth: 16bpp");
  SetLabel(MC_SOUND, OnOff("Sound: ", Read(shell.soundOn, 1) != 0));
  SetLabel(MC_CD_MUSIC, OnOff("CD Music: ", Read(shell.cdMusicOn, 0) != 0));
  SetLabel(MC_TRACK_ORDER, Read(shell.randomTrackOrder, 1) ? "Track order: Random"
                                                           : "Track order: One by one");
  SetLabel(MC_INVERT_MOUSE, OnOff("Invert mouse: ", Read(shell.mouseInvert, -1.0f) == 1.0f));
  SetLabel(MC_FORCE_FEEDBACK, OnOff("Force Feedback: ", Read(shell.forceFeedbackOn, 1) != 0));
  SetLabel(MC_INVERT_JOYSTICK,
           OnOff("Invert joystick: ", Read(shell.joystickInvert, 1.0f) == 1.0f));
  for (const Slider& slider : kSliders) SetLabel(slider.command, SliderLabel(slider.command));
  // The display mode in use is marked: ">Windowed<" or its full-screen size.
  const int marked = Read(shell.fullScreen, 1) ? MC_MODE_0 + Read(shell.displayMode, 1) : MC_WINDOWED;
  for (int command = MC_WINDOWED; command <= MC_MODE_0 + 5; ++command) {
    const std::string_view text = kModeLabels[command - MC_WINDOWED];
    SetLabel(command, command == marked ? ">" + std::string(text) + "<" : std::string(text));
  }
}
