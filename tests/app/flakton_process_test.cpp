// The game binary itself on the display: it opens its window and runs its loop; a quit
// signal ends it through the normal shutdown, which leaves the settings file in its
// working directory; damaged packs, a missing display and --help are met as a player
// would meet them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.h"
#include "app/shell.h"
#include "input/input.h"
#include "support/run_captured.h"
#include "support/x_server.h"
#include "support/temp_dir.h"
#include "game_process.h"
#include "x_windows.h"

using test_support::TempDir;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts the game in dir, waits for its window and ends it with SIGTERM: its exit code.
int RunUntilTheWindowThenTerminate(Game& game) {
  EXPECT_TRUE(game.started());
  const bool shown = game.WaitForWindow(kWindowTitle);
  EXPECT_TRUE(shown) << "the game window never appeared: " << game.errors();
  game.Signal(SIGTERM);
  return game.Wait();
}

class QuitSignal : public ::testing::TestWithParam<int> {};

}  // namespace

// The handlers are in place before the window opens: a signal sent the moment it shows
// still saves the settings. SIGHUP (the terminal or session closing) does as SIGTERM does.
TEST_P(QuitSignal, EndsTheGameTheMomentItsWindowShowsAndKeepsItsSettings) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  Game game({"m3", "b16", "r75"}, dir.path());
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.WaitForWindow(kWindowTitle)) << game.errors();
  ASSERT_TRUE(game.Signal(GetParam()));
  EXPECT_EQ(game.Wait(), 0) << game.errors();

  const std::vector<unsigned char> bytes = test_support::ReadFileBytes(dir.File(kSettingsFileName));
  ASSERT_EQ(bytes.size(), 68u);
  EXPECT_EQ(bytes[8], 3);    // display mode
  EXPECT_EQ(bytes[4], 0);    // 16-bit colour
  EXPECT_EQ(bytes[44], 75);  // refresh rate
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& info) {
  return info.param == SIGTERM ? "Term" : info.param == SIGINT ? "Int" : "Hup";
});

TEST(FlaktonProcess, HelpPrintsTheSwitchesAndStartsNothing) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"m2", "--help", "b16"}}) {
    TempDir dir;
    std::vector<std::string> argv{GameProgram()};
    argv.insert(argv.end(), args.begin(), args.end());
    test_support::SpawnOptions options;
    options.extraEnv = GameEnvironment();
    options.workingDir = dir.path();
    const test_support::CapturedRun run = test_support::RunCaptured(argv, options, 60);
    EXPECT_EQ(run.exitCode, 0) << args[0];
    EXPECT_EQ(run.out.rfind("usage: flakton [m<mode>] [b16|b32] [r<rate>]\n", 0), 0u) << run.out;
    EXPECT_FALSE(fs::exists(dir.File(kSettingsFileName))) << "the game did not run";
  }
}

