// FLAKTON played as a player plays it: the real game in its window, on an X display of the
// test's own (so that no other test's window takes the keyboard focus), driven by key
// presses through the X server's test extension (xdotool) and watched through what the
// window shows and the files the game leaves behind.
//
// Every step waits on something seen: the window, a new picture (frames drawn after the
// key), a picture unlike the one before (a new screen), a file. The times allowed are
// generous; on an idle machine a session takes a few seconds plus the mission's loading.
// FLAK_SESSION_TRACE=1 prints when each step saw what it waited for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.h"
#include "app/shell.h"
#include "mission/catalogue.h"
#include "mission/pack.h"
#include "store/saves.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/x_server.h"
#include "game_process.h"
#include "x_windows.h"

using test_support::TempDir;

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kXdotool = "/usr/bin/xdotool";
constexpr const char* kPython = "/usr/bin/python3";

// Seconds allowed for one step, and for a mission's loading, which takes ten seconds and
// more on a busy machine (this build checks every memory access).
constexpr double kStepSeconds = 60;
constexpr double kLoadSeconds = 180;

bool Installed(const char* program) { return ::access(program, X_OK) == 0; }

// Pixels whose colour moved by more than a faint flicker, in the part of the picture from
// (left, top) to before (right, bottom), as a share of that part.
struct Area {
  int left = 0, top = 0, right = 1 << 20, bottom = 1 << 20;
};
double ChangedShare(const XPicture& a, const XPicture& b, Area area = {}) {
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty() || a.width != b.width) return 1.0;
  area.right = std::min(area.right, a.width);
  area.bottom = std::min(area.bottom, a.height);
  std::size_t changed = 0, all = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x, ++all) {
      const std::size_t i = std::size_t(y) * std::size_t(a.width) + std::size_t(x);
      const std::uint32_t p = a.pixels[i], q = b.pixels[i];
      int most = 0;
      for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(int(p >> shift & 0xFF) - int(q >> shift & 0xFF)));
      if (most > 40) ++changed;
    }
  }
  return all ? double(changed) / double(all) : 1.0;
}

double BlackShare(const XPicture& picture) {
  if (picture.pixels.empty()) return 0;
  std::size_t black = 0;
  for (std::uint32_t p : picture.pixels)
    if ((p >> 16 & 0xFF) < 16 && (p >> 8 & 0xFF) < 16 && (p & 0xFF) < 16) ++black;
  return double(black) / double(picture.pixels.size());
}

// A new screen (another page, the mission's world, the title card) changes most of the
// picture; the smoke of a menu page or aircraft crossing the sky change little of it.
constexpr double kNewScreen = 0.3;
// The same screen in another frame: its background stands where it stood.
constexpr double kSameScreen = 0.15;

// Where a step that saw nothing leaves the last picture: a PPM named after the test, in
// the tests' folder.
std::string FailurePicture() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("session_") + (test ? test->test_suite_name() + std::string(".") + test->name() : "");
  for (char& c : name)
    if (c == '/') c = '_';
  return name + ".ppm";
}

void KeepPicture(const XPicture& picture) {
  std::vector<std::uint8_t> ppm;
  const std::string header = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
  ppm.assign(header.begin(), header.end());
  for (std::uint32_t p : picture.pixels)
    for (int shift : {16, 8, 0}) ppm.push_back(std::uint8_t(p >> shift));
  test_support::WriteFileBytes(FailurePicture(), ppm);
}

// The game on the test's display, played through its window.
class Session {
 public:
  Session(const std::string& display, const std::string& dir)
      : display_(display), game_({}, dir, GameProgram(), {"DISPLAY=" + display}) {}

  Game& game() { return game_; }

