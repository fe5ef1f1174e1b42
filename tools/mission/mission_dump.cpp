#include "mission_dump.h"

#include <algorithm>

#include "json.h"
#include "world/enemy/enemy.h"

namespace {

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
  const std::size_t n = std::min(size, static_cast<std::size_t>(std::max<std::int64_t>(0, count)));
  return std::vector<T>(first, first + n);
}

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
  j.Field("pos", b.pos);
  j.Field("size", b.size);
  j.Field("scale", b.scale);
  j.Field("rotation", b.rotation);
  j.Field("life", b.life);
  j.Field("damagedLife", b.damagedLife);
  j.Field("world", b.world);
  j.Field("invWorld", b.invWorld);
  j.Field("mesh", b.mesh);
  j.Field("wreckMesh", b.wreckMesh);
  j.EndObject();
}

void Write(JsonWriter& j, const SceneryDesc& s, bool environment) {
  j.BeginObject();
  j.Field("fileName", s.fileName);
  j.Field("pos", s.pos);
  j.Field("size", s.size);
  j.Field("scale", s.scale);
  j.Field("rotation", s.rotation);
  if (environment) j.Field("life", s.life);
  j.Field("world", s.world);
  if (environment) j.Field("invWorld", s.invWorld);
  j.Field("mesh", s.mesh);
  j.EndObject();
}

void Write(JsonWriter& j, const PathDesc& p) {
  j.BeginObject();
  j.Field("count", p.count);
  j.Key("points");
  j.BeginArray();
  for (const Vector3& v : Cut(p.points.data(), p.points.size(), p.count)) j.Value(v);
  j.EndArray();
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

template <typename T, typename Count, typename... Extra>
void Table(JsonWriter& j, std::string_view key, const std::vector<T>& table, Count count, Extra... extra) {
  j.Key(key);
  j.BeginArray();
  for (const T& item : Cut(table.data(), table.size(), count)) Write(j, item, extra...);
  j.EndArray();
}

template <typename T, std::size_t N, typename Count>
void Table(JsonWriter& j, std::string_view key, const std::array<T, N>& table, Count count) {
  j.Key(key);
  j.BeginArray();
  for (const T& item : Cut(table.data(), N, count)) Write(j, item);
  j.EndArray();
}

}  // namespace

void AircraftRecorder::AircraftMade(const CEnemyShip& s, AircraftPlacement where) {
  aircraft.push_back({s.seqNo, s.type, s.kind, s.pos, s.speed, s.minSpeed, s.maxSpeed, s.roll, s.yaw, s.pitch,
                      s.life, s.killValue,
                      std::vector<std::int32_t>(s.pathList.begin(), s.pathList.begin() + s.pathListLen),
                      s.birthMode, s.birthRef, s.birthDelay, s.isTarget, where});
}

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
  j.Field("landLayerCount", mi.landLayerCount);
  Table(j, "landLayers", mi.landLayers, mi.landLayerCount);
  j.Field("grassCount", mi.grassCount);
  j.Field("grassX", mi.grassX);
  j.Field("grassZ", mi.grassZ);
  j.Field("viewHeight", mi.viewHeight);
  j.Field("buildingCount", mi.buildingCount);
  Table(j, "buildings", mi.buildings, mi.buildingCount);
  j.Field("envCount", mi.envCount);
  Table(j, "envObjects", mi.envObjects, mi.envCount, true);
  j.Field("alphaCount", mi.alphaCount);
  Table(j, "alphaObjects", mi.alphaObjects, mi.alphaCount, false);
  j.Field("skyLayerCount", mi.skyLayerCount);
  Table(j, "skyLayers", mi.skyLayers, mi.skyLayerCount);
  j.Field("skyYMove", mi.skyYMove);
  j.Field("textureColor", mi.textureColor);
  j.Field("skyColor", mi.skyColor);
  j.Field("fogOn", mi.fogOn);
  j.Field("fogStart", mi.fogStart);
  j.Field("fogEnd", mi.fogEnd);
  j.Field("fogColor", mi.fogColor);
  j.Field("ambientColor", mi.ambientColor);
  j.Field("sunCount", mi.sunCount);
  Table(j, "suns", mi.suns, mi.sunCount);
  j.Field("rainCount", mi.rainCount);
  j.Field("rainPositions", mi.rainPositions);
  j.Field("rainX", mi.rainX);
  j.Field("rainY", mi.rainY);
  j.Field("rainZ", mi.rainZ);
  j.Field("snowCount", mi.snowCount);
  j.Field("snowX", mi.snowX);
  j.Field("snowY", mi.snowY);
  j.Field("snowZ", mi.snowZ);
  j.Field("pathCount", mi.pathCount);
  Table(j, "paths", mi.paths, mi.pathCount);
  j.Field("enemyTotal", mi.enemyTotal);
  j.Field("intruderCount", mi.intruderCount);
  j.Key("intruderState");
  j.Value(Cut(mi.intruderState.data(), mi.intruderState.size(), mi.intruderCount));
  j.Field("enemiesInAir", mi.enemiesInAir);
  j.Field("typesUsed", mi.typesUsed);
  j.Key("aircraft");
  j.BeginArray();
  for (const AircraftRecord& a : aircraft) Write(j, a);
  j.EndArray();
  j.EndObject();
  return j.Text();
}
