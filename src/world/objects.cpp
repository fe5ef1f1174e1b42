/*
 * Threads objects into intrusive lists by kind and walks the display lists each frame, where the
 * value an object's Move returns decides whether it is freed. CreateListStubs expects emptied
 * lists, so that a stub heads each one and ordinary objects can come and go without the head
 * pointer changing. The waiting lists use the same links but are not moved here.
 */
#include "world/objects.h"

#include <cassert>
#include <new>

#include "mission/mission.h"

DisplayObject* g_pDisplayList[DISPLAY_LIST_COUNT] = {};
DisplayObject* g_pTimeObjects = nullptr;
DisplayObject* g_pWaitObjects = nullptr;
DisplayObject* g_pLightning = nullptr;

DisplayObject::DisplayObject(std::uint32_t kind, float x, float y, float z, float vx, float vy, float vz)
    : kind(kind), pos{x, y, z}, vel{vx, vy, vz} {}

// Zero keeps the object in its list, so a class without its own Move, such as the stub, is never
// freed by the walk.
std::int32_t DisplayObject::Move(float) { return 0; }
void DisplayObject::StartSound() {}
void DisplayObject::StopSound() {}

CStub::CStub() : DisplayObject(KIND_STUB, 0, 0, 0, 0, 0, 0) { visible = 0; }

C3DSprite::C3DSprite(std::uint32_t kind, float x, float y, float z, float vx, float vy, float vz)
    : DisplayObject(kind, x, y, z, vx, vy, vz) {}

void C3DSprite::Drift(float dt) {
  pos += dt * vel;
  if (g_MissionInfo.globalMovementOn) pos += dt * g_MissionInfo.globalMovement;
}

std::int32_t C3DSprite::Move(float dt) {
  Drift(dt);
  // Age advances in frames rather than seconds when ageRate is not 1: at ageRate 10 a lifetime of
  // 8 is used up after 0.8 s.
  age += dt * ageRate;
  return age >= lifetime ? 1 : 0;
}

CRotate::CRotate(float x, float y, float z) : DisplayObject(KIND_ROTATE, x, y, z, 0, 0, 0) {}

std::int32_t CRotate::Move(float dt) {
  // Leaves before the parent pointer is read, since a dead parent may already be deleted.
  if (detached) return detached;
  // A spinRate of 2 over 0.25 s adds half of pi, a quarter turn.
  angle += dt * spinRate * kPi;
  Matrix r = Rotation(angle);
  // Row 3 holds the translation, so the part turns about its own axis first and is then carried to
  // its place on the parent.
  r(3, 0) = offset.x;
  r(3, 1) = offset.y;
  r(3, 2) = offset.z;

  // Only the z rotor sits on buildings and scenery; the others always follow an aircraft.
  const Matrix* p = nullptr;
  if (!UsesScaleAndParentType() || parentType == PARENT_OBJECT) {
    p = parent ? parent->WorldMatrix() : nullptr;
  } else if (parentType == PARENT_BUILDING) {
    p = MissionBuildingWorld(parentIndex);
  } else if (parentType == PARENT_ENVIRONMENT) {
    p = MissionEnvironmentWorld(parentIndex);
  }
  // Multiplying from the left scales the part before the turn and the offset, so the offset itself
  // is not scaled.
  if (UsesScaleAndParentType()) r = scale * r;
  // No parent matrix (not loaded, or an unknown parent type): turn about the origin.
  world = p ? r * *p : r;
  return 0;
}

