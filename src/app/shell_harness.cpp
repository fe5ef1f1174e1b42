/*
 * Puts the shell's globals, files, display device and clock under the harness's control, starts
 * the shell and then drives its message loop by hand. Run and Close both hand queued messages to
 * RunLoopPass by way of DrainQueue, and a quit seen there or in a frame pass goes to Finish, which
 * stops the shell and sets finished_. All this state is global, so two harnesses alive at once
 * would disturb each other.
 */
#include "app/shell_harness.h"

#include <algorithm>

#include "app/hiscore_page.h"
#include "app/settings.h"
#include "app/shell_local.h"
#include "input/input.h"
#include "platform/device.h"
#include "platform/system.h"

namespace {

// Globals outlive a harness: without this a second one in the same process would start in the
// state the first left.
void ResetShellGlobals() {
  g_Settings = {};
  g_GameState = GS_LOADING;
  g_pCurrentMenu = g_pMainMenu = g_pInGameMenu = nullptr;
  g_pWindow = nullptr;
  g_bActive = g_bCursorVisible = g_bReady = g_bGameInProgress = 0;
  g_fLastFrameRate = 0.0f;
  g_Campaign = {};
  g_MissionResult = MissionOutcome::Running;
  g_ResultColor = 0;
  g_CheatBuffer = {};
  g_CheatFlags = {};
  g_bAboutClickNoted = 0;
  g_HiScorePage = {};
  g_ShellHooks = {};
}

// The shell without a screen draws on the recording device.
std::unique_ptr<Device> MakeRecordingDevice(Window&, const PresentParameters& parameters,
                                            HRESULT* result) {
  std::unique_ptr<Device> device = CreateRecordingDevice(parameters);
  if (result) *result = device ? S_OK : E_FAIL;
  return device;
}

}  // namespace

ShellHarness::ShellHarness(std::string settingsPath, std::string_view commandLine)
    : settingsPath_(std::move(settingsPath)), window_(CreateHeadlessWindow()) {
  // Must come before the drawScene hook is set below, because it empties g_ShellHooks.
  ResetShellGlobals();
  // The high scores, saves and controls are kept beside the test's settings file.
  const std::string folder = settingsPath_.substr(0, settingsPath_.find_last_of('/') + 1);
  // A settings path without a slash gives npos + 1 = 0 above, so the folder is empty and the names
  // are relative to the working directory.
  g_GameFiles = {folder + "hiscore.dat", folder + "FlaktonSave.dat", folder + kBindingsFileName};
  SetMessageBoxesToStderr(true);
  SetDisplayDeviceFactory(MakeRecordingDevice);
  g_AppTimer.SetClock(clock);
  g_AppTimer.Reset();
  g_ShellHooks.drawScene = [this](Scene scene) { ++drawn[static_cast<int>(scene)]; };
  ReadSettings(settingsPath_, commandLine);
  // A failed start counts as finished: Run then does nothing, and Close returns 0 without posting.
  if (FAILED(StartShell(*window_))) {
    finished_ = true;
    return;
  }
  window_->Post(WM_ACTIVATEAPP, 1);
  window_->Peek(msg_, false);
}

ShellHarness::~ShellHarness() {
  if (!finished_) Close();
  // The timer must let go of the clock member, which is destroyed with the harness.
  g_AppTimer.SetClock(SystemClock());
  SetDisplayDeviceFactory(nullptr);
}

void ShellHarness::PostAt(int step, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  postings_.push_back({step, {message, wParam, lParam}});
}

void ShellHarness::Post(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  PostAt(step_, message, wParam, lParam);
}

bool ShellHarness::DrainQueue() {
  Message pending;
  // Peek only looks; the pass below takes the message.
  while (window_->Peek(pending, false)) {
    if (RunLoopPass(*window_, msg_) == LoopPass::Quit) {
      Finish(static_cast<int>(msg_.wParam));
      return false;
    }
  }
  return true;
}

void ShellHarness::Finish(int exitCode) {
  finished_ = true;
  exitCode_ = exitCode;
  StopShell(settingsPath_);
}

void ShellHarness::Run(int steps) {
  for (int i = 0; i < steps && !finished_; ++i, ++step_) {
    clock.Advance(stepSeconds);
    for (const Posting& p : postings_)
      if (p.step == step_) window_->Post(p.message.message, p.message.wParam, p.message.lParam);
    // A posting for a step already past is dropped here unsent.
    std::erase_if(postings_, [this](const Posting& p) { return p.step <= step_; });
    // An inactive step still moves the clock and the step count.
    if (!DrainQueue() || !g_bActive) continue;
    const LoopPass pass = RunLoopPass(*window_, msg_);
    if (pass == LoopPass::Frame) ++frames;
    if (pass == LoopPass::Quit) Finish(static_cast<int>(msg_.wParam));
  }
}

int ShellHarness::Close() {
  if (finished_) return exitCode_;
  window_->Post(WM_CLOSE);
  DrainQueue();
  // A shell that did not quit on WM_CLOSE must still shut down, and must not hang the test.
  if (!finished_) Finish(-1);
  return exitCode_;
}
