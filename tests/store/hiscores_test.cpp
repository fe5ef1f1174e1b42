#include "store/hiscores.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "store/compound.h"

namespace {

class HiScores : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("flak_hiscores_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "hiscore.dat").string();
    g_HiScores = {};
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void Fill(int episode, std::initializer_list<std::uint32_t> scores) {
    auto& table = g_HiScores.tables[std::size_t(episode - 1)];
    table.clear();
    for (std::uint32_t s : scores) table.push_back({s, 1, "P" + std::to_string(s)});
  }

  // Writes one stream "Data" of Episode1 holding these bytes.
  void WriteRawTable(const std::vector<std::uint8_t>& bytes) {
    StoreStorage* root = StoreCreateFile(path_);
    StoreStorage* sub = StoreCreateStorage(root, "Episode1");
    StoreStream* stream = StoreOpenOrCreateStream(sub, "Data");
    StoreWrite(stream, bytes.data(), bytes.size());
    StoreCloseStream(stream);
    StoreCloseStorage(sub);
    StoreCloseStorage(root);
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(HiScores, InsertionRules) {
  // An empty table takes the first score as row 1.
  EXPECT_EQ(InsertHighScore(1, 500), 0);
  EXPECT_EQ(g_HiScores.tables[0].size(), 1u);

  Fill(2, {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100});
  // Equal to the tenth of a full table: outside.
  EXPECT_EQ(InsertHighScore(2, 100), -1);
  EXPECT_EQ(g_HiScores.tables[1].back().score, 100u);
  // Above all: row 1, and the tenth leaves.
  EXPECT_EQ(InsertHighScore(2, 5000), 0);
  EXPECT_EQ(g_HiScores.tables[1].size(), 10u);
  EXPECT_EQ(g_HiScores.tables[1].back().score, 200u);
  // Equal scores keep the older entry ahead.
  EXPECT_EQ(InsertHighScore(2, 800), 4);
  EXPECT_EQ(g_HiScores.tables[1][3].name, "P800");
  EXPECT_EQ(g_HiScores.tables[1][4].name, "");
  // A short table takes a low score at its end.
  Fill(3, {300, 200});
  EXPECT_EQ(InsertHighScore(3, 1), 2);
  EXPECT_EQ(InsertHighScore(5, 1), -1);
}

TEST_F(HiScores, RowsAndTitles) {
  const HiScore abc{1234, 1, "ABC"};
  const std::string row = HiScoreRow(3, &abc);
  EXPECT_EQ(row, " 3. ABC_____________________________    1234");
  EXPECT_EQ(row.size(), 44u);  // "nn. ", the 32-character name field, a blank, 7 places
  EXPECT_EQ(HiScoreRow(10, nullptr), "10. [Empty]_________________________ 0");
  EXPECT_EQ(HiScoreTitle(4), "High scores - Xmas Pack");
  EXPECT_EQ(HiScoreTitle(0), "High scores");
}

TEST_F(HiScores, MissingFileIsCreatedAndScoresPersist) {
  LoadHighScores(path_);
  ASSERT_TRUE(std::filesystem::exists(path_));
  for (const auto& table : g_HiScores.tables) EXPECT_TRUE(table.empty());
  StoreStorage* root = StoreOpenFileReadOnly(path_);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(StoreList(root).size(), 4u);
  StoreCloseStorage(root);

  Fill(1, {900, 50});
  Fill(4, {7});
  g_HiScores.tables[3][0].name = std::string(25, 'N');
  ASSERT_EQ(SaveHighScores(path_), S_OK);
  g_HiScores = {};
  LoadHighScores(path_);
  ASSERT_EQ(g_HiScores.tables[0].size(), 2u);
  EXPECT_EQ(g_HiScores.tables[0][0].score, 900u);
  EXPECT_EQ(g_HiScores.tables[0][1].name, "P50");
  EXPECT_EQ(g_HiScores.tables[3][0].name, std::string(25, 'N'));
  EXPECT_TRUE(g_HiScores.tables[1].empty());
  // The stream is 4 + 72 bytes per entry.
  const std::vector<std::uint8_t> bytes = SerializeHiScoreTable(g_HiScores.tables[0]);
  ASSERT_EQ(bytes.size(), 4u + 2 * 72u);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[4] | bytes[5] << 8, 900);
  EXPECT_EQ(bytes[8], 1);  // the marker
  EXPECT_EQ(bytes[12], 'P');
}

TEST_F(HiScores, DamagedFiles) {
  // A count larger than its stream: the entries that are there.
  std::vector<std::uint8_t> two = SerializeHiScoreTable({{30, 1, "A"}, {20, 1, "B"}});
  two[0] = 200;
  two.resize(two.size() - 10);  // the second entry cut short
  WriteRawTable(two);
  LoadHighScores(path_);
  ASSERT_EQ(g_HiScores.tables[0].size(), 1u);
  EXPECT_EQ(g_HiScores.tables[0][0].name, "A");

  // A name without its NUL stops at 25 characters.
  std::vector<std::uint8_t> noNul = SerializeHiScoreTable({{5, 1, ""}});
  std::fill(noNul.begin() + 12, noNul.end(), 'x');
  WriteRawTable(noNul);
  LoadHighScores(path_);
  ASSERT_EQ(g_HiScores.tables[0].size(), 1u);
  EXPECT_EQ(g_HiScores.tables[0][0].name, std::string(25, 'x'));

  // Not a compound file: empty tables, left alone until the next save repairs it.
  { std::ofstream(path_, std::ios::binary) << "garbage, not a compound file"; }
  LoadHighScores(path_);
  for (const auto& table : g_HiScores.tables) EXPECT_TRUE(table.empty());
  EXPECT_EQ(std::filesystem::file_size(path_), 28u);
  Fill(2, {42});
  ASSERT_EQ(SaveHighScores(path_), S_OK);
  g_HiScores = {};
  LoadHighScores(path_);
  ASSERT_EQ(g_HiScores.tables[1].size(), 1u);
  EXPECT_EQ(g_HiScores.tables[1][0].score, 42u);
}

}  // namespace
