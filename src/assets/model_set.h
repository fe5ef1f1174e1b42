// Which meshes of the mesh pack are loaded when, and how each set is prepared for the world:
// models rescaled to the sizes the game wants, land and sky layers shifted and coloured,
// buildings and scenery dropped onto the land with their world matrices made.
//
// Every step acquires its meshes from g_MeshRegistry with the pack Flakton.mpk, so the
// registry's device must be set first. A mesh missing from the pack loads invisible with
// radius 0; nothing is rescaled by a radius of 0. Each Load step returns E_FAIL when the
// registry refused a mesh (all slots taken) and stops there; otherwise S_OK.
//
//   LoadFixedModels    once, when the display device is made   g_FixedModels
//   LoadSkyModels      at device creation and mission start    g_MissionInfo.skyLayers
//   LoadEnemyModels    mission start, after ReleaseEnemyModels g_AircraftModels
//   LoadMissionModels  mission start, after the enemies        land layers, buildings,
//                                                              environment, alpha objects
//   LoadGunModel       mission start and every gun change      g_GunModel
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "core/math.h"
#include "core/result.h"
#include "mission/mission.h"

// The common models every aircraft shares, in the order LoadFixedModels fills them.
enum FixedModel : int {
  FIXED_ROTORHELI1,
  FIXED_ROTORHELI2,
  FIXED_ROTORCRAFT1,
  FIXED_ROTORBOMB1,
  FIXED_MISSILE1,
  FIXED_GILZA1,
  FIXED_MUSOR1,
  FIXED_MUSOR2,
  FIXED_MUSOR3,
  FIXED_ROTORCRUSH,
  FIXED_BOMB1,
  FIXED_MISSILE1_1,
  FIXED_MODEL_COUNT
};
// Mesh slots of the fixed models; -1 until LoadFixedModels fills them.
extern std::array<std::int32_t, FIXED_MODEL_COUNT> g_FixedModels;

// An aircraft type's body mesh and the radius it is scaled to (the type's hit radius).
struct AircraftBody {
  const char* model = "";
  float size = 0;
};

// The loose parts of an aircraft, in the order its wreck throws them.
enum AircraftPart : int { PART_WING_L, PART_WING_R, PART_TAIL, PART_FRONT, AIRCRAFT_PART_COUNT };

struct AircraftModel {
  std::int32_t body = -1;  // mesh slots; -1 while not loaded
  std::array<std::int32_t, AIRCRAFT_PART_COUNT> parts{-1, -1, -1, -1};
  // Where each part sits in the aircraft's own frame. The part meshes are centred on their
  // own middle, so a wreck places a part at its attach point.
  std::array<Vector3, AIRCRAFT_PART_COUNT> partOffsets{};
};

// Indexed by aircraft type.
extern std::array<AircraftModel, AIRCRAFT_TYPE_COUNT> g_AircraftModels;

// Gun models by gun type 0..10.
constexpr int GUN_MODEL_COUNT = 11;
// Mesh slot of the current gun; -1 while none is loaded.
extern std::int32_t g_GunModel;

// The twelve models every mission shares, scaled to their sizes (stored radii stay the
// files' own).
HRESULT LoadFixedModels();

// The sky layers of g_MissionInfo: each layer's previous mesh released, a private copy of
// its mesh loaded, coloured with the layer colour and lowered by layer_y_move plus the view
// height.
HRESULT LoadSkyModels();

// Body and parts of every aircraft type the mission uses (typesUsed) whose body is not
// loaded, from the bodies table (by type). The body is scaled to the type's hit radius, which becomes its stored radius;
// each part is centred on its own middle and scaled by the body's factor.
HRESULT LoadEnemyModels(std::span<const AircraftBody, AIRCRAFT_TYPE_COUNT> bodies);
// Releases the meshes of every aircraft type and marks them not loaded.
void ReleaseEnemyModels();

// The land layers (shifted to the view height, coloured, with their wave speeds and base
// heights), then the buildings with their wrecks, the environment objects and the alpha
// objects of g_MissionInfo, each dropped onto the land when its y is below ON_TERRAIN_Y.
// A building kind keeps the scale of the first building that loaded it.
HRESULT LoadMissionModels();
// Releases the building, wreck, environment and alpha-object meshes of g_MissionInfo and
// marks them not loaded; called before the mission's tables are freed.
void ReleaseMissionModels();

// Releases the current gun mesh and loads a private copy of gunType's (0..GUN_MODEL_COUNT
// - 1) scaled to its size. E_INVALIDARG, with nothing changed, for another gun type.
HRESULT LoadGunModel(int gunType);
