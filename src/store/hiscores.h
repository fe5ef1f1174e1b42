// The high-score tables: one per episode (Episode I, II, III, the Xmas pack), kept in the
// compound file "hiscore.dat" as four sub-storages "Episode1" .. "Episode4", each with one
// stream "Data": a 32-bit entry count, then that many 72-byte entries, best first (score,
// marker 1, a NUL-terminated name in 56 bytes, 8 bytes nobody reads). All little-endian.
//
// The tables live in g_HiScores from one LoadHighScores to the next; the file is open only
// inside LoadHighScores and SaveHighScores.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"

inline constexpr char kHiScoreFileName[] = "hiscore.dat";
inline constexpr int kHiScoreTableCount = 4;
inline constexpr int kHiScoreRows = 10;          // rows a page shows, entries a table keeps
inline constexpr std::size_t kHiScoreNameMax = 25;
inline constexpr std::size_t kHiScoreEntryBytes = 72;
inline constexpr std::size_t kHiScoreNameBytes = 56;

struct HiScore {
  std::uint32_t score = 0;
  std::uint32_t marker = 1;
  std::string name;  // at most kHiScoreNameMax characters
};

struct HiScoreTables {
  std::array<std::vector<HiScore>, kHiScoreTableCount> tables;  // by episode − 1
};
extern HiScoreTables g_HiScores;

// Reads all four tables over g_HiScores. A missing file, storage or stream is created
// empty; a file that is not a compound file leaves every table empty (the next save
// replaces it). A count larger than its stream holds reads the entries that are there; a
// name without its NUL ends at kHiScoreNameMax characters.
void LoadHighScores(const std::string& path = kHiScoreFileName);
// Writes all four tables, each stream from its start. Failures leave the tables as they are.
HRESULT SaveHighScores(const std::string& path = kHiScoreFileName);
// Inserts a score with an empty name into the episode's table (1..4): before the first
// entry that scored lower, else at the end of a table under ten entries; equal scores keep
// the older entry ahead, and the table then keeps its first ten. Returns the new entry's
// index, or −1 when it did not place.
int InsertHighScore(int episode, std::uint32_t score);
// Any of the four tables holds an entry.
bool AnyHighScore();

// "High scores - Episode I" .. "High scores - Xmas Pack"; "High scores" for any other.
inline constexpr char kHiScoreTitle[] = "High scores";
std::string HiScoreTitle(int episode);
// Row of position 1..10: "%2d. " and the name over 32 underscores, then the score in seven
// places; "%2d. [Empty]_________________________ 0" without an entry.
std::string HiScoreRow(int position, const HiScore* entry);
inline constexpr std::size_t kHiScoreNameColumn = 4;

// The stream "Data" of a table as the file holds it, and back.
std::vector<HiScore> ParseHiScoreTable(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> SerializeHiScoreTable(const std::vector<HiScore>& table);