  // The window is up and has the keyboard: the game is active and draws its frames.
  ::testing::AssertionResult Open() {
    if (!game_.started()) return ::testing::AssertionFailure() << "the game did not start";
    const auto end = SteadyClock::now() + std::chrono::duration<double>(kStepSeconds);
    while ((window_ = FindXWindow(display_, kWindowTitle, game_.pid())) == 0) {
      if (!game_.running() || SteadyClock::now() > end)
        return ::testing::AssertionFailure() << "no game window: " << game_.errors();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!FocusXWindow(display_, window_)) return ::testing::AssertionFailure() << "the window takes no focus";
    return WaitFrames(2, "the first frames");
  }

  XPicture Picture() const { return GrabXWindow(display_, window_); }

  // Until `seen` holds for what the window shows; the failure names the step.
  ::testing::AssertionResult WaitFor(const std::function<bool(const XPicture&)>& seen, const std::string& what,
                                     double seconds = kStepSeconds) {
    const auto end = SteadyClock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      const XPicture now = Picture();
      if (!now.pixels.empty() && seen(now)) {
        last_ = now;
        if (std::getenv("FLAK_SESSION_TRACE")) std::fprintf(stderr, "%8.2f %s\n", std::chrono::duration<double>(SteadyClock::now() - born_).count(), what.c_str());
        return ::testing::AssertionSuccess();
      }
      if (!game_.running()) return ::testing::AssertionFailure() << "the game ended before " << what << ": " << game_.errors();
      if (SteadyClock::now() > end) {
        KeepPicture(now);
        return ::testing::AssertionFailure() << "no " << what << " after " << seconds << " s (the window's last "
                                             << "picture: " << FailurePicture() << ")";
      }
      // Often enough to see each frame of a busy machine, seldom enough to leave it to the game.
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  }

  // Until n pictures unlike the one before were shown. A key sent before this is then seen
  // by the game: the second new picture's frame began after the first was shown, and the
  // game takes every pending message between two frames.
  ::testing::AssertionResult WaitFrames(int n, const std::string& what) {
    XPicture before = Picture();
    for (int i = 0; i < n; ++i) {
      const ::testing::AssertionResult shown = WaitFor([&](const XPicture& p) { return p.pixels != before.pixels; }, what);
      if (!shown) return shown;
      before = last_;
    }
    return ::testing::AssertionSuccess();
  }

  // Until the window shows a screen other than the one it shows now.
  ::testing::AssertionResult WaitForNewScreen(const XPicture& from, const std::string& what,
                                              double seconds = kStepSeconds) {
    return WaitFor([&](const XPicture& p) { return ChangedShare(from, p) > kNewScreen; }, what, seconds);
  }

  // xdotool's key names ("Return", "Escape", "f"): pressed and released in turn.
  ::testing::AssertionResult Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args{kXdotool, "key", "--delay", "40"};
    args.insert(args.end(), keys.begin(), keys.end());
    return Xdotool(args);
  }
  ::testing::AssertionResult Hold(const std::string& key, bool down) {
    return Xdotool({kXdotool, down ? "keydown" : "keyup", key});
  }
  ::testing::AssertionResult Type(const std::string& text) {
    return Xdotool({kXdotool, "type", "--delay", "60", text});
  }
  // A key, then the frames that show what it did.
  ::testing::AssertionResult Press(const std::string& key) {
    if (::testing::AssertionResult sent = Keys({key}); !sent) return sent;
    return WaitFrames(3, "frames after " + key);
  }
  // A key that leads to another screen.
  ::testing::AssertionResult PressForNewScreen(const std::string& key, const std::string& what) {
    const XPicture before = Picture();
    if (::testing::AssertionResult sent = Keys({key}); !sent) return sent;
    return WaitForNewScreen(before, what);
  }

  // Waits for the game's end (the window closed from its menus): its exit code.
  int WaitForExit() {
    const int code = game_.WaitAtMost(kStepSeconds);
    EXPECT_NE(code, -1) << "the game did not end";
    return code;
  }

 private:
  ::testing::AssertionResult Xdotool(const std::vector<std::string>& args) {
    test_support::SpawnOptions options;
    options.extraEnv = {"DISPLAY=" + display_};
    options.quietOut = true;
    const test_support::ProgramRun run = test_support::RunProgram(args, options);
    if (run.exitCode != 0) return ::testing::AssertionFailure() << args[1] << " failed: " << run.exitCode;
    return ::testing::AssertionSuccess();
  }

  std::string display_;
  Game game_;
  unsigned long window_ = 0;
  XPicture last_;
  SteadyClock::time_point born_ = SteadyClock::now();
};

