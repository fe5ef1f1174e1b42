/*
 * Checks the lookup of resources built into the program and the text output of message boxes. The
 * embedded bytes are compared with the fixture files read from the source tree at run time, so the
 * two copies must agree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system.h"
#include "support/temp_dir.h"

namespace {

using test_support::ReadFileText;
using test_support::TempDir;

std::string Fixture(const char* name) {
  return std::string(FLAK_SOURCE_DIR) + "/tests/platform/data/" + name;
}

// Takes the length from the span, so zero bytes inside the sound file are compared too.
std::string AsString(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// This program embeds level.txt as RCDATA "Level101" and shot.wav as WAV "Shot", in two
// separate calls of flak_resources.
TEST(FindResource, MatchesTypeAndNameWithoutCase) {
  const std::string level = ReadFileText(Fixture("level.txt"));
  const std::string shot = ReadFileText(Fixture("shot.wav"));
  // An empty text would equal the empty result of a failed lookup, and the matching cases would
  // then pass for nothing.
  ASSERT_FALSE(level.empty());
  struct Case {
    const char* type;
    const char* name;
    const std::string* expected;  // null: absent
  } cases[] = {
      {"RCDATA", "LEVEL101", &level}, {"rcdata", "level101", &level}, {"RcData", "Level101", &level},
      {"WAV", "SHOT", &shot},         {"wav", "shot", &shot},
      {"WAV", "LEVEL101", nullptr},   // right name, wrong type
      {"RCDATA", "LEVEL10", nullptr}, // a prefix is not the name
      {"RCDATA", "LEVEL1011", nullptr},
      {"RCDATA", "LEVEL102", nullptr},
      {"", "", nullptr},
  };
  for (const Case& c : cases) {
    auto bytes = FindResource(c.type, c.name);
    if (c.expected) {
      EXPECT_EQ(AsString(bytes), *c.expected) << c.type << " " << c.name;
    } else {
      EXPECT_TRUE(bytes.empty()) << c.type << " " << c.name;
    }
  }
}

TEST(FindResource, TextResourcesEndInAZeroByte) {
  auto bytes = FindResource("RCDATA", "LEVEL101");
  ASSERT_FALSE(bytes.empty());
  // Reads one byte past the span on purpose: the terminator is stored after the data and not
  // counted in size().
  EXPECT_EQ(bytes.data()[bytes.size()], std::byte{0});
}

TEST(MessageBox, GoesToStandardErrorWhenAsked) {
  SetMessageBoxesToStderr(true);
  testing::internal::CaptureStderr();
  // The box joins title and text with a colon and adds a newline; DebugOutput writes its text as
  // given.
  ShowMessageBox("Flakor3D", "Could not create input objects.");
  DebugOutput("CPU : 1000MHz\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Flakor3D: Could not create input objects.\nCPU : 1000MHz\n");
}
