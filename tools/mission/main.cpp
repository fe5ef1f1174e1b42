// flakton-mission: the game's own script reader, for script writers.
//   flakton-mission check FILE              one line per problem; exit 0 clean, 1 problems
//   flakton-mission dump FILE [--skill N]   the parsed mission as one JSON object
//   flakton-mission dump --pack FILE --name LEVELeMM [--skill N]   the same, from a pack
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "mission/mission.h"
#include "mission/pack.h"
#include "mission_dump.h"
#include "world/enemy/enemy.h"
#include "world/mission_start.h"
#include "world/objects.h"

namespace {

int Usage() {
  std::fputs(
      "usage: flakton-mission check FILE\n"
      "       flakton-mission dump FILE [--skill N]   (N: 1 Novice, 2 Pro, 3 Ace; default 2)\n"
      "       flakton-mission dump --pack FILE --name LEVELeMM [--skill N]\n",
      stderr);
  return 2;
}

// The bytes of a plain script file.
std::optional<std::string> ReadScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

class ProblemPrinter : public MissionDiagnostics {
 public:
  explicit ProblemPrinter(std::string file) : file_(std::move(file)) {}
  void Problem(int line, const std::string& text) override {
    std::cout << file_ << ':' << line << ": " << text << '\n';
    ++count_;
  }
  int count() const { return count_; }

 private:
  std::string file_;
  int count_ = 0;
};

// What mission start does before it hands a script to the reader.
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  if (command != "check" && command != "dump") return Usage();
  std::string file, pack, name;
  int skill = SKILL_PRO;
  for (int i = 2; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (command == "dump" && std::strcmp(argv[i], "--skill") == 0 && hasValue) {
      const std::string value = argv[++i];
      if (value != "1" && value != "2" && value != "3") return Usage();
      skill = value[0] - '0';
    } else if (command == "dump" && std::strcmp(argv[i], "--pack") == 0 && hasValue) {
      pack = argv[++i];
    } else if (command == "dump" && std::strcmp(argv[i], "--name") == 0 && hasValue) {
      name = argv[++i];
    } else if (argv[i][0] != '-' && file.empty()) {
      file = argv[i];
    } else {
      return Usage();
    }
  }
  // Either a script file, or a stream of a mission pack read through the game's loader.
  const bool fromPack = !pack.empty() || !name.empty();
  if (fromPack ? pack.empty() || name.empty() || !file.empty() : file.empty()) return Usage();

  std::optional<std::string> script;
  if (!pack.empty()) {
    script = LoadPackScript(pack, name);
    if (script->empty()) {
      std::cerr << "flakton-mission: no script " << name << " in " << pack << '\n';
      return 2;
    }
    file = pack + ":" + name;
  } else {
    script = ReadScript(file);
  }
  if (!script) {
    std::cerr << "flakton-mission: cannot read " << file << '\n';
    return 2;
  }

  ResetMissionState();
  int status = 0;
  if (command == "check") {
    ProblemPrinter printer(file);
    EnemyMaker maker;
    ParseMission(script->data(), script->size(), skill, maker, &printer);
    status = printer.count() ? 1 : 0;
  } else {
    AircraftRecorder recorder;
    ParseMission(script->data(), script->size(), skill, recorder);
    std::cout << MissionJson(g_MissionInfo, recorder.aircraft) << '\n';
  }
  ClearDisplayLists();
  FreeMission();
  return status;
}
