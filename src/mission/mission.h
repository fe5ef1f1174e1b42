// The mission record and the mission script reader. A script is plain text read by
// forward keyword search (see README.md); ParseMission fills g_MissionInfo and hands every
// intruder entry, in script order, to the world's IntruderMaker, which creates the
// aircraft at once, born or filed into a waiting list.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math.h"

// The game's skill levels (the settings and the menus choose one).
constexpr int SKILL_NOVICE = 1;
constexpr int SKILL_PRO = 2;
constexpr int SKILL_ACE = 3;

// Fixed capacities of the record. Scripts that go beyond them are clamped (see README.md).
constexpr int MAX_LAND_LAYERS = 3;
constexpr int MAX_SKY_LAYERS = 3;
constexpr int MAX_SUNS = 5;
constexpr int MAX_PATH_NUMBERS = 10;  // path numbers per intruder
constexpr int MAX_INTRUDERS = 100;    // aircraft per mission
constexpr std::size_t MAX_NAME_LENGTH = 128;
constexpr std::size_t MAX_OBJECTIVE_LENGTH = 4094;
constexpr std::size_t MAX_LAND_FILE_LENGTH = 15;
constexpr std::size_t MAX_SCENERY_FILE_LENGTH = 63;
// Grass and snow quads are drawn with 16-bit indices, four vertices each.
constexpr int MAX_WEATHER_COUNT = 16384;

constexpr int AIRCRAFT_TYPE_COUNT = 19;
constexpr int BUILDING_TYPE_COUNT = 40;
constexpr int SKY_MESH_COUNT = 10;

// Land types of a terrain layer.
constexpr std::int32_t LAND_GROUND = 0;
constexpr std::int32_t LAND_WATER = 1;
constexpr std::int32_t LAND_AIR = 2;

// A y below this (after the view-height correction) stands on the terrain; mission start
// replaces it with the terrain height.
constexpr float ON_TERRAIN_Y = -1000.0f;

using FloatPair = std::array<float, 2>;  // a range: first, second

struct LandLayer {
  std::int32_t mesh = -1;  // mesh slot, filled by model loading
  std::int32_t blend = 0;  // 1 = drawn blended
  std::int32_t landType = LAND_GROUND;
  float moveU = 0, moveV = 0;     // texture scroll per second
  std::vector<float> waveSpeeds;  // per-vertex wave speeds, made at mission start
  float waveSpeed = 0, waveHigh = 0, waveLow = 0;
  std::uint32_t color = 0;
  std::string fileName;  // the layer's mesh in the mesh pack, at most 15 characters
};

struct SkyLayer {
  std::int32_t drawBefore = 1;  // 1 = drawn before the rest of the scene
  std::int32_t mesh = -1;
  std::int32_t blend = 0;  // 1 = additive
  float moveU = 0, moveV = 0;
  std::int32_t skyMesh = 0;  // code 0..9 of kSkyMeshes
  std::uint32_t color = 0;
};

constexpr std::int32_t SUN_NONE = -1;

struct SunDesc {
  Vector3 pos;  // not lowered by the view height
  float size = 0;
  std::int32_t sunType = 0;  // -1 none, 0 sun, 1 moon, 2..4 planets, 5 star
  std::int32_t flare = 0;    // 1 = lens flare on
};

struct BuildingDesc {
  std::int32_t type = 0;  // code into kBuildingTypes
  Vector3 pos;            // y lowered by the view height
  float size = 0;
  Vector3 scale;
  Vector3 rotation;  // pitch, yaw, roll in radians
  float life = 0;
  float damagedLife = 0;  // 0.7 x life
  // Filled at mission start.
  Matrix world = MatrixIdentity();
  Matrix invWorld = MatrixIdentity();
  std::int32_t mesh = -1;
  std::int32_t wreckMesh = -1;
};

