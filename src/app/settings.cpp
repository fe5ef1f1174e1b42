#include "app/settings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <variant>

#include "platform/file.h"
#include "render/display.h"

Settings g_Settings;

namespace {

using IntField = std::int32_t Settings::*;
using FloatField = float Settings::*;
using Field = std::variant<IntField, FloatField>;

// The file, four bytes per entry.
constexpr std::array<Field, kSettingsFileSize / 4> kFileLayout = {
    &Settings::fullScreen,       &Settings::colorDepth,       &Settings::displayMode,
    &Settings::soundOn,          &Settings::soundVolume,      &Settings::cdMusicOn,
    &Settings::musicVolume,      &Settings::randomTrackOrder, &Settings::menuSkill,
    &Settings::showFrameRate,    &Settings::showMakerCaption, &Settings::refreshRate,
    &Settings::mouseSensitivity, &Settings::mouseInvert,      &Settings::joystickSensitivity,
    &Settings::forceFeedbackOn,  &Settings::joystickInvert,
};
// Files of the older layout end after the refresh rate; the values from here on are newer.
constexpr std::size_t kMouseSensitivityIndex = 12;
// A sensitivity the menu cannot produce (an older or damaged file) falls back to a middle
// value instead of the slowest one.
constexpr float kMinMouseSensitivity = 5.0f;
constexpr float kFallbackMouseSensitivity = 10.0f;

// The ranges the menus set. A file of nonsense must not hand a device a volume it cannot
// take or make an index of a value outside its table.
constexpr std::int32_t kSilentVolume = -5000, kFullVolume = 0;
constexpr std::int32_t kMusicVolumeMax = 65535;
constexpr std::int32_t kSkillNovice = 1, kSkillAce = 3;
constexpr float kMaxMouseSensitivity = 17.0f;
constexpr float kMinJoystickSensitivity = 0.05f, kMaxJoystickSensitivity = 0.5f;

void ClampToMenuRanges(Settings& s) {
  s.colorDepth = std::clamp(s.colorDepth, 0, kModeRows - 1);
  s.displayMode = std::clamp(s.displayMode, 0, static_cast<std::int32_t>(kResolutions.size()) - 1);
  s.soundVolume = std::clamp(s.soundVolume, kSilentVolume, kFullVolume);
  s.musicVolume = std::clamp(s.musicVolume, 0, kMusicVolumeMax);
  s.menuSkill = std::clamp(s.menuSkill, kSkillNovice, kSkillAce);
  // The sensitivity's own rule has turned anything below 5 (and NaN) into 10 already.
  s.mouseSensitivity = std::min(s.mouseSensitivity, kMaxMouseSensitivity);
  s.joystickSensitivity = std::isnan(s.joystickSensitivity)
                              ? Settings{}.joystickSensitivity
                              : std::clamp(s.joystickSensitivity, kMinJoystickSensitivity, kMaxJoystickSensitivity);
}

std::uint32_t Bits(const Settings& s, const Field& field) {
  if (auto f = std::get_if<IntField>(&field)) return static_cast<std::uint32_t>(s.**f);
  return std::bit_cast<std::uint32_t>(s.*std::get<FloatField>(field));
}

void SetBits(Settings& s, const Field& field, std::uint32_t bits) {
  if (auto f = std::get_if<IntField>(&field)) {
    s.**f = static_cast<std::int32_t>(bits);
  } else {
    s.*std::get<FloatField>(field) = std::bit_cast<float>(bits);
  }
}

std::uint32_t ReadLittleEndian(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

void WriteLittleEndian(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

HRESULT LoadSettings(const std::string& path) {
  ReadableFile file;
  if (FAILED(file.Open(path, kMaxSettingsFileBytes))) return S_FALSE;
  std::array<unsigned char, kSettingsFileSize> bytes;
  const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), bytes.size()));
  if (!file.ReadAt(0, std::as_writable_bytes(std::span(bytes)).first(size))) return E_FAIL;

  const Settings defaults;
  for (std::size_t i = 0; i < kFileLayout.size(); ++i) {
    // A value cut short by the end of the file counts as not there at all.
    if (size >= 4 * (i + 1)) {
      SetBits(g_Settings, kFileLayout[i], ReadLittleEndian(&bytes[4 * i]));
    } else if (i > kMouseSensitivityIndex) {
      SetBits(g_Settings, kFileLayout[i], Bits(defaults, kFileLayout[i]));
    }
  }
  // The negated test also catches NaN, which is not at least anything.
  if (size < 4 * (kMouseSensitivityIndex + 1) ||
      !(g_Settings.mouseSensitivity >= kMinMouseSensitivity))
    g_Settings.mouseSensitivity = kFallbackMouseSensitivity;
  ClampToMenuRanges(g_Settings);
  return S_OK;
}

HRESULT SaveSettings(const std::string& path, std::string* problem) {
  std::array<std::byte, kSettingsFileSize> head;
  for (std::size_t i = 0; i < kFileLayout.size(); ++i)
    WriteLittleEndian(reinterpret_cast<unsigned char*>(&head[4 * i]), Bits(g_Settings, kFileLayout[i]));
  ReplaceOptions options;
  options.keepTailFrom = kSettingsFileSize;
  options.maxOldFileBytes = kMaxSettingsFileBytes;
  return WriteFileReplacing(path, head, options, problem);
}

void ParseCommandLine(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i++];
    const char next = i < text.size() ? text[i] : '\0';
    if (c == 'm') {
      if (isDigit(next)) g_Settings.displayMode = next - '0';
    } else if (c == 'b') {
      if (next == '1') g_Settings.colorDepth = 0;
      if (next == '3') g_Settings.colorDepth = 1;
    } else if (c == 'r') {
      // The word after r reads as atoi reads it: its leading digits, 0 when there are
      // none. An absurdly long number stops growing instead of overflowing.
      std::size_t end = i;
      while (end < text.size() && !isBlank(text[end])) ++end;
      std::int64_t rate = 0;
      for (std::size_t k = i; k < end && isDigit(text[k]); ++k)
        rate = std::min<std::int64_t>(rate * 10 + (text[k] - '0'), INT32_MAX);
      g_Settings.refreshRate = static_cast<std::int32_t>(rate);
      i = end;
    }
  }
}
