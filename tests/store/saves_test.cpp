/*
 * Drives the save functions against a real file in a temporary folder and checks the results as
 * row text, loaded games and raw bytes. Path and time are passed in, so nothing depends on the
 * clock. The expectations fix a layout of 24-byte records, five slots to an episode: episode e
 * starts at slot 5 * (e - 1), so episode 3 begins at slot 10, byte 240. Each test starts without a
 * save file, and later steps in a test build on what earlier ones left.
 */
#include "store/saves.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// 2026-03-07 14:05:09 in the file's unit.
constexpr std::uint64_t kTime = (std::uint64_t(1772892309) + 11644473600ull) * 10000000ull;

class Saves : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // folder.
    dir_ = std::filesystem::temp_directory_path() /
           ("flak_saves_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "FlaktonSave.dat").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::vector<std::uint8_t> Bytes() {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string Label(int slot) {
    // SlotLabel may leave its argument alone, so this starting text shows whether it wrote
    // anything.
    std::string label = "unchanged";
    SlotLabel(slot, label, path_);
    return label;
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(Saves, NoFileShowsEmptyRowsAndLeavesAnEmptyFile) {
  EXPECT_EQ(Label(0), "1. [ Episode:1 Empty]..................................................");
  EXPECT_EQ(Label(5), "6. [ Episode:2 Empty]..................................................");
  EXPECT_EQ(Label(14), "15. [ Episode:3 Empty]..................................................");
  EXPECT_EQ(Label(15), "16. [ Xmas Pack Empty]..................................................");
  ASSERT_TRUE(std::filesystem::exists(path_));
  EXPECT_EQ(std::filesystem::file_size(path_), 0u);
  SavedGame game;
  EXPECT_FALSE(LoadSlot(0, game, path_));
}

TEST_F(Saves, SaveRowsRoundTrip) {
  ASSERT_EQ(SaveProgress(3, 4, 3, 12000, path_, kTime), S_OK);
  // The first save of episode 3 lands at 240; slots 5..9 stay empty.
  const std::vector<std::uint8_t> bytes = Bytes();
  // The file ends with episode 3's last slot: 15 records of 24 bytes, with nothing yet for episode
  // 4.
  ASSERT_EQ(bytes.size(), 360u);
  EXPECT_EQ(bytes[240], 3);
  EXPECT_EQ(bytes[244], 4);
  EXPECT_EQ(bytes[248], 3);
  // The score is stored low byte first: 224 + 46 * 256 = 12000.
  EXPECT_EQ(bytes[252] | bytes[253] << 8, 12000);
  EXPECT_EQ(Label(5), "6. [ Episode:2 Empty]..................................................");
  // Ace reads "Pro" in its row and loads as Ace.
  EXPECT_EQ(Label(10), "11. [ Episode:3 - Mission:4 Skill:Pro Scores:12000 ].....07-Mar-2026  14:05:09");
  SavedGame game;
  ASSERT_TRUE(LoadSlot(10, game, path_));
  EXPECT_EQ(game.episode, 3u);
  EXPECT_EQ(game.mission, 4u);
  EXPECT_EQ(game.skill, 3u);
  EXPECT_EQ(game.score, 12000u);

  ASSERT_EQ(SaveProgress(4, 2, 1, 50, path_, kTime), S_OK);
  EXPECT_EQ(Label(15), "16. [ Xmas Pack:1 - Mission:2 Skill:Novice Scores:50 ].....07-Mar-2026  14:05:09");
}

TEST_F(Saves, SameStateRenewsTimeAndSixSavesKeepFive) {
  ASSERT_EQ(SaveProgress(2, 3, 2, 100, path_, kTime), S_OK);
  ASSERT_EQ(SaveProgress(2, 3, 2, 100, path_, kTime + 10000000), S_OK);
  SavedGame game;
  // Slot 6 is still empty: the second save differed from the first only in time, so it renewed
  // that record instead of adding one.
  EXPECT_FALSE(LoadSlot(6, game, path_));
  EXPECT_EQ(ParseSaveRecord(Bytes(), 5).time, kTime + 10000000);

  // Five more states make six with mission 3, one more than the episode's slots can hold.
  for (std::uint32_t mission = 4; mission <= 8; ++mission)
    ASSERT_EQ(SaveProgress(2, mission, 2, mission * 10, path_, kTime), S_OK);
  for (int slot = 5; slot < 10; ++slot) {
    ASSERT_TRUE(LoadSlot(slot, game, path_)) << slot;
    // Newest comes first: slot 5 holds mission 8 and slot 9 mission 4, while mission 3 has dropped
    // out.
    EXPECT_EQ(game.mission, std::uint32_t(8 - (slot - 5))) << slot;
  }
}

TEST_F(Saves, DamagedFilesAndTheTailIsKept) {
  // Short: the row of a cut record reads empty, though loading takes what it holds.
  { std::ofstream(path_, std::ios::binary).write("\x01\0\0\0\x05\0\0\0", 8); }
  SavedGame game;
  EXPECT_TRUE(LoadSlot(0, game, path_));
  EXPECT_EQ(game.mission, 5u);
  EXPECT_EQ(game.score, 0u);
  EXPECT_FALSE(LoadSlot(1, game, path_));
  EXPECT_EQ(Label(0), "1. [ Episode:1 Empty]..................................................");
  // Garbage: episodes past 4 leave the row; nothing faults.
  std::vector<char> garbage(700);
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = char(0xA5 ^ (i * 37));
  { std::ofstream(path_, std::ios::binary).write(garbage.data(), std::streamsize(garbage.size())); }
  for (int slot = 0; slot < kSaveSlots; ++slot) Label(slot);
  // The first garbage byte is 0xA5, so the episode read for slot 0 is far above 4.
  EXPECT_EQ(Label(0), "unchanged");
  // A save keeps what the long file held past its region.
  ASSERT_EQ(SaveProgress(1, 2, 1, 0, path_, kTime), S_OK);
  const std::vector<std::uint8_t> bytes = Bytes();
  ASSERT_EQ(bytes.size(), 700u);
  // Episode 1 owns bytes 0 to 119 (5 * 24); from there on the garbage must survive.
  for (std::size_t i = 120; i < 700; ++i) ASSERT_EQ(bytes[i], std::uint8_t(garbage[i])) << i;
  ASSERT_TRUE(LoadSlot(0, game, path_));
  EXPECT_EQ(game.mission, 2u);
  EXPECT_EQ(SaveProgress(5, 2, 1, 0, path_, kTime), E_INVALIDARG);
}

}  // namespace
