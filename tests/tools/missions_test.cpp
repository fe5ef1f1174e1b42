// The campaign's 35 missions as a script writer and the game see them: each checks clean
// with flakton-mission, every mesh it names is in the mesh pack the build makes, the mission
// pack holds every one of them as written, and between them they use every birth rule,
// mission end, effect and aircraft type of the script language.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mission/mission.h"
#include "support/run_program.h"

namespace {

// LEVELeMM for the ten missions of episodes 1 to 3 and the five of the Xmas pack.
const std::vector<std::string>& Campaign() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (int episode = 1; episode <= 4; ++episode)
      for (int mission = 1; mission <= (episode == 4 ? 5 : 10); ++mission) {
        char name[32];
        std::snprintf(name, sizeof name, "LEVEL%d%02d", episode, mission);
        all.emplace_back(name);
      }
    return all;
  }();
  return names;
}

std::string ScriptPath(const std::string& name) { return std::string(FLAK_SOURCE_DIR) + "/data/missions/" + name + ".txt"; }

using test_support::ProgramRun;

// One of the build's programs with an argument vector; its standard output (and, when
// asked, its error output too) is caught.
ProgramRun RunTool(const std::string& program, std::vector<std::string> args, bool withErrors) {
  args.insert(args.begin(), std::string(FLAK_BUILD_DIR) + "/bin/" + program);
  return test_support::RunProgram(args, {.errorsToOut = withErrors});
}

// Just enough JSON to read the dump: objects, arrays, numbers, strings and the literals.
struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> fields;

  const Json& operator[](std::string_view key) const {
    static const Json missing;
    for (const auto& [name, value] : fields)
      if (name == key) return value;
    ADD_FAILURE() << "no field " << key;
    return missing;
  }
  int Int() const { return static_cast<int>(number); }
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view s) : s_(s) {}

  bool Read(Json& out) {
    if (!Value(out, 0)) return false;
    Blanks();
    return i_ == s_.size();
  }

 private:
  static constexpr int kMaxDepth = 64;

  void Blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  bool Take(char c) {
    Blanks();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool Word(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  bool String(std::string& out) {
    if (!Take('"')) return false;
    while (i_ < s_.size() && s_[i_] != '"') {
      char c = s_[i_++];
      if (c == '\\') {
        if (i_ >= s_.size()) return false;
        const char e = s_[i_++];
        if (e == 'u') {
          // The dump escapes only control characters; keep their low byte.
          unsigned code = 0;
          if (i_ + 4 > s_.size() || std::from_chars(s_.data() + i_, s_.data() + i_ + 4, code, 16).ec != std::errc())
            return false;
          i_ += 4;
          c = static_cast<char>(code & 0xFF);
        } else {
          c = e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        }
      }
      out += c;
    }
    return Take('"');
  }
  bool Value(Json& out, int depth) {
    if (depth > kMaxDepth) return false;
    Blanks();
    if (i_ >= s_.size()) return false;
    const char c = s_[i_];
    if (c == '{') {
      out.kind = Json::Kind::Object;
      ++i_;
      if (Take('}')) return true;
      do {
        std::string key;
        Json value;
        if (!String(key) || !Take(':') || !Value(value, depth + 1)) return false;
        out.fields.emplace_back(std::move(key), std::move(value));
      } while (Take(','));
      return Take('}');
    }
    if (c == '[') {
      out.kind = Json::Kind::Array;
      ++i_;
      if (Take(']')) return true;
      do {
        out.items.emplace_back();
        if (!Value(out.items.back(), depth + 1)) return false;
      } while (Take(','));
      return Take(']');
    }
    if (c == '"') {
      out.kind = Json::Kind::String;
      return String(out.text);
    }
    if (Word("true") || Word("false")) {
      out.kind = Json::Kind::Bool;
      out.number = c == 't';
      return true;
    }
    if (Word("null")) return true;
    out.kind = Json::Kind::Number;
    const auto result = std::from_chars(s_.data() + i_, s_.data() + s_.size(), out.number);
    if (result.ec != std::errc()) return false;
    i_ = static_cast<std::size_t>(result.ptr - s_.data());
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// The parsed record of every mission, as the mission tool dumps it; a script that does not
// dump leaves a null record, which the fixture reports.
const std::map<std::string, Json>& Dumps() {
  static const std::map<std::string, Json> dumps = [] {
    std::map<std::string, Json> records;
    for (const std::string& name : Campaign()) {
      const ProgramRun run = RunTool("flakton-mission", {"dump", ScriptPath(name)}, false);
      Json& record = records[name];
      if (run.exitCode != 0 || !JsonReader(run.out).Read(record)) record = Json{};
    }
    return records;
  }();
  return dumps;
}

class CampaignMissions : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, record] : Dumps()) ASSERT_EQ(record.kind, Json::Kind::Object) << name << " did not dump";
  }
};

// The building type of a dumped building, checked before it indexes the type table.
const BuildingType& TypeOf(const Json& building) {
  const int type = building["type"].Int();
  if (type >= 0 && type < BUILDING_TYPE_COUNT) return kBuildingTypes[std::size_t(type)];
  ADD_FAILURE() << "building type " << type << " is outside the table";
  return kBuildingTypes[0];
}

