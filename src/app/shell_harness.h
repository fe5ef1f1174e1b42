// The shell without a screen: a headless window and a clock that moves only when told, so
// tests and tools can run the game-state machine step by step with messages injected at
// chosen steps.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell.h"
#include "platform/timer.h"

class ShellHarness {
 public:
  // Puts every shell global back to its start value, reads the settings and the command
  // line, and starts the shell on a headless window, which reports itself active as a new
  // screen window does. The display draws on the recording device, from the texture pack
  // and pointer image the program finds as usual. Message boxes go to standard error.
  explicit ShellHarness(std::string settingsPath, std::string_view commandLine = {});
  // Closes the window and shuts down unless that happened already.
  ~ShellHarness();
  ShellHarness(const ShellHarness&) = delete;
  ShellHarness& operator=(const ShellHarness&) = delete;

  // Posts the message at the start of step `step` (counted from 0 over the harness's life).
  void PostAt(int step, std::uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Posts the message at the start of the next step.
  void Post(std::uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
  void PostKey(WPARAM key) { Post(WM_KEYDOWN, key); }

  // Runs that many steps, fewer when the program quits. Each step moves the clock on by
  // stepSeconds, posts its messages, lets the loop take every queued message and then
  // make one more pass, which runs a frame; an inactive window skips that pass because
  // the loop would wait there for the next message.
  void Run(int steps);
  // The system closes the window: runs until the quit message and shuts down.
  int Close();

  bool finished() const { return finished_; }
  int exitCode() const { return exitCode_; }
  int step() const { return step_; }
  Window& window() { return *window_; }

  ManualClock clock;
  double stepSeconds = 0.05;
  int frames = 0;                       // passes that ran FrameMove and Render
  std::array<int, kSceneCount> drawn{}; // Render and paint calls that drew, by scene

 private:
  struct Posting {
    int step;
    Message message;
  };
  // Passes until the queue is empty; false once the program quit.
  bool DrainQueue();
  void Finish(int exitCode);

  std::string settingsPath_;
  std::unique_ptr<Window> window_;
  std::vector<Posting> postings_;
  Message msg_;
  int step_ = 0;
  bool finished_ = false;
  int exitCode_ = 0;
};
