/*
 * Keeps saved games as fixed-size records in one small file and formats them as menu rows.
 * Loading, saving and labelling all start from one helper that fetches at most the first 480
 * bytes, and the record parser picks a slot out of them. Saving builds the new bytes in memory,
 * with one episode's region changed, and then replaces the file. A mission number of zero marks an
 * empty slot, which is why bytes that a short file lacks can be read as zeros.
 */
#include "store/saves.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "platform/file.h"

namespace {

constexpr std::size_t kRegionBytes = kSavesPerEpisode * kSaveRecordBytes;  // 120
// Anything longer is not ours to read; the save file is 480 bytes.
constexpr std::uint64_t kMaxSaveFileBytes = std::uint64_t{1} << 20;
// 1601-01-01 to 1970-01-01 in seconds, and the file's ticks per second.
constexpr std::int64_t kEpochDifference = 11644473600;
constexpr std::uint64_t kTicksPerSecond = 10000000;

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Works from the highest byte down, shifting the value up each time: 2C 01 00 00 gives 0, 0, 1,
// then 1 × 256 + 44 = 300. Offsets past the end count as zero, so a caller may ask for a record
// the file does not hold.
std::uint64_t ReadLE(std::span<const std::uint8_t> file, std::size_t offset, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    const std::size_t at = offset + std::size_t(i);
    value = value << 8 | (at < file.size() ? file[at] : 0);
  }
  return value;
}

// Needs out to reach offset + bytes already; SaveProgress sizes it to at least the end of the
// region it writes.
void WriteLE(std::vector<std::uint8_t>& out, std::size_t offset, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[offset + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

void WriteRecord(std::vector<std::uint8_t>& out, std::size_t offset, const SavedGame& game) {
  WriteLE(out, offset, game.episode, 4);
  WriteLE(out, offset + 4, game.mission, 4);
  WriteLE(out, offset + 8, game.skill, 4);
  WriteLE(out, offset + 12, game.score, 4);
  WriteLE(out, offset + 16, game.time, 8);
}

// The file's first 480 bytes (fewer when it is shorter); a missing file is made empty.
std::vector<std::uint8_t> ReadSaveFile(const std::string& path, bool* opened = nullptr) {
  std::vector<std::uint8_t> bytes;
  ReadableFile file;
  const HRESULT open = file.Open(path, kMaxSaveFileBytes);
  // Empty bytes alone do not tell an empty file from an unreadable one. SaveProgress needs the
  // difference, or it would write zeros over the other episodes' saves.
  if (opened) *opened = SUCCEEDED(open);
  if (open == E_NOTFOUND) {
    // A file just made counts as opened, so a first save can go ahead; when it cannot be made,
    // opened stays false.
    if (SUCCEEDED(WriteFileReplacing(path, {})) && opened) *opened = true;
    return bytes;
  }
  if (FAILED(open)) return bytes;
  bytes.resize(std::min<std::uint64_t>(file.Size(), kSaveFileBytes));
  if (!file.ReadAt(0, std::as_writable_bytes(std::span(bytes)))) {
    // After a failed read the buffer's content is not a record of anything, so it is dropped and
    // the open is reported as failed.
    bytes.clear();
    if (opened) *opened = false;
  }
  return bytes;
}

// The time is left out, so that saving the same game again matches and does not use up a second
// slot.
bool SameGame(const SavedGame& a, const SavedGame& b) {
  return a.episode == b.episode && a.mission == b.mission && a.skill == b.skill &&
         a.score == b.score;
}

}  // namespace

std::uint64_t SaveTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The wall-clock fields counted as if they were UTC: the file holds local time.
  const std::int64_t seconds = std::int64_t(timegm(&local)) + kEpochDifference;
  // A moment before 1601 would wrap to a huge unsigned number, so it becomes 0.
  return seconds < 0 ? 0 : std::uint64_t(seconds) * kTicksPerSecond;
}

// A slot out of range gives the default record, whose mission 0 reads as empty.
SavedGame ParseSaveRecord(std::span<const std::uint8_t> file, int slot) {
  SavedGame game;
  if (slot < 0 || slot >= kSaveSlots) return game;
  const std::size_t at = std::size_t(slot) * kSaveRecordBytes;
  game.episode = std::uint32_t(ReadLE(file, at, 4));
  game.mission = std::uint32_t(ReadLE(file, at + 4, 4));
  game.skill = std::uint32_t(ReadLE(file, at + 8, 4));
  game.score = std::uint32_t(ReadLE(file, at + 12, 4));
  game.time = ReadLE(file, at + 16, 8);
  return game;
}

