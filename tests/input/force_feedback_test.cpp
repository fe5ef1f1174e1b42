/*
 * Covers recoil rumble from the table of force sets to the motors of a virtual device. The first
 * test reads the tables alone; the other two run in the InputTest fixture, where a played set must
 * appear in the pad's rumbles as the low and high strengths that Motors takes from the same table.
 * A stop is recorded there as {0, 0}, so a whole sequence of starts and stops is compared at once.
 */
#include <utility>
#include <vector>

#include "input_fixture.h"

namespace {

using Rumbles = std::vector<std::pair<Uint16, Uint16>>;

std::pair<Uint16, Uint16> Motors(int set) { return {kRecoilSets[set].rumble.low, kRecoilSets[set].rumble.high}; }

}  // namespace

TEST(RecoilSets, HaveTheKindsOfEffectsOfTheirGuns) {
  using K = ForceKind;
  // Indexed by set number, so a new set needs a row here in the same position.
  const std::vector<std::vector<ForceKind>> kinds = {
      {K::Square}, {K::Ramp}, {K::Square}, {K::Sine}, {K::Sine, K::Constant, K::Sine}};
  for (int set = 0; set < kForceSetCount; ++set) {
    std::vector<ForceKind> got;
    for (int i = 0; i < kRecoilSets[set].count; ++i) {
      const ForceEffect& e = kRecoilSets[set].effects[i].effect;
      got.push_back(e.kind);
      EXPECT_GT(e.lengthMs, 0) << set;
      EXPECT_GT(e.level, 0) << set;
    }
    EXPECT_EQ(got, kinds[set]) << "set " << set;
    EXPECT_GT(kRecoilSets[set].rumble.lengthMs, 0);
  }
  EXPECT_EQ(kForceSetOfGun[8], 4) << "the rocket launcher's set";
}

TEST_F(InputTest, RecoilRumblesTheFirstDeviceWithMotorsWhileTheSettingIsOn) {
  auto plain = Plug(VirtualPad::Joystick, false);
  EXPECT_EQ(ForceFeedbackDevice(), -1);
  auto first = Plug(VirtualPad::Controller);
  auto second = Plug(VirtualPad::Joystick);
  // Keyboard and mouse are devices 0 and 1 and the joystick without motors is 2, which puts the
  // controller at 3.
  ASSERT_EQ(ForceFeedbackDevice(), InputDevices()[3].id);

  PlayForceEffect(4);
  PlayForceEffect(0);  // a second shot at once replaces the first
  EXPECT_EQ(first->rumbles, (Rumbles{Motors(4), Motors(0)}));
  forceFeedbackOn = 0;
  PlayForceEffect(4);
  EXPECT_EQ(first->rumbles.size(), 2u) << "off, firing starts nothing";
  forceFeedbackOn = 1;
  PlayForceEffect(7);
  EXPECT_EQ(first->rumbles.size(), 2u) << "no such set";

  first->Unplug();
  Frame();
  ASSERT_EQ(ForceFeedbackDevice(), InputDevices().back().id) << "the sets move to the next device";
  PlayForceEffect(3);
  EXPECT_EQ(second->rumbles, (Rumbles{Motors(3)}));
  EXPECT_TRUE(plain->rumbles.empty());
}

TEST_F(InputTest, RecoilStopsWhenTheGamePausesAMenuComesOrTheMissionEnds) {
  auto pad = Plug(VirtualPad::Controller);
  const auto stop = std::pair<Uint16, Uint16>{0, 0};
  PlayForceEffect(1);
  Key(KEY_PAUSE, true);
  Frame();
  ASSERT_EQ(g_InputValues.paused, 1);
  EXPECT_EQ(pad->rumbles, (Rumbles{Motors(1), stop}));

  // A second press takes the pause off again, so the stop after set 2 comes from the menu that F1
  // opens.
  Key(KEY_PAUSE, false);
  Key(KEY_PAUSE, true);
  Frame();
  PlayForceEffect(2);
  Key(KEY_F1, true);
  Frame();
  EXPECT_EQ(ActiveActionMap(), ACTION_MAP_MENU);
  EXPECT_EQ(pad->rumbles.back(), stop);

  PlayForceEffect(3);
  StopForceEffects();
  EXPECT_EQ(pad->rumbles, (Rumbles{Motors(1), stop, Motors(2), stop, Motors(3), stop}));
}
