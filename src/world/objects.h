// World objects: everything that moves or animates while a mission runs is a
// DisplayObject living in one of six intrusive display lists (0 meshes, 1..5 sprites),
// grouped by kind so the renderer changes state once per run of one kind. Enemy aircraft
// that are not yet in the air wait in g_pTimeObjects or g_pWaitObjects.
//
// Objects are created with new (std::nothrow); a creator that gets null skips the object
// (nothing is linked, the mission goes on without it). A list owns its objects: they are
// deleted only by FreeDisplayObject, ClearDisplayLists or the per-frame walk, never by the
// objects that point at them.
#pragma once
#include <cstdint>

#include "core/math.h"

// Kind codes, fixed by each class's constructor (aircraft take theirs from their type).
enum : std::uint32_t {
  KIND_STUB = 0,
  KIND_BANG = 2,
  KIND_FIREBANG = 3,
  KIND_SMOKE = 4,
  KIND_SMOKETRACE = 5,
  KIND_SPARK = 6,
  KIND_SHIP = 7,
  KIND_GUNFIRE = 9,
  KIND_GUNBULLET = 10,
  KIND_LIGHTNING = 11,
  KIND_SUN = 12,
  KIND_FLARE = 13,
  KIND_FRAGMENT = 14,
  KIND_BOMB = 15,
  KIND_MISSILE = 16,
  KIND_LAUNCHERMISSILE = 17,
  KIND_BULLETHIT = 18,
  KIND_AIRCRAFT_FIRST = 20,
  KIND_AIRCRAFT_LAST = 34,  // the renderer treats 20..34 as aircraft
  KIND_ROTATE = 36,
  KIND_AFTERBURNING = 37,
  KIND_FIREBALL = 38,
  KIND_BANG2 = 39,
  KIND_WATERBANG = 40,
};

class DisplayObject {
 public:
  DisplayObject(std::uint32_t kind, float x, float y, float z, float vx, float vy, float vz);
  virtual ~DisplayObject() = default;
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  // dt in seconds; non-zero means finished: the owner unlinks and destroys the object.
  virtual std::int32_t Move(float dt);
  virtual void StartSound();
  virtual void StopSound();  // called on every object just before it is deleted
  // The world matrix a rotor attached to this object follows; null for objects that keep
  // none (aircraft override it). A rotor with a null parent matrix turns about the origin.
  virtual const Matrix* WorldMatrix() const { return nullptr; }

  DisplayObject* next = nullptr;
  DisplayObject* prev = nullptr;
  std::uint32_t kind;
  std::int32_t visible = 1;
  Vector3 pos;
  Vector3 vel;  // units per second for sprites; a direction or heading for other classes
  float size = 0.0f;
};

// Heads every display list so the head is never removed.
class CStub : public DisplayObject {
 public:
  CStub();
};

// Base of all camera-facing sprites: a quad cut from its list's sprite texture. The cell
// drawn is age truncated: cells of texWidth × texHeight texels, frames to a row, the first
// at (texLeft, texTop).
class C3DSprite : public DisplayObject {
 public:
  C3DSprite(std::uint32_t kind, float x, float y, float z, float vx, float vy, float vz);
  // Drift, then age; finished once age reaches lifetime.
  std::int32_t Move(float dt) override;
  // pos += dt × vel, and the mission's global movement when it is on.
  void Drift(float dt);

  std::int32_t frames = 1;
  float age = 0.0f;
  float lifetime = 1.0f;
  float ageRate = 1.0f;
  std::uint32_t color = 0xFFFFFFFFu;
  std::int32_t texLeft = 0, texTop = 0, texWidth = 0, texHeight = 0;
};

// A rotating part (rotor, propeller, antenna) attached to an aircraft, a building or an
// environment object.
class CRotate : public DisplayObject {
 public:
  enum ParentType : std::int32_t { PARENT_OBJECT = 0, PARENT_BUILDING = 1, PARENT_ENVIRONMENT = 2 };

  CRotate(float x, float y, float z);
  // Returns detached when set. Otherwise turns and rebuilds world: R × P for the x and y
  // rotors, scale × R × P for the z rotor, R being the turn with offset as its translation
  // and P the parent's world matrix (identity when the parent has none).
  std::int32_t Move(float dt) override;

  std::int32_t detached = 0;  // set by the parent when it dies; Move returns it
  std::int32_t parentType = PARENT_OBJECT;
  DisplayObject* parent = nullptr;
  std::int32_t parentIndex = 0;
  float spinRate = 0.0f;  // half-turns per second
  float angle = 0.0f;
  Vector3 offset;
  std::int32_t mesh = -1;
  Matrix scale = MatrixIdentity();
  Matrix world = MatrixIdentity();

 protected:
  virtual Matrix Rotation(float radians) const = 0;
  virtual bool UsesScaleAndParentType() const { return false; }
};

class CXRotate : public CRotate {
 public:
  using CRotate::CRotate;

 protected:
  Matrix Rotation(float radians) const override { return MatrixRotationX(radians); }
};

class CYRotate : public CRotate {
 public:
  using CRotate::CRotate;

 protected:
  Matrix Rotation(float radians) const override { return MatrixRotationY(radians); }
};

class CZRotate : public CRotate {
 public:
  using CRotate::CRotate;

 protected:
  Matrix Rotation(float radians) const override { return MatrixRotationZ(radians); }
  bool UsesScaleAndParentType() const override { return true; }
};

constexpr int DISPLAY_LIST_COUNT = 6;
extern DisplayObject* g_pDisplayList[DISPLAY_LIST_COUNT];
extern DisplayObject* g_pTimeObjects;
extern DisplayObject* g_pWaitObjects;
// The single lightning bolt, at most one, held outside the lists.
extern DisplayObject* g_pLightning;

// Links the object directly after the first object of its kind in list n, or directly
// after the head when its kind is new (it becomes the head of an empty list), so the newest
// object of a kind sits second in its group. n outside 0..5 is a programming error: it
// asserts in debug builds and links nothing otherwise.
void AddToDisplayList(DisplayObject* object, int n);
// As AddToDisplayList for the mesh list, except that a new kind goes to the tail when
// appendNewKind is non-zero.
void AddMeshObject(DisplayObject* object, int appendNewKind);
// Keeps an aircraft's parts beside it; a null anchor links nothing.
void InsertAfter(DisplayObject* anchor, DisplayObject* object);
// Unlinks, stops the sound and deletes. Never on a list head: the head pointer stays.
void FreeDisplayObject(DisplayObject* object);
// Deletes every object of the six display lists and the two waiting lists (StopSound once
// on each); every head is null afterwards, stubs included. The lightning bolt is not in a
// list and stays.
void ClearDisplayLists();
// Puts a fresh stub at the head of each of the six display lists (after ClearDisplayLists).
void CreateListStubs();

// g_pTimeObjects takes a new aircraft directly after its head; g_pWaitObjects at its tail.
void AddToTimeObjects(DisplayObject* object);
void AddToWaitObjects(DisplayObject* object);
// Unlinks an aircraft from g_pTimeObjects or g_pWaitObjects, moving the head on if needed.
void ReleaseFromWaitingList(DisplayObject*& head, DisplayObject* object);

// The per-frame walk: Move every object of lists 0..5, visible or not, freeing the finished
// ones, then the lightning bolt. Objects that a Move adds behind the cursor are moved in
// the same walk.
void MoveDisplayObjects(float dt);
// After the briefing: StartSound on every object of the mesh list.
void StartMeshListSounds();