HRESULT SaveProgress(std::uint32_t episode, std::uint32_t mission, std::uint32_t skill,
                     std::uint32_t score, const std::string& path, std::uint64_t now) {
  if (episode < 1 || episode > 4) return E_INVALIDARG;
  bool opened = false;
  std::vector<std::uint8_t> bytes = ReadSaveFile(path, &opened);
  if (!opened) return E_FAIL;
  // Episode 3 starts at byte 2 × 120 = 240, which is slot 240 / 24 = 10. The range check above
  // keeps episode − 1 from wrapping.
  const std::size_t region = (episode - 1) * kRegionBytes;
  const SavedGame fresh{episode, mission, skill, score, now};
  // When the file ends before this region the record is all zero; its episode 0 never equals a
  // valid one, so the new game is inserted.
  const SavedGame newest = ParseSaveRecord(bytes, int(region / kSaveRecordBytes));
  // The bytes the file holds are kept; the region is written over them.
  std::vector<std::uint8_t> out(std::max(bytes.size(), region + kRegionBytes), 0);
  // Saving episode 2 to an empty file gives 240 bytes, the first 120 of them zero, so episode 1
  // still shows five empty slots.
  std::copy(bytes.begin(), bytes.end(), out.begin());
  if (SameGame(newest, fresh)) {
    WriteRecord(out, region, fresh);
  } else {
    // Each record moves one slot down and the oldest drops out: for episode 2, slots 5 to 8 go to
    // 6 to 9. Reading from bytes and writing to out keeps a moved record from being copied again.
    for (int older = kSavesPerEpisode - 1; older > 0; --older)
      WriteRecord(out, region + std::size_t(older) * kSaveRecordBytes,
                  ParseSaveRecord(bytes, int(region / kSaveRecordBytes) + older - 1));
    WriteRecord(out, region, fresh);
  }
  // A file longer than the records keeps its tail.
  ReplaceOptions options;
  // out already carries everything that was read, so only what lies beyond it, in a file of more
  // than 480 bytes, has to come from the old file.
  options.keepTailFrom = out.size();
  options.maxOldFileBytes = kMaxSaveFileBytes;
  return WriteFileReplacing(path, std::as_bytes(std::span(out)), options);
}

bool LoadSlot(int slot, SavedGame& game, const std::string& path) {
  if (slot < 0 || slot >= kSaveSlots) return false;
  const SavedGame found = ParseSaveRecord(ReadSaveFile(path), slot);
  // The caller's game is assigned only after this check, so a failed load leaves it unchanged.
  if (found.mission == 0) return false;
  game = found;
  return true;
}

void FormatSlotLabel(std::span<const std::uint8_t> file, int slot, std::string& label) {
  if (slot < 0 || slot >= kSaveSlots) return;
  char text[160];
  const int row = slot + 1;
  const SavedGame game = ParseSaveRecord(file, slot);
  // A record that the end of the file cuts short is shown as empty: slot 19 needs all 20 × 24 =
  // 480 bytes.
  if (file.size() < kSaveRecordBytes * std::size_t(row) || game.mission == 0) {
    // Slots 0 to 14 belong to the three numbered episodes, so slot 7 is row 8 and episode 7 / 5 +
    // 1 = 2.
    if (slot < 15) {
      std::snprintf(text, sizeof text,
                    "%d. [ Episode:%d Empty]..................................................",
                    row, slot / kSavesPerEpisode + 1);
    } else {
      std::snprintf(text, sizeof text,
                    "%d. [ Xmas Pack Empty]..................................................", row);
    }
    label = text;
    return;
  }
  if (game.episode > 4) return;
  // The time is local already: its fields are read without a time-zone change.
  const std::int64_t seconds = std::int64_t(game.time / kTicksPerSecond) - kEpochDifference;
  const std::time_t when = std::time_t(seconds);
  std::tm fields{};
  // Should the conversion fail, zeroed fields still give a printable date.
  if (!gmtime_r(&when, &fields)) fields = std::tm{};
  const char* skill = game.skill == 1 ? "Novice" : "Pro";
  const char* month = kMonths[std::size_t(std::clamp(fields.tm_mon, 0, 11))];
  const long year = long(fields.tm_year) + 1900;
  // A filled row names the episode stored in its record, while an empty one has to derive it from
  // the slot.
  if (game.episode < 4) {
    std::snprintf(text, sizeof text,
                  "%d. [ Episode:%d - Mission:%d Skill:%s Scores:%d ].....%02d-%s-%ld  %02d:%02d:%02d",
                  row, int(game.episode), int(game.mission), skill, int(game.score), fields.tm_mday,
                  month, year, fields.tm_hour, fields.tm_min, fields.tm_sec);
  } else {
    std::snprintf(text, sizeof text,
                  "%d. [ Xmas Pack:%d - Mission:%d Skill:%s Scores:%d ].....%02d-%s-%ld  %02d:%02d:%02d",
                  row, 1, int(game.mission), skill, int(game.score), fields.tm_mday, month, year,
                  fields.tm_hour, fields.tm_min, fields.tm_sec);
  }
  label = text;
}

void SlotLabel(int slot, std::string& label, const std::string& path) {
  // The file is read anew for each label. If that fails the bytes are empty and the row shows as
  // an empty slot.
  FormatSlotLabel(ReadSaveFile(path), slot, label);
}
