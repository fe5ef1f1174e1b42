/*
 * Keeps one high-score table as finished text in g_HiScorePage and copies it to the labels of the
 * High Scores menu. A stored table is turned into entries, then into rows, and the page is left
 * either for viewing or with a name being typed. While typing, each accepted key rebuilds the new
 * row, writes the name into g_HiScores and refreshes the menu, so the stored table follows every
 * keystroke. Committing removes the cursor and ends the typing; saving to disk is left to others.
 */
#include "app/hiscore_page.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "frontend/menu.h"

HiScorePage g_HiScorePage;

namespace {

constexpr int kEpisodeCount = kHiScoreTableCount;
constexpr std::size_t kNameColumn = kHiScoreNameColumn;
constexpr char kBackspace = 8;

// The page's title and rows are what the High Scores menu shows.
void ShowOnMenu() {
  const HiScorePage& page = g_HiScorePage;
  MenuNode* menu = MainMenuItem(MC_HIGH_SCORES);
  if (!menu) return;
  menu->label = page.title;
  // The menu may have fewer items than the page has rows; the surplus rows are then not shown
  // there.
  for (int i = 0; i < kHiScoreRows && i < menu->ChildCount(); ++i) menu->Child(i)->label = page.rows[i];
  if (page.newEntryRow >= 0) menu->selected = page.newEntryRow;
}

// The typed name goes into the stored table, which the next save writes.
void StoreTypedName() {
  const HiScorePage& page = g_HiScorePage;
  // ShowHiScoreTable takes its episode unchecked, so the range is tested here before it indexes
  // the tables.
  if (page.episode < 1 || page.episode > kEpisodeCount || page.newEntryRow < 0) return;
  auto& table = g_HiScores.tables[std::size_t(page.episode - 1)];
  if (std::size_t(page.newEntryRow) < table.size()) table[std::size_t(page.newEntryRow)].name = page.name;
}

void RewriteNewEntryRow(bool cursor) {
  HiScorePage& page = g_HiScorePage;
  const HiScoreEntry entry{page.name, page.newEntryScore};
  std::string row = HiScoreRow(page.newEntryRow + 1, &entry);
  // The cursor overwrites the character after the name, so the row keeps its length: a name of 3
  // puts it at kNameColumn + 3. The row must reach past the longest name.
  if (cursor) row[kNameColumn + page.name.size()] = '|';
  page.rows[page.newEntryRow] = std::move(row);
  StoreTypedName();
  ShowOnMenu();
}

bool Typing() { return !g_HiScorePage.viewing && g_HiScorePage.newEntryRow >= 0; }

}  // namespace

std::string HiScoreRow(int position, const HiScoreEntry* entry) {
  // The cast picks the overload for stored scores; a bare nullptr would fit both.
  if (!entry) return HiScoreRow(position, static_cast<const HiScore*>(nullptr));
  const HiScore stored{std::uint32_t(entry->score), 1, std::string(entry->name)};
  return HiScoreRow(position, &stored);
}

void ShowHiScoreTable(int episode, std::span<const HiScoreEntry> entries, int newEntryRow) {
  HiScorePage& page = g_HiScorePage;
  page.episode = episode;
  page.title = HiScoreTitle(episode);
  for (int i = 0; i < kHiScoreRows; ++i) {
    const bool filled = static_cast<std::size_t>(i) < entries.size();
    page.rows[i] = HiScoreRow(i + 1, filled ? &entries[i] : nullptr);
  }
  const bool placed = newEntryRow >= 0 && newEntryRow < kHiScoreRows &&
                      static_cast<std::size_t>(newEntryRow) < entries.size();
  page.newEntryRow = placed ? newEntryRow : -1;
  page.viewing = placed ? 0 : 1;
  if (!placed) {
    ShowOnMenu();
    return;
  }
  const HiScoreEntry& entry = entries[newEntryRow];
  page.newEntryScore = entry.score;
  // Copied before the rewrite below, which stores into the table that entry.name may point into.
  page.name = std::string(entry.name.substr(0, std::min(entry.name.size(), kHiScoreNameMax)));
  RewriteNewEntryRow(true);
}

void TypeHiScoreName(std::uint64_t character) {
  if (!Typing()) return;
  std::string& name = g_HiScorePage.name;
  if (character >= ' ' && character <= '~') {
    if (name.size() >= kHiScoreNameMax) return;
    name.push_back(static_cast<char>(character));
  } else if (character == kBackspace) {
    if (name.empty()) return;
    name.pop_back();
  } else {
    return;
  }
  RewriteNewEntryRow(true);
}

void CommitHiScoreName() {
  if (!Typing()) return;
  RewriteNewEntryRow(false);
  g_HiScorePage.viewing = 1;
}

void ShowNextHiScoreTable() {
  // With four tables, 4 % 4 + 1 leads back to 1.
  ShowStoredHiScoreTable(g_HiScorePage.episode % kEpisodeCount + 1, -1);
}

void ShowStoredHiScoreTable(int episode, int newEntryRow) {
  if (episode < 1 || episode > kEpisodeCount) return;
  const auto& table = g_HiScores.tables[std::size_t(episode - 1)];
  std::vector<HiScoreEntry> entries;
  // The names are views into g_HiScores, good only while those strings stay unchanged.
  for (const HiScore& stored : table) entries.push_back({stored.name, std::int32_t(stored.score)});
  ShowHiScoreTable(episode, entries, newEntryRow);
}
