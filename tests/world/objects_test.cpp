/*
 * Drives the display lists, waiting lists, rotors and sprites through their global state and reads
 * back what happened. Probes log each Move, sound call and destruction to one shared event list,
 * while Order turns a list into ids, so a test can compare both the sequence of calls and the
 * final layout. The list tests share a fixture that empties lists, bolt, mission data and log
 * around each test, and table tests call the same reset between cases. The standalone rotor and
 * sprite tests keep their objects outside the lists and tidy up the globals they touch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mission/mission.h"
#include "support/expect_near.h"
#include "world/objects.h"

namespace {

using test_support::ExpectNear;

// What happened to the probes, in order: 'm' Move, 'b' StartSound, 's' StopSound,
// 'd' destroyed.
struct Event {
  char what;
  int id;
  friend bool operator==(const Event&, const Event&) = default;
};
// Global because the probe destructor writes to it, and the world code decides when a listed probe
// is deleted. Entries stay until they are cleared, so a second round of checks in one test has to
// clear first.
std::vector<Event> g_events;

int Count(char what, int id) {
  return static_cast<int>(std::count(g_events.begin(), g_events.end(), Event{what, id}));
}

std::vector<int> Ids(char what) {
  std::vector<int> ids;
  for (const Event& e : g_events)
    if (e.what == what) ids.push_back(e.id);
  return ids;
}

// A display object whose Move is scripted by the test.
class Probe : public DisplayObject {
 public:
  Probe(int id, std::uint32_t kind) : DisplayObject(kind, 0, 0, 0, 0, 0, 0), id(id) {}
  ~Probe() override { g_events.push_back({'d', id}); }

  // The frame count goes up before the callback runs, so onMove sees 1 on the first frame. With
  // finishOnFrame at 0 the comparison cannot match, since frames is at least 1 by then; with 2 the
  // second Move returns 1, which tells the walk to remove the object.
  std::int32_t Move(float) override {
    g_events.push_back({'m', id});
    ++frames;
    if (onMove) onMove(*this);
    return frames == finishOnFrame ? 1 : 0;
  }
  void StartSound() override { g_events.push_back({'b', id}); }
  void StopSound() override { g_events.push_back({'s', id}); }
  const Matrix* WorldMatrix() const override { return hasWorld ? &world : nullptr; }

  int id;
  int frames = 0;
  int finishOnFrame = 0;  // 0: never finishes
  std::function<void(Probe&)> onMove;
  bool hasWorld = false;
  Matrix world = MatrixIdentity();
};

// The list from head to tail as probe ids, stubs as 0; checks the back links on the way.
std::vector<int> Order(DisplayObject* head) {
  std::vector<int> ids;
  DisplayObject* prev = nullptr;
  for (DisplayObject* o = head; o; prev = o, o = o->next) {
    EXPECT_EQ(o->prev, prev) << "broken back link after " << ids.size() << " objects";
    // The cast gives null for whatever is not a probe, so a rotor placed in a list reads as 0 just
    // like a stub.
    auto* p = dynamic_cast<Probe*>(o);
    ids.push_back(p ? p->id : 0);
  }
  return ids;
}

Matrix Rows(std::initializer_list<std::initializer_list<float>> rows) {
  Matrix m;
  int i = 0;
  for (auto row : rows) {
    int j = 0;
    for (float v : row) m(i, j++) = v;
    ++i;
  }
  return m;
}

class Lists : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  // The order matters: deleting the objects makes the probes log, so the log is cleared last. The
  // bolt hangs on its own pointer and not in a list, so it is deleted separately, and the pointer
  // is nulled so that the next reset does not delete it twice.
  static void Reset() {
    ClearDisplayLists();
    delete g_pLightning;
    g_pLightning = nullptr;
    g_MissionInfo = MissionInfo{};
    g_events.clear();
  }

  // A probe in display list n (mesh list for 0), through the ordinary add.
  static Probe* Add(int n, int id, std::uint32_t kind) {
    auto* p = new Probe(id, kind);
    AddToDisplayList(p, n);
    return p;
  }
};

TEST_F(Lists, StubsHeadEveryListAndAreInvisible) {
  CreateListStubs();
  for (DisplayObject* head : g_pDisplayList) {
    ASSERT_NE(head, nullptr);
    EXPECT_NE(dynamic_cast<CStub*>(head), nullptr);
    EXPECT_EQ(head->kind, KIND_STUB);
    EXPECT_EQ(head->visible, 0);
    EXPECT_EQ(head->next, nullptr);
    EXPECT_EQ(head->Move(0.1f), 0);
  }
  EXPECT_EQ(g_pTimeObjects, nullptr);
  EXPECT_EQ(g_pWaitObjects, nullptr);
}

TEST_F(Lists, NewObjectsStartLinkedFreeAndVisible) {
  DisplayObject o(KIND_BOMB, 1, 2, 3, 4, 5, 6);
  EXPECT_EQ(o.kind, KIND_BOMB);
  EXPECT_EQ(o.next, nullptr);
  EXPECT_EQ(o.prev, nullptr);
  EXPECT_EQ(o.visible, 1);
  EXPECT_EQ(o.pos, (Vector3{1, 2, 3}));
  EXPECT_EQ(o.vel, (Vector3{4, 5, 6}));
  EXPECT_EQ(o.Move(1.0f), 0);
  EXPECT_EQ(o.WorldMatrix(), nullptr);

  C3DSprite s(KIND_SMOKE, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(s.color, 0xFFFFFFFFu);
  EXPECT_EQ(s.visible, 1);
  EXPECT_EQ(CZRotate(0, 0, 0).kind, KIND_ROTATE);
  EXPECT_EQ(CXRotate(0, 0, 0).kind, KIND_ROTATE);
}

// How objects of kinds A (4), B (5), C (6) arrive and where they end up.
TEST_F(Lists, AddingGroupsByKind) {
  constexpr std::uint32_t A = 4, B = 5, C = 6;
  constexpr int kList = -1;  // AddToDisplayList instead of AddMeshObject
  struct Add {
    std::uint32_t kind;
    int appendNewKind;
  };
  // The case with the flag, step by step: kind A goes to the tail (0, 1), B too (0, 1, 2), C
  // without the flag goes right behind the stub (0, 3, 1, 2), and the second A ignores its flag
  // and joins behind the first A, giving 0, 3, 1, 4, 2. In an existing group the newcomer stands
  // second, so the first of a kind keeps its place.
  struct Case {
    const char* name;
    bool stub;
    std::vector<Add> adds;  // probe ids are 1, 2, 3 … in this order
    std::vector<int> order;
  } cases[] = {
      {"first object of an empty list is its head", false, {{A, kList}, {B, kList}}, {1, 2}},
      {"a new kind goes right after the stub", true, {{A, kList}, {B, kList}, {C, kList}}, {0, 3, 2, 1}},
      {"the newest of a kind sits second in its group", true,
       {{A, kList}, {A, kList}, {A, kList}}, {0, 1, 3, 2}},
      {"a later object joins its own kind", true, {{A, kList}, {B, kList}, {A, kList}}, {0, 2, 1, 3}},
      {"mesh list without the flag behaves alike", true, {{A, 0}, {B, 0}, {A, 0}}, {0, 2, 1, 3}},
      {"the flag puts a new kind at the tail", true, {{A, 1}, {B, 1}, {C, 0}, {A, 1}},
       {0, 3, 1, 4, 2}},
      {"the flag does not move a known kind", true, {{A, 1}, {B, 1}, {B, 1}}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    // The stub becomes the head as the first object added. Without it the first probe takes that
    // role, and a new kind goes behind that probe.
    if (c.stub) AddToDisplayList(new CStub, 0);
    int id = 0;
    for (const Add& a : c.adds) {
      auto* p = new Probe(++id, a.kind);
      if (a.appendNewKind == kList) {
        AddToDisplayList(p, 0);
      } else {
        AddMeshObject(p, a.appendNewKind);
      }
    }
    EXPECT_EQ(Order(g_pDisplayList[0]), c.order);
  }
}

TEST_F(Lists, EachListNumberReachesItsOwnList) {
  CreateListStubs();
  for (int n = 0; n < DISPLAY_LIST_COUNT; ++n) Add(n, n + 1, KIND_SPARK);
  for (int n = 0; n < DISPLAY_LIST_COUNT; ++n) EXPECT_EQ(Order(g_pDisplayList[n]), (std::vector<int>{0, n + 1}));
}

TEST_F(Lists, ListNumberOutOfRangeIsRefused) {
  CreateListStubs();
  for (int n : {-1, DISPLAY_LIST_COUNT}) {
    // The test keeps ownership, because a refused object is in no list and clearing the lists
    // would not delete it.
    auto stray = std::make_unique<Probe>(1, KIND_SPARK);
    // With debug assertions on, the call runs in a child process that has to die; in a release
    // build it runs right here and has to return without linking the object.
    EXPECT_DEBUG_DEATH(AddToDisplayList(stray.get(), n), "");
    EXPECT_EQ(stray->next, nullptr);
    EXPECT_EQ(stray->prev, nullptr);
  }
  for (DisplayObject* head : g_pDisplayList) EXPECT_EQ(Order(head), (std::vector<int>{0}));
}

TEST_F(Lists, InsertAfterKeepsPartsBesideTheirAnchor) {
  CreateListStubs();
  Probe* plane = Add(0, 1, KIND_AIRCRAFT_FIRST);
  Add(0, 2, KIND_BOMB);
  auto* rotor = new Probe(3, KIND_ROTATE);
  // Adding the bomb as a new kind has already given 0, 2, 1. An insert by anchor ignores kinds:
  // the rotor lands directly behind the plane, so the walk moves the plane first.
  InsertAfter(plane, rotor);
  EXPECT_EQ(Order(g_pDisplayList[0]), (std::vector<int>{0, 2, 1, 3}));

  auto orphan = std::make_unique<Probe>(4, KIND_ROTATE);
  InsertAfter(nullptr, orphan.get());
  EXPECT_EQ(orphan->next, nullptr);
  EXPECT_EQ(orphan->prev, nullptr);
  EXPECT_EQ(Order(g_pDisplayList[0]), (std::vector<int>{0, 2, 1, 3}));
}

TEST_F(Lists, FreeDisplayObjectUnlinksStopsAndDeletes) {
  CreateListStubs();
  Probe* a = Add(1, 1, KIND_SMOKE);
  Add(1, 2, KIND_SMOKE);
  FreeDisplayObject(a);
  EXPECT_EQ(Order(g_pDisplayList[1]), (std::vector<int>{0, 2}));
  EXPECT_EQ(g_events, (std::vector<Event>{{'s', 1}, {'d', 1}}));
}

// Five objects behind the stub; some finish in the first frame.
TEST_F(Lists, FinishedObjectsLeaveTheWalkWhichGoesOn) {
  struct Case {
    const char* name;
    std::vector<int> finishing;
    std::vector<int> left;
  } cases[] = {
      {"none", {}, {0, 1, 2, 3, 4, 5}},
      {"the one right after the stub", {1}, {0, 2, 3, 4, 5}},
      {"one in the middle", {3}, {0, 1, 2, 4, 5}},
      {"the tail", {5}, {0, 1, 2, 3, 4}},
      {"two neighbours", {2, 3}, {0, 1, 4, 5}},
      {"the last two", {4, 5}, {0, 1, 2, 3}},
      {"all of them", {1, 2, 3, 4, 5}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    CreateListStubs();
    // Kinds in the order they stand, so the list reads 1..5.
    for (int id = 5; id >= 1; --id) {
      Probe* p = Add(2, id, 100 + id);
      p->visible = id % 2;  // hidden objects are moved too
      if (std::find(c.finishing.begin(), c.finishing.end(), id) != c.finishing.end()) p->finishOnFrame = 1;
    }
    MoveDisplayObjects(0.02f);
    // A finishing object must not cost its neighbour a turn, so all five move even when some are
    // deleted during the walk.
    EXPECT_EQ(Ids('m'), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Ids('d'), c.finishing);
    for (int id : c.finishing) {
      EXPECT_EQ(Count('s', id), 1) << id;
      EXPECT_EQ(Count('d', id), 1) << id;
    }
    EXPECT_EQ(Order(g_pDisplayList[2]), c.left);

    g_events.clear();
    MoveDisplayObjects(0.02f);  // the survivors are all still walked
    std::vector<int> survivors(c.left.begin() + 1, c.left.end());
    EXPECT_EQ(Ids('m'), survivors);
  }
}

TEST_F(Lists, WalkCoversEveryListInOrderThenTheBolt) {
  CreateListStubs();
  // Filled from the last list to the first, so the expected order can only come from the walk and
  // not from the order of adding. The bolt has id 7, after the six lists.
  for (int n = DISPLAY_LIST_COUNT - 1; n >= 0; --n) Add(n, n + 1, KIND_SPARK);
  g_pLightning = new Probe(7, KIND_LIGHTNING);
  MoveDisplayObjects(0.02f);
  EXPECT_EQ(Ids('m'), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(Lists, LightningBoltIsDeletedWhenDone) {
  auto* bolt = new Probe(1, KIND_LIGHTNING);
  bolt->finishOnFrame = 2;
  g_pLightning = bolt;
  MoveDisplayObjects(0.02f);
  EXPECT_EQ(g_pLightning, bolt);
  EXPECT_EQ(Count('d', 1), 0);
  MoveDisplayObjects(0.02f);
  EXPECT_EQ(g_pLightning, nullptr);
  EXPECT_EQ(g_events, (std::vector<Event>{{'m', 1}, {'m', 1}, {'s', 1}, {'d', 1}}));
  MoveDisplayObjects(0.02f);  // no bolt: nothing to do
}

// The list is stub, 1 (kind A), 2 (kind B), 3 (kind C); object 2 makes object 9 in its Move.
TEST_F(Lists, ObjectsMadeDuringTheWalkMoveWhenTheyLandAhead) {
  constexpr std::uint32_t A = 4, B = 5, C = 6, D = 9;
  struct Case {
    const char* name;
    std::uint32_t spawnKind;
    bool spawnerFinishes;
    std::vector<int> moved;
    std::vector<int> order;
  } cases[] = {
      {"behind the cursor in an earlier group", A, false, {1, 2, 3}, {0, 1, 9, 2, 3}},
      {"behind the cursor as a new kind", D, false, {1, 2, 3}, {0, 9, 1, 2, 3}},
      {"right after the spawner in its own group", B, false, {1, 2, 9, 3}, {0, 1, 2, 9, 3}},
      {"ahead of the cursor in a later group", C, false, {1, 2, 3, 9}, {0, 1, 2, 3, 9}},
      {"after a spawner that finishes in the same frame", B, true, {1, 2, 9, 3}, {0, 1, 9, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    CreateListStubs();
    Add(1, 3, C);
    Probe* spawner = Add(1, 2, B);
    Add(1, 1, A);
    spawner->finishOnFrame = c.spawnerFinishes ? 1 : 0;
    // The new object enters the list that is being walked. With kind B it lands between 2 and 3
    // and still has to move in this frame, so the walk may read the next pointer only after Move
    // has returned, and, when the spawner finishes, before that one is deleted. Kinds A and D land
    // behind the cursor and wait for the next frame.
    spawner->onMove = [&c](Probe&) { Add(1, 9, c.spawnKind); };
    MoveDisplayObjects(0.02f);
    EXPECT_EQ(Ids('m'), c.moved);
    EXPECT_EQ(Order(g_pDisplayList[1]), c.order);
  }
}

TEST_F(Lists, HeadOfAListWithoutStubCanFinish) {
  Probe* first = Add(3, 1, KIND_BANG);
  Add(3, 2, KIND_SMOKE);
  // With no stub the finishing object is the head itself, so removing it has to move the list's
  // global pointer on to 2.
  first->finishOnFrame = 1;
  MoveDisplayObjects(0.02f);
  EXPECT_EQ(Ids('m'), (std::vector<int>{1, 2}));
  EXPECT_EQ(Order(g_pDisplayList[3]), (std::vector<int>{2}));
}

TEST_F(Lists, ClearDeletesEverythingOnceAndEmptiesEveryHead) {
  CreateListStubs();
  // Ids run on across the six display lists and the two waiting lists: 12 plus 6 makes 18 probes,
  // each due one stop and one destruction, so 36 events. The stubs log nothing.
  int id = 0;
  for (int n = 0; n < DISPLAY_LIST_COUNT; ++n) {
    Add(n, ++id, KIND_SPARK);
    Add(n, ++id, KIND_SMOKE);
  }
  for (int i = 0; i < 3; ++i) AddToTimeObjects(new Probe(++id, KIND_AIRCRAFT_FIRST));
  for (int i = 0; i < 3; ++i) AddToWaitObjects(new Probe(++id, KIND_AIRCRAFT_FIRST));

  ClearDisplayLists();

  for (DisplayObject* head : g_pDisplayList) EXPECT_EQ(head, nullptr);
  EXPECT_EQ(g_pTimeObjects, nullptr);
  EXPECT_EQ(g_pWaitObjects, nullptr);
  ASSERT_EQ(g_events.size(), 2u * id);
  for (int i = 1; i <= id; ++i) {
    // Each object's sound is stopped right before it goes, and only once.
    auto stop = std::find(g_events.begin(), g_events.end(), Event{'s', i});
    ASSERT_NE(stop, g_events.end()) << i;
    ASSERT_NE(stop + 1, g_events.end()) << i;
    EXPECT_EQ(*(stop + 1), (Event{'d', i}));
    EXPECT_EQ(Count('s', i), 1) << i;
    EXPECT_EQ(Count('d', i), 1) << i;
  }
  ClearDisplayLists();  // clearing empty lists is harmless
  EXPECT_EQ(g_events.size(), 2u * id);
}

TEST_F(Lists, WaitingListsKeepTheirOrder) {
  // The time list puts each newcomer right behind the head: 1, then 1 2, then 1 3 2, then 1 4 3 2.
  // The wait list appends at the tail.
  for (int id = 1; id <= 4; ++id) AddToTimeObjects(new Probe(id, KIND_AIRCRAFT_FIRST));
  for (int id = 1; id <= 4; ++id) AddToWaitObjects(new Probe(id, KIND_AIRCRAFT_FIRST));
  EXPECT_EQ(Order(g_pTimeObjects), (std::vector<int>{1, 4, 3, 2}));
  EXPECT_EQ(Order(g_pWaitObjects), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(Lists, ReleaseFromAWaitingList) {
  struct Case {
    const char* name;
    std::vector<int> released;
    std::vector<int> left;
  } cases[] = {
      {"the head", {1}, {2, 3}},
      {"a middle one", {2}, {1, 3}},
      {"the tail", {3}, {1, 2}},
      {"all from the head on", {1, 2, 3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    std::vector<Probe*> waiting;
    for (int id = 1; id <= 3; ++id) {
      // Distinct kinds, so that with the flag each released aircraft goes to the tail of the mesh
      // list and the release order can be read off there.
      waiting.push_back(new Probe(id, KIND_AIRCRAFT_FIRST + id));
      AddToWaitObjects(waiting.back());
    }
    CreateListStubs();
    for (int id : c.released) {
      Probe* p = waiting[id - 1];
      // Releasing the head has to update the global pointer too. The links must be cleared on the
      // way out, since the probe goes straight into another list, which owns it from then on.
      ReleaseFromWaitingList(g_pWaitObjects, p);
      EXPECT_EQ(p->next, nullptr);
      EXPECT_EQ(p->prev, nullptr);
      AddMeshObject(p, 1);  // released aircraft join the mesh list
    }
    EXPECT_EQ(Order(g_pWaitObjects), c.left);
    std::vector<int> mesh{0};
    mesh.insert(mesh.end(), c.released.begin(), c.released.end());
    EXPECT_EQ(Order(g_pDisplayList[0]), mesh);
  }
}

TEST_F(Lists, SoundsStartOnTheMeshListOnly) {
  CreateListStubs();
  Add(0, 1, KIND_AIRCRAFT_FIRST);
  Add(0, 2, KIND_ROTATE);
  Add(1, 3, KIND_SMOKE);
  StartMeshListSounds();
  EXPECT_EQ(Ids('b'), (std::vector<int>{2, 1}));
}

TEST_F(Lists, DetachedRotorLeavesWithItsParent) {
  CreateListStubs();
  auto* rotor = new CYRotate(0, 0, 0);
  rotor->spinRate = 1.0f;
  Probe* plane = Add(0, 1, KIND_AIRCRAFT_FIRST);
  plane->hasWorld = true;
  plane->world = MatrixTranslation(0, 50, 0);
  plane->finishOnFrame = 2;
  // The plane raises the flag in the same Move that returns 1. The rotor stands behind it, so its
  // own Move comes later in that frame and returns the flag; standing in front, it would outlast
  // the plane by a frame.
  plane->onMove = [rotor](Probe& self) {
    if (self.frames == self.finishOnFrame) rotor->detached = 1;
  };
  rotor->parent = plane;
  InsertAfter(plane, rotor);

  MoveDisplayObjects(0.5f);
  EXPECT_EQ(Order(g_pDisplayList[0]), (std::vector<int>{0, 1, 0}));
  EXPECT_FLOAT_EQ(rotor->world(3, 1), 50.0f);

  MoveDisplayObjects(0.5f);  // the plane goes, and with the flag the rotor right behind it
  EXPECT_EQ(Order(g_pDisplayList[0]), (std::vector<int>{0}));

  CXRotate loose(0, 0, 0);
  loose.detached = 3;
  EXPECT_EQ(loose.Move(0.1f), 3);
}

TEST(Rotate, AngleGrowsByHalfTurnsPerSecond) {
  CZRotate rotor(0, 0, 0);
  rotor.spinRate = 16.6f;
  EXPECT_EQ(rotor.Move(0.25f), 0);
  // Seconds times rate times pi: 0.25 * 16.6 * pi is about 13.04, more than two full turns, and
  // the second step doubles it to about 26.08, so the angle is not wrapped.
  EXPECT_FLOAT_EQ(rotor.angle, 0.25f * 16.6f * 3.1415927f);
  EXPECT_EQ(rotor.Move(0.25f), 0);
  EXPECT_FLOAT_EQ(rotor.angle, 2 * 0.25f * 16.6f * 3.1415927f);
}

// A quarter turn (half a half-turn in one second) about each axis, pivot offset (1, 2, 3);
// parent at (10, 0, 0) with a quarter turn about y, so the order of the product shows.
TEST(Rotate, WorldMatricesFollowTheirParent) {
  enum Axis { X, Y, Z };
  const Matrix parentWorld = MatrixRotationY(kPi / 2) * MatrixTranslation(10, 0, 0);
  struct Case {
    const char* name;
    Axis axis;
    std::int32_t parentType;
    bool parentHasWorld;
    Matrix expected;
  } cases[] = {
      // R about x: rows (1,0,0) (0,0,1) (0,-1,0) and the offset row; the parent's turn
      // about y maps (x,y,z) to (z,y,-x), its move adds (10,0,0) to the offset row only.
      {"x rotor", X, CRotate::PARENT_OBJECT, true,
       Rows({{0, 0, -1, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {13, 2, -1, 1}})},
      // R about y: rows (0,0,-1) (0,1,0) (1,0,0); two quarter turns make a half turn.
      {"y rotor", Y, CRotate::PARENT_OBJECT, true,
       Rows({{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {13, 2, -1, 1}})},
      {"x rotor ignores the parent type", X, CRotate::PARENT_BUILDING, true,
       Rows({{0, 0, -1, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {13, 2, -1, 1}})},
      // R about z: rows (0,1,0) (-1,0,0) (0,0,1); scale 2 first doubles the axes only, then
      // the parent: (0,2,0)->(0,2,0), (-2,0,0)->(0,0,2), (0,0,2)->(2,0,0).
      {"z rotor scales first", Z, CRotate::PARENT_OBJECT, true,
       Rows({{0, 2, 0, 0}, {0, 0, 2, 0}, {2, 0, 0, 0}, {13, 2, -1, 1}})},
      // No building or scenery matrix is loaded here: the rotor turns about the origin.
      {"z rotor on a building without a matrix", Z, CRotate::PARENT_BUILDING, true,
       Rows({{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}})},
      {"z rotor on scenery without a matrix", Z, CRotate::PARENT_ENVIRONMENT, true,
       Rows({{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}})},
      {"parent without a world matrix", X, CRotate::PARENT_OBJECT, false,
       Rows({{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {1, 2, 3, 1}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the rotor, so it outlasts the rotor that points to it. Its destructor logs
    // an event in each round, which is why the log is cleared after the loop.
    Probe parent(1, KIND_AIRCRAFT_FIRST);
    parent.hasWorld = c.parentHasWorld;
    parent.world = parentWorld;
    std::unique_ptr<CRotate> rotor;
    if (c.axis == X) rotor = std::make_unique<CXRotate>(0, 0, 0);
    if (c.axis == Y) rotor = std::make_unique<CYRotate>(0, 0, 0);
    if (c.axis == Z) rotor = std::make_unique<CZRotate>(0, 0, 0);
    rotor->parent = &parent;
    rotor->parentType = c.parentType;
    rotor->parentIndex = 0;
    rotor->offset = {1, 2, 3};
    rotor->scale = MatrixScaling(2, 2, 2);  // only the z rotor uses it
    // 0.5 half turns per second over one second give the angle pi / 2. The offset (1, 2, 3)
    // becomes (3, 2, -1) through the parent's turn and (13, 2, -1) after its move, the last row of
    // the cases that follow the parent.
    rotor->spinRate = 0.5f;
    EXPECT_EQ(rotor->Move(1.0f), 0);
    ExpectNear(rotor->world, c.expected);
  }
  g_events.clear();
}

TEST(Rotate, NoParentMeansIdentity) {
  CYRotate rotor(0, 0, 0);
  rotor.offset = {4, 5, 6};
  rotor.Move(0.0f);
  ExpectNear(rotor.world, MatrixTranslation(4, 5, 6));
}

TEST(Sprite, MovesAgesAndDrifts) {
  struct Case {
    const char* name;
    std::int32_t globalOn;
    Vector3 global;
    float ageRate, lifetime;
    Vector3 pos;
    float age;
    std::int32_t result;
  } cases[] = {
      {"own velocity", 0, {}, 1, 1, {2, 2, 1}, 0.5f, 0},
      {"drift ignored while off", 0, {10, 0, 0}, 1, 1, {2, 2, 1}, 0.5f, 0},
      {"drift added while on", 1, {10, 0, -2}, 1, 1, {7, 2, 0}, 0.5f, 0},
      {"ends when age reaches the lifetime", 0, {}, 2, 1, {2, 2, 1}, 1.0f, 1},
      {"ends past the lifetime", 0, {}, 3, 1, {2, 2, 1}, 1.5f, 1},
      {"lives on just below it", 0, {}, 1.9f, 1, {2, 2, 1}, 0.95f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_MissionInfo.globalMovementOn = c.globalOn;
    g_MissionInfo.globalMovement = c.global;
    // Half a second at this velocity leads from (1, 2, 3) to (2, 2, 1). A drift of (10, 0, -2)
    // adds (5, 0, -1) and gives (7, 2, 0). The age grows by half the rate: 1.9 gives 0.95, below
    // the lifetime of 1, while 2 gives exactly 1.0 and ends the sprite.
    C3DSprite s(KIND_SMOKE, 1, 2, 3, 2, 0, -4);
    s.ageRate = c.ageRate;
    s.lifetime = c.lifetime;
    EXPECT_EQ(s.Move(0.5f), c.result);
    EXPECT_FLOAT_EQ(s.pos.x, c.pos.x);
    EXPECT_FLOAT_EQ(s.pos.y, c.pos.y);
    EXPECT_FLOAT_EQ(s.pos.z, c.pos.z);
    EXPECT_FLOAT_EQ(s.age, c.age);
  }
  // There is no fixture here to reset the globals, so the drift is switched off for the tests that
  // follow.
  g_MissionInfo = MissionInfo{};
}

}  // namespace
