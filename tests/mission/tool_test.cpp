// flakton-mission, run as a script writer runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using test_support::ProgramRun;

ProgramRun RunTool(std::vector<std::string> args) {
  args.insert(args.begin(), std::string(FLAK_BUILD_DIR) + "/bin/flakton-mission");
  return test_support::RunProgram(args);
}

std::string Sample() { return std::string(FLAK_SOURCE_DIR) + "/tests/mission/data/harbour.txt"; }

TEST(MissionTool, CheckPassesACleanScript) {
  const ProgramRun run = RunTool({"check", Sample()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
}

TEST(MissionTool, CheckReportsProblemsWithFileAndLine) {
  const test_support::TempDir dir;
  const std::string broken = dir.File("broken_script.txt");
  std::ofstream(broken) << "messages\n messagecolor 1 2 3 4\nguns {\n available guns 1\n default gun 12\n";
  const ProgramRun run = RunTool({"check", broken});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find(broken + ":1: \"messages {\" not found; skipped: \"messagecolor\"\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(broken + ":5: default gun 12 does not exist"), std::string::npos) << run.out;
}

TEST(MissionTool, DumpWritesEveryFieldAndTheAircraft) {
  const ProgramRun pro = RunTool({"dump", Sample()});
  EXPECT_EQ(pro.exitCode, 0);
  for (const char* part :
       {"{\"name\":\"Harbour Watch\",", "\"landLayers\":[{\"mesh\":-1,", "\"grassX\":[-200,200]",
        "\"paths\":[{\"count\":3,\"points\":[[0,157,-500],", "\"intruderState\":[1,0,0,0]",
        "\"messageColor\":4294967040", "\"fogStart\":600.8",
        "\"aircraft\":[{\"seqNo\":0,\"type\":0,\"kind\":20,\"pos\":[0,200,-1500],\"speed\":30,\"minSpeed\":30,"
        "\"maxSpeed\":165,\"roll\":0.1,\"yaw\":3.14,\"pitch\":0.2,\"life\":45,\"killValue\":45,\"pathList\":[0,1],"
        "\"birthMode\":0,\"birthRef\":0,\"birthDelay\":0,\"isTarget\":0,\"list\":\"air\"}",
        "\"birthDelay\":100,\"isTarget\":0,\"list\":\"time\"}", "\"birthMode\":2,\"birthRef\":0,",
        "\"birthMode\":-1,"})
    EXPECT_NE(pro.out.find(part), std::string::npos) << part;

  const ProgramRun novice = RunTool({"dump", Sample(), "--skill", "1"});
  EXPECT_NE(novice.out.find("\"maxSpeed\":115.5,"), std::string::npos);
  EXPECT_NE(novice.out.find("\"life\":29.25,\"killValue\":29,"), std::string::npos);
}

TEST(MissionTool, DumpFromAPackReadsTheStreamThroughTheGamesLoader) {
  // The build packs the shipped scripts; the pack form must give what the file form gives.
  const std::string pack = std::string(FLAK_BUILD_DIR) + "/data/levels.dat";
  const std::string script = std::string(FLAK_SOURCE_DIR) + "/data/missions/LEVEL201.txt";
  const ProgramRun fromFile = RunTool({"dump", script, "--skill", "1"});
  const ProgramRun fromPack = RunTool({"dump", "--pack", pack, "--name", "LEVEL201", "--skill", "1"});
  EXPECT_EQ(fromPack.exitCode, 0);
  EXPECT_EQ(fromPack.out, fromFile.out);
  EXPECT_NE(fromPack.out.find("\"aircraft\":[{"), std::string::npos);
  EXPECT_EQ(RunTool({"dump", "--pack", pack, "--name", "LEVEL999"}).exitCode, 2);
}

TEST(MissionTool, BadUseIsExitTwo) {
  EXPECT_EQ(RunTool({"dump"}).exitCode, 2);
  EXPECT_EQ(RunTool({"dump", Sample(), "--skill", "4"}).exitCode, 2);
  EXPECT_EQ(RunTool({"dump", "--pack", "levels.dat"}).exitCode, 2);
  EXPECT_EQ(RunTool({"dump", Sample(), "--pack", "levels.dat", "--name", "LEVEL101"}).exitCode, 2);
  EXPECT_EQ(RunTool({"check", "--pack", "levels.dat", "--name", "LEVEL101"}).exitCode, 2);
  EXPECT_EQ(RunTool({"check", std::string(FLAK_SOURCE_DIR) + "/no/such/script.txt"}).exitCode, 2);
}

}  // namespace
