// The app timer. While stopped it reads the frozen stop time instead of the clock, and
// starting again moves the base on by the time spent stopped.
#include "platform/timer.h"

#include <time.h>

#include <algorithm>
#include <cerrno>

namespace {

class MonotonicClock final : public Clock {
 public:
  double Now() override {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }
};

}  // namespace

Clock& SystemClock() {
  static MonotonicClock clock;
  return clock;
}

double AppTimer::CurrentTime() { return stopped_ ? stopTime_ : clock_->Now(); }

void AppTimer::Reset() {
  double now = clock_->Now();
  baseTime_ = now;
  lastElapsedTime_ = now;
  stopTime_ = 0.0;
  stopped_ = false;
}

void AppTimer::Start() {
  double now = clock_->Now();
  if (stopped_) baseTime_ += now - stopTime_;
  stopTime_ = 0.0;
  lastElapsedTime_ = now;
  stopped_ = false;
}

void AppTimer::Stop() {
  if (stopped_) return;
  double now = clock_->Now();
  stopTime_ = now;
  lastElapsedTime_ = now;
  stopped_ = true;
}

void AppTimer::Advance() { stopTime_ += 0.1; }

double AppTimer::GetAbsoluteTime() { return clock_->Now(); }

double AppTimer::GetAppTime() { return CurrentTime() - baseTime_; }

double AppTimer::GetElapsedTime() {
  double now = CurrentTime();
  double elapsed = now - lastElapsedTime_;
  lastElapsedTime_ = now;
  return elapsed;
}

void FrameLimiter::SleepFor(double seconds) {
  if (!(seconds > 0)) return;
  timespec wait;
  wait.tv_sec = static_cast<time_t>(seconds);
  wait.tv_nsec = std::min(static_cast<long>((seconds - static_cast<double>(wait.tv_sec)) * 1e9),
                          999'999'999L);
  // A signal cuts the sleep short; the rest is slept.
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

void FrameLimiter::SetRefreshRate(double hz) {
  refreshPeriod_ = 1.0 / ((hz > 0 ? hz : kDefaultRate) * kHeadroom);
  period_ = refreshPeriod_ * refreshesPerFrame_;
}

void FrameLimiter::SetRefreshesPerFrame(int n) {
  refreshesPerFrame_ = std::max(n, 1);
  period_ = refreshPeriod_ * refreshesPerFrame_;
}

void FrameLimiter::SetEnabled(bool enabled) {
  enabled_ = enabled;
  started_ = false;
}

double FrameLimiter::FrameDone(double swapSeconds) {
  if (!enabled_) return 0;
  const double now = clock_->Now();
  // The first frame, a swap that waited for the display, or a frame past its deadline:
  // the next deadline is one period from now.
  if (!started_ || swapSeconds >= kWaitedShare * period_ || now >= deadline_) {
    started_ = true;
    deadline_ = now + period_;
    return 0;
  }
  const double sleep = deadline_ - now;
  sleeper_(sleep);
  deadline_ += period_;
  return sleep;
}