struct SceneryDesc {
  std::string fileName;  // a mesh in the mesh pack, at most 63 characters
  Vector3 pos;           // y lowered by the view height
  float size = 0;
  Vector3 scale;
  Vector3 rotation;
  float life = 0;  // environment objects only
  // Filled at mission start; invWorld is kept for environment objects only.
  Matrix world = MatrixIdentity();
  Matrix invWorld = MatrixIdentity();
  std::int32_t mesh = -1;
};

struct PathDesc {
  std::int32_t count = 0;
  std::vector<Vector3> points;  // y lowered by the view height
};

// Intruder states.
constexpr std::int32_t INTRUDER_WAITING = 0;
constexpr std::int32_t INTRUDER_IN_AIR = 1;
constexpr std::int32_t INTRUDER_DESTROYED = 2;

struct MissionInfo {
  std::string name;       // at most 128 characters
  std::string objective;  // at most 4094 characters, line breaks kept
  std::int32_t successKind = 0;  // 0 none, 1 all destroyed, 2 one intruder destroyed, 3 survive
  float successTime = 0;         // seconds, counted down for kind 3
  std::int32_t successTarget = 0;  // 1-based intruder entry for kind 2
  std::int32_t failKind = 0;       // 0 none, 1 all buildings, 2 one building, 3 any building
  std::int32_t failCount = 0;      // kind 1: buildings standing; kind 2: 1-based building
  std::uint32_t messageColor = 0xFFFFFFFFu;
  std::uint32_t scoreColor = 0x80FF0000u;
  std::uint32_t bonusColor = 0xF0FF0000u;
  std::uint32_t availableGuns = 0;  // bit n-1 = gun n usable
  std::int32_t defaultGun = 0;      // zero-based
  std::int32_t globalMovementOn = 0;
  Vector3 globalMovement;  // drift added to sprite motion, units per second
  std::int32_t bonusScore = 0;
  std::uint32_t landLayerCount = 0;
  std::array<LandLayer, MAX_LAND_LAYERS> landLayers;
  std::int32_t grassCount = 0;
  FloatPair grassX{}, grassZ{};
  float viewHeight = 0;  // subtracted from the script's y coordinates
  std::uint32_t buildingCount = 0;
  std::vector<BuildingDesc> buildings;
  std::int32_t envCount = 0;
  std::vector<SceneryDesc> envObjects;
  std::int32_t alphaCount = 0;
  std::vector<SceneryDesc> alphaObjects;
  std::uint32_t skyLayerCount = 0;
  std::array<SkyLayer, MAX_SKY_LAYERS> skyLayers;
  float skyYMove = 0;
  std::uint32_t textureColor = 0x80808080u;
  std::uint32_t skyColor = 0;  // clear colour of the frame
  std::int32_t fogOn = 0;
  float fogStart = 0, fogEnd = 0;
  std::uint32_t fogColor = 0;
  std::uint32_t ambientColor = 0x33333333u;
  std::int32_t sunCount = 0;
  std::array<SunDesc, MAX_SUNS> suns;
  std::int32_t rainCount = 0;
  std::vector<Vector3> rainPositions;  // rainCount drops, placed at mission start
  FloatPair rainX{}, rainY{}, rainZ{};  // second values lowered by the view height
  std::int32_t snowCount = 0;
  FloatPair snowX{}, snowY{}, snowZ{};
  std::int32_t pathCount = 0;
  std::vector<PathDesc> paths;
  std::int32_t enemyTotal = 0;     // entries read; at run time the enemies still to destroy
  std::int32_t intruderCount = 0;  // aircraft made so far; the next aircraft's seqNo
  std::array<std::int32_t, MAX_INTRUDERS> intruderState{};
  std::int32_t enemiesInAir = 0;
  std::array<std::int32_t, AIRCRAFT_TYPE_COUNT> typesUsed{};
};

extern MissionInfo g_MissionInfo;

