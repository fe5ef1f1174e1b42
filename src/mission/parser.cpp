// ParseMission: the top-level sections in script order, each a chain of forward keyword
// searches. A counted list whose next item's keyword is not found stops there and its count
// is lowered to the items read; the chain goes on from the last item read.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "mission/mission.h"
#include "mission/script.h"
#include "world/enemy/enemy.h"
#include "world/objects.h"

using namespace mission_script;

namespace {

struct IntruderName {
  std::string_view name;
  std::uint32_t type;
};

// Any other name is type 0.
constexpr std::array<IntruderName, 25> kIntruderNames{{
    {"ZERO", 0},         {"KI48", 1},         {"ME109", 2},        {"ME109_2", 3},
    {"BOMBER1", 4},      {"DORNIER217", 4},   {"DO217", 4},        {"BOMBER2", 5},
    {"FW200", 5},        {"AH64A", 6},        {"HELICOPTER1", 6},  {"AH64D", 7},
    {"EUROCOPTER", 8},   {"HELICOPTER2", 8},  {"EUROCOPTER2", 9},  {"KA50", 10},
    {"HELICOPTER3", 10}, {"KA50_2", 11},      {"MI24", 12},        {"SU25", 13},
    {"A_CRAFT1", 14},    {"A_CRAFT2", 15},    {"A_CRAFT3", 16},    {"A_CRAFT4", 17},
    {"A_CRAFT5", 18},
}};

struct SunName {
  std::string_view lower, upper;
  std::int32_t sunType;
};

constexpr std::array<SunName, 7> kSunNames{{
    {"sun", "SUN", 0},
    {"moon", "MOON", 1},
    {"planet1", "PLANET1", 2},
    {"planet2", "PLANET2", 3},
    {"planet3", "PLANET3", 4},
    {"star1", "STAR1", 5},
    {"none", "NONE", SUN_NONE},
}};

constexpr int kGunCount = 9;  // guns 1..9 in scripts, 0..8 in the game
constexpr double kNoviceTopSpeed = 0.7;

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

class Parser;

// One chain of searches. A search that finds nothing from a live position is a break;
// later searches from NONE are silenced, and the break is reported when it silenced a
// keyword the script does write further on.
class Chain {
 public:
  explicit Chain(Parser& parser) : parser_(parser) {}
  ~Chain();
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;

  void SetItem(std::string item) { item_ = std::move(item); }
  std::size_t Find(std::string_view keyword, std::size_t from);
  // The first keyword of a counted item: not finding it ends the list, not the chain.
  std::size_t FindItem(std::string_view keyword, std::size_t from);

 private:
  struct Break {
    std::string_view keyword;
    std::string item;
    std::size_t from;
    std::vector<std::string_view> silenced;
  };
  void Silenced(std::string_view keyword);

  Parser& parser_;
  std::string item_;
  std::vector<Break> breaks_;
};

struct MadeAircraft {
  std::int32_t seqNo;
  int entry;  // 1-based intruder entry
  std::size_t at;
  AircraftPlacement placement;
  std::int32_t birthMode, birthRef;
  std::vector<std::int32_t> pathList;
};

class Parser {
 public:
  Parser(const char* text, std::size_t length, int skill, MissionDiagnostics* diagnostics)
      : s_(text, length), skill_(skill), diagnostics_(diagnostics), mi_(g_MissionInfo) {}

  void Run() {
    MissionName();
    Objective();
    MissionEnd();
    Messages();
    Guns();
    GlobalMovement();
    BonusScores();
    Land();
    Sky();
    Paths();
    Aircraft();
    CheckReferences();
  }

  const Script& script() const { return s_; }
  bool Reporting() const { return diagnostics_ != nullptr; }
  void Problem(std::size_t at, const std::string& text) {
    if (diagnostics_) diagnostics_->Problem(s_.Line(at), text);
  }

 private:
  // Keyword found at k: its values start right behind it.
  static std::size_t Behind(std::size_t k, std::string_view keyword) { return Script::End(k, keyword); }

  void MissionName();
  void Objective();
  void MissionEnd();
  void Messages();
  void Guns();
  void GlobalMovement();
  void BonusScores();
  void Land();
  std::size_t Buildings(Chain& chain, std::size_t b);
  std::size_t Environment(Chain& chain, std::size_t b);
  void AlphaObjects(Chain& chain, std::size_t e);
  void Sky();
  void SkyLayers(std::size_t s);
  void SkyColorsAndFog(std::size_t s);
  void Suns(std::size_t s);
  void Weather(std::size_t s, std::string_view countKey, std::string_view xKey, std::string_view yKey,
               std::string_view zKey, std::int32_t& count, FloatPair& x, FloatPair& y, FloatPair& z);
  void Paths();
  void Aircraft();
  bool Intruder(Chain& chain, int entry, std::size_t i3, std::size_t& r);
  void CheckReferences();

  // Reads a vector of three DECs from p; returns the end of the third.
  std::size_t ReadVector(std::size_t p, Vector3& v) const;
  // A quoted file name after a keyword: blanks, one character stepped over (the opening
  // quote), then up to the closing quote. Returns the closing quote's position.
  std::size_t QuotedName(std::size_t k, std::string_view keyword, std::string& into, std::size_t limit,
                         std::string_view what);
  std::int32_t ClampCount(std::size_t at, std::int32_t count, std::int32_t limit, std::string_view what);
  void Lowered(std::size_t at, std::string_view key, std::int64_t announced, std::int64_t read,
               std::string_view items);
  void SkippedSection(std::string_view section, std::initializer_list<std::string_view> keywords);

