/*
 * Writes a parsed mission as JSON in two stages. While the script is parsed, AircraftRecorder
 * makes each aircraft and keeps a copy of its starting values; afterwards MissionJson joins those
 * copies with the fields of MissionInfo. Tables pass through Cut, which bounds them by both their
 * count and their real size, and then to the Write overload for their record type. All of these
 * append to one JsonWriter, so the order of the calls is the order of the keys.
 */
#include "mission_dump.h"

#include <algorithm>
#include <string>

#include "json.h"
#include "world/enemy/enemy.h"

namespace {

// There is no default case, so a compiler can warn when a new placement lacks a name; None and any
// unlisted value fall through to the final return.
const char* ListName(AircraftPlacement p) {
  switch (p) {
    case AircraftPlacement::Air: return "air";
    case AircraftPlacement::Time: return "time";
    case AircraftPlacement::Wait: return "wait";
    case AircraftPlacement::None: break;
  }
  return "none";
}

// The first count entries of a table (the counts may be stale when a script kept them).
template <typename T, typename Count>
std::vector<T> Cut(const T* first, std::size_t size, Count count) {
  // Negative counts are raised to 0 before the cast, since -3 as a size_t would be huge and select
  // the whole table. The upper bound is the table's size: with 8 entries, a count of 12 gives 8
  // and a count of -3 gives none.
  const std::size_t n = std::min(size, static_cast<std::size_t>(std::max<std::int64_t>(0, count)));
  return std::vector<T>(first, first + n);
}

// Buildings and scenery objects stand in the world alike.
template <typename Desc>
void WritePlacement(JsonWriter& j, const Desc& d) {
  // Adds keys to the object the caller has already opened, and neither opens nor closes one
  // itself.
  j.Field("pos", d.pos);
  j.Field("size", d.size);
  j.Field("scale", d.scale);
  j.Field("rotation", d.rotation);
}

// WriteTable picks among the Write overloads by record type. An overload for a new type must be
// declared above WriteTable, because argument-dependent lookup does not reach into this unnamed
// namespace.
void Write(JsonWriter& j, const LandLayer& l) {
  j.BeginObject();
  j.Field("mesh", l.mesh);
  j.Field("blend", l.blend);
  j.Field("landType", l.landType);
  j.Field("moveU", l.moveU);
  j.Field("moveV", l.moveV);
  j.Field("waveSpeeds", l.waveSpeeds);
  j.Field("waveSpeed", l.waveSpeed);
  j.Field("waveHigh", l.waveHigh);
  j.Field("waveLow", l.waveLow);
  j.Field("color", l.color);
  j.Field("fileName", l.fileName);
  j.EndObject();
}

void Write(JsonWriter& j, const SkyLayer& l) {
  j.BeginObject();
  j.Field("drawBefore", l.drawBefore);
  j.Field("mesh", l.mesh);
  j.Field("blend", l.blend);
  j.Field("moveU", l.moveU);
  j.Field("moveV", l.moveV);
  j.Field("skyMesh", l.skyMesh);
  j.Field("color", l.color);
  j.EndObject();
}

void Write(JsonWriter& j, const SunDesc& s) {
  j.BeginObject();
  j.Field("pos", s.pos);
  j.Field("size", s.size);
  j.Field("sunType", s.sunType);
  j.Field("flare", s.flare);
  j.EndObject();
}

void Write(JsonWriter& j, const BuildingDesc& b) {
  j.BeginObject();
  j.Field("type", b.type);
  WritePlacement(j, b);
  j.Field("life", b.life);
  j.Field("damagedLife", b.damagedLife);
  j.Field("world", b.world);
  j.Field("invWorld", b.invWorld);
  j.Field("mesh", b.mesh);
  j.Field("wreckMesh", b.wreckMesh);
  j.EndObject();
}

// Only environment objects have a life and keep their inverse world matrix.
void Write(JsonWriter& j, const SceneryDesc& s, bool environment) {
  j.BeginObject();
  j.Field("fileName", s.fileName);
  WritePlacement(j, s);
  if (environment) j.Field("life", s.life);
  j.Field("world", s.world);
  if (environment) j.Field("invWorld", s.invWorld);
  j.Field("mesh", s.mesh);
  j.EndObject();
}

void Write(JsonWriter& j, const PathDesc& p) {
  j.BeginObject();
  // The count goes out as stored while the points are cut, so a reader should take the length of
  // the array as the number of points.
  j.Field("count", p.count);
  j.Field("points", Cut(p.points.data(), p.points.size(), p.count));
  j.EndObject();
}

void Write(JsonWriter& j, const AircraftRecord& a) {
  j.BeginObject();
  j.Field("seqNo", a.seqNo);
  j.Field("type", a.type);
  j.Field("kind", a.kind);
  j.Field("pos", a.pos);
  j.Field("speed", a.speed);
  j.Field("minSpeed", a.minSpeed);
  j.Field("maxSpeed", a.maxSpeed);
  j.Field("roll", a.roll);
  j.Field("yaw", a.yaw);
  j.Field("pitch", a.pitch);
  j.Field("life", a.life);
  j.Field("killValue", a.killValue);
  j.Field("pathList", a.pathList);
  j.Field("birthMode", a.birthMode);
  j.Field("birthRef", a.birthRef);
  j.Field("birthDelay", a.birthDelay);
  j.Field("isTarget", a.isTarget);
  j.Field("list", std::string_view(ListName(a.list)));
  j.EndObject();
}

// A table of records (a std::vector or std::array) cut to count; extra goes to each Write.
template <typename Table, typename Count, typename... Extra>
void WriteTable(JsonWriter& j, std::string_view key, const Table& table, Count count, Extra... extra) {
  // The key must come right before BeginArray: it tells the writer to put no comma in front of the
  // bracket.
  j.Key(key);
  j.BeginArray();
  // With no extra arguments this calls the two-argument Write; a bool in extra selects the scenery
  // overload. The vector returned by Cut lives until the loop ends.
  for (const auto& item : Cut(table.data(), table.size(), count)) Write(j, item, extra...);
  j.EndArray();
}

// A record's count followed by its table, cut to that count.
template <typename Table, typename Count, typename... Extra>
void WriteCounted(JsonWriter& j, std::string_view countKey, Count count, std::string_view tableKey,
                  const Table& table, Extra... extra) {
  // The raw count is written, not the clamped one, so a stale count of 12 over a table of 8 shows
  // 12 beside eight records.
  j.Field(countKey, count);
  WriteTable(j, tableKey, table, count, extra...);
}

// The x, y and z ranges of rain or snow, under prefix + "X", "Y" and "Z".
void WriteRanges(JsonWriter& j, const std::string& prefix, const FloatPair& x, const FloatPair& y,
                 const FloatPair& z) {
  j.Field(prefix + "X", x);
  j.Field(prefix + "Y", y);
  j.Field(prefix + "Z", z);
}

}  // namespace

