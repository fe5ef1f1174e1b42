// The window procedure: window-system messages become the shell's actions.
#include "app/demo.h"
#include "app/settings.h"
#include "app/shell_local.h"
#include "audio/music.h"

namespace {

// Resizing, moving, the system menu and monitor power-down would disturb the game's
// display; the game ignores them.
bool SwallowedCommand(WPARAM command) {
  switch (command & 0xFFF0) {
    case SC_MAXIMIZE:
    case SC_SIZE:
    case SC_MOVE:
    case SC_KEYMENU:
    case SC_MONITORPOWER:
      return true;
    default:
      return false;
  }
}

void Paint() {
  if (g_GameState == GS_LOADING) {
    if (g_ShellHooks.drawScene) g_ShellHooks.drawScene(Scene::LoadingNotice);
    return;
  }
  if (!g_bReady || !g_pd3dDevice) return;
  if (g_ShellHooks.drawScene) g_ShellHooks.drawScene(Scene::World);
  g_pd3dDevice->Present();
}

void Toggle(std::int32_t& flag) { flag = !flag; }

}  // namespace

void SetActive(Window& window, bool active) {
  g_bActive = active;
  g_bCursorVisible = !active;
  window.ShowCursor(!active);
  if (active) {
    g_AppTimer.Start();
  } else {
    g_AppTimer.Stop();
  }
}

LRESULT MsgProc(Window& window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
    case WM_SIZE:
    case WM_ACTIVATEAPP:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONUP:
      // The window's picture may be gone or about to change: a still one is drawn again.
      RedrawPicture();
      break;
    default:
      break;
  }
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_LBUTTONUP:
    case WM_ACTIVATEAPP:
      NoteActivity(SystemClock().Now());
      break;
    default:
      break;
  }
  switch (message) {
    case WM_DESTROY:
      AppCleanup();
      window.PostQuit(0);
      g_bReady = 0;
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SIZE:
      // The window was resized or maximised: the picture follows at its own pixel size.
      if (FAILED(ResizeDisplay(std::uint32_t(lParam & 0xFFFF), std::uint32_t(lParam >> 16 & 0xFFFF))))
        window.Post(WM_CLOSE);
      return 0;
    case WM_ACTIVATEAPP:
      // A demo run (an attract screen, a benchmark) goes on behind other windows.
      SetActive(window, wParam != 0 || DemoRunning());
      return 0;
    case WM_SETCURSOR:
      window.ShowCursor(g_bCursorVisible != 0);
      return 1;
    case WM_GETMINMAXINFO:
      if (auto* info = reinterpret_cast<MinMaxInfo*>(lParam)) {
        info->minTrackWidth = kMinTrackWidth;
        info->minTrackHeight = kMinTrackHeight;
      }
      return 0;
    case WM_KEYDOWN:
    case WM_LBUTTONUP: {
      // A key or a click ends a demo run, and does nothing else.
      if (DemoRunning()) {
        EndDemo(window);
        return 0;
      }
      // A click is a key without a key code: it dismisses screens like any key.
      const bool click = message == WM_LBUTTONUP;
      const WPARAM key = click ? 0 : wParam;
      if (key == VK_F5) Toggle(g_Settings.showFrameRate);
      if (key == VK_F6) Toggle(g_Settings.showMakerCaption);
      HandleStateKey(key, click);
      return 0;
    }
    case WM_CHAR:
      HandleStateCharacter(wParam);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+Enter: between window and full screen at the chosen mode. On success the video
      // menu marks the new mode; a failed switch ends the game.
      if (wParam == VK_RETURN) {
        if (FAILED(SwitchDisplayMode(!g_Settings.fullScreen, g_Settings.displayMode,
                                     g_Settings.colorDepth))) {
          window.Post(WM_CLOSE);
        } else {
          RelabelMenus();
        }
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      if (SwallowedCommand(wParam)) return 1;
      break;
    case MM_MCINOTIFY:
      HandleMusicNotice(window, wParam, lParam, g_Settings.randomTrackOrder != 0);
      return 0;
    default:
      break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}