// ---- the files -------------------------------------------------------------------------

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}
std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= std::uint32_t(bytes[at + std::size_t(i)]) << (8 * i);
  return value;
}
void PutFloat(std::vector<std::uint8_t>& bytes, std::size_t at, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  Put32(bytes, at, bits);
}

// The settings a player has after choosing a window: the rest as a first start has them.
std::vector<std::uint8_t> WindowedSettings(std::int32_t skill) {
  std::vector<std::uint8_t> bytes(68, 0);
  const std::int32_t ints[12] = {0, 1, 1, 1, 0, 0, 32767, 1, skill, 0, 1, 0};
  for (std::size_t i = 0; i < 12; ++i) Put32(bytes, 4 * i, std::uint32_t(ints[i]));
  PutFloat(bytes, 48, 5.0f);
  PutFloat(bytes, 52, -1.0f);
  PutFloat(bytes, 56, 0.2f);
  Put32(bytes, 60, 1);
  PutFloat(bytes, 64, 1.0f);
  return bytes;
}

// 14 March 2026, 15:09:26 local time, in the save file's unit (100 ns since 1601).
constexpr std::uint64_t kSeedSaveTime = 134179745660000000ull;

void PutSave(std::vector<std::uint8_t>& file, int slot, std::uint32_t episode, std::uint32_t mission,
             std::uint32_t skill, std::uint32_t score, std::uint64_t time) {
  const std::size_t at = kSaveRecordBytes * std::size_t(slot);
  Put32(file, at, episode);
  Put32(file, at + 4, mission);
  Put32(file, at + 8, skill);
  Put32(file, at + 12, score);
  Put32(file, at + 16, std::uint32_t(time));
  Put32(file, at + 20, std::uint32_t(time >> 32));
}

// The Load Game rows as the game writes them from the file.
std::vector<std::string> LoadGameRows(const std::string& path) {
  std::vector<std::string> rows;
  for (int slot = 0; slot < kSaveSlots; ++slot) {
    std::string row;
    SlotLabel(slot, row, path);
    rows.push_back(row);
  }
  return rows;
}

std::string EmptyRow(int slot) {
  const std::string dots(50, '.');
  if (slot >= 15) return std::to_string(slot + 1) + ". [ Xmas Pack Empty]" + dots;
  return std::to_string(slot + 1) + ". [ Episode:" + std::to_string(slot / 5 + 1) + " Empty]" + dots;
}

// Each table of hiscore.dat read by python3-olefile, one line per table: the storage, N,
// then score, marker and name of each entry.
constexpr const char* kHiScoreLister = R"(
import sys, struct, olefile
ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
for k in range(1, 5):
    data = ole.openstream('Episode%d/Data' % k).read()
    n = struct.unpack_from('<I', data, 0)[0]
    line = ['Episode%d' % k, str(n)]
    for i in range(n):
        score, marker = struct.unpack_from('<II', data, 4 + 72 * i)
        name = data[12 + 72 * i:68 + 72 * i].split(b'\0')[0].decode('latin-1')
        line += [str(score), str(marker), name]
    print('|'.join(line))
)";

std::string ListHiScores(const std::string& path) {
  const test_support::ProgramRun run = test_support::RunProgram({kPython, "-c", kHiScoreLister, path});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  return run.out;
}

