// The high-score page of an episode's table: its title, its ten rows and the name the
// player types for a new entry. The rows are the page's text, ready to draw.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "store/hiscores.h"


// One entry of a table as the page shows it.
struct HiScoreEntry {
  std::string_view name;
  std::int32_t score = 0;
};

struct HiScorePage {
  std::string title = kHiScoreTitle;
  std::array<std::string, kHiScoreRows> rows;
  std::int32_t episode = 1;        // whose table is shown, 1..4
  std::int32_t newEntryRow = -1;   // the player's new entry, -1 when it did not place
  std::int32_t newEntryScore = 0;
  std::string name;                // the new entry's name as typed so far
  std::int32_t viewing = 1;        // 0 while the name is typed
};
extern HiScorePage g_HiScorePage;

// Row of position 1..10: the entry's name over the underscores, or "[Empty]".
std::string HiScoreRow(int position, const HiScoreEntry* entry);

// Shows the table's first ten entries, on the page and on the High Scores menu. A newEntryRow inside the table opens the name entry
// on that row, with the cursor after the name.
void ShowHiScoreTable(int episode, std::span<const HiScoreEntry> entries, int newEntryRow);
// While the name is typed: a character from ' ' to '~' is appended (up to 25), backspace
// (8) deletes the last one; anything else is ignored.
void TypeHiScoreName(std::uint64_t character);
// The name is done: the cursor goes, the page is only viewed from now on.
void CommitHiScoreName();
// Viewing: the next episode's table, Episode I after the Xmas pack.
void ShowNextHiScoreTable();
// The stored table of the episode (g_HiScores) on the page; newEntryRow as above.
void ShowStoredHiScoreTable(int episode, int newEntryRow);
