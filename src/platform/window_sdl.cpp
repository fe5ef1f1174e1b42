// The screen window on SDL2. SDL events become the window messages the shell's procedure
// knows; the text input step plays the part of the system's key-to-character translation.
#include <cstring>
#include <string>

#include "platform/sdl_window_local.h"

namespace {

// Punctuation keys carry the codes the system gives them on a US keyboard.
constexpr WPARAM VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD,
                 VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB,
                 VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE;

struct KeyCode {
  SDL_Keycode sym;
  WPARAM vk;
};

// Keys found by their SDL key code; letters and the digit row are handled in VirtualKey.
constexpr KeyCode kKeyCodes[] = {
    {SDLK_BACKSPACE, VK_BACK},       {SDLK_TAB, VK_TAB},
    {SDLK_RETURN, VK_RETURN},        {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_LSHIFT, VK_SHIFT},         {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},        {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},            {SDLK_RALT, VK_MENU},
    {SDLK_PAUSE, VK_PAUSE},          {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_ESCAPE, VK_ESCAPE},        {SDLK_SPACE, VK_SPACE},
    {SDLK_PAGEUP, VK_PRIOR},         {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_END, VK_END},              {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},            {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},          {SDLK_DOWN, VK_DOWN},
    {SDLK_PRINTSCREEN, VK_SNAPSHOT}, {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},        {SDLK_KP_0, VK_NUMPAD0},
    {SDLK_KP_1, VK_NUMPAD0 + 1},     {SDLK_KP_2, VK_NUMPAD0 + 2},
    {SDLK_KP_3, VK_NUMPAD0 + 3},     {SDLK_KP_4, VK_NUMPAD0 + 4},
    {SDLK_KP_5, VK_NUMPAD0 + 5},     {SDLK_KP_6, VK_NUMPAD0 + 6},
    {SDLK_KP_7, VK_NUMPAD0 + 7},     {SDLK_KP_8, VK_NUMPAD0 + 8},
    {SDLK_KP_9, VK_NUMPAD0 + 9},     {SDLK_KP_MULTIPLY, VK_MULTIPLY},
    {SDLK_KP_PLUS, VK_ADD},          {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, VK_DECIMAL},    {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_F1, VK_F1},                {SDLK_F2, VK_F2},
    {SDLK_F3, VK_F3},                {SDLK_F4, VK_F4},
    {SDLK_F5, VK_F5},                {SDLK_F6, VK_F6},
    {SDLK_F7, VK_F7},                {SDLK_F8, VK_F8},
    {SDLK_F9, VK_F9},                {SDLK_F10, VK_F10},
    {SDLK_F11, VK_F11},              {SDLK_F12, VK_F12},
    {SDLK_SEMICOLON, VK_OEM_1},      {SDLK_EQUALS, VK_OEM_PLUS},
    {SDLK_COMMA, VK_OEM_COMMA},      {SDLK_MINUS, VK_OEM_MINUS},
    {SDLK_PERIOD, VK_OEM_PERIOD},    {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3},      {SDLK_LEFTBRACKET, VK_OEM_4},
    {SDLK_BACKSLASH, VK_OEM_5},      {SDLK_RIGHTBRACKET, VK_OEM_6},
    {SDLK_QUOTE, VK_OEM_7},
};

// 0 for keys the game has no code for.
WPARAM VirtualKey(const SDL_Keysym& key) {
  // The digit row gives digits whatever the layout prints on it (AZERTY's "&é\"'...").
  if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
    return '1' + (key.scancode - SDL_SCANCODE_1);
  if (key.scancode == SDL_SCANCODE_0) return '0';
  for (const KeyCode& code : kKeyCodes)
    if (code.sym == key.sym) return code.vk;
  // Letters follow the layout (AZERTY's A is where QWERTY has Q) ...
  if (key.sym >= 'a' && key.sym <= 'z') return 'A' + (key.sym - 'a');
  // ... and on layouts without Latin letters the key's position decides.
  if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
    return 'A' + (key.scancode - SDL_SCANCODE_A);
  return 0;
}

// One WM_CHAR per character of the UTF-8 text; characters beyond Latin-1 have no place in
// the game's fonts and are dropped, as are broken sequences.
void AppendCharacters(const char* text, std::size_t length, std::vector<Message>& out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::size_t i = 0;
  while (i < length) {
    unsigned lead = bytes[i];
    std::size_t count = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2
                                     : lead >= 0xE0 && lead < 0xF0   ? 3
                                     : lead >= 0xF0 && lead < 0xF5   ? 4
                                                                     : 0;
    if (count == 0 || i + count > length) {
      ++i;
      continue;
    }
    std::uint32_t code = count == 1 ? lead : lead & (0x7F >> count);
    bool valid = true;
    for (std::size_t k = 1; k < count; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) valid = false;
      code = code << 6 | (bytes[i + k] & 0x3F);
    }
    if (!valid) {
      ++i;
      continue;
    }
    // Latin-1 takes one or two bytes; a longer form of a small code is not a character.
    if (count <= 2 && code <= 0xFF) out.push_back({WM_CHAR, code, 0});
    i += count;
  }
}

// Screen windows that are open, and so pump SDL's events.
int g_openScreenWindows = 0;

class SdlWindow final : public Window {
 public:
  explicit SdlWindow(SDL_Window* window) : window_(window), id_(SDL_GetWindowID(window)) {
    ++g_openScreenWindows;
    SDL_GetWindowSize(window_, &width_, &height_);
    SDL_StartTextInput();
  }
  // The video subsystem stays up for the rest of the process: quitting it unloads the X
  // libraries, and the memory they keep could no longer be told from our own leaks.
  ~SdlWindow() override { Close(); }

