// flakton-mission, run as a script writer runs it.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/run_captured.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using test_support::ProgramRun;

// Runs the built flakton-mission program with the arguments a script writer would type, then
// compares its exit code and the text it writes. RunTool puts the program's path in front of the
// arguments, so a test lists just the command and its options. The codes expected here are 0 for a
// script without problems or a finished dump, 1 for a script with problems, and 2 when the request
// itself cannot be carried out. Scripts come from the source tree, from the pack the build makes,
// or from scratch files the tests write first.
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

  // Skill 1 scales the first aircraft of the sample: top speed 165 becomes 115.5 (0.7 of it) and
  // life 45 becomes 29.25 (0.65 of it). The kill value drops the fraction and is written as 29.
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
  // An unknown name in a readable pack is a failed request, so it gives 2, not the 1 of a faulty
  // script.
  EXPECT_EQ(RunTool({"dump", "--pack", pack, "--name", "LEVEL999"}).exitCode, 2);
}

std::string WriteScratch(const std::string& name, const std::string& bytes) {
  // Binary mode keeps the bytes as given on every platform. A file of the same name is
  // overwritten, and the returned path is the exact string the tool must echo in its messages.
  const std::string path = testing::TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Bytes 0..255 in a fixed shuffle: binary noise without a word of the language in it.
std::string Noise(std::size_t size) {
  std::string bytes(size, '\0');
  // The seed is fixed and 32-bit unsigned arithmetic wraps in a defined way, so each run gives the
  // same bytes. They lie in 1..255, taken from the upper half of x.
  std::uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(1 + (x >> 16) % 255);  // no NUL, which would end the text early
  }
  return bytes;
}

// Accepts 0x20 to 0x7E and the newline; a tab or carriage return fails, an empty text passes. The
// cast makes bytes from 0x80 up compare as 128..255 whether or not char is signed.
bool AllPrintableLines(const std::string& text) {
  for (const char c : text)
    if (c != '\n' && (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)) return false;
  return true;
}

// The game reads such a text as an empty mission; the checker says it is none.
TEST(MissionTool, CheckCallsATextWithoutAnySectionAnError) {
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"empty.txt", ""}, {"noise.bin", Noise(4000)}, {"prose.txt", "Dear diary,\nnothing happened.\n"}}) {
    const std::string path = WriteScratch(name, bytes);
    const ProgramRun run = RunTool({"check", path});
    EXPECT_EQ(run.exitCode, 1) << name;
    EXPECT_NE(run.out.find(path + ":1: nothing here is a mission script: none of its sections is found\n"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(AllPrintableLines(run.out)) << name;
  }
}

TEST(MissionTool, BytesThatAreNotPrintableAreShownEscaped) {
  // The bytes after GR are 0x01, 0xFF and an escape sequence that clears a terminal. Echoed raw,
  // they would act on the writer's screen, so the message must spell them as \x01, \xFF and \x1B.
  const std::string path =
      WriteScratch("odd_bytes.txt", "land {\n land_layers 1\n land file \"L.x\"\n landtype GR\x01\xFF\x1B[2JND\n");
  const ProgramRun run = RunTool({"check", path});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("unknown land type \"GR\\x01\\xFF\\x1B[2JND\": ground"), std::string::npos) << run.out;
  EXPECT_TRUE(AllPrintableLines(run.out)) << run.out;
}

TEST(MissionTool, APackThatIsDamagedOrMissingIsReportedSo) {
  const std::string noise = WriteScratch("noise.dat", Noise(3000));
  const std::string missing = testing::TempDir() + "/no-such-pack.dat";
  const std::string pack = std::string(FLAK_BUILD_DIR) + "/data/levels.dat";
  const struct {
    std::string pack, name, says;
  } cases[] = {
      {noise, "LEVEL101", noise + " is damaged (not a compound file the store can read)"},
      {missing, "LEVEL101", missing + " does not exist"},
      {pack, "LEVEL999", "no script LEVEL999 in " + pack},
  };
  for (const auto& c : cases) {
    // RunCaptured is used here because the message is expected in the error text, which is
    // compared whole, with the program's name in front and one newline at the end.
    const test_support::CapturedRun run = test_support::RunCaptured(
        {std::string(FLAK_BUILD_DIR) + "/bin/flakton-mission", "dump", "--pack", c.pack, "--name", c.name});
    EXPECT_EQ(run.exitCode, 2) << c.pack;
    EXPECT_EQ(run.err, "flakton-mission: " + c.says + "\n");
  }
}

// These requests are refused with 2: no script named, a skill of 4, a pack without a name, a file
// and a pack together, check given a pack, and a file that does not exist.
TEST(MissionTool, BadUseIsExitTwo) {
  EXPECT_EQ(RunTool({"dump"}).exitCode, 2);
  EXPECT_EQ(RunTool({"dump", Sample(), "--skill", "4"}).exitCode, 2);
  EXPECT_EQ(RunTool({"dump", "--pack", "levels.dat"}).exitCode, 2);
  EXPECT_EQ(RunTool({"dump", Sample(), "--pack", "levels.dat", "--name", "LEVEL101"}).exitCode, 2);
  EXPECT_EQ(RunTool({"check", "--pack", "levels.dat", "--name", "LEVEL101"}).exitCode, 2);
  EXPECT_EQ(RunTool({"check", std::string(FLAK_SOURCE_DIR) + "/no/such/script.txt"}).exitCode, 2);
}

}  // namespace
