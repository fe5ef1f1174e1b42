/*
 * Checks the high score page's text through the global g_HiScorePage, which ShowHiScoreTable fills
 * and TypeHiScoreName and CommitHiScoreName then edit, so the calls within a test build on each
 * other and their order matters.
 */
#include "app/hiscore_page.h"

#include <gtest/gtest.h>

TEST(HiScorePage, RowsAndTitles) {
  const HiScoreEntry ace{"ACE", 12345};
  const HiScoreEntry longName{"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 7};
  EXPECT_EQ(HiScoreRow(1, &ace), " 1. ACE_____________________________   12345");
  EXPECT_EQ(HiScoreRow(10, &ace), "10. ACE_____________________________   12345");
  // A name longer than its field stops short of the score.
  EXPECT_EQ(HiScoreRow(2, &longName), " 2. ABCDEFGHIJKLMNOPQRSTUVWXYZ012345       7");
  // An empty place keeps the 32-character name field (7 for [Empty] plus 25 underscores), but its
  // 0 comes after a single space, not right-aligned in 8 columns.
  EXPECT_EQ(HiScoreRow(3, static_cast<const HiScoreEntry*>(nullptr)), " 3. [Empty]_________________________ 0");
  EXPECT_EQ(HiScoreRow(10, static_cast<const HiScoreEntry*>(nullptr)), "10. [Empty]_________________________ 0");

  const char* titles[] = {"High scores", "High scores - Episode I", "High scores - Episode II",
                          "High scores - Episode III", "High scores - Xmas Pack", "High scores"};
  for (int episode = 0; episode <= 5; ++episode)
    EXPECT_EQ(HiScoreTitle(episode), titles[episode]) << episode;
}

TEST(HiScorePage, NewEntryRowGetsTheCursor) {
  const HiScoreEntry table[] = {{"ONE", 900}, {"", 500}, {"THREE", 100}};
  // The row counts from 0, so 1 is the entry shown as " 2."; its empty name leaves the cursor
  // first in the field.
  ShowHiScoreTable(1, table, 1);
  EXPECT_EQ(g_HiScorePage.title, "High scores - Episode I");
  EXPECT_EQ(g_HiScorePage.viewing, 0);
  EXPECT_EQ(g_HiScorePage.rows[0], " 1. ONE_____________________________     900");
  EXPECT_EQ(g_HiScorePage.rows[1], " 2. |_______________________________     500");
  EXPECT_EQ(g_HiScorePage.rows[2], " 3. THREE___________________________     100");
  EXPECT_EQ(g_HiScorePage.rows[3], " 4. [Empty]_________________________ 0");

  TypeHiScoreName('\b');  // nothing to delete
  EXPECT_EQ(g_HiScorePage.rows[1], " 2. |_______________________________     500");
  // The 26th letter is dropped: 25 letters, the cursor and 6 underscores still fill the 32 places.
  for (int i = 0; i < 26; ++i) TypeHiScoreName('W');
  EXPECT_EQ(g_HiScorePage.rows[1], " 2. WWWWWWWWWWWWWWWWWWWWWWWWW|______     500");
  CommitHiScoreName();
  EXPECT_EQ(g_HiScorePage.rows[1], " 2. WWWWWWWWWWWWWWWWWWWWWWWWW_______     500");
  TypeHiScoreName('X');  // committed: no more typing
  EXPECT_EQ(g_HiScorePage.name.size(), 25u);
}

TEST(HiScorePage, EntryOutsideTheTableOnlyShowsIt) {
  const HiScoreEntry table[] = {{"ONE", 900}};
  // With one entry only row 0 is in the table; 1 is the first row past its end.
  for (int row : {-1, 1, 10}) {
    ShowHiScoreTable(4, table, row);
    EXPECT_EQ(g_HiScorePage.viewing, 1) << row;
    EXPECT_EQ(g_HiScorePage.newEntryRow, -1) << row;
  }
}