TEST(CampaignMissionScripts, EachChecksCleanWithTheMissionTool) {
  for (const std::string& name : Campaign()) {
    SCOPED_TRACE(name);
    const ProgramRun run = RunTool("flakton-mission", {"check", ScriptPath(name)}, true);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
  }
}

// Land layers, buildings (intact and wrecked), scenery and sky layers all load by name
// from Flakton.mpk; a name it lacks is an invisible object in the game.
TEST_F(CampaignMissions, EveryMeshTheyNameIsInTheMeshPack) {
  const ProgramRun list = RunTool("flakton-pack", {"mpk", "list", std::string(FLAK_BUILD_DIR) + "/data/Flakton.mpk"}, false);
  ASSERT_EQ(list.exitCode, 0);
  std::set<std::string> pack;
  for (std::size_t at = 0, end; (end = list.out.find('\n', at)) != std::string::npos; at = end + 1)
    pack.insert(list.out.substr(at, end - at));
  ASSERT_FALSE(pack.empty());

  for (const auto& [name, m] : Dumps()) {
    SCOPED_TRACE(name);
    std::vector<std::string> named;
    for (const Json& layer : m["landLayers"].items) named.push_back(layer["fileName"].text);
    for (const Json& b : m["buildings"].items) {
      named.push_back(TypeOf(b).intactModel);
      if (const char* wreck = TypeOf(b).wreckModel) named.push_back(wreck);
    }
    for (const char* table : {"envObjects", "alphaObjects"})
      for (const Json& o : m[table].items) named.push_back(o["fileName"].text);
    for (const Json& layer : m["skyLayers"].items) {
      const int mesh = layer["skyMesh"].Int();
      ASSERT_TRUE(mesh >= 0 && mesh < SKY_MESH_COUNT) << mesh;
      named.push_back(kSkyMeshes[std::size_t(mesh)].meshFile);
    }
    EXPECT_FALSE(named.empty());
    for (const std::string& mesh : named) EXPECT_TRUE(pack.count(mesh)) << mesh << " is not in the mesh pack";
  }
}

// Every rule and effect of the language is shown by at least one mission of the campaign,
// so the game's handling of each is exercised by the missions players meet.
TEST_F(CampaignMissions, BetweenThemTheyUseEveryRuleAndEffect) {
  std::map<std::string, bool> used;
  for (const char* feature :
       {"birth STARTUP", "birth TIME", "birth WHEN n BORN", "birth WHEN n DEAD", "birth WHEN LIST EMPTY",
        "success DESTROYED ALL", "success DESTROYED n", "success TIME", "fail DESTROYED ALL", "fail DESTROYED n", "fail DESTROYED ANY",
        "ground layer", "water layer", "air layer", "scrolling land layer", "waving land layer",
        "scrolling sky layer", "flying bombers over air", "rain", "snow", "grass", "fog", "flare", "moon",
        "nebula", "global movement"})
    used[feature] = false;

  for (const auto& [name, m] : Dumps()) {
    for (const Json& a : m["aircraft"].items) {
      const std::string list = a["list"].text;
      const int mode = a["birthMode"].Int();
      if (list == "air") used["birth STARTUP"] = true;
      if (list == "time") used["birth TIME"] = true;
      if (list == "wait" && mode == 1) used["birth WHEN n BORN"] = true;
      if (list == "wait" && mode == 2) used["birth WHEN n DEAD"] = true;
      if (list == "wait" && mode == -1) used["birth WHEN LIST EMPTY"] = true;
    }
    const int success = m["successKind"].Int(), fail = m["failKind"].Int();
    if (success == 1) used["success DESTROYED ALL"] = true;
    if (success == 2) used["success DESTROYED n"] = true;
    if (success == 3) used["success TIME"] = true;
    if (fail == 1) used["fail DESTROYED ALL"] = true;
    if (fail == 2) used["fail DESTROYED n"] = true;
    if (fail == 3) used["fail DESTROYED ANY"] = true;

    const std::vector<Json>& land = m["landLayers"].items;
    for (const Json& layer : land) {
      const int type = layer["landType"].Int();
      if (type == LAND_GROUND) used["ground layer"] = true;
      if (type == LAND_WATER) used["water layer"] = true;
      if (type == LAND_AIR) used["air layer"] = true;
      if (layer["moveU"].number != 0 || layer["moveV"].number != 0) used["scrolling land layer"] = true;
      if (layer["waveSpeed"].number != 0 && layer["waveLow"].number != layer["waveHigh"].number)
        used["waving land layer"] = true;
    }
    for (const Json& layer : m["skyLayers"].items) {
      if (layer["moveU"].number != 0 || layer["moveV"].number != 0) used["scrolling sky layer"] = true;
      const int mesh = layer["skyMesh"].Int();
      if (mesh == 7 || mesh == 8) used["nebula"] = true;
    }
    if (!land.empty() && land[0]["landType"].Int() == LAND_AIR)
      for (const Json& b : m["buildings"].items)
        if (const std::string_view type = TypeOf(b).name; type == "BOMBER1" || type == "BOMBER2")
          used["flying bombers over air"] = true;

    if (m["rainCount"].Int() > 0) used["rain"] = true;
    if (m["snowCount"].Int() > 0) used["snow"] = true;
    if (m["grassCount"].Int() > 0) used["grass"] = true;
    if (m["fogOn"].Int() == 1) used["fog"] = true;
    if (m["globalMovementOn"].Int() == 1) used["global movement"] = true;
    for (const Json& sun : m["suns"].items) {
      if (sun["flare"].Int() == 1) used["flare"] = true;
      if (sun["sunType"].Int() == 1) used["moon"] = true;
    }
  }
  for (const auto& [feature, seen] : used) EXPECT_TRUE(seen) << "no mission uses " << feature;
}

