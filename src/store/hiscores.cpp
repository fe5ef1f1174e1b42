/*
 * Moves the score tables between g_HiScores and a compound file, and turns entries into the titles
 * and text rows of a page. Loading walks the four sub-storages and hands each stream's bytes to
 * the parser; saving takes the same walk with the serializer's bytes. Changes are written when the
 * root is closed, after the streams and storages inside it. Insertion touches memory alone, so a
 * new score lasts only if a save follows. Tables, storage names and titles share one index, the
 * episode less one.
 */
#include "store/hiscores.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "store/compound.h"

HiScoreTables g_HiScores;

namespace {

constexpr std::array<const char*, kHiScoreTableCount> kStorageNames = {"Episode1", "Episode2",
                                                                         "Episode3", "Episode4"};
constexpr std::array<const char*, kHiScoreTableCount> kTitles = {
    "High scores - Episode I", "High scores - Episode II", "High scores - Episode III",
    "High scores - Xmas Pack"};
constexpr char kStreamName[] = "Data";
constexpr std::size_t kNameField = 32;  // underscores a row has for the name

// Built from single bytes, so neither alignment nor the host's byte order matters: 2C 01 00 00
// gives 44 + 1 × 256 = 300.
std::uint32_t ReadU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

void WriteU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(std::uint8_t(v >> shift));
}

std::vector<std::uint8_t> ReadStream(StoreStream* stream) {
  std::vector<std::uint8_t> bytes(StoreStreamSize(stream));
  // A read can come up short; shrinking to the bytes that arrived keeps the zero-filled rest from
  // being parsed as entries.
  bytes.resize(StoreRead(stream, bytes.data(), bytes.size()));
  return bytes;
}

// Any failed open leads on to creation, so saving replaces a damaged file. LoadHighScores makes a
// finer distinction and does not go through here.
StoreStorage* OpenOrCreateFile(const std::string& path) {
  if (StoreStorage* root = StoreOpenFile(path)) return root;
  return StoreCreateFile(path);
}

StoreStorage* OpenOrCreateStorage(StoreStorage* root, const char* name) {
  if (StoreStorage* sub = StoreOpenStorage(root, name)) return sub;
  return StoreCreateStorage(root, name);
}

// Tells a missing file from one that StoreOpenFile refused, as both come back as a null handle.
bool FileExists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

std::vector<HiScore> ParseHiScoreTable(const std::vector<std::uint8_t>& bytes) {
  std::vector<HiScore> table;
  if (bytes.size() < 4) return table;
  // A count past the stream's end reads the entries the stream holds.
  const std::size_t held = (bytes.size() - 4) / kHiScoreEntryBytes;
  // With 158 bytes and a stored count of 5, (158 − 4) / 72 gives 2 whole entries, so 2 are read
  // and the 10 odd bytes are ignored.
  const std::size_t count = std::min<std::size_t>(ReadU32(bytes.data()), held);
  table.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = bytes.data() + 4 + i * kHiScoreEntryBytes;
    HiScore score;
    score.score = ReadU32(entry);
    score.marker = ReadU32(entry + 4);
    const char* name = reinterpret_cast<const char*>(entry + 8);
    score.name.assign(name, strnlen(name, kHiScoreNameMax));
    table.push_back(std::move(score));
  }
  return table;
}

std::vector<std::uint8_t> SerializeHiScoreTable(const std::vector<HiScore>& table) {
  std::vector<std::uint8_t> out;
  out.reserve(4 + table.size() * kHiScoreEntryBytes);
  WriteU32(out, std::uint32_t(table.size()));
  for (const HiScore& entry : table) {
    WriteU32(out, entry.score);
    WriteU32(out, entry.marker);
    // The name field and the 8 bytes after it form one zeroed block, which with the two numbers
    // makes up the 72-byte entry. At most 25 characters are copied in, so a NUL always follows the
    // name.
    std::array<std::uint8_t, kHiScoreNameBytes + 8> name{};
    std::memcpy(name.data(), entry.name.data(), std::min(entry.name.size(), kHiScoreNameMax));
    out.insert(out.end(), name.begin(), name.end());
  }
  return out;
}