// The last mission of the episode as the data ships it, but with every aircraft in the air
// from the start: one nuke then ends it (the real one keeps some on the ground for minutes).
// Its level bonus, which winning it adds.
int WriteShortLastMission(const std::string& dir, int episode) {
  const int mission = kEpisodes[std::size_t(episode - 1)].missionCount;
  const std::string name = MissionScriptName(episode, mission);
  const std::string script = test_support::ReadFileText(std::string(FLAK_SOURCE_DIR) + "/data/missions/" + name + ".txt");
  EXPECT_FALSE(script.empty()) << name;
  const std::string allAtOnce = std::regex_replace(script, std::regex(R"((\bbirth[ \t]+)[^\r\n]*)"), "$1STARTUP");
  EXPECT_NE(allAtOnce, script);
  const PackScript scripts[] = {{name, allAtOnce}};
  EXPECT_EQ(BuildLevelPack(dir + "/" + kMissionPackName, scripts), S_OK);
  std::smatch bonus;
  EXPECT_TRUE(std::regex_search(script, bonus, std::regex(R"(bonusscores\s*\{\s*([0-9]+))"))) << name;
  return bonus.empty() ? 0 : std::stoi(bonus[1]);
}

bool HaveTools() { return Installed(kXvfb) && Installed(kXdotool); }

}  // namespace

