// Scripts written with CR LF line ends read exactly like LF ones; only the objective keeps
// its line breaks as written.
#include <string>

#include "mission_dump.h"
#include "mission_fixture.h"

namespace {

class LineEnds : public MissionTest {
 protected:
  std::string Dump(const std::string& script) {
    NextMission();
    g_MissionInfo = MissionInfo{};
    AircraftRecorder recorder;
    ParseMission(script.data(), script.size(), SKILL_PRO, recorder);
    return MissionJson(g_MissionInfo, recorder.aircraft);
  }
};

std::string ToCrLf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string WithoutEscapedCr(std::string json) {
  for (std::size_t at; (at = json.find("\\r")) != std::string::npos;) json.erase(at, 2);
  return json;
}

TEST_F(LineEnds, CrLfScriptReadsLikeLf) {
  const std::string lf = SampleScript();
  ASSERT_NE(lf.find("aircrafts"), std::string::npos);
  const std::string fromLf = Dump(lf);
  const std::string fromCrLf = Dump(ToCrLf(lf));
  EXPECT_NE(fromCrLf.find("\"objective\":\"Hold the harbour until the convoy is in.\\r\\n"), std::string::npos);
  EXPECT_EQ(WithoutEscapedCr(fromCrLf), fromLf);
}

// Line ends inside the values the readers stop at: words, names, gun lists, times.
TEST_F(LineEnds, LineEndsStopEveryReader) {
  const std::string lf =
      "missionname { Dawn\nguns {\n available guns 2 3\n default gun 2\n}\n"
      "aircrafts {\n total on level 2\n intruder type KA50\n pos 0 0 0\n vel 1 1 1\n orient 0 0 0\n"
      " paths 1\n birth TIME 00:00:09\n intruder type KA50_2\n pos 0 0 0\n vel 1 1 1\n orient 0 0 0\n"
      " paths 1\n birth WHEN 1 DEAD\n}\n";
  EXPECT_EQ(WithoutEscapedCr(Dump(ToCrLf(lf))), Dump(lf));
  EXPECT_EQ(mi().name, "Dawn");
  EXPECT_EQ(mi().availableGuns, 0x6u);
  ASSERT_NE(g_pWaitObjects, nullptr);
  EXPECT_EQ(static_cast<CEnemyShip*>(g_pWaitObjects)->birthMode, BIRTH_WHEN_DEAD);
  EXPECT_EQ(static_cast<CEnemyShip*>(g_pTimeObjects)->birthDelay, 9.0f);
}

}  // namespace
