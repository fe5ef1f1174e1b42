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

namespace {

// The limiter's sleeps move this clock on instead of the thread.
ManualClock g_limiterClock;
void SleepOnTheClock(double seconds) { g_limiterClock.Advance(seconds); }

struct PacedRun {
  double refreshHz;
  double drawSeconds;  // each frame's own work
  double swapSeconds;  // what its swap took
  double expectedFps;
  int refreshesPerFrame = 1;
};

// Runs frames of the given cost through a limiter; the frame rate over the last 200.
double PacedRate(FrameLimiter& limiter, const PacedRun& run) {
  double start = 0;
  for (int frame = 0; frame < 300; ++frame) {
    if (frame == 100) start = g_limiterClock.Now();
    g_limiterClock.Advance(run.drawSeconds + run.swapSeconds);
    limiter.FrameDone(run.swapSeconds);
  }
  return 200.0 / (g_limiterClock.Now() - start);
}

}  // namespace

// Frames cheaper than the display's period are held to its refresh rate (with the small
// headroom that keeps the limiter from outrunning a display that does wait); frames dearer
// than the period, and frames whose swap waited for the display, are not slowed further.
TEST(FrameLimiter, HoldsTheFrameRateNearTheDisplaysRefresh) {
  const PacedRun runs[] = {
      {60, 0.002, 0.0005, 60 * FrameLimiter::kHeadroom},
      {144, 0.001, 0.0, 144 * FrameLimiter::kHeadroom},
      {0, 0.004, 0.0, FrameLimiter::kDefaultRate * FrameLimiter::kHeadroom},  // no rate said
      {60, 0.025, 0.0, 40},                                                    // slower than the display
      {60, 0.001, 0.015, 1 / 0.016},  // the swap waited: vsync paced it already
      {60, 0.002, 0.0005, 30 * FrameLimiter::kHeadroom, 2},  // every second refresh
      {60, 0.001, 0.015, 30 * FrameLimiter::kHeadroom, 2},   // vsync waited one of the two
  };
  for (const PacedRun& run : runs) {
    SCOPED_TRACE(testing::Message() << run.refreshHz << " Hz, frames of " << run.drawSeconds << " s");
    g_limiterClock.Set(100);
    FrameLimiter limiter(g_limiterClock, SleepOnTheClock);
    limiter.SetRefreshRate(run.refreshHz);
    limiter.SetRefreshesPerFrame(run.refreshesPerFrame);
    EXPECT_NEAR(PacedRate(limiter, run), run.expectedFps, run.expectedFps * 0.005);
  }
}

// One slow frame (a hitch) is not followed by a burst of unpaced frames that would catch up
// the time lost; switched off, the limiter never sleeps.
TEST(FrameLimiter, StartsAgainAfterALateFrameAndSleepsNothingWhenOff) {
  g_limiterClock.Set(0);
  FrameLimiter limiter(g_limiterClock, SleepOnTheClock);
  limiter.SetRefreshRate(50);
  const double period = limiter.Period();
  limiter.FrameDone(0);  // the first frame sets the first deadline
  g_limiterClock.Advance(0.001);
  EXPECT_NEAR(limiter.FrameDone(0), period - 0.001, 1e-9);
  g_limiterClock.Advance(0.2);  // a hitch
  EXPECT_EQ(limiter.FrameDone(0), 0.0);
  g_limiterClock.Advance(0.001);
  EXPECT_NEAR(limiter.FrameDone(0), period - 0.001, 1e-9);

  limiter.SetEnabled(false);
  for (int i = 0; i < 3; ++i) {
    g_limiterClock.Advance(0.001);
    EXPECT_EQ(limiter.FrameDone(0), 0.0);
  }
}