// Each episode arms the player with its own guns (bit n-1 is the script's gun n), and the
// default gun is one of them.
TEST_F(CampaignMissions, EachEpisodeOffersItsOwnGuns) {
  const std::map<char, std::uint32_t> episodeGuns = {{'1', 0x007}, {'2', 0x078}, {'3', 0x1E0}, {'4', 0x1FF}};
  for (const auto& [name, m] : Dumps()) {
    SCOPED_TRACE(name);
    const auto mask = static_cast<std::uint32_t>(m["availableGuns"].number);
    EXPECT_NE(mask, 0u);
    EXPECT_EQ(mask & ~episodeGuns.at(name[5]), 0u);
    const int gun = m["defaultGun"].Int();
    EXPECT_TRUE(gun >= 0 && gun < 9 && (mask >> gun & 1)) << gun;
  }
}

// Placement mistakes that the reader cannot see: a protected object the player cannot reach
// with the guns, and one mesh given two sizes (the game scales a shared mesh once, for the
// first object that loads it, so every later one would take the first one's size).
TEST_F(CampaignMissions, ProtectedObjectsStandWithinReachAndEachMeshHasOneSize) {
  constexpr double kReach = 400;
  for (const auto& [name, m] : Dumps()) {
    SCOPED_TRACE(name);
    std::map<std::string, double> sizes;
    auto oneSize = [&](const std::string& mesh, double size) {
      const auto [at, inserted] = sizes.emplace(mesh, size);
      EXPECT_TRUE(inserted || at->second == size) << mesh << " has sizes " << at->second << " and " << size;
    };
    for (const Json& b : m["buildings"].items) {
      const std::vector<Json>& pos = b["pos"].items;
      ASSERT_EQ(pos.size(), 3u);
      EXPECT_LE(std::hypot(pos[0].number, pos[2].number), kReach) << TypeOf(b).name;
      oneSize(TypeOf(b).intactModel, b["size"].number);
    }
    for (const Json& o : m["envObjects"].items) oneSize(o["fileName"].text, o["size"].number);
  }
}

// Between them the missions fly all nineteen aircraft types.
TEST_F(CampaignMissions, BetweenThemTheyFlyEveryAircraftType) {
  std::set<int> flown;
  for (const auto& [name, m] : Dumps())
    for (const Json& a : m["aircraft"].items) flown.insert(a["type"].Int());
  for (int type = 0; type < 19; ++type) EXPECT_TRUE(flown.count(type)) << "no mission flies aircraft type " << type;
}

// A mission won by one marked enemy marks exactly one aircraft, and one that is born; a
// mission won by destroying all of them lets every aircraft of its list arrive.
TEST_F(CampaignMissions, EveryEnemyThatMustFallCanArrive) {
  for (const auto& [name, m] : Dumps()) {
    SCOPED_TRACE(name);
    const std::vector<Json>& aircraft = m["aircraft"].items;
    EXPECT_EQ(int(aircraft.size()), m["enemyTotal"].Int());
    int targets = 0;
    for (const Json& a : aircraft) {
      const std::string list = a["list"].text;
      EXPECT_TRUE(list == "air" || list == "time" || list == "wait") << "aircraft " << a["seqNo"].Int() << " is never born";
      targets += a["isTarget"].Int();
    }
    EXPECT_EQ(targets, m["successKind"].Int() == 2 ? 1 : 0);
  }
}

// The build packs every mission into levels.dat, and the game's own loader reads each pack
// stream back to the same mission as its script.
TEST_F(CampaignMissions, TheMissionPackHoldsEveryMissionAsWritten) {
  const std::string pack = std::string(FLAK_BUILD_DIR) + "/data/levels.dat";
  const ProgramRun list = RunTool("flakton-pack", {"levels", "list", pack}, false);
  ASSERT_EQ(list.exitCode, 0);
  for (const std::string& name : Campaign()) {
    SCOPED_TRACE(name);
    EXPECT_NE(list.out.find(name + "\n"), std::string::npos) << "not in levels.dat";
    const ProgramRun fromPack = RunTool("flakton-mission", {"dump", "--pack", pack, "--name", name}, false);
    const ProgramRun fromFile = RunTool("flakton-mission", {"dump", ScriptPath(name)}, false);
    EXPECT_EQ(fromPack.exitCode, 0);
    EXPECT_EQ(fromPack.out, fromFile.out);
  }
}

}  // namespace
