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
#include "mission/script_local.h"

using namespace mission_script;

namespace {

// The keywords the top-level sections are found by, in the order Run reads them.
constexpr std::array<std::string_view, 11> kSectionKeywords = {
    "missionname {", "objective {", "mission end {", "messages {", "guns {", "globalmovement",
    "bonusscores", "land", "sky", "path ", "aircrafts "};

// A spelling in the script and the type number it gives. Several spellings may share a number:
// BOMBER1, DORNIER217 and DO217 give type 4. The match is exact, including case.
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

// Both spellings are stored because the comparison is exact: "moon" and "MOON" match, while "Moon"
// is reported and leaves the sun at SUN_NONE.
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
// Factor on an aircraft's top speed for SKILL_NOVICE: a script value of 200 becomes 140. The other
// two speeds are not scaled.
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
  // A copy would carry the same breaks and report them a second time from its destructor.
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;

  void SetItem(std::string item) { item_ = std::move(item); }
  // Returns where the keyword stands, not where it ends; the caller steps behind it. NONE as from
  // is passed straight through, which lets a method make a whole row of searches without testing
  // the result in between.
  std::size_t Find(std::string_view keyword, std::size_t from);
  // The first keyword of a counted item: not finding it ends the list, not the chain.
  std::size_t FindItem(std::string_view keyword, std::size_t from);

 private:
  // One search that failed from a live position. The keyword views are not copied, so their text
  // must outlive the chain; the callers pass literals and constant tables.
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

// A counted list of the script: the keyword that announces the count, the keyword each item
// starts with, and how diagnostics name one item and the items.
struct ListKeys {
  std::string_view countKey;
  std::string_view itemKey;
  std::string_view itemName;
  std::string_view itemsName;
};

constexpr ListKeys kLandLayerList{"land_layers", "land file", "land layer", "layers"};
// The item keyword is also the start of the count's keyword, here and in the scenery lists, so the
// item search has to begin behind the count or it would find the count's own line again.
constexpr ListKeys kBuildingList{"building count", "building", "building", "buildings"};
constexpr ListKeys kPathList{"pathcount", "pathpointcount", "path", "paths"};

// Environment objects and alpha objects are read alike; only environment objects have a life.
struct SceneryList {
  ListKeys keys;
  std::string_view fileName;  // names the file in diagnostics
  bool hasLife;
};

constexpr SceneryList kEnvironmentList{{"environment count", "environment", "environment object", "objects"},
                                       "environment file", true};
constexpr SceneryList kAlphaList{{"alphatransparent count", "alphatransparent", "alpha object", "objects"},
                                 "alphatransparent file", false};

// What CheckReferences needs to know about one aircraft once the section is read. The check has to
// wait, because an entry may refer to an aircraft that comes later in the script.
struct MadeAircraft {
  std::int32_t seqNo;
  int entry;  // 1-based intruder entry
  std::size_t at;
  AircraftPlacement placement;
  std::int32_t birthMode, birthRef;
  std::vector<std::int32_t> pathList;
};

// Writes into g_MissionInfo through mi_ while it reads, with no rollback. A field whose keyword is
// missing keeps what it held before, unless its method sets a default, so the contents of
// g_MissionInfo before the run matter. Diagnostics are optional: without them the same mission
// fields are written, and the reports and the bookkeeping behind them are left out.
class Parser {
 public:
  Parser(const char* text, std::size_t length, int skill, IntruderMaker& maker, MissionDiagnostics* diagnostics)
      : s_(text, length), skill_(skill), maker_(maker), diagnostics_(diagnostics), mi_(g_MissionInfo) {}

