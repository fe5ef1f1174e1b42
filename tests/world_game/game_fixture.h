// A mission started by the game's own mission start from a script of the test's, with no
// device (no mesh loads), the app time in the test's hands.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "mission/mission.h"
#include "world/campaign.h"
#include "world/enemy/enemy.h"
#include "world/game.h"
#include "world/guns.h"
#include "world/input_values.h"
#include "world/objects.h"
#include "world/rules_hooks.h"

namespace game_fixture {

// Builds mission script text from a few settings, starts it and moves the world on frame by frame
// for the game tests. Start passes the text from Script to SetMissionScript before it calls
// StartMission; Step adds to g_now and then calls UpdateFrame, and Run repeats Step. SetUp makes
// g_WorldShell.appTime return g_now, so the app time stands still between steps unless a test
// writes g_now itself. The mission seed is fixed as well, so it does not differ from run to run.
inline double g_now = 0;

struct ScriptParts {
  std::string success = "DESTROYED ALL";
  std::string fail = "DESTROYED ALL";
  std::string guns = "1 2";
  int defaultGun = 1;
  int buildings = 2;
  std::string births = "STARTUP STARTUP";  // one intruder per word; WAIT = WHEN LIST EMPTY
};

inline std::string Script(const ScriptParts& p) {
  std::string s = "missionname { Test }\nmission end {\n success " + p.success + "\n fail " + p.fail + "\n}\n";
  s += "guns {\n available guns " + p.guns + "\n default gun " + std::to_string(p.defaultGun) + "\n}\n";
  s += "bonusscores { 1000 }\nland {\n land_layers 0\n viewheight 0\n building count " + std::to_string(p.buildings) +
       "\n";
  for (int i = 0; i < p.buildings; ++i)
    s += " building HOUSE1\n  pos " + std::to_string(i * 50) + " 0 200\n  size 9\n  scale 1 1 1\n  rotation 0 0 0\n"
         "  life 500\n";
  s += "}\nsky {\n clouds_layers 0\n suncount 1\n sunpos 500 350 1200\n sunsize 60\n suntype sun\n flare off\n"
       " raincount 0\n snowcount 0\n}\npath {\n pathcount 1\n pathpointcount 4\n 400 150 400  400 150 -400"
       "  -400 150 -400  -400 150 400\n}\n";
  std::vector<std::string> births;
  // Splits births at single spaces. "STARTUP STARTUP" gives the pieces 0 to 7 and 8 to 15, then at
  // becomes 16 and the loop ends. An empty string never enters the loop, so the script states a
  // total of 0 intruders.
  for (std::size_t at = 0, next; at < p.births.size(); at = next + 1) {
    next = p.births.find(' ', at);
    if (next == std::string::npos) next = p.births.size();
    births.push_back(p.births.substr(at, next - at));
  }
  s += "aircrafts {\n total on level " + std::to_string(births.size()) + "\n";
  for (const std::string& b : births) {
    const std::string birth = b == "WAIT" ? "WHEN LIST EMPTY" : b == "T1" ? "TIME 00:00:01" : b;
    s += " intruder type ZERO\n  pos -800 300 1500\n  vel 30 30 130\n  orient 0 2.9 0\n  paths 1\n  birth " +
         birth + "\n";
  }
  return s + "}\n";
}

class Game : public ::testing::Test {
 public:
  void SetUp() override {
    g_MissionInfo = MissionInfo{};
    g_Campaign = {1, 1, SKILL_PRO, 0};
    g_Rules = {};
    g_CheatFlags.fill(0);
    g_InputValues = {};
    g_now = 0;
    g_WorldShell.appTime = [] { return g_now; };
    g_WorldShell.missionSeed = [] { return 7u; };
  }
  void TearDown() override {
    EndWorld();
    ResetWorldShell();
    SetMissionScript({});
    g_CheatFlags.fill(0);
    g_InputValues = {};
    g_MissionInfo = MissionInfo{};
  }
  static void Start(const ScriptParts& parts = {}, int advance = 0) {
    SetMissionScript(Script(parts));
    ASSERT_GE(StartMission(advance), 0);
  }
  static void Step(double dt = 0.02) {
    g_now += dt;
    UpdateFrame();
  }
  static void Run(double seconds, double dt = 0.02) {
    // The 1e-9 absorbs the rounding of the summed steps: fifty times 0.02 may land just under 1.0,
    // and without the slack Run(1) would then take a 51st step.
    for (double t = 0; t < seconds - 1e-9; t += dt) Step(dt);
  }
  static std::vector<CEnemyShip*> Aircraft() {
    std::vector<CEnemyShip*> all;
    for (DisplayObject* o = g_pDisplayList[0]; o; o = o->next)
      if (o->kind >= KIND_AIRCRAFT_FIRST && o->kind <= KIND_AIRCRAFT_LAST) all.push_back(static_cast<CEnemyShip*>(o));
    return all;
  }
};

}  // namespace game_fixture
