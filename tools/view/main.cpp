// flakton-view: the game's meshes and mission scenes, drawn by the game's own device, packs
// and loaders, for the people who make the art.
//   flakton-view [--data DIR]                          the meshes of the pack, one at a time
//   flakton-view [--data DIR] --sheet OUT.png          every mesh in one labelled grid
//   flakton-view [--data DIR] --mission FILE|LEVELeMM [--shot OUT.png]
//                                                      a mission's scene from the gun
// The packs come from DIR (or the working directory), else from the data folder.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "mission/catalogue.h"
#include "mission/pack.h"
#include "platform/file.h"
#include "platform/leak_check.h"
#include "platform/window.h"
#include "view.h"

using namespace view;

namespace {

constexpr int kExitUsage = 2;
constexpr int kMeshWindowWidth = 800, kMeshWindowHeight = 600;
// The game's own window.
constexpr int kMissionWindowWidth = 640, kMissionWindowHeight = 480;

int Usage() {
  std::fputs(
      "usage: flakton-view [--data DIR]                   browse the meshes of Flakton.mpk\n"
      "       flakton-view [--data DIR] --sheet OUT.png   every mesh in one labelled grid\n"
      "       flakton-view [--data DIR] --mission FILE|LEVELeMM [--shot OUT.png]\n"
      "                                                   a mission's scene from the gun\n"
      "       flakton-view [--data DIR] --flight TYPE [--seconds N] [--kill-at T] [--shot T:FILE]...\n"
      "                                                   one aircraft flying, attacking and dying\n",
      stderr);
  return kExitUsage;
}

struct Options {
  std::string data, sheet, mission, shot;
  std::string flight;
  FlightOptions flightOptions;
};

bool ParseNumber(const char* text, float& value) {
  char* end = nullptr;
  value = std::strtof(text, &end);
  return end != text && *end == '\0' && std::isfinite(value) && value >= 0;
}

// --flight TYPE [--seconds N] [--kill-at T] [--shot T:FILE]...
bool ParseFlightOption(int argc, char** argv, int& i, Options& options) {
  FlightOptions& f = options.flightOptions;
  if (i + 1 >= argc) return false;
  const char* value = argv[++i];
  if (std::strcmp(argv[i - 1], "--seconds") == 0) return ParseNumber(value, f.seconds);
  if (std::strcmp(argv[i - 1], "--kill-at") == 0) return ParseNumber(value, f.killAt);
  const char* colon = std::strchr(value, ':');
  if (!colon || colon[1] == '\0') return false;
  float t = 0;
  if (!ParseNumber(std::string(value, colon).c_str(), t)) return false;
  f.shots.push_back({t, colon + 1});
  return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--flight") == 0) {
      if (i + 1 >= argc || !options.flight.empty()) return false;
      options.flight = argv[++i];
      continue;
    }
    const bool flightOption = std::strcmp(argv[i], "--seconds") == 0 || std::strcmp(argv[i], "--kill-at") == 0 ||
                              (std::strcmp(argv[i], "--shot") == 0 && !options.flight.empty());
    if (flightOption) {
      if (options.flight.empty() || !ParseFlightOption(argc, argv, i, options)) return false;
      continue;
    }
    std::string* value = nullptr;
    if (std::strcmp(argv[i], "--data") == 0) value = &options.data;
    if (std::strcmp(argv[i], "--sheet") == 0) value = &options.sheet;
    if (std::strcmp(argv[i], "--mission") == 0) value = &options.mission;
    if (std::strcmp(argv[i], "--shot") == 0) value = &options.shot;
    if (!value || i + 1 >= argc || !value->empty() || argv[i + 1][0] == '\0') return false;
    *value = argv[++i];
  }
  if (!options.flight.empty()) {
    options.flightOptions.type = FlightType(options.flight);
    return options.flightOptions.type >= 0 && options.sheet.empty() && options.mission.empty();
  }
  if (!options.shot.empty() && options.mission.empty()) return false;
  return options.sheet.empty() || options.mission.empty();
}

