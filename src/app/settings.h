// The player's settings: read once at start-up from FlaktonSetting.dat, then overridden by
// the command line, changed in memory by the menus and written back once at shutdown.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

// The values of the file, in file order (seventeen 4-byte little-endian values). The
// initialisers are the values the program starts with when there is no file.
struct Settings {
  std::int32_t fullScreen = 1;        // 0 window, non-zero full screen
  std::int32_t colorDepth = 1;        // full screen: 0 16 bits, 1 32 bits per pixel
  std::int32_t displayMode = 1;       // resolution number of the display device
  std::int32_t soundOn = 1;
  std::int32_t soundVolume = 0;       // hundredths of a decibel, -5000 silent .. 0 full
  std::int32_t cdMusicOn = 0;
  std::int32_t musicVolume = 32767;   // mixer scale 0..65535
  std::int32_t randomTrackOrder = 1;  // 0 plays the tracks one by one
  std::int32_t menuSkill = 2;         // 1 Novice, 2 Pro, 3 Ace
  std::int32_t showFrameRate = 0;     // toggled by F5
  std::int32_t showMakerCaption = 1;  // toggled by F6
  std::int32_t refreshRate = 0;       // Hz; 0 leaves it to the device
  float mouseSensitivity = 5.0f;      // 5..17
  float mouseInvert = -1.0f;          // -1 off, 1 on
  float joystickSensitivity = 0.2f;   // 0.05..0.5, smaller is more sensitive
  std::int32_t forceFeedbackOn = 1;
  float joystickInvert = 1.0f;        // -1 off, 1 on

  // Not in the file: its 68 bytes hold no spare value, and a longer file would lose the
  // tail that other builds keep there. 1: frames wait for the display's refresh; 0 (the
  // switch --no-pacing, and every demo run): frames come as fast as they are drawn.
  std::int32_t paced = 1;
};

extern Settings g_Settings;

inline constexpr char kSettingsFileName[] = "FlaktonSetting.dat";
inline constexpr std::size_t kSettingsFileSize = 68;
// A settings file holds 68 bytes and whatever a later layout adds; one past this is not a
// settings file: it is neither read nor written.
inline constexpr std::uint64_t kMaxSettingsFileBytes = std::uint64_t{1} << 20;

// Reads the file over g_Settings. A missing or unreadable file leaves every value as it
// is. A short file (an older layout) leaves the values it lacks up to the refresh rate
// unchanged and gives the later ones their defaults; a mouse sensitivity that is missing
// or below 5 reads as 10. Values used as indices or handed to devices (depth, mode,
// volumes, skill, sensitivities) are then clamped into the ranges the menus set; a NaN
// joystick sensitivity reads as its default. Returns S_FALSE when there was no file to
// read (also when what stands under the name is not a regular file of at most
// kMaxSettingsFileBytes).
HRESULT LoadSettings(const std::string& path = kSettingsFileName);

// Writes g_Settings as the first 68 bytes of the file, keeping any bytes the file held
// beyond them, as platform/file.h writes files: replaced whole (a failure part-way leaves
// the old file intact), through a symbolic link, never over a device. A file the user
// made read-only is left alone (E_ACCESSDENIED). problem gets the line naming the file;
// losing the settings must never stop the game.
HRESULT SaveSettings(const std::string& path = kSettingsFileName, std::string* problem = nullptr);

// The switches m<digit> (display mode), b1.. / b3.. (16 / 32-bit colour) and r<number>
// (refresh rate, up to the next blank), read over g_Settings wherever their letters stand
// in the text, also inside other words; later ones win.
void ParseCommandLine(std::string_view commandLine);
