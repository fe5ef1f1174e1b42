// The app timer. While stopped it reads the frozen stop time instead of the clock, and
// starting again moves the base on by the time spent stopped.
#include "platform/timer.h"

#include <time.h>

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
