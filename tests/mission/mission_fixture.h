// Every mission test starts from the program-start record and fresh lists, as mission
// start would hand them to the reader, and collects what the reader reports.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "mission/mission.h"
#include "support/temp_dir.h"
#include "world/enemy/enemy.h"
#include "world/mission_start.h"
#include "world/objects.h"

class ProblemList : public MissionDiagnostics {
 public:
  void Problem(int line, const std::string& text) override { lines.push_back(std::to_string(line) + ": " + text); }
  bool Has(std::string_view part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::string All() const {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
  }
  std::vector<std::string> lines;
};

class MissionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clear();
    CreateListStubs();
  }
  void TearDown() override { Clear(); }

  static void Clear() {
    ClearDisplayLists();
    FreeMission();
    g_MissionInfo = MissionInfo{};
  }
  // What mission start does between two missions; the record keeps the unset fields.
  static void NextMission() { ResetMissionState(); }

  void Parse(std::string_view script, int skill = SKILL_PRO) {
    ParseMission(script.data(), script.size(), skill, maker, &problems);
  }

  static std::string SampleScript() {
    std::string script = test_support::ReadFileText(std::string(FLAK_SOURCE_DIR) + "/tests/mission/data/harbour.txt");
    EXPECT_FALSE(script.empty()) << "the sample script is missing";
    return script;
  }

  // The aircraft of a list, in list order.
  static std::vector<CEnemyShip*> AircraftIn(DisplayObject* head) {
    std::vector<CEnemyShip*> found;
    for (DisplayObject* o = head; o; o = o->next)
      if (auto* ship = dynamic_cast<CEnemyShip*>(o)) found.push_back(ship);
    return found;
  }

  static const MissionInfo& mi() { return g_MissionInfo; }

  ProblemList problems;
  EnemyMaker maker;
};
