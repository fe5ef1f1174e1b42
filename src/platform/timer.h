// The app timer: app time stops while the window is inactive, so game time stops with it.
// It reads an injectable clock so tests can drive it frame by frame.
#pragma once

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() = 0;  // seconds, monotonic
};

// clock_gettime(CLOCK_MONOTONIC).
Clock& SystemClock();

// A clock that moves only when told; for tests and the headless harness.
class ManualClock : public Clock {
 public:
  double Now() override { return now_; }
  void Set(double seconds) { now_ = seconds; }
  void Advance(double seconds) { now_ += seconds; }

 private:
  double now_ = 0.0;
};

class AppTimer {
 public:
  explicit AppTimer(Clock& clock = SystemClock()) : clock_(&clock) {}
  void SetClock(Clock& clock) { clock_ = &clock; }

  void Reset();               // app time and elapsed time restart from 0; running
  void Start();               // resumes; time spent stopped does not count
  void Stop();                // freezes app time
  void Advance();             // while stopped: moves the frozen time on by 0.1 s
  double GetAbsoluteTime();   // the clock itself
  double GetAppTime();        // seconds since Reset, frozen while stopped
  double GetElapsedTime();    // seconds since the previous GetElapsedTime (or Reset/Start/Stop)
  bool IsStopped() const { return stopped_; }

 private:
  double CurrentTime();
  Clock* clock_;
  bool stopped_ = false;
  double baseTime_ = 0.0;
  double stopTime_ = 0.0;
  double lastElapsedTime_ = 0.0;
};

// Paces frames to the display where the swap does not wait for it (no vsync, as on a
// virtual X server): after each frame it sleeps until one refresh period has passed since
// the previous frame's deadline. A swap that itself took most of a period shows the display
// paced the frame already; the limiter then sleeps nothing and starts its deadlines from
// that frame. A frame that came late starts the deadlines from itself, so slow frames are
// never followed by a burst of fast ones.
class FrameLimiter {
 public:
  using Sleeper = void (*)(double seconds);
  // The real sleep of the calling thread.
  static void SleepFor(double seconds);

  explicit FrameLimiter(Clock& clock = SystemClock(), Sleeper sleeper = SleepFor)
      : clock_(&clock), sleeper_(sleeper) {}
  // Hz of the display; 0 or less (the display does not say) paces at kDefaultRate. The
  // limiter aims a little above the rate, so where the swap does wait it never holds a
  // frame past the display's next refresh.
  void SetRefreshRate(double hz);
  // Frames shown once every n refreshes (n >= 1; 1 at start): screens that only drift, such
  // as the menus, run at half the display's rate with 2 and stay smooth.
  void SetRefreshesPerFrame(int n);
  int RefreshesPerFrame() const { return refreshesPerFrame_; }
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }
  double Period() const { return period_; }

  // After the frame was presented; swapSeconds is the wall time the swap took. Returns the
  // seconds slept.
  double FrameDone(double swapSeconds);

  static constexpr double kDefaultRate = 60.0;
  static constexpr double kHeadroom = 1.02;
  // A swap that took at least this share of a period waited for the display.
  static constexpr double kWaitedShare = 0.5;

 private:
  Clock* clock_;
  Sleeper sleeper_;
  bool enabled_ = true;
  bool started_ = false;
  double refreshPeriod_ = 1.0 / (kDefaultRate * kHeadroom);
  int refreshesPerFrame_ = 1;
  double period_ = refreshPeriod_;
  double deadline_ = 0;
};