bool AircraftRecorder::Make(const IntruderEntry& entry) {
  CEnemyShip* ship = NewIntruder(entry);
  // When no ship is made, nothing is recorded or placed, and the caller gets false.
  if (!ship) return false;
  const CEnemyShip& s = *ship;
  const AircraftPlacement where = entry.placement;
  // The values are matched to AircraftRecord by position, so both lists must keep the same order;
  // swapping neighbours of one type, such as roll and yaw, would still compile. Only the first
  // pathListLen path entries are copied, so that length must lie within pathList.
  aircraft.push_back({s.seqNo, s.type, s.kind, s.pos, s.speed, s.minSpeed, s.maxSpeed, s.roll, s.yaw, s.pitch,
                      s.life, s.killValue,
                      std::vector<std::int32_t>(s.pathList.begin(), s.pathList.begin() + s.pathListLen),
                      s.birthMode, s.birthRef, s.birthDelay, s.isTarget, where});
  // Placing comes last because the ship may be deleted here; neither ship nor s may be used after
  // this call.
  PlaceIntruder(ship, where);
  return true;
}

// Reads the mission without changing it, so it has to run after parsing and before the mission is
// freed, as main does.
std::string MissionJson(const MissionInfo& mi, const std::vector<AircraftRecord>& aircraft) {
  JsonWriter j;
  j.BeginObject();
  j.Field("name", mi.name);
  j.Field("objective", mi.objective);
  j.Field("successKind", mi.successKind);
  j.Field("successTime", mi.successTime);
  j.Field("successTarget", mi.successTarget);
  j.Field("failKind", mi.failKind);
  j.Field("failCount", mi.failCount);
  j.Field("messageColor", mi.messageColor);
  j.Field("scoreColor", mi.scoreColor);
  j.Field("bonusColor", mi.bonusColor);
  j.Field("availableGuns", mi.availableGuns);
  j.Field("defaultGun", mi.defaultGun);
  j.Field("globalMovementOn", mi.globalMovementOn);
  j.Field("globalMovement", mi.globalMovement);
  j.Field("bonusScore", mi.bonusScore);
  WriteCounted(j, "landLayerCount", mi.landLayerCount, "landLayers", mi.landLayers);
  j.Field("grassCount", mi.grassCount);
  j.Field("grassX", mi.grassX);
  j.Field("grassZ", mi.grassZ);
  j.Field("viewHeight", mi.viewHeight);
  WriteCounted(j, "buildingCount", mi.buildingCount, "buildings", mi.buildings);
  // The trailing flag reaches Write for each object: true adds life and invWorld, and false for
  // the alpha objects below leaves both keys out.
  WriteCounted(j, "envCount", mi.envCount, "envObjects", mi.envObjects, true);
  WriteCounted(j, "alphaCount", mi.alphaCount, "alphaObjects", mi.alphaObjects, false);
  WriteCounted(j, "skyLayerCount", mi.skyLayerCount, "skyLayers", mi.skyLayers);
  j.Field("skyYMove", mi.skyYMove);
  j.Field("textureColor", mi.textureColor);
  j.Field("skyColor", mi.skyColor);
  j.Field("fogOn", mi.fogOn);
  j.Field("fogStart", mi.fogStart);
  j.Field("fogEnd", mi.fogEnd);
  j.Field("fogColor", mi.fogColor);
  j.Field("ambientColor", mi.ambientColor);
  WriteCounted(j, "sunCount", mi.sunCount, "suns", mi.suns);
  j.Field("rainCount", mi.rainCount);
  // Written whole, not cut to rainCount.
  j.Field("rainPositions", mi.rainPositions);
  WriteRanges(j, "rain", mi.rainX, mi.rainY, mi.rainZ);
  j.Field("snowCount", mi.snowCount);
  WriteRanges(j, "snow", mi.snowX, mi.snowY, mi.snowZ);
  WriteCounted(j, "pathCount", mi.pathCount, "paths", mi.paths);
  j.Field("enemyTotal", mi.enemyTotal);
  j.Field("intruderCount", mi.intruderCount);
  // These entries are plain values, not records with a Write overload, so the cut vector goes
  // straight to Field.
  j.Field("intruderState", Cut(mi.intruderState.data(), mi.intruderState.size(), mi.intruderCount));
  j.Field("enemiesInAir", mi.enemiesInAir);
  j.Field("typesUsed", mi.typesUsed);
  // The vector's own size serves as the count, so every recorded aircraft is written, in the order
  // it was made.
  WriteTable(j, "aircraft", aircraft, aircraft.size());
  j.EndObject();
  return j.Text();
}
