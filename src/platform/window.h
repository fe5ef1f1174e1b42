// The game's one window and its message queue. SDL events are translated into the
// window messages below (numbered as on the system the game was first written for, so the
// shell's window procedure and key tables read naturally) and handed to one procedure.
// A headless window has the same queue without a screen, for tests and tools.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using WPARAM = std::uint64_t;
using LPARAM = std::int64_t;
using LRESULT = std::int64_t;

constexpr std::uint32_t WM_NULL = 0x0000;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_SIZE = 0x0005;   // lParam: width | height << 16 (drawable pixels)
constexpr std::uint32_t WM_PAINT = 0x000F;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;  // wParam: 1 activated, 0 deactivated
constexpr std::uint32_t WM_SETCURSOR = 0x0020;
constexpr std::uint32_t WM_GETMINMAXINFO = 0x0024;  // lParam: MinMaxInfo*
constexpr std::uint32_t WM_KEYDOWN = 0x0100;        // wParam: virtual-key code
constexpr std::uint32_t WM_CHAR = 0x0102;           // wParam: character (Latin-1)
constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;     // wParam: virtual-key code, Alt held
constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;     // wParam: SC_* code
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;      // lParam: x | y << 16 (client pixels)
constexpr std::uint32_t MM_MCINOTIFY = 0x03B9;      // wParam: MCI_NOTIFY_* (music track end)

constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_MONITORPOWER = 0xF170;

constexpr WPARAM MCI_NOTIFY_SUCCESSFUL = 0x0001;
constexpr WPARAM MCI_NOTIFY_FAILURE = 0x0008;

// Virtual-key codes. Letters and digits are their upper-case ASCII codes.
constexpr WPARAM VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10,
                 VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14,
                 VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
                 VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
                 VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
                 VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D,
                 VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72,
                 VK_F4 = 0x73, VK_F5 = 0x74, VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77,
                 VK_F9 = 0x78, VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B;

struct Message {
  std::uint32_t message = WM_NULL;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

struct MinMaxInfo {
  int minTrackWidth = 0, minTrackHeight = 0;
};

class Window;
using WindowProc = std::function<LRESULT(Window&, std::uint32_t, WPARAM, LPARAM)>;

class Window {
 public:
  virtual ~Window() = default;

  void SetProcedure(WindowProc proc) { proc_ = std::move(proc); }
  // Calls the procedure directly (no queue), as the system does for destroy and size queries.
  LRESULT Send(std::uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Safe from any thread (the music code reports track ends from its own).
  void Post(std::uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
  void PostQuit(int exitCode);

  // Takes the next message without waiting; false when none is pending. With remove false
  // the message stays queued. Pending system events are translated first.
  bool Peek(Message& out, bool remove);
  // Waits for the next message; false when it is WM_QUIT (out still holds it).
  bool Get(Message& out);
  LRESULT Dispatch(const Message& message);

  // Sends WM_DESTROY to the procedure and closes the screen window. Safe to call twice.
  virtual void Destroy() = 0;
  virtual bool IsDestroyed() const = 0;
  virtual void ShowCursor(bool show) = 0;
  // The pointer over the client area, for tools that follow a drag (the messages carry no
  // pointer motion). True while the left button is held; a headless window has no pointer.
  virtual bool LeftButtonHeld(int& x, int& y) const = 0;
  virtual void ClientSize(int& width, int& height) const = 0;
  virtual bool IsHeadless() const = 0;

 protected:
  Window();
  // Translates pending system events into queued messages; waits up to timeoutMs when
  // the queue is empty (0 not at all).
  virtual void PumpEvents(int timeoutMs) = 0;
  void Enqueue(const Message& message);
  bool HasQueued() const;

 private:
  struct Queue;
  WindowProc proc_;
  std::shared_ptr<Queue> queue_;
};

// The procedure's fallback: WM_CLOSE destroys the window, everything else returns 0.
LRESULT DefWindowProc(Window& window, std::uint32_t message, WPARAM wParam, LPARAM lParam);

struct WindowDesc {
  std::string title;
  int width = 640, height = 480;
};

// A real window on the screen; null when the window system cannot give one, with the
// reason in why (no display, a display that does not open). SDL's stand-ins that show
// nothing (its offscreen and dummy drivers) count as no display unless SDL_VIDEODRIVER
// asks for them. The procedure is asked WM_GETMINMAXINFO once it is set (SetProcedure
// then ApplyMinimumSize).
std::unique_ptr<Window> CreateScreenWindow(const WindowDesc& desc, std::string* why = nullptr);
// The same queue without a screen: events come only from Post and Send.
std::unique_ptr<Window> CreateHeadlessWindow(int width = 640, int height = 480);
// Asks the procedure for WM_GETMINMAXINFO and applies the minimum tracking size.
void ApplyMinimumSize(Window& window);

// SIGTERM, SIGINT and SIGHUP (the terminal or session closing) post WM_CLOSE to the window
// (from its next message pump), so a request to quit ends the program through the normal
// shutdown. Without a window the handlers only note the signal: installed before the
// window opens, a signal that comes first is kept for the window given later.
void InstallQuitSignals();
void InstallQuitSignals(Window& window);
// Puts the previous handlers back and forgets the window and any signal noted.
void RemoveQuitSignals();