namespace {

void LinkAfter(DisplayObject* anchor, DisplayObject* object) {
  object->prev = anchor;
  object->next = anchor->next;
  if (anchor->next) anchor->next->prev = object;
  anchor->next = object;
}

void MakeHead(DisplayObject*& head, DisplayObject* object) {
  object->prev = nullptr;
  object->next = nullptr;
  head = object;
}

DisplayObject* FirstOfKind(DisplayObject* head, std::uint32_t kind) {
  for (DisplayObject* o = head; o; o = o->next)
    if (o->kind == kind) return o;
  return nullptr;
}

DisplayObject* Tail(DisplayObject* head) {
  while (head->next) head = head->next;
  return head;
}

// Kind grouping: beside the first of its kind, else after the head (or at the tail).
void AddGrouped(DisplayObject*& head, DisplayObject* object, bool appendNewKind) {
  if (!head) {
    MakeHead(head, object);
    return;
  }
  // With stub, A1, B1 in the list, a new A2 gives stub, A1, A2, B1; a first C goes right after the
  // stub, or after B1 when appended.
  if (DisplayObject* same = FirstOfKind(head, object->kind)) {
    LinkAfter(same, object);
  } else {
    LinkAfter(appendNewKind ? Tail(head) : head, object);
  }
}

// Knows nothing of head pointers: a caller removing a head must move the pointer on itself, before
// next is cleared here.
void Unlink(DisplayObject* object) {
  if (object->next) object->next->prev = object->prev;
  if (object->prev) object->prev->next = object->next;
  object->next = nullptr;
  object->prev = nullptr;
}

void ClearList(DisplayObject*& head) {
  while (head) {
    DisplayObject* taken = head;
    // The successor must be read before the delete.
    head = head->next;
    taken->StopSound();
    delete taken;
    if (head) head->prev = nullptr;
  }
}

void MoveList(DisplayObject*& head, float dt) {
  DisplayObject* cursor = head;
  while (cursor) {
    if (cursor->Move(dt)) {
      DisplayObject* finished = cursor;
      // Stepping back first lets the common step below land on the successor: when A ends in stub,
      // A, B, the cursor returns to the stub, whose next is B once A is unlinked.
      cursor = finished->prev;
      if (!cursor) {
        // Only a list without its stub can lose its head; move the head on so it never
        // points at a deleted object.
        head = finished->next;
        FreeDisplayObject(finished);
        cursor = head;
        continue;
      }
      FreeDisplayObject(finished);
    }
    cursor = cursor->next;
  }
}

}  // namespace

void AddToDisplayList(DisplayObject* object, int n) {
  assert(n >= 0 && n < DISPLAY_LIST_COUNT);
  if (n < 0 || n >= DISPLAY_LIST_COUNT) return;
  AddGrouped(g_pDisplayList[n], object, false);
}

void AddMeshObject(DisplayObject* object, int appendNewKind) {
  AddGrouped(g_pDisplayList[0], object, appendNewKind != 0);
}

void InsertAfter(DisplayObject* anchor, DisplayObject* object) {
  if (anchor) LinkAfter(anchor, object);
}

void FreeDisplayObject(DisplayObject* object) {
  Unlink(object);
  object->StopSound();
  delete object;
}

void ClearDisplayLists() {
  for (DisplayObject*& head : g_pDisplayList) ClearList(head);
  ClearList(g_pTimeObjects);
  ClearList(g_pWaitObjects);
}

void CreateListStubs() {
  // A failed allocation leaves that list empty; the first object added then becomes its head, a
  // case MoveList copes with.
  for (int n = 0; n < DISPLAY_LIST_COUNT; ++n)
    if (DisplayObject* stub = new (std::nothrow) CStub) AddToDisplayList(stub, n);
}

void AddToTimeObjects(DisplayObject* object) {
  if (g_pTimeObjects) {
    LinkAfter(g_pTimeObjects, object);
  } else {
    MakeHead(g_pTimeObjects, object);
  }
}

void AddToWaitObjects(DisplayObject* object) {
  if (g_pWaitObjects) {
    LinkAfter(Tail(g_pWaitObjects), object);
  } else {
    MakeHead(g_pWaitObjects, object);
  }
}

void ReleaseFromWaitingList(DisplayObject*& head, DisplayObject* object) {
  // Must come before Unlink, which nulls object->next. The head is a reference, so the list's own
  // pointer has to be passed.
  if (head == object) head = object->next;
  Unlink(object);
}

void MoveDisplayObjects(float dt) {
  for (DisplayObject*& head : g_pDisplayList) MoveList(head, dt);
  if (g_pLightning && g_pLightning->Move(dt)) {
    g_pLightning->StopSound();
    delete g_pLightning;
    // Without this the next frame would move a deleted bolt.
    g_pLightning = nullptr;
  }
}

void StartMeshListSounds() {
  for (DisplayObject* o = g_pDisplayList[0]; o; o = o->next) o->StartSound();
}
