/*
 * Exercises the window's message queue, procedure and quit signals without a display, and the
 * translation of SDL events into messages. The fixture records what its procedure receives, which
 * tells a message that was merely posted from one that was sent or dispatched. Closing takes one
 * path throughout: WM_CLOSE is dispatched, the default handling destroys the window, WM_DESTROY
 * makes the procedure post a quit, and Get then returns false. The signal tests enter that path
 * from a signal handler, while the translation table needs no window at all.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/sdl_window_local.h"
#include "platform/window.h"

namespace {

// A headless window whose procedure notes every message and then does the default.
class RecordingWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window = CreateHeadlessWindow();
    window->SetProcedure([this](Window& w, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
      seen.push_back({message, wParam, lParam});
      // The exit code 7 is a marker: it has to come back as the wParam of WM_QUIT. The quit is
      // posted here because the loop would otherwise have nothing to end it after the window is
      // gone.
      if (message == WM_DESTROY) w.PostQuit(7);
      return DefWindowProc(w, message, wParam, lParam);
    });
  }
  // Signal handlers belong to the whole process, so one left installed would carry over into the
  // next test. TearDown also runs after a failed assertion, and while the window still exists.
  void TearDown() override { RemoveQuitSignals(); }

  std::unique_ptr<Window> window;
  std::vector<Message> seen;
};

// Drops the parameters so that a whole sequence can be compared in one line.
std::vector<std::uint32_t> Kinds(const std::vector<Message>& messages) {
  std::vector<std::uint32_t> kinds;
  for (const Message& m : messages) kinds.push_back(m.message);
  return kinds;
}

}  // namespace

TEST_F(RecordingWindow, QueueKeepsOrderAndPeekCanLeaveTheMessage) {
  window->Post(WM_KEYDOWN, 'A');
  window->Post(WM_CHAR, 'a');
  window->Post(MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL);

  Message m;
  ASSERT_TRUE(window->Peek(m, false));
  EXPECT_EQ(m.message, WM_KEYDOWN);
  ASSERT_TRUE(window->Peek(m, false));
  EXPECT_EQ(m.message, WM_KEYDOWN) << "peeking without removing must leave the message";

  std::vector<Message> taken;
  while (window->Peek(m, true)) taken.push_back(m);
  EXPECT_EQ(Kinds(taken), (std::vector<std::uint32_t>{WM_KEYDOWN, WM_CHAR, MM_MCINOTIFY}));
  EXPECT_EQ(taken[0].wParam, WPARAM{'A'});
  EXPECT_EQ(taken[2].wParam, MCI_NOTIFY_SUCCESSFUL);
  EXPECT_FALSE(window->Peek(m, false));
  EXPECT_TRUE(seen.empty()) << "posting and peeking must not reach the procedure";
}

TEST_F(RecordingWindow, SendAndDispatchReachTheProcedureAndCloseEndsInQuit) {
  // Send calls the procedure at once and returns its result, here the 0 of the default handling;
  // nothing goes through the queue.
  EXPECT_EQ(window->Send(WM_PAINT), 0);
  ASSERT_EQ(Kinds(seen), std::vector<std::uint32_t>{WM_PAINT});

  window->Post(WM_CLOSE);
  Message m;
  // Get removes the message and returns true, but the procedure hears of it only through Dispatch.
  ASSERT_TRUE(window->Get(m));
  window->Dispatch(m);
  EXPECT_TRUE(window->IsDestroyed());
  window->Destroy();  // a second destroy must not send WM_DESTROY again
  EXPECT_EQ(Kinds(seen), (std::vector<std::uint32_t>{WM_PAINT, WM_CLOSE, WM_DESTROY}));

  // The return value is false, yet the message is still filled in, so the caller can read the exit
  // code from it.
  EXPECT_FALSE(window->Get(m)) << "WM_QUIT ends the loop";
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
}

TEST_F(RecordingWindow, MinimumSizeIsAskedOfTheProcedure) {
  ApplyMinimumSize(*window);  // a headless window has nothing to apply it to, and must not fail
  ASSERT_EQ(Kinds(seen), std::vector<std::uint32_t>{WM_GETMINMAXINFO});
  // The pointer is only compared with zero and not followed, since the call it was made for has
  // already returned.
  EXPECT_NE(seen[0].lParam, 0) << "the procedure is handed a MinMaxInfo to fill";
  EXPECT_EQ(ScreenWindowHandle(*window), nullptr);
}

// Each quit signal, raised while Get waits, must wake it with WM_CLOSE; the default handling
// then destroys the window and the loop ends as it does when the player closes the window.
class QuitSignal : public RecordingWindow, public ::testing::WithParamInterface<int> {};

TEST_P(QuitSignal, WakesGetWithCloseAndEndsThroughDestroy) {
  InstallQuitSignals(*window);
  // The signal comes from a second thread because this one is waiting in Get. The pause gives Get
  // time to start waiting. GetParam is static, so the lambda needs no capture.
  std::thread sender([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(getpid(), GetParam());
  });
  Message m;
  bool got = window->Get(m);
  // Joined before any fatal assertion: an ASSERT returns from the test, and destroying a thread
  // that is still joinable ends the program.
  sender.join();
  ASSERT_TRUE(got);
  ASSERT_EQ(m.message, WM_CLOSE);
  window->Dispatch(m);
  EXPECT_EQ(Kinds(seen), (std::vector<std::uint32_t>{WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(window->Get(m));
  EXPECT_EQ(m.message, WM_QUIT);
}

TEST_P(QuitSignal, RaisedBeforeAPeekIsSeenByIt) {
  InstallQuitSignals(*window);
  // raise returns after the handler has run, so the Peek below needs no waiting.
  raise(GetParam());
  Message m;
  ASSERT_TRUE(window->Peek(m, true));
  EXPECT_EQ(m.message, WM_CLOSE);
  EXPECT_FALSE(window->Peek(m, true)) << "one signal, one WM_CLOSE";
}

TEST_P(QuitSignal, RemovingRestoresThePreviousHandler) {
  // SIG_IGN is neither the default action nor the window's own handler, so a removal that merely
  // reset the signal to its default would be noticed.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before;
  sigaction(GetParam(), &ignore, &before);
  InstallQuitSignals(*window);
  RemoveQuitSignals();
  struct sigaction now;
  // With a null new action sigaction just reports the current one.
  sigaction(GetParam(), nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  // Puts back what the process had before the test, or the signal would stay ignored for the tests
  // after it.
  sigaction(GetParam(), &before, nullptr);
}

// Installed before the window exists (the game does so before it opens one), a signal
// that comes first is noted and reaches the window given later.
TEST_P(QuitSignal, TakenBeforeTheWindowIsKeptForIt) {
  // With no window given there is nowhere to put WM_CLOSE yet, so the signal has to be remembered
  // until the second call names a window.
  InstallQuitSignals();
  raise(GetParam());
  InstallQuitSignals(*window);
  Message m;
  ASSERT_TRUE(window->Peek(m, true));
  EXPECT_EQ(m.message, WM_CLOSE);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) {
                           // These strings end the test names, as in a name ending in /Term.
                           // Whatever is not SIGTERM or SIGINT is called Hup, so a further signal
                           // needs its own branch: names must be unique.
                           return info.param == SIGTERM ? "Term" : info.param == SIGINT ? "Int" : "Hup";
                         });

namespace {

// Symbol and scancode are given separately so that a case can make the layout's letter and the
// key's position disagree.
SDL_Event KeyDown(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_Event e = {};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scancode;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event Text(const char* utf8) {
  SDL_Event e = {};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  return e;
}

SDL_Event WindowEvent(Uint8 which) {
  SDL_Event e = {};
  e.type = SDL_WINDOWEVENT;
  e.window.event = which;
  return e;
}

// The position matters as well as the button: it ends up packed into the message's lParam.
SDL_Event ButtonUp(Uint8 button, int x, int y) {
  SDL_Event e = {};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

}  // namespace

TEST(TranslateEvent, GivesTheShellItsMessages) {
  // An empty expected list means that the event must produce no message.
  struct Case {
    const char* what;
    SDL_Event event;
    std::vector<Message> expected;
  };
  // Letters follow the layout: SDLK_q on the A position gives 'Q'. A symbol that is no Latin
  // letter, such as 0x0444, falls back to the position and gives 'A', and the digit row goes by
  // position too, so '&' gives '1'. In the text cases C3 A9 is U+00E9 and fits one byte, while E2
  // 82 AC is U+20AC and is dropped. A C3 followed by a plain 'a' loses just the C3, and the
  // overlong E0 81 81 vanishes whole. The button position has x in the low 16 bits: 300 + 200 *
  // 65536 = 13107500.
  const Case cases[] = {
      {"letter by layout", KeyDown(SDLK_q, SDL_SCANCODE_A), {{WM_KEYDOWN, 'Q', 0}}},
      {"letter on a non-Latin layout", KeyDown(0x0444, SDL_SCANCODE_A), {{WM_KEYDOWN, 'A', 0}}},
      {"digit row whatever it prints", KeyDown('&', SDL_SCANCODE_1), {{WM_KEYDOWN, '1', 0}}},
      {"zero", KeyDown(SDLK_0, SDL_SCANCODE_0), {{WM_KEYDOWN, '0', 0}}},
      {"F1", KeyDown(SDLK_F1, SDL_SCANCODE_F1), {{WM_KEYDOWN, VK_F1, 0}}},
      {"F12", KeyDown(SDLK_F12, SDL_SCANCODE_F12), {{WM_KEYDOWN, VK_F12, 0}}},
      {"arrow", KeyDown(SDLK_LEFT, SDL_SCANCODE_LEFT), {{WM_KEYDOWN, VK_LEFT, 0}}},
      {"page down", KeyDown(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN), {{WM_KEYDOWN, VK_NEXT, 0}}},
      {"numpad 7", KeyDown(SDLK_KP_7, SDL_SCANCODE_KP_7), {{WM_KEYDOWN, VK_NUMPAD0 + 7, 0}}},
      {"numpad divide", KeyDown(SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE), {{WM_KEYDOWN, VK_DIVIDE, 0}}},
      {"right shift", KeyDown(SDLK_RSHIFT, SDL_SCANCODE_RSHIFT), {{WM_KEYDOWN, VK_SHIFT, 0}}},
      {"left alt", KeyDown(SDLK_LALT, SDL_SCANCODE_LALT), {{WM_KEYDOWN, VK_MENU, 0}}},
      {"pause", KeyDown(SDLK_PAUSE, SDL_SCANCODE_PAUSE), {{WM_KEYDOWN, VK_PAUSE, 0}}},
      {"comma", KeyDown(SDLK_COMMA, SDL_SCANCODE_COMMA), {{WM_KEYDOWN, 0xBC, 0}}},
      {"repeat is another key down", KeyDown(SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, true), {{WM_KEYDOWN, VK_UP, 0}}},
      {"unknown key", KeyDown(SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP), {}},
      {"space types through text", KeyDown(SDLK_SPACE, SDL_SCANCODE_SPACE), {{WM_KEYDOWN, VK_SPACE, 0}}},
      {"backspace", KeyDown(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE), {{WM_KEYDOWN, VK_BACK, 0}, {WM_CHAR, 0x08, 0}}},
      {"enter", KeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN), {{WM_KEYDOWN, VK_RETURN, 0}, {WM_CHAR, 0x0D, 0}}},
      {"keypad enter", KeyDown(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER), {{WM_KEYDOWN, VK_RETURN, 0}, {WM_CHAR, 0x0D, 0}}},
      {"escape", KeyDown(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), {{WM_KEYDOWN, VK_ESCAPE, 0}, {WM_CHAR, 0x1B, 0}}},
      {"alt+enter", KeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT), {{WM_SYSKEYDOWN, VK_RETURN, 0}}},
      {"alt+enter held", KeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT, true), {}},
      {"alt+letter", KeyDown(SDLK_x, SDL_SCANCODE_X, KMOD_LALT), {{WM_KEYDOWN, 'X', 0}}},
      {"text", Text("Hi!"), {{WM_CHAR, 'H', 0}, {WM_CHAR, 'i', 0}, {WM_CHAR, '!', 0}}},
      {"Latin-1 kept, beyond dropped", Text("\xC3\xA9\xE2\x82\xAC\xC3\xBF"), {{WM_CHAR, 0xE9, 0}, {WM_CHAR, 0xFF, 0}}},
      {"broken UTF-8 skipped", Text("\xC3" "a\xE0\x81\x81" "b"), {{WM_CHAR, 'a', 0}, {WM_CHAR, 'b', 0}}},
      {"left button up", ButtonUp(SDL_BUTTON_LEFT, 300, 200), {{WM_LBUTTONUP, 0, 300 | 200 << 16}}},
      {"right button up", ButtonUp(SDL_BUTTON_RIGHT, 300, 200), {}},
      {"focus gained", WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), {{WM_ACTIVATEAPP, 1, 0}}},
      {"focus lost", WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), {{WM_ACTIVATEAPP, 0, 0}}},
      {"exposed", WindowEvent(SDL_WINDOWEVENT_EXPOSED), {{WM_PAINT, 0, 0}}},
      {"window close", WindowEvent(SDL_WINDOWEVENT_CLOSE), {{WM_CLOSE, 0, 0}}},
      {"quit", [] { SDL_Event e = {}; e.type = SDL_QUIT; return e; }(), {{WM_CLOSE, 0, 0}}},
  };
  for (const Case& c : cases) {
    // A fresh list for each case, so the count covers this event's messages alone.
    std::vector<Message> out;
    TranslateEvent(c.event, out);
    // Fatal because the loop below indexes both lists by the same number. The first wrong count
    // therefore ends the whole table, and later cases are not tried.
    ASSERT_EQ(out.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].message, c.expected[i].message) << c.what << " #" << i;
      EXPECT_EQ(out[i].wParam, c.expected[i].wParam) << c.what << " #" << i;
      EXPECT_EQ(out[i].lParam, c.expected[i].lParam) << c.what << " #" << i;
    }
  }
}