  void Destroy() override {
    if (destroyed_) return;
    destroyed_ = true;
    // The procedure releases the device on WM_DESTROY, while its window still exists.
    Send(WM_DESTROY);
    Close();
  }
  bool IsDestroyed() const override { return destroyed_; }
  void ShowCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
  bool LeftButtonHeld(int& x, int& y) const override {
    return (SDL_GetMouseState(&x, &y) & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
  }
  void ClientSize(int& width, int& height) const override {
    if (window_) {
      SDL_GetWindowSize(window_, &width, &height);
    } else {
      width = width_;
      height = height_;
    }
  }
  bool IsHeadless() const override { return false; }

  SDL_Window* handle() const { return window_; }

 protected:
  void PumpEvents(int timeoutMs) override {
    SDL_Event event;
    int got = timeoutMs > 0 && !HasQueued() ? SDL_WaitEventTimeout(&event, timeoutMs)
                                            : SDL_PollEvent(&event);
    std::vector<Message> messages;
    for (; got; got = SDL_PollEvent(&event)) {
      // A destroyed window gets no more messages; its events are only drained. So are
      // the events of windows that are not ours.
      if (destroyed_ || (event.type == SDL_WINDOWEVENT && event.window.windowID != id_)) continue;
      TranslateEvent(event, messages);
    }
    for (const Message& message : messages) Enqueue(message);
  }

 private:
  void Close() {
    if (!window_) return;
    SDL_GetWindowSize(window_, &width_, &height_);
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    --g_openScreenWindows;
  }

  SDL_Window* window_;
  Uint32 id_;
  int width_ = 0, height_ = 0;
  bool destroyed_ = false;
};

}  // namespace

void TranslateEvent(const SDL_Event& event, std::vector<Message>& out) {
  switch (event.type) {
    case SDL_KEYDOWN: {
      WPARAM vk = VirtualKey(event.key.keysym);
      if (vk == 0) return;
      if (vk == VK_RETURN && (event.key.keysym.mod & KMOD_ALT)) {
        // One display-mode switch per press: holding the keys must not flip it back and forth.
        if (!event.key.repeat) out.push_back({WM_SYSKEYDOWN, VK_RETURN, 0});
        return;
      }
      out.push_back({WM_KEYDOWN, vk, 0});
      // These keys type control characters; their key codes are those characters.
      if (vk == VK_BACK || vk == VK_RETURN || vk == VK_ESCAPE) out.push_back({WM_CHAR, vk, 0});
      return;
    }
    case SDL_TEXTINPUT:
      AppendCharacters(event.text.text, strnlen(event.text.text, sizeof event.text.text), out);
      return;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) {
        LPARAM position = static_cast<LPARAM>(event.button.x & 0xFFFF) |
                          static_cast<LPARAM>(event.button.y & 0xFFFF) << 16;
        out.push_back({WM_LBUTTONUP, 0, position});
      }
      return;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back({WM_ACTIVATEAPP, 1, 0}); return;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back({WM_ACTIVATEAPP, 0, 0}); return;
        case SDL_WINDOWEVENT_EXPOSED: out.push_back({WM_PAINT, 0, 0}); return;
        case SDL_WINDOWEVENT_CLOSE: out.push_back({WM_CLOSE, 0, 0}); return;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          // The picture is drawn at the window's own pixel size.
          int width = event.window.data1, height = event.window.data2;
          if (SDL_Window* window = SDL_GetWindowFromID(event.window.windowID))
            SDL_GL_GetDrawableSize(window, &width, &height);
          out.push_back({WM_SIZE, 0,
                         static_cast<LPARAM>(width & 0xFFFF) | static_cast<LPARAM>(height & 0xFFFF) << 16});
          return;
        }
        default: return;
      }
    case SDL_QUIT:
      out.push_back({WM_CLOSE, 0, 0});
      return;
    default:
      return;
  }
}

std::unique_ptr<Window> CreateScreenWindow(const WindowDesc& desc, std::string* why) {
  const auto fail = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return nullptr;
  };
  // The quit signals are ours (InstallQuitSignals), and closing the window is a WM_CLOSE
  // only: without these SDL would add an SDL_QUIT and a second WM_CLOSE.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("SDL video: ") + SDL_GetError());
  // Where no display opens SDL falls back on drivers that draw into memory: a game window
  // there would run unseen until killed.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && !(asked && *asked) && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const char* display = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if (display && *display) return fail(std::string("cannot open the display ") + display);
    if (wayland && *wayland) return fail(std::string("cannot open the Wayland display ") + wayland);
    return fail("no display (DISPLAY is not set)");
  }
  SDL_Window* window = SDL_CreateWindow(desc.title.c_str(), 0, 0, desc.width, desc.height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (!window) return fail(std::string("SDL window: ") + SDL_GetError());
  return std::make_unique<SdlWindow>(window);
}

void ApplyMinimumSize(Window& window) {
  MinMaxInfo info;
  window.Send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  if (SDL_Window* handle = ScreenWindowHandle(window);
      handle && info.minTrackWidth > 0 && info.minTrackHeight > 0)
    SDL_SetWindowMinimumSize(handle, info.minTrackWidth, info.minTrackHeight);
}

bool ScreenWindowPumps() { return g_openScreenWindows > 0; }

SDL_Window* ScreenWindowHandle(Window& window) {
  auto* screen = dynamic_cast<SdlWindow*>(&window);
  return screen ? screen->handle() : nullptr;
}
