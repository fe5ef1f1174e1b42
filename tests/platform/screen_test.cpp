// The screen window on a real X display (Xvfb in the test run).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/input_devices.h"
#include "platform/sdl_window_local.h"
#include "platform/window.h"

namespace {

// Two lists keep apart what a test sees: handled holds what reached the procedure, taken holds
// what WaitFor drew from the queue while looking for something else. A message peeked but not
// dispatched does not appear in handled.
class ScreenWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window = CreateScreenWindow({"FLAKTON Build: 2.2.464"});
    ASSERT_NE(window, nullptr);
    handle = ScreenWindowHandle(*window);
    ASSERT_NE(handle, nullptr);
    // The size question is answered before the push_back, so WM_GETMINMAXINFO stays out of handled
    // and a test can compare that list exactly.
    window->SetProcedure([this](Window& w, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
      if (message == WM_GETMINMAXINFO) {
        // For this message lParam carries a pointer to the structure the procedure fills in.
        auto* info = reinterpret_cast<MinMaxInfo*>(lParam);
        info->minTrackWidth = 320;
        info->minTrackHeight = 200;
        return LRESULT{0};
      }
      handled.push_back(message);
      return DefWindowProc(w, message, wParam, lParam);
    });
  }

  // Takes messages until one of the wanted kind arrives, or gives up after a few seconds
  // (a bound for a broken build, not a speed check). Paint messages come whenever the
  // server exposes the window and are dropped unless asked for.
  // Waits for a message of this kind, keeping the others (in order) for later waits.
  bool WaitFor(std::uint32_t kind, Message& out) {
    // Messages set aside by an earlier wait come first. Without this search, a wait for a kind
    // that had already been passed over would run into the deadline.
    for (auto it = taken.begin(); it != taken.end(); ++it) {
      if (it->message == kind) {
        out = *it;
        taken.erase(it);
        return true;
      }
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      // The queue is emptied before each sleep. Each Peek writes into out, so after a false return
      // it may hold a message of another kind.
      while (window->Peek(out, true)) {
        if (out.message == kind) return true;
        taken.push_back(out);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a negative
  // number on error, so both failures are caught. A fatal assertion leaves Push but not the test
  // that called it.
  void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

  SDL_Event Event(Uint32 type) {
    SDL_Event e = {};
    e.type = type;
    e.common.timestamp = SDL_GetTicks();
    return e;
  }
  // The event carries the window's ID, so it counts as belonging to this window. It stands for the
  // key alone; typed characters need a separate Text event.
  SDL_Event Key(SDL_Keycode sym, SDL_Scancode scancode) {
    SDL_Event e = Event(SDL_KEYDOWN);
    e.key.windowID = SDL_GetWindowID(handle);
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    return e;
  }
  SDL_Event Text(const char* utf8) {
    SDL_Event e = Event(SDL_TEXTINPUT);
    e.text.windowID = SDL_GetWindowID(handle);
    // The copy is cut to SDL's fixed text array and still ends in a zero.
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    return e;
  }
  SDL_Event WindowEvent(Uint8 which) {
    SDL_Event e = Event(SDL_WINDOWEVENT);
    e.window.windowID = SDL_GetWindowID(handle);
    e.window.event = which;
    return e;
  }

  std::unique_ptr<Window> window;
  SDL_Window* handle = nullptr;
  std::vector<std::uint32_t> handled;
  std::vector<Message> taken;
};

}  // namespace

TEST_F(ScreenWindow, OpensAsTheGameAsksAndComesUpActive) {
  EXPECT_STREQ(SDL_GetWindowTitle(handle), "FLAKTON Build: 2.2.464");
  EXPECT_TRUE(SDL_GetWindowFlags(handle) & SDL_WINDOW_OPENGL);
  int width = 0, height = 0;
  // SetUp gives a title and no size, so 640 by 480 is what the window opens with by default.
  window->ClientSize(width, height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_FALSE(window->IsHeadless());

  // The 320 by 200 checked below come from the fixture's procedure, which fills them in when it is
  // asked for the limits.
  ApplyMinimumSize(*window);
  SDL_GetWindowMinimumSize(handle, &width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);

  window->ShowCursor(false);
  // SDL_QUERY reads the cursor state without changing it.
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  window->ShowCursor(true);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

  Message m;
  // Activation and exposure may come in either order: a WM_PAINT met during this wait goes into
  // taken, where the next wait finds it.
  ASSERT_TRUE(WaitFor(WM_ACTIVATEAPP, m));
  EXPECT_EQ(m.wParam, 1u);
  ASSERT_TRUE(WaitFor(WM_PAINT, m)) << "mapping the window exposes it";
}

TEST_F(ScreenWindow, KeysBecomeKeyDownAndCharacters) {
  // Three events make four messages: F gives a key down and its text gives the character, while
  // backspace gives both from the one key event.
  Push(Key(SDLK_f, SDL_SCANCODE_F));
  Push(Text("f"));
  Push(Key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE));
  // Pushed events are pending at once, so one round of peeking takes them all.
  std::vector<Message> keys;
  // The new window's own activation and paint messages may be mixed in, so the count covers just
  // the key and character messages.
  for (Message m; window->Peek(m, true);)
    if (m.message == WM_KEYDOWN || m.message == WM_CHAR) keys.push_back(m);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].message, WM_KEYDOWN);
  EXPECT_EQ(keys[0].wParam, WPARAM{'F'});
  EXPECT_EQ(keys[1].message, WM_CHAR);
  EXPECT_EQ(keys[1].wParam, WPARAM{'f'});
  EXPECT_EQ(keys[2].message, WM_KEYDOWN);
  EXPECT_EQ(keys[2].wParam, VK_BACK);
  EXPECT_EQ(keys[3].message, WM_CHAR);
  EXPECT_EQ(keys[3].wParam, WPARAM{0x08});
}

