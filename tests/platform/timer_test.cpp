#include <gtest/gtest.h>

#include "platform/timer.h"

namespace {

enum class Op { Reset, Start, Stop, Advance, AppTime, Elapsed, Absolute };

struct Step {
  double now;  // the clock when the step runs
  Op op;
  double expected = 0;  // for the queries
};

}  // namespace

// One timer driven through a frame-by-frame story: the window loses focus, the shell steps
// the frozen clock, focus returns, the mission restarts.
TEST(AppTimer, FollowsTheClockOnlyWhileRunning) {
  const Step steps[] = {
      {10.0, Op::Reset},
      {12.0, Op::AppTime, 2.0},
      {12.5, Op::Elapsed, 2.5},  // since Reset
      {13.0, Op::Elapsed, 0.5},
      {13.0, Op::Absolute, 13.0},
      {14.0, Op::Stop},
      {20.0, Op::AppTime, 4.0},  // frozen at the stop
      {20.0, Op::Elapsed, 0.0},  // since Stop, which also took the elapsed mark
      {20.0, Op::Absolute, 20.0},
      {20.0, Op::Advance},
      {20.0, Op::AppTime, 4.1},
      {20.0, Op::Elapsed, 0.1},
      {25.0, Op::Stop},          // a second stop changes nothing
      {25.0, Op::AppTime, 4.1},
      {26.0, Op::Start},         // the 11.9 s spent stopped do not count
      {26.0, Op::AppTime, 4.1},
      {27.0, Op::AppTime, 5.1},
      {27.0, Op::Elapsed, 1.0},  // since Start
      {28.0, Op::Start},         // starting while running only takes the elapsed mark
      {28.0, Op::AppTime, 6.1},
      {28.5, Op::Elapsed, 0.5},
      {29.0, Op::Advance},       // while running the next Stop overwrites it
      {29.0, Op::AppTime, 7.1},
      {30.0, Op::Stop},
      {31.0, Op::Start},
      {31.0, Op::AppTime, 8.1},
      {40.0, Op::Stop},
      {50.0, Op::Reset},         // a reset also runs a stopped timer again
      {51.0, Op::AppTime, 1.0},
      {51.0, Op::Elapsed, 1.0},
  };
  ManualClock clock;
  AppTimer timer(clock);
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    clock.Set(s.now);
    switch (s.op) {
      case Op::Reset: timer.Reset(); break;
      case Op::Start: timer.Start(); break;
      case Op::Stop: timer.Stop(); break;
      case Op::Advance: timer.Advance(); break;
      case Op::AppTime: EXPECT_NEAR(timer.GetAppTime(), s.expected, 1e-9) << "step " << i; break;
      case Op::Elapsed: EXPECT_NEAR(timer.GetElapsedTime(), s.expected, 1e-9) << "step " << i; break;
      case Op::Absolute: EXPECT_DOUBLE_EQ(timer.GetAbsoluteTime(), s.expected) << "step " << i; break;
    }
  }
}
