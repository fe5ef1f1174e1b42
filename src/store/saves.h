// Saved games: FlaktonSave.dat keeps the five newest saves of each of the four episodes,
// 24-byte records (episode, mission, skill, score, then the local wall-clock time of saving
// as 100-nanosecond intervals since 1601), little-endian. The region of episode e starts at
// 120 × (e − 1), newest first; slot k of the Load Game menu is the record at 24 × k. Bytes
// the file does not hold read as zero (an empty record: mission 0).
//
// Each call opens and closes the file; nothing is cached. A save replaces the file whole
// (a new file, then a rename), keeping whatever it held beyond the bytes written, so a
// crash or a full disk half-way leaves the saves that were there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>

#include "core/result.h"

inline constexpr char kSaveFileName[] = "FlaktonSave.dat";
inline constexpr int kSaveSlots = 20;
inline constexpr int kSavesPerEpisode = 5;
inline constexpr std::size_t kSaveRecordBytes = 24;
inline constexpr std::size_t kSaveFileBytes = kSaveSlots * kSaveRecordBytes;  // 480

struct SavedGame {
  std::uint32_t episode = 0;  // 1..3, 4 the Xmas pack
  std::uint32_t mission = 0;  // 0: no save
  std::uint32_t skill = 0;    // 1 Novice, 2 Pro, 3 Ace
  std::uint32_t score = 0;    // at the start of that mission
  std::uint64_t time = 0;     // local time, 100 ns since 1 January 1601
};

// The local time now in the file's unit.
std::uint64_t SaveTimeNow();

// Puts the game at the head of its episode's region; the same game as the newest save only
// renews that save's time. E_INVALIDARG for an episode outside 1..4; E_FAIL when the file
// cannot be written (nothing is saved).
HRESULT SaveProgress(std::uint32_t episode, std::uint32_t mission, std::uint32_t skill,
                     std::uint32_t score, const std::string& path = kSaveFileName,
                     std::uint64_t now = SaveTimeNow());
// True when slot 0..19 holds a save.
bool LoadSlot(int slot, SavedGame& game, const std::string& path = kSaveFileName);
// The Load Game row of slot 0..19, written into label. A record of an episode above 4
// leaves label as it was.
void SlotLabel(int slot, std::string& label, const std::string& path = kSaveFileName);

// The same on bytes the file held (any length, any content).
SavedGame ParseSaveRecord(std::span<const std::uint8_t> file, int slot);
void FormatSlotLabel(std::span<const std::uint8_t> file, int slot, std::string& label);