TEST_F(ScreenWindow, FocusChangesBecomeActivation) {
  Message m;
  ASSERT_TRUE(WaitFor(WM_ACTIVATEAPP, m));  // the new window is given the focus
  EXPECT_EQ(m.wParam, 1u);
  // Real focus changes through the X server: another window takes the focus, then ours
  // gets it back. The other window's own events must not reach our procedure.
  SDL_Window* other = SDL_CreateWindow("other", 100, 100, 64, 64, SDL_WINDOW_SHOWN);
  ASSERT_NE(other, nullptr) << SDL_GetError();
  ASSERT_EQ(SDL_SetWindowInputFocus(other), 0) << SDL_GetError();
  // Losing the focus is the same message with wParam 0, so each wait has to check wParam as well
  // as the kind.
  ASSERT_TRUE(WaitFor(WM_ACTIVATEAPP, m));
  EXPECT_EQ(m.wParam, 0u);
  ASSERT_EQ(SDL_SetWindowInputFocus(handle), 0) << SDL_GetError();
  ASSERT_TRUE(WaitFor(WM_ACTIVATEAPP, m));
  EXPECT_EQ(m.wParam, 1u);
  SDL_DestroyWindow(other);
}

TEST_F(ScreenWindow, ClosingEndsThroughDestroy) {
  Push(WindowEvent(SDL_WINDOWEVENT_CLOSE));
  Message m;
  ASSERT_TRUE(WaitFor(WM_CLOSE, m));
  // WaitFor just takes WM_CLOSE off the queue. Dispatch hands it to the procedure, whose default
  // handling destroys the window and so sends WM_DESTROY.
  window->Dispatch(m);
  EXPECT_TRUE(window->IsDestroyed());
  EXPECT_EQ(ScreenWindowHandle(*window), nullptr);
  // Activation and paint messages passed over by WaitFor were never dispatched, so the list holds
  // these two alone.
  EXPECT_EQ(handled, (std::vector<std::uint32_t>{WM_CLOSE, WM_DESTROY}));
  // Destroying again must do nothing: a second WM_DESTROY would make the count 3.
  window->Destroy();
  EXPECT_EQ(handled.size(), 2u);
  int width = 0, height = 0;
  window->ClientSize(width, height);
  EXPECT_EQ(width, 640) << "the size outlives the window";
}

TEST_F(ScreenWindow, TheInputDevicesHearTheWindowsKeysAndPointerToo) {
  ASSERT_TRUE(OpenInputDevices());
  Push(Key(SDLK_SPACE, SDL_SCANCODE_SPACE));
  SDL_Event motion = Event(SDL_MOUSEMOTION);
  motion.motion.windowID = SDL_GetWindowID(handle);
  // In the 640 by 480 window this point is 160 / 640 = 0.25 across and 360 / 480 = 0.75 down, the
  // fractions expected below.
  motion.motion.x = 160;
  motion.motion.y = 360;
  motion.motion.xrel = 3;
  motion.motion.yrel = -2;
  Push(motion);
  Message m;
  // This wait also draws the pushed events through the window, before the devices are polled for
  // them.
  ASSERT_TRUE(WaitFor(WM_KEYDOWN, m)) << "the window's messages are as before";
  EXPECT_EQ(m.wParam, VK_SPACE);

  PollInputDevices();
  std::vector<InputEvent> events(kInputBufferSize);
  ASSERT_EQ(TakeInputEvents(kKeyboardDevice, events), 1);
  EXPECT_EQ(events[0].control, (InputControl{ControlType::Key, KEY_SPACE}));
  // One motion event becomes two input events, one for each axis: 3 for x, then -2 for y.
  ASSERT_EQ(TakeInputEvents(kMouseDevice, events), 2);
  EXPECT_EQ(events[0].value, 3);
  EXPECT_EQ(events[1].value, -2);
  EXPECT_FLOAT_EQ(events[1].pointerX, 0.25f) << "where the pointer is over the window";
  EXPECT_FLOAT_EQ(events[1].pointerY, 0.75f);

  SetRelativeMouse(true);
  EXPECT_TRUE(SDL_GetRelativeMouseMode());
  SetRelativeMouse(false);
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
  CloseInputDevices();
}
