// The aircraft the reader makes: birth rules and the lists they are filed into, skill,
// numbering, targets and the values handed to the aircraft.
#include <string>

#include "mission_fixture.h"

namespace {

using Aircraft = MissionTest;

// Builds one intruder entry. The three "vel" numbers are speed, lowest speed and top speed, not a
// direction; "paths" takes the list as written, so a test can pass odd spacing or line breaks.
std::string Entry(const std::string& type, const std::string& birth, const std::string& paths = "1",
                  const std::string& vel = "30.0   30.0     165.0") {
  return " intruder type " + type + "\n  pos 10 143 -20\n  vel    " + vel + "\n  orient 0.1 0.2 0.3\n  paths  " +
         paths + "\n  birth   " + birth + "\n";
}

// Four paths of one point each, so that path numbers 1 to 4 are all flown.
std::string Script(int total, const std::string& entries, const std::string& head = "") {
  // The head text comes before every other section, which is where a test puts a "mission end"
  // block. The total is passed separately from the entries, so the caller has to keep the two in
  // step.
  return head + "land\n viewheight 43.0\npath {\n pathcount 4\n"
         " pathpointcount 1 0 0 0\n pathpointcount 1 0 0 0\n pathpointcount 1 0 0 0\n pathpointcount 1 0 0 0\n}\n"
         "aircrafts {\n total on level " +
         std::to_string(total) + "\n" + entries + "}\n";
}

TEST_F(Aircraft, BirthRulesFileTheAircraft) {
  // Each birth rule leads to one list: STARTUP to the display list, TIME to the timed list, and
  // all three WHEN forms to the waiting list. Six entries therefore split into one, two and three
  // aircraft.
  Parse(Script(6, Entry("ZERO", "STARTUP") + Entry("KI48", "TIME 00:01:40") + Entry("ME109", "WHEN LIST EMPTY") +
                      Entry("ME109_2", "WHEN 4 DEAD") + Entry("FW200", "TIME 00:00:05") +
                      Entry("MI24", "WHEN 8 BORN")));
  EXPECT_EQ(mi().intruderCount, 6);
  EXPECT_EQ(mi().enemyTotal, 6);
  EXPECT_EQ(mi().enemiesInAir, 1);

  const std::vector<CEnemyShip*> air = AircraftIn(g_pDisplayList[0]);
  ASSERT_EQ(air.size(), 1u);
  EXPECT_EQ(air[0]->type, 0u);
  EXPECT_EQ(IntruderState(0), INTRUDER_IN_AIR);

  // Timed aircraft go in right after the head, so the second one made stands behind it.
  const std::vector<CEnemyShip*> timed = AircraftIn(g_pTimeObjects);
  ASSERT_EQ(timed.size(), 2u);
  EXPECT_EQ(timed[0]->type, 1u);
  // The time is read as hours, minutes and seconds: 00:01:40 is 60 + 40 = 100 seconds.
  EXPECT_EQ(timed[0]->birthDelay, 100.0f);
  EXPECT_EQ(timed[1]->type, 5u);
  EXPECT_EQ(timed[1]->birthDelay, 5.0f);

  // The waiting list keeps the order of the script: ME109, ME109_2, MI24.
  const std::vector<CEnemyShip*> waiting = AircraftIn(g_pWaitObjects);
  ASSERT_EQ(waiting.size(), 3u);
  EXPECT_EQ(waiting[0]->birthMode, BIRTH_EMPTY_SKY);
  EXPECT_EQ(waiting[1]->birthMode, BIRTH_WHEN_DEAD);
  // The script counts intruders from 1 and birthRef from 0, so "WHEN 4 DEAD" gives 3. "WHEN 8
  // BORN" below gives 7 although the script has only six entries; the reader still files that
  // aircraft.
  EXPECT_EQ(waiting[1]->birthRef, 3);
  EXPECT_EQ(waiting[2]->birthMode, BIRTH_WHEN_BORN);
  EXPECT_EQ(waiting[2]->birthRef, 7);

  for (int n = 0; n < 6; ++n) EXPECT_EQ(IntruderState(n), n == 0 ? INTRUDER_IN_AIR : INTRUDER_WAITING);
  // One count per aircraft type, whatever the birth rule: waiting and timed aircraft are counted
  // just like the one in the air.
  EXPECT_EQ(mi().typesUsed, (std::array<std::int32_t, AIRCRAFT_TYPE_COUNT>{1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(Aircraft, WhenListEmptyReadsNothingMore) {
  // "LIST" and "EMPTY" are not read: the next entry is searched from "LIST".
  Parse(Script(2, Entry("ZERO", "WHEN LIST EMPTY") + Entry("KI48", "WHEN 1 BORN")));
  const std::vector<CEnemyShip*> waiting = AircraftIn(g_pWaitObjects);
  ASSERT_EQ(waiting.size(), 2u);
  // "WHEN 1 BORN" gives index 0, which shows that the second entry's own rule was read correctly
  // after the unread words of the first.
  EXPECT_EQ(waiting[1]->birthRef, 0);
  EXPECT_TRUE(problems.lines.empty()) << problems.All();
}

TEST_F(Aircraft, AnUnknownBirthRuleKeepsItsNumberButIsNeverBorn) {
  Parse(Script(2, Entry("SU25", "LATER") + Entry("ZERO", "STARTUP")));
  EXPECT_EQ(mi().intruderCount, 2);
  EXPECT_EQ(mi().enemyTotal, 2);
  EXPECT_EQ(mi().typesUsed[13], 1);
  const std::vector<CEnemyShip*> air = AircraftIn(g_pDisplayList[0]);
  ASSERT_EQ(air.size(), 1u);
  // The ZERO keeps number 1 because the unfiled SU25 already took number 0. References by entry
  // number thus stay valid after a bad birth rule. The report counts from 1 and calls the SU25
  // aircraft 1.
  EXPECT_EQ(air[0]->seqNo, 1);
  EXPECT_EQ(g_pTimeObjects, nullptr);
  EXPECT_EQ(g_pWaitObjects, nullptr);
  EXPECT_TRUE(problems.Has("aircraft 1: birth rule \"LATER\" is none of STARTUP, WHEN, TIME")) << problems.All();
}

TEST_F(Aircraft, ValuesHandedToTheAircraft) {
  Parse(Script(1, Entry("A_CRAFT5", "WHEN LIST EMPTY", "2,3,1")));
  const std::vector<CEnemyShip*> waiting = AircraftIn(g_pWaitObjects);
  ASSERT_EQ(waiting.size(), 1u);
  const CEnemyShip& a = *waiting[0];
  EXPECT_EQ(a.type, 18u);
  EXPECT_EQ(a.kind, 32u);
  // Heights are stored relative to the view height: 143 in the entry minus 43.0 from "viewheight"
  // gives 100.
  EXPECT_EQ(a.pos, (Vector3{10, 100, -20}));
  // The "vel" triple fills the three speed fields below, and the velocity vector of this waiting
  // aircraft stays zero.
  EXPECT_EQ(a.vel, Vector3{});
  EXPECT_EQ(a.speed, 30.0f);
  EXPECT_EQ(a.minSpeed, 30.0f);
  EXPECT_EQ(a.maxSpeed, 165.0f);
  // The orient triple goes into the fields in their order.
  EXPECT_EQ(a.roll, 0.1f);
  EXPECT_EQ(a.yaw, 0.2f);
  EXPECT_EQ(a.pitch, 0.3f);
  // Path numbers are written from 1 and stored from 0, so "2,3,1" becomes 1, 2, 0.
  EXPECT_EQ(a.pathListLen, 3);
  EXPECT_EQ(a.pathList[0], 1);
  EXPECT_EQ(a.pathList[1], 2);
  EXPECT_EQ(a.pathList[2], 0);
  EXPECT_EQ(a.seqNo, 0);
  EXPECT_EQ(a.isTarget, 0);
}

TEST_F(Aircraft, PathListsSkipBlanksAroundCommas) {
  Parse(Script(2, Entry("ZERO", "STARTUP", "1,4") + Entry("ZERO", "STARTUP", "2 , 3\n ,1")));
  const std::vector<CEnemyShip*> air = AircraftIn(g_pDisplayList[0]);
  ASSERT_EQ(air.size(), 2u);
  // Both kind 20: the newer one sits second in its group.
  const CEnemyShip& first = air[0]->seqNo == 0 ? *air[0] : *air[1];
  // The two are told apart by seqNo, so the checks below hold whichever way the list orders
  // aircraft of the same kind.
  const CEnemyShip& second = air[0]->seqNo == 0 ? *air[1] : *air[0];
  EXPECT_EQ(first.pathListLen, 2);
  EXPECT_EQ(first.pathList[1], 3);
  EXPECT_EQ(second.pathListLen, 3);
  EXPECT_EQ(second.pathList[2], 0);
}

struct SkillCase {
  int skill;
  float maxSpeed, life, smokeLife;
  std::int32_t killValue;
};

class SkillRules : public Aircraft, public ::testing::WithParamInterface<SkillCase> {};

// The script's top speed is 165. Novice flies at 0.7 of it, 115.5, and has 0.65 of the life, 45 *
// 0.65 = 29.25. In each row smokeLife is 0.6 of life, as in 29.25 * 0.6 = 17.55, and killValue is
// life without its fraction, 29. Speed and minSpeed don't depend on skill.
TEST_P(SkillRules, NoviceSoftensTopSpeedAndLife) {
  const SkillCase& c = GetParam();
  Parse(Script(1, Entry("ZERO", "STARTUP")), c.skill);
  const std::vector<CEnemyShip*> air = AircraftIn(g_pDisplayList[0]);
  ASSERT_EQ(air.size(), 1u);
  EXPECT_EQ(air[0]->speed, 30.0f);
  EXPECT_EQ(air[0]->minSpeed, 30.0f);
  EXPECT_FLOAT_EQ(air[0]->maxSpeed, c.maxSpeed);
  EXPECT_FLOAT_EQ(air[0]->life, c.life);
  EXPECT_FLOAT_EQ(air[0]->smokeLife, c.smokeLife);
  EXPECT_EQ(air[0]->killValue, c.killValue);
}

// Pro and ace expect the same numbers: only novice changes these fields.
INSTANTIATE_TEST_SUITE_P(Skill, SkillRules,
                         ::testing::Values(SkillCase{SKILL_NOVICE, 115.5f, 29.25f, 17.55f, 29},
                                           SkillCase{SKILL_PRO, 165.0f, 45.0f, 27.0f, 45},
                                           SkillCase{SKILL_ACE, 165.0f, 45.0f, 27.0f, 45}));

// "DESTROYED 3" names the third entry of the script, not a position in a list. The KA50 is marked
// although it waits in a different list from the two before it, and those stay unmarked.
TEST_F(Aircraft, SuccessTargetMarksTheEntryNumber) {
  Parse(Script(3, Entry("ZERO", "STARTUP") + Entry("ZERO", "TIME 00:00:01") + Entry("KA50", "WHEN LIST EMPTY"),
               "mission end {\n success DESTROYED 3\n}\n"));
  EXPECT_EQ(mi().successKind, 2);
  const std::vector<CEnemyShip*> waiting = AircraftIn(g_pWaitObjects);
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0]->isTarget, 1);
  EXPECT_EQ(AircraftIn(g_pTimeObjects)[0]->isTarget, 0);
  EXPECT_EQ(AircraftIn(g_pDisplayList[0])[0]->isTarget, 0);
}

TEST_F(Aircraft, NumberingRestartsWithTheNextMission) {
  Parse(Script(2, Entry("ZERO", "STARTUP") + Entry("ZERO", "STARTUP")));
  EXPECT_EQ(mi().enemiesInAir, 2);
  // Without this reset the KI48 would not be expected to start again at number 0, and the two
  // ZEROs would still be counted in enemiesInAir and typesUsed.
  NextMission();
  Parse(Script(1, Entry("KI48", "TIME 00:00:02")));
  EXPECT_EQ(mi().intruderCount, 1);
  EXPECT_EQ(mi().enemiesInAir, 0);
  EXPECT_EQ(AircraftIn(g_pTimeObjects)[0]->seqNo, 0);
  EXPECT_EQ(mi().typesUsed[0], 0);
  // The second intruder of the previous mission is gone, whatever its table entry says.
  EXPECT_EQ(IntruderState(1), INTRUDER_WAITING);
}

TEST_F(Aircraft, BornAircraftBringTheirParts) {
  Parse(Script(2, Entry("AH64A", "STARTUP") + Entry("A_CRAFT2", "STARTUP")));
  const std::vector<CEnemyShip*> air = AircraftIn(g_pDisplayList[0]);
  ASSERT_EQ(air.size(), 2u);
  int rotors = 0, burners = 0;
  // The rotors are separate objects in the same display list as the aircraft. AircraftIn skips
  // them because it keeps only CEnemyShip objects, so they are counted here by kind; the
  // afterburners are in list 3.
  for (DisplayObject* o = g_pDisplayList[0]; o; o = o->next) rotors += o->kind == KIND_ROTATE;
  for (DisplayObject* o = g_pDisplayList[3]; o; o = o->next) burners += o->kind == KIND_AFTERBURNING;
  EXPECT_EQ(rotors, 2);
  EXPECT_EQ(burners, 4);
}

}  // namespace