  // The order matters. MissionEnd sets failKind and successKind, which Land and Aircraft use. Land
  // sets viewHeight, which is subtracted again in Sky, Paths and Aircraft. CheckReferences
  // compares against the finished paths, buildings and aircraft. Moving Paths ahead of Land would
  // lower its points by an old view height.
  void Run() {
    ReadText("missionname {", "\r\n", MAX_NAME_LENGTH, "mission name", mi_.name);
    ReadText("objective {", "}", MAX_OBJECTIVE_LENGTH, "objective", mi_.objective);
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

  void MissionEnd();
  void Messages();
  void Guns();
  void GlobalMovement();
  void BonusScores();
  void Land();
  std::size_t ReadLandLayer(Chain& chain, LandLayer& layer, std::size_t l2);
  std::size_t ReadBuilding(Chain& chain, std::size_t b1);
  std::size_t SceneryObjects(Chain& chain, std::size_t from, const SceneryList& list,
                             std::vector<SceneryDesc>& table, std::int32_t& count);
  void Sky();
  void SkyLayers(std::size_t s);
  void SkyColorsAndFog(std::size_t s);
  void Suns(std::size_t s);
  void Weather(std::size_t s, std::string_view countKey, std::string_view xKey, std::string_view yKey,
               std::string_view zKey, std::int32_t& count, FloatPair& x, FloatPair& y, FloatPair& z);
  void Paths();
  std::size_t ReadPath(std::int32_t index, std::size_t p3);
  void Aircraft();
  bool Intruder(Chain& chain, int entry, std::size_t i3, std::size_t& r);
  void CheckReferences();

  // Up to announced items, each found by its keyword from where the one before ended. The
  // first item whose keyword is missing ends the list, reported as a lowered count (countAt:
  // the count's keyword). readItem(index, found) reads the item whose keyword stands at found
  // and returns where the next search starts. cursor ends where the next search would start;
  // returns the items read.
  template <typename ReadItem>
  std::int32_t ReadList(Chain& chain, const ListKeys& keys, std::int32_t announced, std::size_t countAt,
                        std::size_t& cursor, ReadItem readItem);

  // The value behind the chain's next keyword, searched from from, read into its field; a
  // missing keyword leaves the field as it was. Each returns where the chain goes on: one
  // character past the value, or NONE exactly when the keyword is missing.
  std::size_t ChainedDec(Chain& chain, std::string_view key, std::size_t from, float& into);
  std::size_t ChainedPair(Chain& chain, std::string_view key, std::size_t from, FloatPair& into);
  std::size_t ChainedVector(Chain& chain, std::string_view key, std::size_t from, Vector3& into);
  std::size_t ChainedColor(Chain& chain, std::string_view key, std::size_t from, std::uint32_t& into);
  // Whole hit points.
  std::size_t ChainedLife(Chain& chain, std::size_t from, float& into);
  // Where a building or a scenery object (Desc) stands: "pos " (y lowered by the view
  // height), "size ", "scale " and "rotation ", chained from from.
  template <typename Desc>
  std::size_t ReadPlacement(Chain& chain, std::size_t from, Desc& d);

  // Reads a vector of three DECs from p; returns the end of the third.
  std::size_t ReadVector(std::size_t p, Vector3& v) const;
  // The text of a top-level keyword: from its first non-blank character up to the first of
  // stops, cut to limit characters.
  void ReadText(std::string_view key, std::string_view stops, std::size_t limit, std::string_view what,
                std::string& into);
  // A quoted file name after a keyword: blanks, one character stepped over (the opening
  // quote), then up to the first of stops (the closing quote). Returns where it stopped.
  std::size_t QuotedName(std::size_t k, std::string_view keyword, std::string_view stops, std::string& into,
                         std::size_t limit, std::string_view what);
  // text cut to limit characters; what names it in the report.
  std::string_view Capped(std::size_t at, std::string_view text, std::size_t limit, const std::string& what);
  std::int32_t ClampCount(std::size_t at, std::int32_t count, std::int32_t limit, std::string_view what);
  void Lowered(std::size_t at, std::string_view key, std::int64_t announced, std::int64_t read,
               std::string_view items);
  void SkippedSection(std::string_view section, std::initializer_list<std::string_view> keywords);

  Script s_;
  int skill_;
  IntruderMaker& maker_;
  MissionDiagnostics* diagnostics_;
  MissionInfo& mi_;
  std::vector<MadeAircraft> made_;
  int entriesRead_ = 0;
  // Set when the entry named by the success rule made an aircraft; otherwise CheckReferences
  // reports that the mission cannot be won.
  bool targetMarked_ = false;
};

// Reports wait until the chain goes out of scope, because a break's cost is not known earlier. A
// break that silenced nothing is dropped, so a missing keyword with nothing lost behind it makes
// no message. If building 2 lacks "size ", the report starts with "size " not found for building 2
// and then lists "scale ", "rotation " and whatever else was written but skipped.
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

// Charges the keyword to the latest break. The duplicate test keeps a keyword that recurs in later
// items to one mention: when sun 1 breaks off, "sunpos " is silenced for suns 2 and 3 but listed
// once.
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

// Records no break when the item is missing, since the caller reports a lowered count instead.
// With from at NONE the keyword still counts as silenced by the earlier break.
std::size_t Chain::FindItem(std::string_view keyword, std::size_t from) {
  if (from == NONE) {
    Silenced(keyword);
    return NONE;
  }
  return parser_.script().Find(keyword, from);
}

// After steps over the separator between two numbers. The result is the bare end of the third
// number, so a caller that goes on searching passes it through After itself.
std::size_t Parser::ReadVector(std::size_t p, Vector3& v) const {
  const DecValue x = s_.Dec(p);
  const DecValue y = s_.Dec(After(x.end));
  const DecValue z = s_.Dec(After(y.end));
  v = {x.value, y.value, z.value};
  return z.end;
}

template <typename ReadItem>
std::int32_t Parser::ReadList(Chain& chain, const ListKeys& keys, std::int32_t announced, std::size_t countAt,
                              std::size_t& cursor, ReadItem readItem) {
  std::int32_t read = 0;
  for (; read < announced; ++read) {
    chain.SetItem(std::string(keys.itemName) + " " + std::to_string(read + 1));
    const std::size_t found = chain.FindItem(keys.itemKey, cursor);
    if (found == NONE) {
      // A cursor at NONE has no line to report, so the count's own keyword is used; this happens
      // when the item before broke off halfway.
      Lowered(cursor != NONE ? cursor : countAt, keys.countKey, announced, read, keys.itemsName);
      break;
    }
    cursor = readItem(read, found);
  }
  // Cleared so that a later break in the same chain, such as a missing "environment count" after
  // the buildings, is not reported as part of the last item.
  chain.SetItem({});
  return read;
}

std::size_t Parser::ChainedDec(Chain& chain, std::string_view key, std::size_t from, float& into) {
  const std::size_t found = chain.Find(key, from);
  if (found == NONE) return NONE;
  const DecValue v = s_.Dec(Behind(found, key));
  into = v.value;
  return After(v.end);
}

std::size_t Parser::ChainedPair(Chain& chain, std::string_view key, std::size_t from, FloatPair& into) {
  const std::size_t found = chain.Find(key, from);
  if (found == NONE) return NONE;
  const DecValue a = s_.Dec(Behind(found, key));
  const DecValue b = s_.Dec(After(a.end));
  into = {a.value, b.value};
  return After(b.end);
}

std::size_t Parser::ChainedVector(Chain& chain, std::string_view key, std::size_t from, Vector3& into) {
  const std::size_t found = chain.Find(key, from);
  return found != NONE ? After(ReadVector(Behind(found, key), into)) : NONE;
}

std::size_t Parser::ChainedColor(Chain& chain, std::string_view key, std::size_t from, std::uint32_t& into) {
  const std::size_t found = chain.Find(key, from);
  if (found == NONE) return NONE;
  const ColorValue c = s_.Color(Behind(found, key));
  into = c.value;
  return After(c.end);
}

std::size_t Parser::ChainedLife(Chain& chain, std::size_t from, float& into) {
  const std::size_t found = chain.Find("life ", from);
  if (found == NONE) return NONE;
  const IntValue life = s_.Int(Behind(found, "life "));
  into = static_cast<float>(life.value);
  return After(life.end);
}

template <typename Desc>
std::size_t Parser::ReadPlacement(Chain& chain, std::size_t from, Desc& d) {
  // The calls hand their result on, so the first missing keyword turns the ones behind it into
  // misses and their fields keep their values. An object at y 12 with view height 10 is stored at
  // 2, which relies on viewHeight having been read already.
  std::size_t after = ChainedVector(chain, "pos ", from, d.pos);
  if (after != NONE) d.pos.y -= mi_.viewHeight;
  after = ChainedDec(chain, "size ", after, d.size);
  after = ChainedVector(chain, "scale ", after, d.scale);
  return ChainedVector(chain, "rotation ", after, d.rotation);
}

// Searches from the start of the text and outside a chain, so a missing keyword costs this one
// text and nothing else. The mission name stops at the first line break, the objective at the
// closing brace, so an objective may span several lines.
void Parser::ReadText(std::string_view key, std::string_view stops, std::size_t limit, std::string_view what,
                      std::string& into) {
  const std::size_t k = s_.Find(key, 0);
  if (k == NONE) return;
  const std::size_t start = s_.SkipBlanks(Behind(k, key));
  into.assign(Capped(k, s_.Slice(start, s_.Until(start, stops)), limit, std::string(what)));
}

std::size_t Parser::QuotedName(std::size_t k, std::string_view keyword, std::string_view stops,
                               std::string& into, std::size_t limit, std::string_view what) {
  // SkipBlanks lands on the opening quote and + 1 steps over it without looking at it. For a name
  // written as "a.bmp", start stands on the a and close on the closing quote.
  const std::size_t start = s_.SkipBlanks(Behind(k, keyword)) + 1;
  const std::size_t close = s_.Until(start, stops);
  const std::string_view name = s_.Slice(start, close);
  into.assign(Capped(k, name, limit, std::string(what) + " " + Quoted(name)));
  return close;
}

std::string_view Parser::Capped(std::size_t at, std::string_view text, std::size_t limit,
                                const std::string& what) {
  if (text.size() <= limit) return text;
  Problem(at, what + " is longer than " + std::to_string(limit) + " characters: cut");
  return text.substr(0, limit);
}

// Brings a script count into the range 0 to limit, so that it can bound a loop over a fixed table
// or be cast to unsigned. With limit 4, a count of 6 gives 4, -1 gives 0, and 0 stays 0 without a
// report.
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

// For a section whose own keyword is missing, where no chain exists to collect the loss. Lists
// those of the keywords that the text does contain, and stays silent when there are none.
void Parser::SkippedSection(std::string_view section, std::initializer_list<std::string_view> keywords) {
  if (!Reporting()) return;
  std::string written;
  for (std::string_view k : keywords)
    if (s_.Find(k, 0) != NONE) written += (written.empty() ? " " : ", ") + Quoted(k);
  if (!written.empty()) Problem(0, Quoted(section) + " not found; skipped:" + written);
}

// With kind 2, successTarget is the 1-based number of an intruder entry and failCount that of a
// building: "DESTROYED 3" means entry 3 under success and building 3 under fail.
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
  // The search starts at "success", so a fail rule must follow the success rule and is skipped
  // when "success" is missing. An unknown word after "success" does not stop it.
  const std::size_t m3 = chain.Find("fail", m2);
  if (m3 != NONE) {
    const WordValue w = s_.Word(Behind(m3, "fail"));
    if (w.word == "DESTROYED") {
      const WordValue v = s_.Word(After(w.end));
      if (v.word == "ALL") {
        // The number of buildings is not known yet; Land fills failCount for this kind after
        // reading them.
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
  // This colour and the next are both searched from "messagecolor", not from each other, so they
  // may come in either order and one can be missing without losing the other.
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
    // Cleared when the list is there; without it the earlier mask stays. Gun n sets bit n - 1, so
    // "1 3 4" gives binary 1101, which is 13.
    mi_.availableGuns = 0;
    std::size_t p = s_.SkipBlanks(Behind(u2, "available guns"));
    // The list runs to the end of the line and stops at anything but digits and spaces.
    while (p < s_.Size() && s_.At(p) != '\r' && s_.At(p) != '\n') {
      if (s_.At(p) < '0' || s_.At(p) > '9') break;
      const IntValue n = s_.Digits(p);
      // The bounds keep the shift within 0 to 31, outside of which it is undefined. Guns 10 to 32
      // are reported but still set their bit.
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
  // Stored 0-based, so "default gun 2" gives 1. A gun that exists but is not in the mask is
  // reported and kept.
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

// A missing section switches the movement off and clears the vector, so nothing from an earlier
// mission survives. The opening brace before the three numbers is optional.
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

// The parts are linked by positions: c is where the layers ended, b where the buildings ended, e
// where the environment objects ended. When the last layer read breaks off, c is NONE and
// everything behind it is skipped, the view height included.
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
    const std::int32_t read =
        ReadList(chain, kLandLayerList, announced, l1, c, [&](std::int32_t j, std::size_t l2) {
          return ReadLandLayer(chain, mi_.landLayers[static_cast<std::size_t>(j)], l2);
        });
    mi_.landLayerCount = static_cast<std::uint32_t>(read);
  }

  // Grass hangs to the side of the chain: its search starts at c, and so does the one for
  // "viewheight" below, so a script without grass still gets its view height and buildings.
  const std::size_t l8 = chain.Find("grasscount", c);
  mi_.grassCount = 0;
  if (l8 != NONE) {
    const IntValue n = s_.Int(Behind(l8, "grasscount"));
    mi_.grassCount = ClampCount(l8, n.value, MAX_WEATHER_COUNT, "grasscount");
    const std::size_t afterX = ChainedPair(chain, "grassx ", After(n.end), mi_.grassX);
    ChainedPair(chain, "grassz ", afterX, mi_.grassZ);
  }

  const std::size_t afterViewHeight = ChainedDec(chain, "viewheight", c, mi_.viewHeight);
  const std::size_t l12 = chain.Find("building count", afterViewHeight);
  std::size_t b = NONE;
  std::int32_t announced = 0;
  if (l12 != NONE) {
    // The count must follow the keyword after exactly one character.
    const IntValue n = s_.Digits(Behind(l12, "building count") + 1);
    announced = n.value;
    b = n.end;
  }
  mi_.buildings.clear();
  // The announced number is not clamped: an entry is added when its keyword is found, so a huge
  // count cannot grow the table beyond what the text holds. Without "building count", announced is
  // 0 and b is NONE, which skips the scenery as well.
  ReadList(chain, kBuildingList, announced, l12, b,
           [&](std::int32_t, std::size_t b1) { return ReadBuilding(chain, b1); });
  mi_.buildingCount = static_cast<std::uint32_t>(mi_.buildings.size());
  // Kind 1 is "fail DESTROYED ALL": the number comes from the buildings really read, not from the
  // one announced.
  if (mi_.failKind == 1) mi_.failCount = static_cast<std::int32_t>(mi_.buildingCount);

  const std::size_t e = SceneryObjects(chain, b, kEnvironmentList, mi_.envObjects, mi_.envCount);
  // The search goes on from e, so a script without "environment count" gets no alpha objects
  // either.
  SceneryObjects(chain, e, kAlphaList, mi_.alphaObjects, mi_.alphaCount);
}

// One land layer whose "land file" stands at l2; returns where the next layer's search starts.
std::size_t Parser::ReadLandLayer(Chain& chain, LandLayer& layer, std::size_t l2) {
  // The name ends at the closing quote or, without one, at the end of the line.
  QuotedName(l2, "land file", "\"\n", layer.fileName, MAX_LAND_FILE_LENGTH, "land file");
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
  FloatPair move{};
  std::size_t after = ChainedPair(chain, "landmove", l3, move);
  if (after != NONE) {
    layer.moveU = move[0];
    layer.moveV = move[1];
  }
  const std::size_t l5 = chain.Find("landlayerblend", after);
  // Reset before the test, so that a missing "landlayerblend" passes NONE on; otherwise "layer
  // argb" would still be searched from behind "landmove".
  after = NONE;
  if (l5 != NONE) {
    const WordValue w5 = s_.Word(Behind(l5, "landlayerblend"));
    layer.blend = (w5.word == "OFF" || w5.word == "off") ? 0 : 1;
    after = After(w5.end);
  }
  after = ChainedColor(chain, "layer argb", after, layer.color);
  layer.waveSpeeds.clear();
  Vector3 wave;  // low, speed, high
  const std::size_t next = ChainedVector(chain, "layer_y", after, wave);
  if (next != NONE) {
    layer.waveLow = wave.x;
    layer.waveSpeed = wave.y;
    layer.waveHigh = wave.z;
  }
  // NONE ends the list, but this layer still counts: if layer 2 of 3 breaks off here,
  // landLayerCount becomes 2.
  return next;
}

// One building whose keyword stands at b1; returns where the next building's search starts
// (NONE when its chain broke).
std::size_t Parser::ReadBuilding(Chain& chain, std::size_t b1) {
  // Added before its fields are read, so a building whose chain breaks stays in the table with
  // what was read up to there, and buildingCount includes it.
  BuildingDesc& d = mi_.buildings.emplace_back();
  const WordValue name = s_.Word(Behind(b1, "building"));
  const auto it = std::find_if(kBuildingTypes.begin(), kBuildingTypes.end(),
                               [&](const BuildingType& t) { return name.word == t.name; });
  if (it != kBuildingTypes.end()) {
    // The type is the position in kBuildingTypes, so reordering that table changes the meaning of
    // stored types.
    d.type = static_cast<std::int32_t>(it - kBuildingTypes.begin());
  } else {
    // Every building needs a type: the models and wrecks are looked up by it.
    d.type = 0;
    Problem(b1, "unknown building type " + Quoted(name.word) + ": " + kBuildingTypes[0].name + " used");
  }
  const std::size_t afterPlacement = ReadPlacement(chain, After(name.end), d);
  const std::size_t next = ChainedLife(chain, afterPlacement, d.life);
  // Follows the life just read: 200 gives 140. When "life " is missing, both fields keep their
  // initial values.
  if (next != NONE) d.damagedLife = static_cast<float>(0.7 * d.life);
  return next;
}

// The counted list of environment or alpha objects, its count searched from from; returns
// where the chain goes on after the last object read.
std::size_t Parser::SceneryObjects(Chain& chain, std::size_t from, const SceneryList& list,
                                   std::vector<SceneryDesc>& table, std::int32_t& count) {
  // Emptied before the search, so a missing section leaves an empty table rather than the previous
  // objects.
  table.clear();
  count = 0;
  const std::size_t k = chain.Find(list.keys.countKey, from);
  if (k == NONE) return NONE;
  const IntValue n = s_.Int(Behind(k, list.keys.countKey));
  std::size_t cursor = After(n.end);
  ReadList(chain, list.keys, n.value, k, cursor, [&](std::int32_t, std::size_t found) {
    SceneryDesc& d = table.emplace_back();
    const std::size_t close =
        QuotedName(found, list.keys.itemKey, "\"", d.fileName, MAX_SCENERY_FILE_LENGTH, list.fileName);
    // close stands on the closing quote; + 2 steps past it and the one character behind it.
    const std::size_t after = ReadPlacement(chain, close + 2, d);
    // Searching "life " for an alpha object could run into later text or break the chain, so such
    // an item ends with "rotation ".
    return list.hasLife ? ChainedLife(chain, after, d.life) : after;
  });
  count = static_cast<std::int32_t>(table.size());
  return cursor;
}

// The parts below start their own searches at "sky", so they may stand in any order relative to
// one another, and a break in the cloud layers does not cost the fog, the suns or the weather.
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
  // Must come after Weather, which brings rainCount into 0 to MAX_WEATHER_COUNT; a negative count
  // cast to size_t would ask for a gigantic vector. With no rain this empties the old positions.
  mi_.rainPositions.assign(static_cast<std::size_t>(mi_.rainCount), Vector3{});
  Weather(s, "snowcount", "snowx ", "snowy ", "snowz ", mi_.snowCount, mi_.snowX, mi_.snowY, mi_.snowZ);
}

// A layer counts when "layerfile", "layerblend" and "layermove" were found in turn, which is why
// the loop is written out instead of using ReadList. Nothing is stored in the layer before that,
// so a cut-off layer leaves its old contents alone.
void Parser::SkyLayers(std::size_t s) {
  Chain chain(*this);
  const std::size_t s1 = chain.Find("clouds_layers", s);
  if (s1 == NONE) return;
  const WordValue w = s_.Word(Behind(s1, "clouds_layers"));
  const std::int32_t announced = ClampCount(s1, IntegerPrefix(w.word), MAX_SKY_LAYERS, "clouds_layers");
  // Starts at the announced number and is lowered in the loop when the list ends early: 4
  // announced with the third incomplete gives 2.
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
      // Reports at the last position known: the latest keyword found for this layer, else where
      // its search began, else the count's keyword.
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

    const std::size_t after = ChainedColor(chain, "layer argb", After(moveV.end), layer.color);
    const std::size_t s6 = chain.Find("layerdraw", after);
    // Stays NONE when "layerdraw" is missing: this layer is kept, with drawBefore derived from its
    // blend (off gives 1), but the list ends before the next one.
    g = NONE;
    if (s6 != NONE) {
      const WordValue draw = s_.Word(Behind(s6, "layerdraw"));
      layer.drawBefore = (draw.word == "before" || draw.word == "BEFORE") ? 1 : 0;
      g = After(draw.end);
    } else {
      layer.drawBefore = layer.blend == 0 ? 1 : 0;
    }
    // One value for the whole sky: a later layer overwrites it, and a layer without the keyword
    // sets it to 0. g is not moved, so the next layer is searched from behind "layerdraw" even
    // when this keyword was found further on.
    const std::size_t s7 = chain.Find("layer_y_move", g);
    mi_.skyYMove = s7 != NONE ? s_.Dec(Behind(s7, "layer_y_move")).value : 0.0f;
  }
}

void Parser::SkyColorsAndFog(std::size_t s) {
  Chain chain(*this);
  std::size_t after = ChainedColor(chain, "texture argb", s, mi_.textureColor);
  after = ChainedColor(chain, "sky argb", after, mi_.skyColor);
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
  // Maps 0 to 100 percent to a distance of about 1 to 3000: 0 gives 1, 50 gives 1500.5, 100 gives
  // 3000. Values outside that range are not clamped.
  const auto percent = [](std::int32_t p) { return static_cast<float>(p) * 0.01f * 2999.0f + 1.0f; };
  after = After(w.end);
  for (auto [key, distance] : {std::pair{std::string_view("fogstart"), &mi_.fogStart},
                               std::pair{std::string_view("fogend"), &mi_.fogEnd}}) {
    const std::size_t found = chain.Find(key, after);
    // Cleared first, so a missing "fogstart" also silences "fogend" and "fogcolor", and their
    // fields keep the old values.
    after = NONE;
    if (found == NONE) continue;
    const IntValue p = s_.Int(Behind(found, key));
    *distance = percent(p.value);
    after = After(p.end);
  }
  ChainedColor(chain, "fogcolor", after, mi_.fogColor);
}

void Parser::Suns(std::size_t s) {
  Chain chain(*this);
  std::size_t u = s;
  std::int32_t count = 1;  // one sun when the script does not say
  // Searched outside the chain because the count is optional: its absence is no break, and the one
  // sun is then searched from "sky".
  if (std::size_t s15 = s_.Find("suncount ", s); s15 != NONE) {
    const IntValue n = s_.Int(Behind(s15, "suncount "));
    count = ClampCount(s15, n.value, MAX_SUNS, "suncount");
    u = After(n.end);
  }
  mi_.sunCount = count;
  for (std::int32_t k = 0; k < count; ++k) {
    chain.SetItem("sun " + std::to_string(k + 1));
    SunDesc& sun = mi_.suns[static_cast<std::size_t>(k)];
    std::size_t after = ChainedVector(chain, "sunpos ", u, sun.pos);
    after = ChainedDec(chain, "sunsize ", after, sun.size);
    // Type and flare are set ahead of their searches, so a sun behind a break still gets SUN_NONE
    // and no flare, while its position and size keep their old values. sunCount is not lowered.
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

// Reads rain or snow, depending on the keywords and fields passed in. Both are optional, so the
// count is searched outside a chain and a missing one means 0. If a range keyword is missing, the
// count stays, and that range and those behind it keep their old values.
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
  // The script must write the ranges in the order x, y, z. With view height 10, "0 60" is stored
  // as 0 and 50.
  for (auto [key, range] : {std::pair{xKey, &x}, std::pair{yKey, &y}, std::pair{zKey, &z}}) {
    p = ChainedPair(chain, key, p, *range);
    // Only the second value of each pair is lowered, for x and z as much as for y.
    if (p != NONE) (*range)[1] -= mi_.viewHeight;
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
  ReadList(chain, kPathList, n.value, p2, q, [&](std::int32_t i, std::size_t p3) { return ReadPath(i, p3); });
  mi_.pathCount = static_cast<std::int32_t>(mi_.paths.size());
}

// Path number index + 1, whose "pathpointcount" stands at p3; returns where the next path's
// search starts.
std::size_t Parser::ReadPath(std::int32_t index, std::size_t p3) {
  PathDesc& path = mi_.paths.emplace_back();
  const IntValue k = s_.Int(Behind(p3, "pathpointcount"));
  std::size_t q = After(k.end);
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
      Problem(q, "path " + std::to_string(index + 1) + " point " + std::to_string(j + 1) +
                     " is not three numbers: missing values read as 0");
    // Heights are stored relative to the view height, as for buildings and aircraft: the point 5
    // 40 7 with view height 10 becomes 5 30 7.
    path.points.push_back({x.value, y.value - mi_.viewHeight, z.value});
    q = After(z.end);
  }
  // Taken from the points stored, so it agrees with the vector even when the list was cut short.
  path.count = static_cast<std::int32_t>(path.points.size());
  return q;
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
  // Entries are numbered from 1, as the success rule counts them. A total of 0 or less runs no
  // round, and enemyTotal becomes 0.
  for (int entry = 1; entry <= total.value; ++entry) {
    chain.SetItem("intruder entry " + std::to_string(entry));
    const std::size_t i3 = chain.FindItem("intruder type", r);
    if (i3 == NONE) {
      Lowered(r != NONE ? r : i2, "total on level", total.value, entry - 1, "entries");
      break;
    }
    // Checked before Intruder, which uses intruderCount as the index into intruderState.
    if (mi_.intruderCount >= MAX_INTRUDERS) {
      Problem(i3, "more than " + std::to_string(MAX_INTRUDERS) + " aircraft: entries from " +
                      std::to_string(entry) + " on are skipped");
      break;
    }
    entriesRead_ = entry;
    // Reports an entry whose text broke off. When the maker refused the aircraft instead, r still
    // points behind the entry and the loop goes on without a message here.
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
  // "pos ", "vel ", "orient ", "paths " and "birth " form one chain, so a missing one among them
  // leaves i8 at NONE and the entry makes no aircraft.
  std::size_t after = ChainedVector(chain, "pos ", After(typeName.end), pos);
  after = ChainedVector(chain, "vel ", after, vel);
  after = ChainedVector(chain, "orient ", after, orient);

  const std::size_t i7 = chain.Find("paths ", after);
  std::vector<std::int32_t> pathList;
  std::size_t birthFrom = NONE;
  if (i7 != NONE) {
    // Path numbers are stored 0-based: "paths 2,5" gives 1 and 4. Blanks before a comma are
    // skipped, and p stays right behind the last number, so "birth " is searched from there.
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
      // The copy into intruder.pathList below does no check of its own, so the list must be cut
      // here.
      pathList.resize(MAX_PATH_NUMBERS);
    }
    birthFrom = s_.SkipBlanks(p);
  }

  const std::size_t i8 = chain.Find("birth ", birthFrom);
  // Left before anything in mi_ is changed, so a broken entry takes up no sequence number.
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
      // "WHEN 3 DEAD" gives birthRef 2, the 0-based number of the aircraft waited for, and
      // BIRTH_WHEN_DEAD. Another word than DEAD means BIRTH_WHEN_BORN.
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
    // The aircraft is still made and counted, with placement None.
    Problem(i8, "aircraft " + std::to_string(mi_.intruderCount + 1) + ": birth rule " + Quoted(rule.word) +
                    " is none of STARTUP, WHEN, TIME: it is never born");
  }

  IntruderEntry intruder;
  intruder.position = {pos.x, pos.y - mi_.viewHeight, pos.z};
  intruder.type = type;
  intruder.speed = vel.x;
  intruder.minSpeed = vel.y;
  intruder.maxSpeed = skill_ == SKILL_NOVICE ? static_cast<float>(vel.z * kNoviceTopSpeed) : vel.z;
  intruder.skill = skill_;
  intruder.orient = orient;  // field order: roll, yaw, pitch
  intruder.pathListLen = static_cast<std::int32_t>(pathList.size());
  std::copy(pathList.begin(), pathList.end(), intruder.pathList.begin());
  // Counts the aircraft made, while entry counts the script's entries. They drift apart when the
  // maker refuses one: starting from intruderCount 0, if entry 3 fails, entry 4 gets seqNo 2. The
  // success rule goes by entry, the birth rule by seqNo.
  intruder.seqNo = mi_.intruderCount;
  intruder.isTarget = mi_.successKind == 2 && mi_.successTarget == entry ? 1 : 0;
  intruder.birthMode = birthMode;
  intruder.birthRef = birthRef;
  intruder.birthDelay = birthDelay;
  intruder.placement = placement;

  // Counted as waiting before it is made: a born aircraft marks itself in the air.
  const auto seq = static_cast<std::size_t>(intruder.seqNo);
  // Saved so that a refused aircraft leaves no trace here. The type may already be in use by an
  // earlier aircraft, so typesUsed cannot simply go back to 0.
  const std::int32_t typeWasUsed = mi_.typesUsed[type];
  const std::int32_t stateBefore = mi_.intruderState[seq];
  mi_.typesUsed[type] = 1;
  mi_.intruderState[seq] = INTRUDER_WAITING;
  ++mi_.intruderCount;
  if (!maker_.Make(intruder)) {  // out of memory: the mission goes on without it
    --mi_.intruderCount;
    mi_.intruderState[seq] = stateBefore;
    mi_.typesUsed[type] = typeWasUsed;
    return false;
  }
  if (intruder.isTarget) targetMarked_ = true;
  // Counts the aircraft with the rule STARTUP; those waiting for an event or a time are not
  // included here.
  if (placement == AircraftPlacement::Air) ++mi_.enemiesInAir;
  if (Reporting()) made_.push_back({intruder.seqNo, entry, i8, placement, birthMode, birthRef, pathList});
  return true;
}

// Runs last, since an aircraft may wait for one made later and the final intruderCount is needed.
// It reports and changes nothing in the mission.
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
      // "WHEN 0 DEAD" gives -1, and a number above the aircraft made is too high; neither refers
      // to an aircraft.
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
  // Building numbers run from 1 to buildingCount. The test for less than 1 comes first, so the
  // cast to unsigned sees a positive number.
  if (mi_.failKind == 2 && (mi_.failCount < 1 || static_cast<std::uint32_t>(mi_.failCount) > mi_.buildingCount))
    Problem(0, "fail building " + std::to_string(mi_.failCount) + " does not exist (" +
                   std::to_string(mi_.buildingCount) + " buildings)");
}

}  // namespace

// Results go to g_MissionInfo and to maker, which is called while later entries are still unread,
// so it sees a mission whose aircraft list is incomplete. A null diagnostics turns the reports off
// without changing what is stored.
void ParseMission(const char* text, std::size_t length, int skill, IntruderMaker& maker,
                  MissionDiagnostics* diagnostics) {
  Parser(text, length, skill, maker, diagnostics).Run();
}

// One keyword found anywhere is enough, and the search stops at the first. The script is not
// parsed and g_MissionInfo is not touched, so this can be asked before ParseMission.
bool ScriptHasAnySection(const char* text, std::size_t length) {
  const Script script(text, length);
  return std::any_of(kSectionKeywords.begin(), kSectionKeywords.end(),
                     [&](std::string_view keyword) { return script.Find(keyword, 0) != NONE; });
}
