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
