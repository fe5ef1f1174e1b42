// The start-up error boxes.
#include <array>
#include <string>

#include "app/shell_local.h"
#include "platform/system.h"

namespace {

constexpr char kErrorBoxTitle[] = "Flakor3D";

struct ErrorText {
  std::string_view debug;  // for the developer
  std::string_view box;    // for the player
};

// By error code, from 1. Where the texts named the system's parts (the DirectX SDK and
// its libraries) they name what the player has here: the OpenGL driver.
constexpr std::array<ErrorText, 6> kErrorTexts = {{
    {"Could not create Direct3D\n",
     "Could not create Direct3D.\n\nPlease make sure you have the latest OpenGL\ndriver "
     "installed on your system."},
    {"Could not create a Direct3D device\n",
     "Could not create a Direct3D device. Your\ngraphics accelerator is not sufficient to\nrun "
     "this demo, or your desktop is using\na color format that cannot be accelerated by\nyour "
     "graphics card (try 16-bit mode)."},
    {"Could not load textures\n",
     "Couldn't load game textures.\n\nEither your graphics hardware does not have\nsufficient "
     "resources, or the OpenGL driver was\nnot properly installed."},
    {"Could not load .x models\n",
     "Couldn't load game geometry.\n\nEither your graphics hardware does not have\nsufficient "
     "resources, or the OpenGL driver was\nnot properly installed."},
    {"Couldn't load create a d3d object\n",
     "Couldn't create display objects.\nYourr graphics hardware does not have\nsufficient "
     "resources to run this app."},
    {"Could not create input objects\n", "Could not create input objects."},
}};

void ShowErrorTexts(std::string_view debug, std::string_view box) {
  AppCleanup();
  if (g_pWindow) g_pWindow->ShowCursor(true);
  g_bCursorVisible = 1;
  DebugOutput(debug);
  ShowMessageBox(kErrorBoxTitle, box);
}

}  // namespace

void ShowError(ErrorCode code) {
  const auto index = static_cast<std::size_t>(code) - 1;
  if (index < kErrorTexts.size()) {
    ShowErrorTexts(kErrorTexts[index].debug, kErrorTexts[index].box);
  } else {
    // Not one of ours: say at least which code it was.
    const std::string text = "Error " + std::to_string(static_cast<int>(code));
    ShowErrorTexts(text, text);
  }
}

void ShowError(std::string_view text) {
  std::string line(text);
  if (line.empty() || line.back() != '\n') line += '\n';
  ShowErrorTexts(line, text);
}
