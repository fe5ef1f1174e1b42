// The guns: the hidden platform, catch-up fire, aim limits, gun change, the rockets.
#include "game_fixture.h"

namespace {

using game_fixture::Game;
using game_fixture::ScriptParts;

int Rounds() {
  int n = 0;
  for (DisplayObject* o = g_pDisplayList[3]; o; o = o->next) n += o->kind == KIND_GUNBULLET;
  return n;
}

TEST_F(Game, TheGunFiresOnlyAfterTwoSecondsOfUpdates) {
  Start({.births = ""});
  g_InputValues.fire = 1;
  Run(1.98);
  EXPECT_EQ(g_Rules.shots, 0);
  Run(0.06);
  EXPECT_GT(g_Rules.shots, 0);
}

TEST_F(Game, TheRotaryGunCatchesUpWithTheFrameTime) {
  Start({.guns = "6", .defaultGun = 6, .births = ""});
  Run(2.02);
  g_InputValues.fire = 1;
  Step(0.02);  // the first volley leaves the cooldown at one interval
  const std::int32_t before = g_Rules.shots;
  Step(0.1);
  EXPECT_EQ(g_Rules.shots - before, 10);
  // Let go and tap: the cooldown is gone, one round goes at once.
  g_InputValues.fire = 0;
  Step(0.02);
  g_InputValues.fire = 1;
  const std::int32_t tapped = g_Rules.shots;
  Step(0.001);
  EXPECT_EQ(g_Rules.shots - tapped, 1);
}

TEST_F(Game, TwinGunsCountTwoShotsAVolleyAndCostAPoint) {
  Start({.guns = "2", .defaultGun = 2, .births = ""});
  Run(2.02);
  g_Campaign.score = 10;
  g_InputValues.fire = 1;
  Step();
  EXPECT_EQ(g_Rules.shots, 2);
  EXPECT_EQ(Rounds(), 2);
  EXPECT_EQ(g_Campaign.score, 9);
}

TEST_F(Game, PitchStaysInItsLimits) {
  Start({.births = ""});
  Run(2.02);
  for (float amount : {1e6f, -1e6f, 300.0f, -300.0f}) {
    g_InputValues.aimY = amount;
    g_InputValues.joystickY = amount;
    Run(0.2);
    EXPECT_GE(g_pShip->pitch, -1.3f);
    EXPECT_LE(g_pShip->pitch, 0.2f);
  }
}

TEST_F(Game, NextGunSkipsMissingGunsAndKeepsASingleOne) {
  Start({.guns = "3", .defaultGun = 3, .births = ""});
  NextGun();
  EXPECT_EQ(g_Gun.current, 2);
  Start({.guns = "2 5 9", .defaultGun = 5, .births = ""});
  NextGun();
  EXPECT_EQ(g_Gun.current, 8);
  EXPECT_NE(g_pShip->rocketSlots[0], nullptr);
  NextGun();
  EXPECT_EQ(g_Gun.current, 1);
  EXPECT_EQ(g_pShip->rocketSlots[0], nullptr);
}

TEST_F(Game, TheLauncherFiresAgainOnlyWhenARocketHasReloaded) {
  Start({.guns = "9", .defaultGun = 9, .births = ""});
  Run(2.02);
  g_InputValues.fire = 1;
  Run(0.5);  // both rockets go, 0.4 s apart
  EXPECT_EQ(g_Rules.shots, 2);
  Run(1.3);
  EXPECT_EQ(g_Rules.shots, 2);
  Run(0.4);  // the first reload is done 2 s after its launch
  EXPECT_EQ(g_Rules.shots, 3);
}

TEST_F(Game, AViewSwitchBlendsIntoTheNextView) {
  Start({.births = ""});
  Run(2.02);
  g_InputValues.viewSwitch = 1;
  Step();
  EXPECT_EQ(g_InputValues.viewSwitch, 0);
  Run(1.0);
  EXPECT_EQ(g_Gun.viewIndex, 1);
  EXPECT_EQ(g_Gun.switching, 0);
  EXPECT_TRUE(g_Gun.gunModelHidden);
}

}  // namespace