// New Game, Episode I at Novice, a few seconds of the first mission with the gun firing,
// the pause menu, back to the main menu, a look at Load Game, and out through Exit. The
// first mission is not kept as a save (only games that reached mission 2 are), so Load Game
// leaves an empty save file behind and shows twenty empty rows; the settings file keeps the
// window and the skill the player chose.
TEST(PlayerSession, NewGameThePauseMenuAndOut) {
  if (!HaveTools()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempDir dir;
  test_support::WriteFileBytes(dir.File(kSettingsFileName), WindowedSettings(2));  // Pro
  test_support::PrivateXServer display(1280, 1024);
  ASSERT_TRUE(display.started()) << "Xvfb did not start";
  Session s(display.display(), dir.path());
  ASSERT_TRUE(s.Open());

  // The intro; any key leads to the main menu, where "New Game" is highlighted.
  ASSERT_TRUE(s.PressForNewScreen("space", "main menu"));
  const XPicture mainMenu = s.Picture();
  ASSERT_TRUE(s.Press("Return"));  // New Game
  ASSERT_TRUE(s.Press("Return"));  // "Skill level: Pro" becomes Novice
  ASSERT_TRUE(s.Press("Down"));
  ASSERT_TRUE(s.Keys({"Return"}));  // Episode I
  // The mission loads, its title card (black) shows, then the briefing over the world.
  ASSERT_TRUE(s.WaitFor([](const XPicture& p) { return BlackShare(p) > 0.9; }, "mission title", kLoadSeconds));
  // The world behind the briefing stands still until a key.
  ASSERT_TRUE(s.WaitFor([](const XPicture& p) { return BlackShare(p) < 0.5; }, "briefing"));

  // Play: the briefing goes, the gun fires for a while as the mission runs.
  ASSERT_TRUE(s.Keys({"Return"}));
  ASSERT_TRUE(s.WaitFrames(1, "mission in play"));  // the world moves again
  ASSERT_TRUE(s.Hold("space", true));
  const auto playStart = SteadyClock::now();
  ASSERT_TRUE(s.WaitFrames(10, "frames of play"));
  std::this_thread::sleep_until(playStart + std::chrono::seconds(2));
  ASSERT_TRUE(s.Hold("space", false));

  // Escape pauses; its "Main Menu" leads to the main menu, now with "Continue Game".
  // (The pause menu is drawn over the world: how much of it changes is the veil's business,
  // and a pause menu left alone is held still: its first picture is what shows it came.)
  ASSERT_TRUE(s.Keys({"Escape"}));
  ASSERT_TRUE(s.WaitFrames(1, "the pause menu"));
  ASSERT_TRUE(s.PressForNewScreen("Return", "main menu from the pause menu"));
  EXPECT_LT(ChangedShare(mainMenu, s.Picture()), kNewScreen) << "not the main menu";
  ASSERT_TRUE(s.Press("Down"));  // from "New Game" to "Load Game"
  EXPECT_FALSE(fs::exists(dir.File(kSaveFileName)));
  ASSERT_TRUE(s.Keys({"Return"}));
  // Opening Load Game reads the save file, creating it when there is none.
  const auto end = SteadyClock::now() + std::chrono::duration<double>(kStepSeconds);
  while (!fs::exists(dir.File(kSaveFileName)) && SteadyClock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(dir.File(kSaveFileName))) << "Load Game never opened";
  ASSERT_TRUE(s.WaitFrames(3, "Load Game page"));

  // Back to the main menu, Back again asks whether to exit, and "Yes" closes the window.
  ASSERT_TRUE(s.Press("Escape"));
  ASSERT_TRUE(s.Press("Escape"));  // the exit question, over the menu page
  ASSERT_TRUE(s.Keys({"Return"}));
  EXPECT_EQ(s.WaitForExit(), 0) << s.game().errors();

  const std::vector<std::uint8_t> settings = test_support::ReadFileBytes(dir.File(kSettingsFileName));
  ASSERT_EQ(settings.size(), 68u);
  EXPECT_EQ(Get32(settings, 0), 0u) << "the window";
  EXPECT_EQ(Get32(settings, 32), 1u) << "the skill the player chose: Novice";
  EXPECT_EQ(test_support::ReadFileBytes(dir.File(kSaveFileName)).size(), 0u) << "mission 1 is no save";
  const std::vector<std::string> rows = LoadGameRows(dir.File(kSaveFileName));
  for (int slot = 0; slot < kSaveSlots; ++slot) EXPECT_EQ(rows[std::size_t(slot)], EmptyRow(slot));
  EXPECT_FALSE(fs::exists(dir.File("hiscore.dat"))) << "no score was made";
}

namespace {

struct EpisodeCase {
  int episode;
  int slot;  // the save's Load Game row, 0-based
  const char* name;
};

void PrintTo(const EpisodeCase& c, std::ostream* out) { *out << c.name; }

class EpisodeEnd : public ::testing::TestWithParam<EpisodeCase> {};

}  // namespace

// From an autosave at the last mission of the episode, through its end: Load Game's row,
// the nuke code typed in play (all its aircraft are in the air, so the mission is won),
// "Mission completed", the episode's end, and the player's name typed into the high-score
// table, which hiscore.dat keeps.
TEST_P(EpisodeEnd, FromTheLastMissionsSaveToTheHighScoreTable) {
  if (!HaveTools()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  if (!Installed(kPython)) GTEST_SKIP() << "python3 is not installed";
  const EpisodeCase c = GetParam();
  const int lastMission = kEpisodes[std::size_t(c.episode - 1)].missionCount;
  TempDir dir;
  test_support::WriteFileBytes(dir.File(kSettingsFileName), WindowedSettings(1));
  const int levelBonus = WriteShortLastMission(dir.path(), c.episode);
  // The save to play from, and another episode's, which nothing here may change.
  std::vector<std::uint8_t> saves(kSaveFileBytes, 0);
  PutSave(saves, c.slot, std::uint32_t(c.episode), std::uint32_t(lastMission), 1, 25000, kSeedSaveTime);
  PutSave(saves, 5, 2, 4, 2, 7000, kSeedSaveTime);
  test_support::WriteFileBytes(dir.File(kSaveFileName), saves);

  test_support::PrivateXServer display(1280, 1024);
  ASSERT_TRUE(display.started()) << "Xvfb did not start";
  Session s(display.display(), dir.path());
  ASSERT_TRUE(s.Open());
  ASSERT_TRUE(s.PressForNewScreen("space", "main menu"));
  ASSERT_TRUE(s.Press("Down"));    // "Load Game"
  ASSERT_TRUE(s.Press("Return"));
  const XPicture listPage = s.Picture();  // a page of rows, as the high scores are shown
  // Down from the first row; Up from the first goes round to Back and then the last rows.
  const int downs = c.slot <= 10 ? c.slot : 0, ups = c.slot <= 10 ? 0 : kSaveSlots + 1 - c.slot;
  for (int i = 0; i < downs; ++i) ASSERT_TRUE(s.Press("Down"));
  for (int i = 0; i < ups; ++i) ASSERT_TRUE(s.Press("Up"));
  ASSERT_TRUE(s.Keys({"Return"}));
  ASSERT_TRUE(s.WaitFor([](const XPicture& p) { return BlackShare(p) > 0.9; }, "mission title", kLoadSeconds));
  // The world behind the briefing stands still until a key.
  ASSERT_TRUE(s.WaitFor([](const XPicture& p) { return BlackShare(p) < 0.5; }, "briefing"));
  ASSERT_TRUE(s.Keys({"Return"}));
  ASSERT_TRUE(s.WaitFrames(3, "mission in play"));  // the world moves again

  // FKNUKE: every aircraft in the air falls, without points, and 10000 points go.
  ASSERT_TRUE(s.Keys({"f", "k", "n", "u", "k", "e"}));
  // The mission is won after its countdown; a key (Shift types nothing) goes on from
  // "Mission completed" to the episode's end and from there to the high-score page.
  const auto end = SteadyClock::now() + std::chrono::duration<double>(kStepSeconds);
  while (ChangedShare(listPage, s.Picture()) > kSameScreen) {
    if (SteadyClock::now() > end) KeepPicture(s.Picture());
    ASSERT_LT(SteadyClock::now(), end) << "no high-score page after the mission (the last picture: "
                                       << FailurePicture() << ")";
    ASSERT_TRUE(s.Press("shift"));
  }
  ASSERT_TRUE(s.Type("Ace Gunner"));
  ASSERT_TRUE(s.WaitFrames(3, "the name typed"));
  const XPicture typed = s.Picture();
  ASSERT_TRUE(s.Press("Return"));  // the name is kept
  // The page stays on the episode's table with the player's row ("High scores - Episode I"
  // does not become "... Episode II" by the Enter that kept the name). The title's part of
  // a 640 × 480 window: the rows beneath pulse with the highlight.
  const Area title{140, 20, 470, 70};
  EXPECT_LT(ChangedShare(typed, s.Picture(), title), 0.001) << "the page went on to the next table";
  // Back to the main menu, the exit question, "Yes".
  ASSERT_TRUE(s.Press("Escape"));
  ASSERT_TRUE(s.Press("Escape"));  // the exit question, over the menu page
  ASSERT_TRUE(s.Keys({"Return"}));
  EXPECT_EQ(s.WaitForExit(), 0) << s.game().errors();

  // The save's 25000, less the nuke's 10000, and the level bonus (no shot, no other bonus).
  const std::string score = std::to_string(25000 - 10000 + levelBonus);
  std::string expected;
  for (int k = 1; k <= 4; ++k)
    expected += "Episode" + std::to_string(k) + (k == c.episode ? "|1|" + score + "|1|Ace Gunner\n" : "|0\n");
  EXPECT_EQ(ListHiScores(dir.File("hiscore.dat")), expected);
  // The episode is over, so leaving kept no save: the file is as it was.
  EXPECT_EQ(test_support::ReadFileBytes(dir.File(kSaveFileName)), saves);
  const std::vector<std::string> rows = LoadGameRows(dir.File(kSaveFileName));
  const std::string place = c.episode == 4 ? "Xmas Pack:1" : "Episode:" + std::to_string(c.episode);
  EXPECT_EQ(rows[std::size_t(c.slot)], std::to_string(c.slot + 1) + ". [ " + place + " - Mission:" +
                                           std::to_string(lastMission) +
                                           " Skill:Novice Scores:25000 ].....14-Mar-2026  15:09:26");
}

INSTANTIATE_TEST_SUITE_P(Episodes, EpisodeEnd,
                         ::testing::Values(EpisodeCase{1, 0, "EpisodeI"}, EpisodeCase{4, 15, "XmasPack"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A game loaded from an older save of Episode II, played a moment and left through the
// pause menu's "Exit to Windows": leaving keeps it as the newest save of its episode, ahead
// of the two that were there, with the time it was left; the other episodes' saves stay.
TEST(PlayerSession, LeavingALoadedGameKeepsItAsTheNewestSave) {
  if (!HaveTools()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempDir dir;
  test_support::WriteFileBytes(dir.File(kSettingsFileName), WindowedSettings(2));
  std::vector<std::uint8_t> saves(kSaveFileBytes, 0);
  PutSave(saves, 0, 1, 6, 2, 12000, kSeedSaveTime);
  PutSave(saves, 5, 2, 7, 2, 30000, kSeedSaveTime);  // the newest of Episode II
  PutSave(saves, 6, 2, 3, 1, 9000, kSeedSaveTime);   // the one played
  test_support::WriteFileBytes(dir.File(kSaveFileName), saves);

  test_support::PrivateXServer display(1280, 1024);
  ASSERT_TRUE(display.started()) << "Xvfb did not start";
  Session s(display.display(), dir.path());
  ASSERT_TRUE(s.Open());
  ASSERT_TRUE(s.PressForNewScreen("space", "main menu"));
  ASSERT_TRUE(s.Press("Down"));  // "Load Game"
  ASSERT_TRUE(s.Press("Return"));
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(s.Press("Down"));
  const std::uint64_t before = SaveTimeNow();
  ASSERT_TRUE(s.Keys({"Return"}));
  ASSERT_TRUE(s.WaitFor([](const XPicture& p) { return BlackShare(p) > 0.9; }, "mission title", kLoadSeconds));
  ASSERT_TRUE(s.WaitFor([](const XPicture& p) { return BlackShare(p) < 0.5; }, "briefing"));
  ASSERT_TRUE(s.Keys({"Return"}));
  ASSERT_TRUE(s.WaitFrames(3, "mission in play"));
  ASSERT_TRUE(s.Keys({"Escape"}));  // the pause menu, held still once left alone
  ASSERT_TRUE(s.WaitFrames(1, "the pause menu"));
  ASSERT_TRUE(s.Press("Down"));  // "Exit to Windows"
  ASSERT_TRUE(s.Keys({"Return"}));
  EXPECT_EQ(s.WaitForExit(), 0) << s.game().errors();
  const std::uint64_t after = SaveTimeNow();

  // Episode II's region: the game left (mission 3 at Novice with the 9000 points it began
  // with), then the two saves as they were; its oldest place had nothing to drop.
  const std::vector<std::uint8_t> file = test_support::ReadFileBytes(dir.File(kSaveFileName));
  ASSERT_EQ(file.size(), kSaveFileBytes);
  std::vector<std::uint8_t> expected = saves;
  PutSave(expected, 7, 2, 3, 1, 9000, kSeedSaveTime);
  PutSave(expected, 6, 2, 7, 2, 30000, kSeedSaveTime);
  const std::uint64_t saved = std::uint64_t(Get32(file, 5 * 24 + 16)) | std::uint64_t(Get32(file, 5 * 24 + 20)) << 32;
  EXPECT_GE(saved, before - before % 10000000);  // the file keeps whole seconds or finer
  EXPECT_LE(saved, after);
  PutSave(expected, 5, 2, 3, 1, 9000, saved);
  EXPECT_EQ(file, expected);
  const std::vector<std::string> rows = LoadGameRows(dir.File(kSaveFileName));
  EXPECT_TRUE(rows[5].starts_with("6. [ Episode:2 - Mission:3 Skill:Novice Scores:9000 ].....")) << rows[5];
  EXPECT_EQ(rows[6], "7. [ Episode:2 - Mission:7 Skill:Pro Scores:30000 ].....14-Mar-2026  15:09:26");
  EXPECT_EQ(rows[7], "8. [ Episode:2 - Mission:3 Skill:Novice Scores:9000 ].....14-Mar-2026  15:09:26");
  EXPECT_EQ(rows[8], EmptyRow(8));
  EXPECT_EQ(rows[0], "1. [ Episode:1 - Mission:6 Skill:Pro Scores:12000 ].....14-Mar-2026  15:09:26");
}
