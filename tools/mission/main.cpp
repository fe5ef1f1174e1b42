// flakton-mission: the game's own script reader, for script writers.
//   flakton-mission check FILE              one line per problem; exit 0 clean, 1 problems
//   flakton-mission dump FILE [--skill N]   the parsed mission as one JSON object
//   flakton-mission dump --pack FILE --name LEVELeMM [--skill N]   the same, from a pack
// Exit 2: bad use, or an input that cannot be read, or output that could not be written.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "mission/mission.h"
#include "mission/pack.h"
#include "mission_dump.h"
#include "platform/file.h"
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

constexpr int kExitCannot = 2;

int Cannot(const std::string& problem) {
  std::cerr << "flakton-mission: " << problem << '\n';
  return kExitCannot;
}

// Script bytes quoted in a message as they are, except those a terminal would not show as
// themselves: "\xHH".
std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out;
}

class ProblemPrinter : public MissionDiagnostics {
 public:
  explicit ProblemPrinter(std::string file) : file_(Printable(file)) {}
  void Problem(int line, const std::string& text) override {
    std::cout << file_ << ':' << line << ": " << Printable(text) << '\n';
    ++count_;
  }
  int count() const { return count_; }

 private:
  std::string file_;
  int count_ = 0;
};

// The script of one stream of a mission pack, as the game's loader reads it.
int ReadPackStream(const std::string& pack, const std::string& name, std::string& script) {
  StoreOpenError why;
  StoreHandles h;
  StoreStorage* root = h.Add(StoreOpenFileReadOnly(pack, &why));
  if (!root) return Cannot(why.problem);
  const HRESULT hr = ReadPackScript(root, name, script);
  if (hr == E_NOTFOUND) return Cannot("no script " + name + " in " + pack);
  if (FAILED(hr)) return Cannot("the script " + name + " in " + pack + " is damaged");
  return 0;
}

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

  std::string script;
  if (!pack.empty()) {
    if (const int failed = ReadPackStream(pack, name, script)) return failed;
    file = pack + ":" + name;
  } else if (std::string problem; FAILED(ReadWholeFile(file, kMaxPackScriptBytes, script, &problem))) {
    return Cannot(problem);
  }

  ResetMissionState();
  int status = 0;
  if (command == "check") {
    ProblemPrinter printer(file);
    EnemyMaker maker;
    ParseMission(script.data(), script.size(), skill, maker, &printer);
    // The game reads such a text as an empty mission; to its writer it is a mistake.
    if (!ScriptHasAnySection(script.data(), script.size()))
      printer.Problem(1, "nothing here is a mission script: none of its sections is found");
    status = printer.count() ? 1 : 0;
  } else {
    AircraftRecorder recorder;
    ParseMission(script.data(), script.size(), skill, recorder);
    std::cout << MissionJson(g_MissionInfo, recorder.aircraft) << '\n';
  }
  ClearDisplayLists();
  FreeMission();
  std::string problem;
  return FinishStandardOutput(&problem) ? status : Cannot(problem);
}