TEST(FlaktonProcess, WithoutADisplayItSaysWhyAndFails) {
  const struct {
    std::vector<std::string> env;
    std::string says;
  } cases[] = {
      {{"DISPLAY=", "WAYLAND_DISPLAY="}, "FLAKTON cannot open its window: no display (DISPLAY is not set)\n"},
      {{"DISPLAY=:9999", "WAYLAND_DISPLAY="}, "FLAKTON cannot open its window: cannot open the display :9999\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    test_support::SpawnOptions options;
    options.extraEnv = GameEnvironment(c.env);
    options.workingDir = dir.path();
    const test_support::CapturedRun run = test_support::RunCaptured({GameProgram()}, options, 60);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, kExitStartFailed) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

namespace {

// What stands in the working folder in place of a pack.
enum class Broken { EmptyTexturePack, TexturePackPipe, TexturePackFolder, MeshPackPipe, MeshPackEmpty };

struct BrokenCase {
  Broken what;
  const char* name;
};

class BrokenPack : public ::testing::TestWithParam<BrokenCase> {};

}  // namespace

// A pack in the working folder that cannot be used is named on standard error and the data
// folder's is used; a pipe in its place holds nothing up.
TEST_P(BrokenPack, InTheWorkingFolderGivesWayToTheDataFolders) {
  TempDir dir;
  const bool texture = GetParam().what <= Broken::TexturePackFolder;
  const std::string name = texture ? "Flakton.tpk" : "Flakton.mpk";
  const std::string path = dir.File(name);
  std::string says;
  switch (GetParam().what) {
    case Broken::EmptyTexturePack:
      test_support::WriteFileBytes(path, std::vector<std::uint8_t>{});
      says = name + " is damaged (not a texture pack the game can read)";
      break;
    case Broken::MeshPackEmpty:
      test_support::WriteFileBytes(path, std::vector<std::uint8_t>{});
      says = name + " is damaged (not a compound file the store can read)";
      break;
    case Broken::TexturePackPipe:
    case Broken::MeshPackPipe:
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      says = name + " is a pipe, not a file";
      break;
    case Broken::TexturePackFolder:
      fs::create_directory(path);
      says = name + " is a directory, not a file";
      break;
  }
  Game game({}, dir.path());
  EXPECT_EQ(RunUntilTheWindowThenTerminate(game), 0) << game.errors();
  EXPECT_NE(game.errors().find(says + "; trying " + BuildData(name) + "\n"), std::string::npos) << game.errors();
}

INSTANTIATE_TEST_SUITE_P(Packs, BrokenPack,
                         ::testing::Values(BrokenCase{Broken::EmptyTexturePack, "EmptyTexturePack"},
                                           BrokenCase{Broken::TexturePackPipe, "TexturePackPipe"},
                                           BrokenCase{Broken::TexturePackFolder, "TexturePackFolder"},
                                           BrokenCase{Broken::MeshPackPipe, "MeshPackPipe"},
                                           BrokenCase{Broken::MeshPackEmpty, "MeshPackEmpty"}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

class CutShort : public ::testing::TestWithParam<int> {};

}  // namespace

// Another program shortens the packs while the game reads them: the game goes on (with the
// data folder's textures, or with meshes missing) and never faults.
TEST_P(CutShort, PacksShortenedWhileTheGameLoadsThemAreNeverAFault) {
  TempDir dir;
  for (const char* name : {"Flakton.tpk", "Flakton.mpk"}) fs::copy_file(BuildData(name), dir.File(name));
  Game game({}, dir.path());
  ASSERT_TRUE(game.started());
  std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
  fs::resize_file(dir.File("Flakton.tpk"), 100000);
  fs::resize_file(dir.File("Flakton.mpk"), 100000);
  EXPECT_EQ(RunUntilTheWindowThenTerminate(game), 0) << game.errors();
}

INSTANTIATE_TEST_SUITE_P(AfterMilliseconds, CutShort, ::testing::Values(0, 150, 600));

// With no usable texture pack at all the game cannot start: the box says which file is
// wrong and how, standard error says the same, and the exit code is not 0. (A data folder
// of its own: the game looks for one beside the folder its program is in.)
TEST(FlaktonProcess, ADamagedTexturePackIsAFatalErrorThatNamesTheFile) {
  TempDir dir;
  fs::create_directories(dir.File("bin"));
  fs::create_directories(dir.File("data"));
  fs::create_directories(dir.File("run"));
  const std::string program = dir.File("bin/flakton");
  std::error_code error;
  fs::create_hard_link(GameProgram(), program, error);
  if (error) fs::copy_file(GameProgram(), program);
  test_support::WriteFileBytes(dir.File("data/Flakton.tpk"), std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'p', 'a', 'c', 'k'});

  Game game({}, dir.File("run"), program);
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.WaitForWindow("Flakor3D")) << "no error box: " << game.errors();
  EXPECT_EQ(game.CloseWindowAndWait("Flakor3D"), kExitStartFailed);
  EXPECT_NE(game.errors().find("Flakor3D: Couldn't load game textures: " + dir.File("data/Flakton.tpk") +
                               " is damaged (not a texture pack the game can read).\n"),
            std::string::npos)
      << game.errors();
}

// The demo run on the display without sound (no sound driver can open a device) or input
// devices: the sound's error goes to standard error, not into a box that waits for a
// click, and the run plays for its seconds,
// leaves the PNG of its back buffer at each time asked for (one asked for after the end is
// named as missed), and prints its frame rates and, with --stats, the device's work per
// frame. The shot's file name carries letters of the display switches, which it must not set.
TEST(FlaktonProcess, ADemoRunPrintsItsFrameRatesAndTakesItsScreenshots) {
  TempDir dir;
  const std::string shot = dir.File("m3b16.png");
  test_support::SpawnOptions options;
  options.extraEnv = GameEnvironment({"ALSOFT_DRIVERS=no-such-driver"});
  options.workingDir = dir.path();
  const test_support::CapturedRun run = test_support::RunCaptured(
      {GameProgram(), "m0", "--demo", "LEVEL101", "--seconds", "2.5", "--seed", "5", "--shot",
       "0.5:" + shot, "--shot", "40:late.png", "--stats"},
      options, 120);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.err;

  const std::regex shape(
      "frames ([0-9]+) seconds ([0-9.]+) fps ([0-9.]+) min ([0-9.]+) p1 ([0-9.]+) rss ([0-9.]+)\n"
      "stats frames ([0-9]+) draw calls per frame ([0-9.]+) state changes per frame ([0-9.]+) "
      "primitives per frame ([0-9]+)\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(run.out, m, shape)) << run.out;
  EXPECT_GT(std::stoi(m[1]), 10);
  EXPECT_GE(std::stod(m[2]), 2.5);
  EXPECT_LT(std::stod(m[2]), 30.0);  // the last frame may be slow on a loaded machine
  EXPECT_GT(std::stod(m[3]), 0.0);
  EXPECT_LE(std::stod(m[4]), std::stod(m[5]));  // the slowest frame is no faster than the slowest 1 %
  EXPECT_LE(std::stod(m[5]), std::stod(m[3]) * 1.0001);
  EXPECT_GT(std::stod(m[6]), 1.0);
  EXPECT_EQ(m[7], m[1]);  // every frame of the run presented a picture
  EXPECT_GT(std::stod(m[10]), std::stod(m[8]));  // a mission's draws are more than one triangle each
  EXPECT_NE(run.err.find("the run ended before the screenshot at 40.00 s (late.png)"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Flakor: Error initializing DirectSound.\n"), std::string::npos) << run.err;

  // A 640 × 480 PNG: mode 0 of the command line, not mode 3 of the file name.
  const std::vector<unsigned char> png = test_support::ReadFileBytes(shot);
  ASSERT_GT(png.size(), 33u);
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
  auto be32 = [&](std::size_t at) {
    return std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 | std::uint32_t(png[at + 2]) << 8 | png[at + 3];
  };
  EXPECT_EQ(be32(16), 640u);
  EXPECT_EQ(be32(20), 480u);
  EXPECT_FALSE(fs::exists(dir.File("late.png")));
}

TEST(FlaktonProcess, ABadLongSwitchIsNamedAndStartsNothing) {
  TempDir dir;
  test_support::SpawnOptions options;
  options.extraEnv = GameEnvironment();
  options.workingDir = dir.path();
  const test_support::CapturedRun run =
      test_support::RunCaptured({GameProgram(), "--demo", "LEVEL999"}, options, 60);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("flakton: --demo: no mission LEVEL999"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir.File(kSettingsFileName)));
}

namespace {

// xdotool, run with an argument vector: what it printed, or nothing when it failed.
std::string Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  test_support::SpawnOptions options;
  options.quietErrors = true;
  const test_support::ProgramRun run = test_support::RunProgram(argv, options);
  return run.started && run.exitCode == 0 ? run.out : std::string();
}

}  // namespace

// A player's way through the menus of the real window to the controls page: Config Devices,
// "Fire weapons", then F pressed; the bindings file in the working folder names F for it.
TEST(FlaktonProcess, AControlPressedOnTheControlsPageIsWrittenToTheBindingsFile) {
  if (Xdotool({"version"}).empty()) GTEST_SKIP() << "xdotool is not installed";
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // In a window: full screen needs a window manager that the test display lacks.
  const Settings saved = g_Settings;
  g_Settings = Settings{};
  g_Settings.fullScreen = 0;
  ASSERT_EQ(SaveSettings(dir.File(kSettingsFileName)), S_OK);
  g_Settings = saved;

  // An X server of the test's own: the windows of tests running beside it can neither take
  // its keys nor its focus.
  test_support::PrivateXServer display(800, 600);
  ASSERT_TRUE(display.started()) << "no Xvfb";
  // The pointer stays off the window, so that only the keys move the highlight.
  Xdotool({"mousemove", "8000", "8000"});
  auto started = std::make_unique<Game>(std::vector<std::string>{}, dir.path());
  for (int i = 0; i < 1200 && !XWindowShown(kWindowTitle, started->pid()); ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(started && XWindowShown(kWindowTitle, started->pid())) << "the game window never appeared";
  Game& game = *started;
  std::istringstream found(Xdotool({"search", "--onlyvisible", "--pid", std::to_string(game.pid()), "--name", "^FLAKTON"}));
  std::string window;
  ASSERT_TRUE(std::getline(found, window)) << "no window id";
  // Well over a frame between keys, also on a loaded machine: the menus step once a frame.
  // The window has the focus, or the game, inactive, would run no frames.
  Xdotool({"windowfocus", window});
  auto keys = [&window](std::initializer_list<const char*> names, std::chrono::milliseconds pause) {
    for (const char* name : names) {
      Xdotool({"key", "--window", window, name});
      std::this_thread::sleep_for(pause);
    }
  };
  // Any key ends the intro once it runs; on the main menu ("New Game" highlighted) Left
  // does nothing. Ten of them cover a slow start.
  keys({"Left", "Left", "Left", "Left", "Left", "Left", "Left", "Left", "Left", "Left"}, 1s);
  // Options, Input Menu, Config Devices, then "Fire weapons" two rows under "Turn".
  keys({"Down", "Down", "Down", "Down", "Return", "Down", "Down", "Return", "Down", "Return", "Down", "Down",
        "Return"},
       1200ms);
  keys({"f"}, 0ms);
  const std::string bindings = dir.File(kBindingsFileName);
  std::string text;
  for (int i = 0; i < 600 && text.find("\ngame keyboard 11 F\n") == std::string::npos; ++i) {
    std::this_thread::sleep_for(100ms);
    text = fs::exists(bindings) ? test_support::ReadFileText(bindings) : std::string();
  }
  EXPECT_NE(text.find("\ngame keyboard 11 F\n"), std::string::npos) << text;
  // Space now works nothing in the game; W still changes weapons.
  EXPECT_EQ(text.find("game keyboard 11 Space"), std::string::npos) << text;
  EXPECT_NE(text.find("\ngame keyboard 14 W\n"), std::string::npos) << text;
  game.Signal(SIGTERM);
  EXPECT_EQ(game.Wait(), 0) << game.errors();
}