void LoadHighScores(const std::string& path) {
  // Cleared before the open, so an early return leaves empty tables and not those of an earlier
  // load.
  for (auto& table : g_HiScores.tables) table.clear();
  // A file that is there but does not open (damaged, in use) is not replaced on reading:
  // the tables show empty and the next save writes a good file.
  StoreStorage* root = StoreOpenFile(path);
  if (!root && !FileExists(path)) root = StoreCreateFile(path);
  if (!root) return;
  for (int k = 0; k < kHiScoreTableCount; ++k) {
    StoreStorage* storage = OpenOrCreateStorage(root, kStorageNames[k]);
    if (!storage) continue;
    StoreStream* stream = StoreOpenStream(storage, kStreamName);
    if (stream) {
      g_HiScores.tables[k] = ParseHiScoreTable(ReadStream(stream));
    } else if ((stream = StoreOpenOrCreateStream(storage, kStreamName))) {
      // A new stream gets a 4-byte count of zero, which parses back as an empty table.
      const std::vector<std::uint8_t> empty = SerializeHiScoreTable({});
      StoreWrite(stream, empty.data(), empty.size());
    }
    StoreCloseStream(stream);
    StoreCloseStorage(storage);
  }
  StoreCloseStorage(root);
}

HRESULT SaveHighScores(const std::string& path) {
  StoreStorage* root = OpenOrCreateFile(path);
  if (!root) return E_FAIL;
  HRESULT result = S_OK;
  for (int k = 0; k < kHiScoreTableCount; ++k) {
    StoreStorage* storage = OpenOrCreateStorage(root, kStorageNames[k]);
    StoreStream* stream = storage ? StoreOpenOrCreateStream(storage, kStreamName) : nullptr;
    const std::vector<std::uint8_t> bytes = SerializeHiScoreTable(g_HiScores.tables[k]);
    // A failure marks the result but the loop goes on, so the other tables still get their turn.
    // The leading count also keeps any older bytes beyond the new entries from being read back.
    if (!stream || StoreWrite(stream, bytes.data(), bytes.size()) != bytes.size()) result = E_FAIL;
    StoreCloseStream(stream);
    StoreCloseStorage(storage);
  }
  StoreCloseStorage(root);
  return result;
}

int InsertHighScore(int episode, std::uint32_t score) {
  if (episode < 1 || episode > kHiScoreTableCount) return -1;
  std::vector<HiScore>& table = g_HiScores.tables[episode - 1];
  const auto lower = std::find_if(table.begin(), table.end(),
                                  [score](const HiScore& entry) { return entry.score < score; });
  // Taken before the insert, which invalidates the iterator. In a table of 900, 500, 500, 100 a
  // new 500 stops at the 100 and gets index 3.
  std::size_t index = std::size_t(lower - table.begin());
  if (lower == table.end() && table.size() >= std::size_t(kHiScoreRows)) return -1;
  table.insert(lower, HiScore{score, 1, {}});
  if (table.size() > std::size_t(kHiScoreRows)) table.resize(kHiScoreRows);
  // The parser does not cap a table at ten entries, so a score can go in beyond the tenth row; the
  // resize has then cut it off again and it did not place.
  return index < std::size_t(kHiScoreRows) ? int(index) : -1;
}

bool AnyHighScore() {
  return std::any_of(g_HiScores.tables.begin(), g_HiScores.tables.end(),
                     [](const auto& table) { return !table.empty(); });
}

std::string HiScoreTitle(int episode) {
  if (episode < 1 || episode > kHiScoreTableCount) return kHiScoreTitle;
  return kTitles[episode - 1];
}

std::string HiScoreRow(int position, const HiScore* entry) {
  char text[64];
  if (!entry) {
    std::snprintf(text, sizeof text, "%2d. [Empty]_________________________ 0", position);
    return text;
  }
  std::snprintf(text, sizeof text, "%2d. ________________________________ %7d", position,
                std::int32_t(entry->score));
  std::string row = text;
  const std::size_t length = std::min(entry->name.size(), kNameField);
  // Swaps out as many underscores as the name has characters, so the score keeps its column: "Bob"
  // takes columns 4 to 6 and leaves 29 underscores.
  row.replace(kHiScoreNameColumn, length, entry->name.substr(0, length));
  return row;
}