  Script s_;
  int skill_;
  MissionDiagnostics* diagnostics_;
  MissionInfo& mi_;
  std::vector<MadeAircraft> made_;
  int entriesRead_ = 0;
  bool targetMarked_ = false;
};

Chain::~Chain() {
  for (const Break& b : breaks_) {
    if (b.silenced.empty()) continue;
    std::string text = Quoted(b.keyword) + " not found";
    if (!b.item.empty()) text += " for " + b.item;
    text += "; skipped:";
    for (std::size_t i = 0; i < b.silenced.size(); ++i) text += (i ? ", " : " ") + Quoted(b.silenced[i]);
    parser_.Problem(b.from, text);
  }
}

void Chain::Silenced(std::string_view keyword) {
  if (!parser_.Reporting() || breaks_.empty()) return;
  Break& b = breaks_.back();
  if (std::find(b.silenced.begin(), b.silenced.end(), keyword) != b.silenced.end()) return;
  if (parser_.script().Find(keyword, b.from) == NONE) return;  // not written: nothing lost
  b.silenced.push_back(keyword);
}

std::size_t Chain::Find(std::string_view keyword, std::size_t from) {
  if (from == NONE) {
    Silenced(keyword);
    return NONE;
  }
  const std::size_t found = parser_.script().Find(keyword, from);
  if (found == NONE && parser_.Reporting()) breaks_.push_back({keyword, item_, from, {}});
  return found;
}

std::size_t Chain::FindItem(std::string_view keyword, std::size_t from) {
  if (from == NONE) {
    Silenced(keyword);
    return NONE;
  }
  return parser_.script().Find(keyword, from);
}

std::size_t Parser::ReadVector(std::size_t p, Vector3& v) const {
  const DecValue x = s_.Dec(p);
  const DecValue y = s_.Dec(After(x.end));
  const DecValue z = s_.Dec(After(y.end));
  v = {x.value, y.value, z.value};
  return z.end;
}

std::size_t Parser::QuotedName(std::size_t k, std::string_view keyword, std::string& into, std::size_t limit,
                               std::string_view what) {
  const std::size_t start = s_.SkipBlanks(Behind(k, keyword)) + 1;
  std::size_t close = start;
  while (close < s_.Size() && s_.At(close) != '"') ++close;
  std::string_view name = s_.Slice(start, close);
  if (name.size() > limit) {
    Problem(k, std::string(what) + " " + Quoted(name) + " is longer than " + std::to_string(limit) +
                   " characters: cut");
    name = name.substr(0, limit);
  }
  into.assign(name);
  return close;
}

std::int32_t Parser::ClampCount(std::size_t at, std::int32_t count, std::int32_t limit, std::string_view what) {
  if (count < 0) {
    Problem(at, std::string(what) + " " + std::to_string(count) + " is negative: none read");
    return 0;
  }
  if (count > limit) {
    Problem(at, std::string(what) + " " + std::to_string(count) + " is more than " + std::to_string(limit) +
                    ": only " + std::to_string(limit) + " read");
    return limit;
  }
  return count;
}

void Parser::Lowered(std::size_t at, std::string_view key, std::int64_t announced, std::int64_t read,
                     std::string_view items) {
  Problem(at, Quoted(key) + " announces " + std::to_string(announced) + " " + std::string(items) + ", " +
                  std::to_string(read) + " read: count lowered to " + std::to_string(read));
}

void Parser::SkippedSection(std::string_view section, std::initializer_list<std::string_view> keywords) {
  if (!Reporting()) return;
  std::string written;
  for (std::string_view k : keywords)
    if (s_.Find(k, 0) != NONE) written += (written.empty() ? " " : ", ") + Quoted(k);
  if (!written.empty()) Problem(0, Quoted(section) + " not found; skipped:" + written);
}

void Parser::MissionName() {
  constexpr std::string_view key = "missionname {";
  const std::size_t k = s_.Find(key, 0);
  if (k == NONE) return;
  const std::size_t start = s_.SkipBlanks(Behind(k, key));
  std::size_t end = start;
  while (end < s_.Size() && s_.At(end) != '\r' && s_.At(end) != '\n') ++end;
  std::string_view name = s_.Slice(start, end);
  if (name.size() > MAX_NAME_LENGTH) {
    Problem(k, "mission name is longer than " + std::to_string(MAX_NAME_LENGTH) + " characters: cut");
    name = name.substr(0, MAX_NAME_LENGTH);
  }
  mi_.name.assign(name);
}

void Parser::Objective() {
  constexpr std::string_view key = "objective {";
  const std::size_t k = s_.Find(key, 0);
  if (k == NONE) return;
  const std::size_t start = s_.SkipBlanks(Behind(k, key));
  std::size_t end = start;
  while (end < s_.Size() && s_.At(end) != '}') ++end;
  std::string_view text = s_.Slice(start, end);
  if (text.size() > MAX_OBJECTIVE_LENGTH) {
    Problem(k, "objective is longer than " + std::to_string(MAX_OBJECTIVE_LENGTH) + " characters: cut");
    text = text.substr(0, MAX_OBJECTIVE_LENGTH);
  }
  mi_.objective.assign(text);
}

void Parser::MissionEnd() {
  Chain chain(*this);
  const std::size_t m1 = chain.Find("mission end {", 0);
  const std::size_t m2 = chain.Find("success", m1);
  if (m2 != NONE) {
    const WordValue w = s_.Word(Behind(m2, "success"));
    if (w.word == "DESTROYED") {
      const WordValue v = s_.Word(After(w.end));
      if (v.word == "ALL") {
        mi_.successKind = 1;
      } else {
        mi_.successKind = 2;
        mi_.successTarget = IntegerPrefix(v.word);
      }
    } else if (w.word == "TIME") {
      mi_.successKind = 3;
      mi_.successTime = s_.Time(After(w.end)).seconds;
    } else {
      Problem(m2, "success rule " + Quoted(w.word) + " is neither DESTROYED nor TIME: nothing set");
    }
  }
  const std::size_t m3 = chain.Find("fail", m2);
  if (m3 != NONE) {
    const WordValue w = s_.Word(Behind(m3, "fail"));
    if (w.word == "DESTROYED") {
      const WordValue v = s_.Word(After(w.end));
      if (v.word == "ALL") {
        mi_.failKind = 1;
      } else if (v.word == "ANY") {
        mi_.failKind = 3;
      } else {
        mi_.failKind = 2;
        mi_.failCount = IntegerPrefix(v.word);
      }
    } else {
      Problem(m3, "fail rule " + Quoted(w.word) + " is not DESTROYED: nothing set");
    }
  }
}

void Parser::Messages() {
  Chain chain(*this);
  const std::size_t c1 = chain.Find("messages {", 0);
  const std::size_t c2 = chain.Find("messagecolor", c1);
  if (c2 != NONE) mi_.messageColor = s_.Color(Behind(c2, "messagecolor")).value;
  if (std::size_t c3 = chain.Find("scorecolor", c2); c3 != NONE)
    mi_.scoreColor = s_.Color(Behind(c3, "scorecolor")).value;
  if (std::size_t c4 = chain.Find("bonuscolor", c2); c4 != NONE)
    mi_.bonusColor = s_.Color(Behind(c4, "bonuscolor")).value;
}

void Parser::Guns() {
  Chain chain(*this);
  const std::size_t u1 = chain.Find("guns {", 0);
  const std::size_t u2 = chain.Find("available guns", u1);
  if (u2 != NONE) {
    mi_.availableGuns = 0;
    std::size_t p = s_.SkipBlanks(Behind(u2, "available guns"));
    // The list runs to the end of the line and stops at anything but digits and spaces.
    while (p < s_.Size() && s_.At(p) != '\r' && s_.At(p) != '\n') {
      if (s_.At(p) < '0' || s_.At(p) > '9') break;
      const IntValue n = s_.Digits(p);
      if (n.value >= 1 && n.value <= 32) {
        mi_.availableGuns |= 1u << (n.value - 1);
        if (n.value > kGunCount) Problem(u2, "gun " + std::to_string(n.value) + " does not exist");
      } else {
        Problem(u2, "gun " + std::to_string(n.value) + " is outside 1 to 32: ignored");
      }
      p = n.end;
      while (p < s_.Size() && s_.At(p) == ' ') ++p;
    }
  }
  if (std::size_t u3 = chain.Find("default gun", u2); u3 != NONE) {
    const IntValue n = s_.Int(Behind(u3, "default gun"));
    if (n.value >= 1 && n.value <= kGunCount) {
      mi_.defaultGun = n.value - 1;
      if (!(mi_.availableGuns & 1u << mi_.defaultGun))
        Problem(u3, "default gun " + std::to_string(n.value) + " is not among the available guns");
    } else {
      // The game indexes its gun tables with this number.
      Problem(u3, "default gun " + std::to_string(n.value) + " does not exist: gun 1 used");
      mi_.defaultGun = 0;
    }
  }
}

void Parser::GlobalMovement() {
  constexpr std::string_view key = "globalmovement";
  const std::size_t k = s_.Find(key, 0);
  if (k == NONE) {
    mi_.globalMovementOn = 0;
    mi_.globalMovement = {};
    return;
  }
  mi_.globalMovementOn = 1;
  std::size_t p = s_.SkipBlanks(Behind(k, key));
  if (s_.At(p) == '{') p = s_.SkipBlanks(p + 1);
  ReadVector(p, mi_.globalMovement);
}

void Parser::BonusScores() {
  constexpr std::string_view key = "bonusscores";
  const std::size_t k = s_.Find(key, 0);
  if (k == NONE) {
    mi_.bonusScore = 0;
    return;
  }
  std::size_t p = s_.SkipBlanks(Behind(k, key));
  if (s_.At(p) == '{') ++p;
  mi_.bonusScore = s_.Int(p).value;
}

void Parser::Land() {
  const std::size_t land = s_.Find("land", 0);
  if (land == NONE) {
    SkippedSection("land", {"grasscount", "viewheight", "building count", "environment count",
                            "alphatransparent count"});
    return;
  }
  Chain chain(*this);
  std::size_t c = land;
  if (std::size_t l1 = chain.Find("land_layers", land); l1 != NONE) {
    const WordValue w = s_.Word(Behind(l1, "land_layers"));
    const std::int32_t announced = ClampCount(l1, IntegerPrefix(w.word), MAX_LAND_LAYERS, "land_layers");
    mi_.landLayerCount = static_cast<std::uint32_t>(announced);
    for (std::int32_t j = 0; j < announced; ++j) {
      chain.SetItem("land layer " + std::to_string(j + 1));
      const std::size_t l2 = chain.FindItem("land file", c);
      if (l2 == NONE) {
        Lowered(c != NONE ? c : l1, "land_layers", announced, j, "layers");
        mi_.landLayerCount = static_cast<std::uint32_t>(j);
        break;
      }
      LandLayer& layer = mi_.landLayers[static_cast<std::size_t>(j)];
      {
        // The name ends at the closing quote or, without one, at the end of the line.
        const std::size_t start = s_.SkipBlanks(Behind(l2, "land file")) + 1;
        std::size_t end = start;
        while (end < s_.Size() && s_.At(end) != '"' && s_.At(end) != '\n') ++end;
        std::string_view name = s_.Slice(start, end);
        if (name.size() > MAX_LAND_FILE_LENGTH) {
          Problem(l2, "land file " + Quoted(name) + " is longer than " + std::to_string(MAX_LAND_FILE_LENGTH) +
                          " characters: cut");
          name = name.substr(0, MAX_LAND_FILE_LENGTH);
        }
        layer.fileName.assign(name);
      }
      const std::size_t l3 = chain.Find("landtype", l2);
      if (l3 != NONE) {
        const WordValue w3 = s_.Word(Behind(l3, "landtype"));
        if (w3.word == "WATER") {
          layer.landType = LAND_WATER;
        } else if (w3.word == "AIR") {
          layer.landType = LAND_AIR;
        } else {
          layer.landType = LAND_GROUND;
          if (w3.word != "GROUND") Problem(l3, "unknown land type " + Quoted(w3.word) + ": ground");
        }
      }
      const std::size_t l4 = chain.Find("landmove", l3);
      std::size_t after = NONE;
      if (l4 != NONE) {
        const DecValue u = s_.Dec(Behind(l4, "landmove"));
        const DecValue v = s_.Dec(After(u.end));
        layer.moveU = u.value;
        layer.moveV = v.value;
        after = After(v.end);
      }
      const std::size_t l5 = chain.Find("landlayerblend", after);
      after = NONE;
      if (l5 != NONE) {
        const WordValue w5 = s_.Word(Behind(l5, "landlayerblend"));
        layer.blend = (w5.word == "OFF" || w5.word == "off") ? 0 : 1;
        after = After(w5.end);
      }
      const std::size_t l6 = chain.Find("layer argb", after);
      after = NONE;
      if (l6 != NONE) {
        const ColorValue color = s_.Color(Behind(l6, "layer argb"));
        layer.color = color.value;
        after = After(color.end);
      }
      layer.waveSpeeds.clear();
      const std::size_t l7 = chain.Find("layer_y", after);
      c = NONE;
      if (l7 != NONE) {
        const DecValue low = s_.Dec(Behind(l7, "layer_y"));
        const DecValue speed = s_.Dec(After(low.end));
        const DecValue high = s_.Dec(After(speed.end));
        layer.waveLow = low.value;
        layer.waveSpeed = speed.value;
        layer.waveHigh = high.value;
        c = After(high.end);
      }
    }
  }
  chain.SetItem({});

  const std::size_t l8 = chain.Find("grasscount", c);
  mi_.grassCount = 0;
  if (l8 != NONE) {
    const IntValue n = s_.Int(Behind(l8, "grasscount"));
    mi_.grassCount = ClampCount(l8, n.value, MAX_WEATHER_COUNT, "grasscount");
    const std::size_t l9 = chain.Find("grassx ", After(n.end));
    std::size_t after = NONE;
    if (l9 != NONE) {
      const DecValue a = s_.Dec(Behind(l9, "grassx "));
      const DecValue b = s_.Dec(After(a.end));
      mi_.grassX = {a.value, b.value};
      after = After(b.end);
    }
    if (std::size_t l10 = chain.Find("grassz ", after); l10 != NONE) {
      const DecValue a = s_.Dec(Behind(l10, "grassz "));
      const DecValue b = s_.Dec(After(a.end));
      mi_.grassZ = {a.value, b.value};
    }
  }

  const std::size_t l11 = chain.Find("viewheight", c);
  std::size_t after11 = NONE;
  if (l11 != NONE) {
    const DecValue h = s_.Dec(Behind(l11, "viewheight"));
    mi_.viewHeight = h.value;
    after11 = After(h.end);
  }

  const std::size_t l12 = chain.Find("building count", after11);
  std::size_t b = NONE;
  std::int32_t announced = 0;
  if (l12 != NONE) {
    // The count must follow the keyword after exactly one character.
    const IntValue n = s_.Digits(Behind(l12, "building count") + 1);
    announced = n.value;
    b = n.end;
  }
  mi_.buildings.clear();
  for (std::int32_t i = 0; i < announced; ++i) {
    chain.SetItem("building " + std::to_string(i + 1));
    const std::size_t b1 = chain.FindItem("building", b);
    if (b1 == NONE) {
      Lowered(b != NONE ? b : l12, "building count", announced, i, "buildings");
      break;
    }
    b = Buildings(chain, b1);
  }
  chain.SetItem({});
  mi_.buildingCount = static_cast<std::uint32_t>(mi_.buildings.size());
  if (mi_.failKind == 1) mi_.failCount = static_cast<std::int32_t>(mi_.buildingCount);

  const std::size_t e = Environment(chain, b);
  AlphaObjects(chain, e);
}

// One building whose keyword stands at b1; returns the cursor for the next one (NONE when
// its chain broke).
std::size_t Parser::Buildings(Chain& chain, std::size_t b1) {
  BuildingDesc& d = mi_.buildings.emplace_back();
  const WordValue name = s_.Word(Behind(b1, "building"));
  const auto it = std::find_if(kBuildingTypes.begin(), kBuildingTypes.end(),
                               [&](const BuildingType& t) { return name.word == t.name; });
  if (it != kBuildingTypes.end()) {
    d.type = static_cast<std::int32_t>(it - kBuildingTypes.begin());
  } else {
    // Every building needs a type: the models and wrecks are looked up by it.
    d.type = 0;
    Problem(b1, "unknown building type " + Quoted(name.word) + ": " + kBuildingTypes[0].name + " used");
  }
  const std::size_t b2 = chain.Find("pos ", After(name.end));
  std::size_t after = NONE;
  if (b2 != NONE) {
    after = After(ReadVector(Behind(b2, "pos "), d.pos));
    d.pos.y -= mi_.viewHeight;
  }
  const std::size_t b3 = chain.Find("size ", after);
  after = NONE;
  if (b3 != NONE) {
    const DecValue v = s_.Dec(Behind(b3, "size "));
    d.size = v.value;
    after = After(v.end);
  }
  const std::size_t b4 = chain.Find("scale ", after);
  after = b4 != NONE ? After(ReadVector(Behind(b4, "scale "), d.scale)) : NONE;
  const std::size_t b5 = chain.Find("rotation ", after);
  after = b5 != NONE ? After(ReadVector(Behind(b5, "rotation "), d.rotation)) : NONE;
  const std::size_t b6 = chain.Find("life ", after);
  if (b6 == NONE) return NONE;
  const IntValue life = s_.Int(Behind(b6, "life "));
  d.life = static_cast<float>(life.value);
  d.damagedLife = static_cast<float>(0.7 * d.life);
  return After(life.end);
}

// The environment objects after the buildings; returns the cursor after the last one.
std::size_t Parser::Environment(Chain& chain, std::size_t b) {
  mi_.envObjects.clear();
  mi_.envCount = 0;
  const std::size_t e1 = chain.Find("environment count", b);
  if (e1 == NONE) return NONE;
  const IntValue n = s_.Int(Behind(e1, "environment count"));
  std::size_t e = After(n.end);
  for (std::int32_t i = 0; i < n.value; ++i) {
    chain.SetItem("environment object " + std::to_string(i + 1));
    const std::size_t e2 = chain.FindItem("environment", e);
    if (e2 == NONE) {
      Lowered(e != NONE ? e : e1, "environment count", n.value, i, "objects");
      break;
    }
    SceneryDesc& d = mi_.envObjects.emplace_back();
    const std::size_t close = QuotedName(e2, "environment", d.fileName, MAX_SCENERY_FILE_LENGTH, "environment file");
    const std::size_t e3 = chain.Find("pos ", close + 2);
    std::size_t after = NONE;
    if (e3 != NONE) {
      after = After(ReadVector(Behind(e3, "pos "), d.pos));
      d.pos.y -= mi_.viewHeight;
    }
    const std::size_t e4 = chain.Find("size ", after);
    after = NONE;
    if (e4 != NONE) {
      const DecValue v = s_.Dec(Behind(e4, "size "));
      d.size = v.value;
      after = After(v.end);
    }
    const std::size_t e5 = chain.Find("scale ", after);
    after = e5 != NONE ? After(ReadVector(Behind(e5, "scale "), d.scale)) : NONE;
    const std::size_t e6 = chain.Find("rotation ", after);
    after = e6 != NONE ? After(ReadVector(Behind(e6, "rotation "), d.rotation)) : NONE;
    const std::size_t e7 = chain.Find("life ", after);
    e = NONE;
    if (e7 != NONE) {
      const IntValue life = s_.Int(Behind(e7, "life "));
      d.life = static_cast<float>(life.value);
      e = After(life.end);
    }
  }
  chain.SetItem({});
  mi_.envCount = static_cast<std::int32_t>(mi_.envObjects.size());
  return e;
}

void Parser::AlphaObjects(Chain& chain, std::size_t e) {
  mi_.alphaObjects.clear();
  mi_.alphaCount = 0;
  const std::size_t a1 = chain.Find("alphatransparent count", e);
  if (a1 == NONE) return;
  const IntValue n = s_.Int(Behind(a1, "alphatransparent count"));
  std::size_t a = After(n.end);
  for (std::int32_t i = 0; i < n.value; ++i) {
    chain.SetItem("alpha object " + std::to_string(i + 1));
    const std::size_t a2 = chain.FindItem("alphatransparent", a);
    if (a2 == NONE) {
      Lowered(a != NONE ? a : a1, "alphatransparent count", n.value, i, "objects");
      break;
    }
    SceneryDesc& d = mi_.alphaObjects.emplace_back();
    const std::size_t close =
        QuotedName(a2, "alphatransparent", d.fileName, MAX_SCENERY_FILE_LENGTH, "alphatransparent file");
    const std::size_t a3 = chain.Find("pos ", close + 2);
    std::size_t after = NONE;
    if (a3 != NONE) {
      after = After(ReadVector(Behind(a3, "pos "), d.pos));
      d.pos.y -= mi_.viewHeight;
    }
    const std::size_t a4 = chain.Find("size ", after);
    after = NONE;
    if (a4 != NONE) {
      const DecValue v = s_.Dec(Behind(a4, "size "));
      d.size = v.value;
      after = After(v.end);
    }
    const std::size_t a5 = chain.Find("scale ", after);
    after = a5 != NONE ? After(ReadVector(Behind(a5, "scale "), d.scale)) : NONE;
    const std::size_t a6 = chain.Find("rotation ", after);
    a = a6 != NONE ? After(ReadVector(Behind(a6, "rotation "), d.rotation)) : NONE;
  }
  mi_.alphaCount = static_cast<std::int32_t>(mi_.alphaObjects.size());
}

void Parser::Sky() {
  const std::size_t s = s_.Find("sky", 0);
  if (s == NONE) {
    SkippedSection("sky", {"clouds_layers", "texture argb", "fogstart", "ambient", "suncount ", "sunpos ",
                           "raincount", "snowcount"});
    return;
  }
  SkyLayers(s);
  SkyColorsAndFog(s);
  if (std::size_t s14 = s_.Find("ambient", s); s14 != NONE)
    mi_.ambientColor = s_.Color(Behind(s14, "ambient")).value;
  Suns(s);
  Weather(s, "raincount", "rainx ", "rainy ", "rainz ", mi_.rainCount, mi_.rainX, mi_.rainY, mi_.rainZ);
  mi_.rainPositions.assign(static_cast<std::size_t>(mi_.rainCount), Vector3{});
  Weather(s, "snowcount", "snowx ", "snowy ", "snowz ", mi_.snowCount, mi_.snowX, mi_.snowY, mi_.snowZ);
}

void Parser::SkyLayers(std::size_t s) {
  Chain chain(*this);
  const std::size_t s1 = chain.Find("clouds_layers", s);
  if (s1 == NONE) return;
  const WordValue w = s_.Word(Behind(s1, "clouds_layers"));
  const std::int32_t announced = ClampCount(s1, IntegerPrefix(w.word), MAX_SKY_LAYERS, "clouds_layers");
  mi_.skyLayerCount = static_cast<std::uint32_t>(announced);
  std::size_t g = After(w.end);
  for (std::int32_t j = 0; j < announced; ++j) {
    chain.SetItem("sky layer " + std::to_string(j + 1));
    SkyLayer& layer = mi_.skyLayers[static_cast<std::size_t>(j)];
    // The first three keys make a layer; without them the list ends here.
    const std::size_t s2 = chain.FindItem("layerfile", g);
    WordValue file{}, blend{}, moveU{}, moveV{};
    std::size_t s3 = NONE, s4 = NONE;
    if (s2 != NONE) {
      file = s_.Word(Behind(s2, "layerfile"));
      s3 = chain.FindItem("layerblend", After(file.end));
    }
    if (s3 != NONE) {
      blend = s_.Word(Behind(s3, "layerblend"));
      s4 = chain.FindItem("layermove", After(blend.end));
    }
    if (s4 == NONE) {
      const std::size_t at = s3 != NONE ? s3 : s2 != NONE ? s2 : g != NONE ? g : s1;
      Lowered(at, "clouds_layers", announced, j, "layers");
      mi_.skyLayerCount = static_cast<std::uint32_t>(j);
      break;
    }
    const auto it = std::find_if(kSkyMeshes.begin(), kSkyMeshes.end(),
                                 [&](const SkyMesh& m) { return file.word == m.name; });
    if (it != kSkyMeshes.end()) {
      layer.skyMesh = static_cast<std::int32_t>(it - kSkyMeshes.begin());
    } else {
      Problem(s2, "unknown sky layer " + Quoted(file.word) + ": sky mesh " + std::to_string(layer.skyMesh) +
                      " kept");
    }
    layer.blend = (blend.word == "OFF" || blend.word == "off") ? 0 : 1;
    moveU = s_.Word(Behind(s4, "layermove"));
    moveV = s_.Word(After(moveU.end));
    layer.moveU = DecimalPrefix(moveU.word);
    layer.moveV = DecimalPrefix(moveV.word);

    const std::size_t s5 = chain.Find("layer argb", After(moveV.end));
    std::size_t after = NONE;
    if (s5 != NONE) {
      const ColorValue color = s_.Color(Behind(s5, "layer argb"));
      layer.color = color.value;
      after = After(color.end);
    }
    const std::size_t s6 = chain.Find("layerdraw", after);
    g = NONE;
    if (s6 != NONE) {
      const WordValue draw = s_.Word(Behind(s6, "layerdraw"));
      layer.drawBefore = (draw.word == "before" || draw.word == "BEFORE") ? 1 : 0;
      g = After(draw.end);
    } else {
      layer.drawBefore = layer.blend == 0 ? 1 : 0;
    }
    const std::size_t s7 = chain.Find("layer_y_move", g);
    mi_.skyYMove = s7 != NONE ? s_.Dec(Behind(s7, "layer_y_move")).value : 0.0f;
  }
}

void Parser::SkyColorsAndFog(std::size_t s) {
  Chain chain(*this);
  const std::size_t s8 = chain.Find("texture argb", s);
  std::size_t after = NONE;
  if (s8 != NONE) {
    const ColorValue c = s_.Color(Behind(s8, "texture argb"));
    mi_.textureColor = c.value;
    after = After(c.end);
  }
  const std::size_t s9 = chain.Find("sky argb", after);
  after = NONE;
  if (s9 != NONE) {
    const ColorValue c = s_.Color(Behind(s9, "sky argb"));
    mi_.skyColor = c.value;
    after = After(c.end);
  }
  const std::size_t s10 = chain.Find("fog", after);
  if (s10 == NONE) {
    mi_.fogOn = 0;
    return;
  }
  const WordValue w = s_.Word(Behind(s10, "fog"));
  if (w.word != "on" && w.word != "ON") {
    mi_.fogOn = 0;  // fog start, end and colour keep their values
    return;
  }
  mi_.fogOn = 1;
  const auto percent = [](std::int32_t p) { return static_cast<float>(p) * 0.01f * 2999.0f + 1.0f; };
  const std::size_t s11 = chain.Find("fogstart", After(w.end));
  after = NONE;
  if (s11 != NONE) {
    const IntValue p = s_.Int(Behind(s11, "fogstart"));
    mi_.fogStart = percent(p.value);
    after = After(p.end);
  }
  const std::size_t s12 = chain.Find("fogend", after);
  after = NONE;
  if (s12 != NONE) {
    const IntValue p = s_.Int(Behind(s12, "fogend"));
    mi_.fogEnd = percent(p.value);
    after = After(p.end);
  }
  if (std::size_t s13 = chain.Find("fogcolor", after); s13 != NONE)
    mi_.fogColor = s_.Color(Behind(s13, "fogcolor")).value;
}

void Parser::Suns(std::size_t s) {
  Chain chain(*this);
  std::size_t u = s;
  std::int32_t count = 1;  // one sun when the script does not say
  if (std::size_t s15 = s_.Find("suncount ", s); s15 != NONE) {
    const IntValue n = s_.Int(Behind(s15, "suncount "));
    count = ClampCount(s15, n.value, MAX_SUNS, "suncount");
    u = After(n.end);
  }
  mi_.sunCount = count;
  for (std::int32_t k = 0; k < count; ++k) {
    chain.SetItem("sun " + std::to_string(k + 1));
    SunDesc& sun = mi_.suns[static_cast<std::size_t>(k)];
    const std::size_t s16 = chain.Find("sunpos ", u);
    std::size_t after = s16 != NONE ? After(ReadVector(Behind(s16, "sunpos "), sun.pos)) : NONE;
    const std::size_t s17 = chain.Find("sunsize ", after);
    after = NONE;
    if (s17 != NONE) {
      const DecValue v = s_.Dec(Behind(s17, "sunsize "));
      sun.size = v.value;
      after = After(v.end);
    }
    sun.sunType = SUN_NONE;
    const std::size_t s18 = chain.Find("suntype ", after);
    after = NONE;
    if (s18 != NONE) {
      const WordValue w = s_.Word(Behind(s18, "suntype "));
      const auto it = std::find_if(kSunNames.begin(), kSunNames.end(),
                                   [&](const SunName& n) { return w.word == n.lower || w.word == n.upper; });
      if (it != kSunNames.end()) {
        sun.sunType = it->sunType;
      } else {
        Problem(s18, "unknown sun type " + Quoted(w.word) + ": no sun");
      }
      after = After(w.end);
    }
    sun.flare = 0;
    const std::size_t s19 = chain.Find("flare ", after);
    u = NONE;
    if (s19 != NONE) {
      const WordValue w = s_.Word(Behind(s19, "flare "));
      sun.flare = (w.word == "on" || w.word == "ON") ? 1 : 0;
      u = After(w.end);
    }
  }
}

void Parser::Weather(std::size_t s, std::string_view countKey, std::string_view xKey, std::string_view yKey,
                     std::string_view zKey, std::int32_t& count, FloatPair& x, FloatPair& y, FloatPair& z) {
  count = 0;
  const std::size_t k = s_.Find(countKey, s);
  if (k == NONE) return;
  const IntValue n = s_.Int(Script::End(k, countKey));
  count = ClampCount(k, n.value, MAX_WEATHER_COUNT, countKey);
  if (count == 0) return;
  Chain chain(*this);
  std::size_t p = After(n.end);
  for (auto [key, range] : {std::pair{xKey, &x}, std::pair{yKey, &y}, std::pair{zKey, &z}}) {
    const std::size_t found = chain.Find(key, p);
    p = NONE;
    if (found == NONE) continue;
    const DecValue a = s_.Dec(Script::End(found, key));
    const DecValue b = s_.Dec(After(a.end));
    // Only the second value of each pair is lowered, for x and z as much as for y.
    *range = {a.value, b.value - mi_.viewHeight};
    p = After(b.end);
  }
}

void Parser::Paths() {
  Chain chain(*this);
  const std::size_t p1 = chain.Find("path ", 0);
  const std::size_t p2 = chain.Find("pathcount", p1);
  if (p2 == NONE) return;
  const IntValue n = s_.Int(Behind(p2, "pathcount"));
  mi_.paths.clear();
  std::size_t q = After(n.end);
  for (std::int32_t i = 0; i < n.value; ++i) {
    chain.SetItem("path " + std::to_string(i + 1));
    const std::size_t p3 = chain.FindItem("pathpointcount", q);
    if (p3 == NONE) {
      Lowered(q != NONE ? q : p2, "pathcount", n.value, i, "paths");
      break;
    }
    PathDesc& path = mi_.paths.emplace_back();
    const IntValue k = s_.Int(Behind(p3, "pathpointcount"));
    q = After(k.end);
    for (std::int32_t j = 0; j < k.value; ++j) {
      // Points the text does not hold are not made up.
      if (s_.SkipBlanks(q) >= s_.Size()) {
        Lowered(p3, "pathpointcount", k.value, j, "points");
        break;
      }
      const DecValue x = s_.Dec(q);
      const DecValue y = s_.Dec(After(x.end));
      const DecValue z = s_.Dec(After(y.end));
      if (x.empty || y.empty || z.empty)
        Problem(q, "path " + std::to_string(i + 1) + " point " + std::to_string(j + 1) +
                       " is not three numbers: missing values read as 0");
      path.points.push_back({x.value, y.value - mi_.viewHeight, z.value});
      q = After(z.end);
    }
    path.count = static_cast<std::int32_t>(path.points.size());
  }
  mi_.pathCount = static_cast<std::int32_t>(mi_.paths.size());
}

void Parser::Aircraft() {
  Chain chain(*this);
  const std::size_t i1 = chain.Find("aircrafts ", 0);
  const std::size_t i2 = chain.Find("total on level", i1);
  if (i2 == NONE) {
    mi_.enemyTotal = 0;  // no entry read: no enemy to destroy
    return;
  }
  const IntValue total = s_.Int(Behind(i2, "total on level"));
  std::size_t r = After(total.end);
  entriesRead_ = 0;
  for (int entry = 1; entry <= total.value; ++entry) {
    chain.SetItem("intruder entry " + std::to_string(entry));
    const std::size_t i3 = chain.FindItem("intruder type", r);
    if (i3 == NONE) {
      Lowered(r != NONE ? r : i2, "total on level", total.value, entry - 1, "entries");
      break;
    }
    if (mi_.intruderCount >= MAX_INTRUDERS) {
      Problem(i3, "more than " + std::to_string(MAX_INTRUDERS) + " aircraft: entries from " +
                      std::to_string(entry) + " on are skipped");
      break;
    }
    entriesRead_ = entry;
    if (!Intruder(chain, entry, i3, r) && r == NONE)
      Problem(i3, "intruder entry " + std::to_string(entry) + " makes no aircraft");
  }
  mi_.enemyTotal = entriesRead_;
}

// One intruder entry whose "intruder type" stands at i3; true when it made an aircraft.
// r moves on to where the entry's reading ended (NONE when it broke).
bool Parser::Intruder(Chain& chain, int entry, std::size_t i3, std::size_t& r) {
  const WordValue typeName = s_.Word(Behind(i3, "intruder type"));
  std::uint32_t type = 0;
  if (const auto it = std::find_if(kIntruderNames.begin(), kIntruderNames.end(),
                                          [&](const IntruderName& n) { return typeName.word == n.name; });
             it != kIntruderNames.end()) {
    type = it->type;
  } else {
    Problem(i3, "unknown intruder type " + Quoted(typeName.word) + ": ZERO used");
  }

  Vector3 pos, vel, orient;
  const std::size_t i4 = chain.Find("pos ", After(typeName.end));
  std::size_t after = i4 != NONE ? After(ReadVector(Behind(i4, "pos "), pos)) : NONE;
  const std::size_t i5 = chain.Find("vel ", after);
  after = i5 != NONE ? After(ReadVector(Behind(i5, "vel "), vel)) : NONE;
  const std::size_t i6 = chain.Find("orient ", after);
  after = i6 != NONE ? After(ReadVector(Behind(i6, "orient "), orient)) : NONE;

  const std::size_t i7 = chain.Find("paths ", after);
  std::vector<std::int32_t> pathList;
  std::size_t birthFrom = NONE;
  if (i7 != NONE) {
    IntValue n = s_.Int(Behind(i7, "paths "));
    pathList.push_back(n.value - 1);
    std::size_t p = n.end;
    while (s_.At(s_.SkipBlanks(p)) == ',') {
      n = s_.Int(s_.SkipBlanks(p) + 1);
      pathList.push_back(n.value - 1);
      p = n.end;
    }
    if (pathList.size() > static_cast<std::size_t>(MAX_PATH_NUMBERS)) {
      Problem(i7, "\"paths \" lists " + std::to_string(pathList.size()) + " numbers: only the first " +
                      std::to_string(MAX_PATH_NUMBERS) + " kept");
      pathList.resize(MAX_PATH_NUMBERS);
    }
    birthFrom = s_.SkipBlanks(p);
  }

  const std::size_t i8 = chain.Find("birth ", birthFrom);
  if (i8 == NONE) {
    r = NONE;
    return false;
  }
  const WordValue rule = s_.Word(Behind(i8, "birth "));
  AircraftPlacement placement = AircraftPlacement::None;
  std::int32_t birthMode = 0, birthRef = 0;
  float birthDelay = 0;
  r = After(rule.end);
  if (rule.word == "STARTUP") {
    placement = AircraftPlacement::Air;
  } else if (rule.word == "WHEN") {
    placement = AircraftPlacement::Wait;
    const std::size_t p = s_.SkipBlanks(After(rule.end));
    if (s_.At(p) < '0' || s_.At(p) > '9') {
      birthMode = BIRTH_EMPTY_SKY;  // "WHEN LIST EMPTY": the rest of the line is not read
      r = p;
    } else {
      const IntValue n = s_.Digits(p);
      birthRef = n.value - 1;
      const WordValue event = s_.Word(After(n.end));
      birthMode = event.word == "DEAD" ? BIRTH_WHEN_DEAD : BIRTH_WHEN_BORN;
      r = After(event.end);
    }
  } else if (rule.word == "TIME") {
    placement = AircraftPlacement::Time;
    const TimeValue t = s_.Time(After(rule.end));
    birthDelay = t.seconds;
    r = After(t.end);
  } else {
    Problem(i8, "aircraft " + std::to_string(mi_.intruderCount + 1) + ": birth rule " + Quoted(rule.word) +
                    " is none of STARTUP, WHEN, TIME: it is never born");
  }

  float topSpeed = vel.z;
  if (skill_ == SKILL_NOVICE) topSpeed = static_cast<float>(topSpeed * kNoviceTopSpeed);
  auto* ship = new (std::nothrow) CEnemyShip(pos.x, pos.y - mi_.viewHeight, pos.z, 0, 0, 0, type, vel.x, vel.y,
                                             topSpeed, skill_);
  if (!ship) return false;  // out of memory: the mission goes on without it
  mi_.typesUsed[type] = 1;
  // The orient triple is stored in field order: roll, yaw, pitch.
  ship->roll = orient.x;
  ship->yaw = orient.y;
  ship->pitch = orient.z;
  ship->pathListLen = static_cast<std::int32_t>(pathList.size());
  std::copy(pathList.begin(), pathList.end(), ship->pathList.begin());
  ship->seqNo = mi_.intruderCount;
  mi_.intruderState[static_cast<std::size_t>(ship->seqNo)] = INTRUDER_WAITING;
  ++mi_.intruderCount;
  if (mi_.successKind == 2 && mi_.successTarget == entry) {
    ship->isTarget = 1;
    targetMarked_ = true;
  }
  ship->birthMode = birthMode;
  ship->birthRef = birthRef;
  ship->birthDelay = birthDelay;

  if (Reporting())
    made_.push_back({ship->seqNo, entry, i8, placement, birthMode, birthRef, pathList});
  switch (placement) {
    case AircraftPlacement::Air:
      Birth(ship);
      ++mi_.enemiesInAir;
      break;
    case AircraftPlacement::Wait: AddToWaitObjects(ship); break;
    case AircraftPlacement::Time: AddToTimeObjects(ship); break;
    case AircraftPlacement::None: break;
  }
  if (diagnostics_) diagnostics_->AircraftMade(*ship, placement);
  // Nothing could ever release it and no list would own it: its number is all that stays.
  if (placement == AircraftPlacement::None) delete ship;
  return true;
}

void Parser::CheckReferences() {
  if (!Reporting()) return;
  for (const MadeAircraft& a : made_) {
    const std::string who = "aircraft " + std::to_string(a.seqNo + 1);
    for (std::int32_t n : a.pathList) {
      const PathDesc* path = MissionPath(n);
      if (!path) {
        Problem(a.at, who + " flies path " + std::to_string(n + 1) + ", which the script does not define");
      } else if (path->count == 0) {
        Problem(a.at, who + " flies path " + std::to_string(n + 1) + ", which has no points");
      }
    }
    if (a.placement == AircraftPlacement::Wait && a.birthMode != BIRTH_EMPTY_SKY) {
      if (a.birthRef < 0 || a.birthRef >= mi_.intruderCount) {
        Problem(a.at, who + " waits for intruder " + std::to_string(static_cast<std::int64_t>(a.birthRef) + 1) +
                          ", which is never made: it is never released");
      } else if (a.birthRef == a.seqNo) {
        Problem(a.at, who + " waits for itself: it is never released");
      }
    }
  }
  if (mi_.successKind == 2 && !targetMarked_)
    Problem(0, "success target " + std::to_string(mi_.successTarget) +
                   " is no intruder entry that makes an aircraft: the mission cannot be won");
  if (mi_.failKind == 2 && (mi_.failCount < 1 || static_cast<std::uint32_t>(mi_.failCount) > mi_.buildingCount))
    Problem(0, "fail building " + std::to_string(mi_.failCount) + " does not exist (" +
                   std::to_string(mi_.buildingCount) + " buildings)");
}

}  // namespace

void ParseMission(const char* text, std::size_t length, int skill, MissionDiagnostics* diagnostics) {
  Parser(text, length, skill, diagnostics).Run();
}
