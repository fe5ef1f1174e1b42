#include "app/hiscore_page.h"

#include <algorithm>
#include <cstdio>

HiScorePage g_HiScorePage;

namespace {

constexpr std::array<std::string_view, 4> kEpisodeTitles = {
    "High scores - Episode I", "High scores - Episode II", "High scores - Episode III",
    "High scores - Xmas Pack"};
constexpr int kEpisodeCount = static_cast<int>(kEpisodeTitles.size());

// The name stands on the underscores after "nn. ".
constexpr std::size_t kNameColumn = 4;
constexpr std::size_t kNameField = 32;
constexpr char kBackspace = 8;

std::string WriteName(std::string row, std::string_view name) {
  // A longer name from a damaged table must not run over the score.
  name = name.substr(0, std::min(name.size(), kNameField));
  row.replace(kNameColumn, name.size(), name);
  return row;
}

void RewriteNewEntryRow(bool cursor) {
  HiScorePage& page = g_HiScorePage;
  const HiScoreEntry entry{page.name, page.newEntryScore};
  std::string row = HiScoreRow(page.newEntryRow + 1, &entry);
  if (cursor) row[kNameColumn + page.name.size()] = '|';
  page.rows[page.newEntryRow] = std::move(row);
}

bool Typing() { return !g_HiScorePage.viewing && g_HiScorePage.newEntryRow >= 0; }

}  // namespace

std::string HiScoreTitle(int episode) {
  if (episode < 1 || episode > kEpisodeCount) return kHiScoreTitle;
  return std::string(kEpisodeTitles[episode - 1]);
}

std::string HiScoreRow(int position, const HiScoreEntry* entry) {
  char text[64];
  if (!entry) {
    std::snprintf(text, sizeof text, "%2d. [Empty]_________________________ 0", position);
    return text;
  }
  std::snprintf(text, sizeof text, "%2d. ________________________________ %7d", position,
                entry->score);
  return WriteName(text, entry->name);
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
  if (!placed) return;
  const HiScoreEntry& entry = entries[newEntryRow];
  page.newEntryScore = entry.score;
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
  const int next = g_HiScorePage.episode % kEpisodeCount + 1;
  // Until the high-score store keeps the tables, every table is empty.
  ShowHiScoreTable(next, {}, -1);
}