struct BuildingType {
  const char* name;         // as written in scripts
  const char* intactModel;  // mesh pack names
  const char* wreckModel;   // null: the type has no wreck model
};

inline constexpr std::array<BuildingType, BUILDING_TYPE_COUNT> kBuildingTypes{{
    {"BATTLESHIP1", "boat1.x", nullptr},
    {"TRANSPORT1", "boat1.x", nullptr},
    {"DOT1", "Dot1.x", "Dot1Cr.x"},
    {"HOUSE1", "House1.x", "House1cr.x"},
    {"RADAR1", "Radar1.x", "Radar1Cr.x"},
    {"PVO1", "pvo1.x", "pvo1cr.x"},
    {"HOUSE2", "House2.x", nullptr},
    {"BOX1", "Box1.x", "Box1Cr.x"},
    {"TANK1", "Tank1.x", "Tank1cr.x"},
    {"HOUSE3", "House3.x", "House1crush.x"},
    {"KAZARMA1", "Kazarma1.x", "Kazarma1Cr.x"},
    {"OILTANK", "OilTank1.x", "OilTank1Cr.x"},
    {"HANGAR", "Hangar.x", "HangarCrush.x"},
    {"WAGGON1", "Waggon1.x", "Waggon1crush.x"},
    {"WAGGON2", "Waggon2.x", nullptr},
    {"WAGGON3", "Waggon3.x", "Waggon3crush.x"},
    {"BUNKER1", "Bunker1.x", "Bunker1crush.x"},
    {"TANK2", "Tank2.x", "Tank1cr.x"},
    {"TRUCK2", "Truck2.x", "Truck2crush.x"},
    {"WATCHT2", "WatchT1.x", "WatchT1cr.x"},
    {"BOXGR1", "BoxGr1.x", "BoxGr1crush.x"},
    {"BUILD2", "Build2.x", "Build2crush.x"},
    {"BUILD3", "Build3.x", "Build3crush.x"},
    {"BOMBER1", "a20g.x", nullptr},
    {"RADAR2", "Radar2.x", "Radar2cr.x"},
    {"RADAR21", "Radar21.x", "Radar21cr.x"},
    {"FIRET", "FireT.x", "FireTcr.x"},
    {"MINIFACT", "MiniFact.x", "MiniFactCr.x"},
    {"TELEPORT", "Teleport.x", "TeleportCr.x"},
    {"ROBOT1", "Robot1.x", "Robot1Cr.x"},
    {"VETRO1", "Lopost1.x", "Lopost1Cr.x"},
    {"E3BLD1", "e3_bld1.x", "e3_bld1cr.x"},
    {"E3BLD2", "e3_bld2.x", "e3_bld2cr.x"},
    {"RADAR3", "Radar3.x", "Radar3cr.x"},
    {"E3BLD3", "e3_bld3.x", "e3_bld3cr.x"},
    {"TURRET1", "e3_turret1.x", "e3_turret1cr.x"},
    {"WATCHT3", "WatchT2.x", "WatchT2Cr.x"},
    {"WATCHT4", "WatchT3.x", "WatchT3Cr.x"},
    {"E3BLD4", "e3_bld4.x", "e3_bld4cr.x"},
    {"BOMBER2", "b17.x", nullptr},
}};

// Aircraft models standing as buildings in missions set in the air.
constexpr std::int32_t BUILDING_BOMBER1 = 23;
constexpr std::int32_t BUILDING_BOMBER2 = 39;

struct SkyMesh {
  const char* name;  // as written after "layerfile"
  const char* meshFile;
};