// "LEVELeMM" (any letter case): episode e, mission MM.
bool CatalogueName(const std::string& name, int& episode, int& mission) {
  if (name.size() != 8 || strncasecmp(name.c_str(), "LEVEL", 5) != 0) return false;
  for (std::size_t i = 5; i < 8; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  episode = name[5] - '0';
  mission = (name[6] - '0') * 10 + (name[7] - '0');
  return true;
}

std::unique_ptr<Window> OpenWindow(int width, int height, std::unique_ptr<Device>& device) {
  std::string why;
  std::unique_ptr<Window> window = CreateScreenWindow({"flakton-view", width, height}, &why);
  if (!window) {
    std::fprintf(stderr, "flakton-view: no window: %s\n", why.c_str());
    return nullptr;
  }
  PresentParameters p;
  p.backBufferWidth = std::uint32_t(width);
  p.backBufferHeight = std::uint32_t(height);
  HRESULT hr = E_FAIL;
  device = CreateGLDevice(*window, p, &hr);
  if (!device) {
    std::fprintf(stderr, "flakton-view: no OpenGL 3.3 device (0x%08X)\n", unsigned(hr));
    window->Destroy();
    return nullptr;
  }
  return window;
}

}  // namespace

static int RunViewer(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  namespace fs = std::filesystem;
  std::error_code error;
  // Everything named on the command line is taken from where the viewer was started;
  // screenshots go there too.
  const std::string startFolder = fs::current_path(error).string();
  const std::string sheet = options.sheet.empty() ? "" : fs::absolute(options.sheet, error).string();
  const std::string shot = options.shot.empty() ? "" : fs::absolute(options.shot, error).string();
  for (auto& [time, path] : options.flightOptions.shots) path = fs::absolute(path, error).string();

  std::string script, title;
  int episode = 0, mission = 0;
  const bool fromCatalogue = !options.mission.empty() && !fs::exists(options.mission, error) &&
                             CatalogueName(options.mission, episode, mission);
  if (!options.mission.empty() && !fromCatalogue) {
    std::string problem;
    if (FAILED(ReadWholeFile(options.mission, kMaxPackScriptBytes, script, &problem))) {
      std::fprintf(stderr, "flakton-view: %s\n", problem.c_str());
      return 1;
    }
    title = fs::path(options.mission).filename().string();
  }

  if (!options.data.empty()) {
    fs::current_path(options.data, error);
    if (error) {
      std::fprintf(stderr, "flakton-view: cannot work in %s: %s\n", options.data.c_str(), error.message().c_str());
      return 1;
    }
  }
  // The mission pack is looked for where the packs are.
  if (fromCatalogue) {
    FindMissionScript(episode, mission, script);
    title = MissionScriptName(episode, mission);
    if (script.empty()) {
      std::fprintf(stderr, "flakton-view: no script %s, built in or in levels.dat\n", title.c_str());
      return 1;
    }
  }

  if (!options.flight.empty() && !options.flightOptions.shots.empty())
    return FlyAircraft(nullptr, nullptr, options.flightOptions, startFolder);
  if (!sheet.empty()) return WriteMeshSheet(sheet);
  if (!shot.empty()) return WriteMissionShot(script, title, shot);

  std::unique_ptr<Device> device;
  const bool missionView = !options.mission.empty() || !options.flight.empty();
  std::unique_ptr<Window> window =
      missionView ? OpenWindow(kMissionWindowWidth, kMissionWindowHeight, device)
                  : OpenWindow(kMeshWindowWidth, kMeshWindowHeight, device);
  if (!window) return 1;
  // A terminal's Ctrl+C or a kill ends the viewer like Escape does.
  InstallQuitSignals(*window);
  const int status = !options.flight.empty() ? FlyAircraft(window.get(), device.get(), options.flightOptions, startFolder)
                     : missionView            ? BrowseMission(*window, *device, script, title, startFolder)
                                              : BrowseMeshes(*window, *device, startFolder);
  // The device lets go of the window before the window goes.
  device.reset();
  RemoveQuitSignals();
  window->Destroy();
  return status;
}

int main(int argc, char** argv) {
  int result = RunViewer(argc, argv);
  CheckForLeaksNow();
  return result;
}