// Indexed by skyMesh. "STARS" is 4 and "CLOUDS_L1_4" 5.
inline constexpr std::array<SkyMesh, SKY_MESH_COUNT> kSkyMeshes{{
    {"CLOUDS_L1_1", "CloudsL1_1.x"},
    {"CLOUDS_L2_1", "CloudsL2_1.x"},
    {"CLOUDS_L1_2", "CloudsL1_2.x"},
    {"CLOUDS_L1_3", "CloudsL1_3.x"},
    {"STARS", "Stars.x"},
    {"CLOUDS_L1_4", "CloudsL1_4.x"},
    {"STARSPHERA", "StarsSphera.x"},
    {"NEBULA1", "Nebula1.x"},
    {"NEBULA2", "Nebula2.x"},
    {"CLOUDS_L1_5", "CloudsL1_5.x"},
}};

// Where an aircraft goes once made.
enum class AircraftPlacement { Air, Time, Wait, None };

// Birth conditions of a waiting aircraft (birthMode).
constexpr std::int32_t BIRTH_EMPTY_SKY = -1;  // when no enemy is in the air
constexpr std::int32_t BIRTH_WHEN_BORN = 1;   // when intruder birthRef is in the air
constexpr std::int32_t BIRTH_WHEN_DEAD = 2;   // when intruder birthRef is destroyed

// One intruder entry as the reader read it.
struct IntruderEntry {
  Vector3 position;  // in the world: the script's height less the view height
  std::uint32_t type = 0;  // 0..18
  float speed = 0, minSpeed = 0, maxSpeed = 0;  // maxSpeed already lowered for Novice
  int skill = SKILL_PRO;
  Vector3 orient;  // roll, yaw, pitch
  std::int32_t pathListLen = 0;
  std::array<std::int32_t, MAX_PATH_NUMBERS> pathList{};  // zero-based path numbers
  std::int32_t seqNo = 0;  // intruder number, zero-based
  std::int32_t isTarget = 0;  // the one enemy a DESTROYED success names
  std::int32_t birthMode = 0, birthRef = 0;
  float birthDelay = 0;
  AircraftPlacement placement = AircraftPlacement::None;
};

// The world's side of the reader: makes the aircraft of each entry, in script order, and
// files it by its placement: born into the air, into one of the two waiting lists, or
// (placed nowhere) deleted at once. The reader has already counted the intruder as
// waiting when Make is called.
class IntruderMaker {
 public:
  virtual ~IntruderMaker() = default;
  // False when the aircraft could not be made (out of memory): the reader then forgets the
  // entry and the mission goes on without it.
  virtual bool Make(const IntruderEntry& entry) = 0;
};

// Optional listener of the reader: what a script writer needs to know. The game passes
// none; the mission tool and the tests do.
class MissionDiagnostics {
 public:
  virtual ~MissionDiagnostics() = default;
  // line: 1-based script line the problem is seen at.
  virtual void Problem(int line, const std::string& text) = 0;
};

// Reads one script (length bytes; a NUL byte ends it early) into g_MissionInfo, making the
// aircraft through maker. The caller has reset the mission state (ResetMissionState in the
// world). skill: SKILL_NOVICE softens the aircraft.
void ParseMission(const char* text, std::size_t length, int skill, IntruderMaker& maker,
                  MissionDiagnostics* diagnostics = nullptr);

// Whether the reader finds anything in the text at all: one of the keywords its top-level
// sections start with (kSectionKeywords in parser.cpp). A text without any reads as an
// empty mission; the script checker calls it an error.
bool ScriptHasAnySection(const char* text, std::size_t length);

// Releases the building, scenery, path and rain tables and the land layers' wave speeds,
// setting their counts to 0; every other field keeps its value.
void FreeMission();

// World matrix of building or environment object number index; null when there is no
// such object.
const Matrix* MissionBuildingWorld(int index);
const Matrix* MissionEnvironmentWorld(int index);
// Path number index (zero-based, as in an aircraft's pathList); null outside the table.
// Scripts may name paths they never define.
const PathDesc* MissionPath(int index);
// State of intruder number index (zero-based, as birthRef); an intruder that was never
// made counts as waiting, so scripts cannot name one outside the table.
std::int32_t IntruderState(int index);
