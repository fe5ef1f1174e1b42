/*
 * Brings a new aircraft into the world together with its turning rotors or afterburner flames. A
 * constant table holds the parts of each aircraft type; Birth looks up the aircraft's entry,
 * creates the parts with the aircraft as their parent and puts them into the display lists, then
 * marks the intruder as in the air and adds the aircraft itself. The aircraft keeps pointers to
 * its parts and counts of those really made, so a failed allocation costs one part and not the
 * aircraft. Its type, position and sequence number must be set beforehand.
 */
#include <initializer_list>
#include <new>

#include "world/enemy/enemy.h"

namespace {

enum class Axis { X, Y, Z };

struct RotorPart {
  Axis axis;
  FixedModel model;
  Vector3 offset;  // pivot in the aircraft's frame
  float spinRate;  // half-turns per second
  float scale;     // uniform; z rotors only
};

struct BurnerPart {
  Vector3 offset;
  float size;
};

// The parts of one aircraft type. Only the first rotorCount and burnerCount entries are
// meaningful; the rest are zero.
struct AircraftParts {
  int rotorCount;
  std::array<RotorPart, MAX_ROTORS> rotors;
  int burnerCount;
  std::array<BurnerPart, MAX_BURNERS> burners;
};

constexpr float kPropeller = 16.6f;
constexpr float kHeliRotor = 500.0f;

constexpr RotorPart Propeller(Vector3 at, FixedModel model, float scale) {
  return {Axis::Z, model, at, kPropeller, scale};
}
constexpr RotorPart MainRotor(Vector3 at, float spin = kHeliRotor) {
  return {Axis::Y, FIXED_ROTORHELI1, at, spin, 1.0f};
}
constexpr RotorPart TailRotor(Vector3 at) { return {Axis::X, FIXED_ROTORHELI2, at, kHeliRotor, 1.0f}; }

// Counts the parts while copying them, so the count cannot disagree with the list. As the table is
// built at compile time, a list longer than MAX_ROTORS does not compile.
constexpr AircraftParts Rotors(std::initializer_list<RotorPart> parts) {
  AircraftParts p{};
  for (const RotorPart& part : parts) p.rotors[static_cast<std::size_t>(p.rotorCount++)] = part;
  return p;
}
constexpr AircraftParts Burners(std::initializer_list<BurnerPart> parts) {
  AircraftParts p{};
  for (const BurnerPart& part : parts) p.burners[static_cast<std::size_t>(p.burnerCount++)] = part;
  return p;
}

constexpr AircraftParts kZeroParts = Rotors({Propeller({0, 0, -8.1f}, FIXED_ROTORCRAFT1, 1.0f)});
constexpr AircraftParts kMe109Parts = Rotors({Propeller({0, 0, -5}, FIXED_ROTORCRAFT1, 1.0f)});
constexpr AircraftParts kAh64Parts = Rotors({MainRotor({0, 2.2f, 0}), TailRotor({0.6f, 2.4f, 14.2f})});
constexpr AircraftParts kEurocopterParts = Rotors({MainRotor({0, 4, -1}), TailRotor({0.3f, 3, 13.4f})});
// Coaxial rotors turning against each other.
constexpr AircraftParts kKa50Parts = Rotors({MainRotor({0, 3, 0}), MainRotor({0, 4.6f, 0}, -kHeliRotor)});

// Indexed by aircraft type, so the order of the entries must follow the type numbers. An empty
// entry means no moving parts, and entries left out at the end would silently become empty too.
constexpr std::array<AircraftParts, AIRCRAFT_TYPE_COUNT> kParts{{
    kZeroParts,
    {},
    kMe109Parts,
    kMe109Parts,
    Rotors({Propeller({9.1f, 1, -11}, FIXED_ROTORBOMB1, 1.5f),
            Propeller({-9.1f, 1, -11}, FIXED_ROTORBOMB1, 1.5f)}),
    Rotors({Propeller({5, -2, -17}, FIXED_ROTORBOMB1, 1.3f), Propeller({-5, -2, -17}, FIXED_ROTORBOMB1, 1.3f),
            Propeller({-13.5f, -2, -14.5f}, FIXED_ROTORBOMB1, 1.3f),
            Propeller({13.5f, -2, -14.5f}, FIXED_ROTORBOMB1, 1.3f)}),
    kAh64Parts,
    kAh64Parts,
    kEurocopterParts,
    kEurocopterParts,
    kKa50Parts,
    kKa50Parts,
    Rotors({MainRotor({0, 5, 0}), TailRotor({0.3f, 6, 17})}),
    {},
    Burners({{{0, 0, 1.9f}, 5}, {{-3.5f, 0, 2.5f}, 3}, {{3.5f, 0, 2.5f}, 3}}),
    Burners({{{6.1f, 3.5f, 1.5f}, 3}, {{-6.1f, 3.5f, 1.5f}, 3}, {{0, -12.3f, 2.5f}, 3}, {{0, 0, 2}, 6}}),
    Burners({{{3.5f, 2, 25}, 14}, {{-3.5f, 2, 25}, 14}, {{8.5f, 2, 25}, 14}, {{-8.5f, 2, 25}, 14}}),
    Burners({{{0, 0.8f, 5}, 5}, {{0, -0.7f, 5}, 5}, {{9.1f, -4.5f, 4}, 3}, {{-9.1f, -4.5f, 4}, 3}}),
    Burners({{{3, 2, 46}, 20},
             {{-3, 2, 46}, 20},
             {{9, 2, 46}, 20},
             {{-9, 2, 46}, 20},
             {{15.5f, 2, 46}, 22},
             {{-15.5f, 2, 46}, 22}}),
}};

// Returns null when the allocation fails. The rotor is created at the aircraft's position, and its
// pivot is kept apart in offset, in the aircraft's frame.
CRotate* MakeRotor(const RotorPart& part, CEnemyShip* aircraft) {
  const Vector3& p = aircraft->pos;
  CRotate* rotor = nullptr;
  switch (part.axis) {
    case Axis::X: rotor = new (std::nothrow) CXRotate(p.x, p.y, p.z); break;
    case Axis::Y: rotor = new (std::nothrow) CYRotate(p.x, p.y, p.z); break;
    case Axis::Z: rotor = new (std::nothrow) CZRotate(p.x, p.y, p.z); break;
  }
  if (!rotor) return nullptr;
  rotor->parentType = CRotate::PARENT_OBJECT;
  rotor->parent = aircraft;
  rotor->mesh = g_FixedModels[part.model];
  rotor->offset = part.offset;
  rotor->spinRate = part.spinRate;
  if (part.axis == Axis::Z) rotor->scale = MatrixScaling(part.scale, part.scale, part.scale);
  return rotor;
}

}  // namespace

// Call once per aircraft: a second call would start the counts again and overwrite the pointers to
// parts still in the lists. The type is not checked here and must be a valid index into kParts.
void Birth(CEnemyShip* aircraft) {
  const AircraftParts& parts = kParts[aircraft->type];

  // The parts stay together: the first one opens (or joins) the rotor group, each further
  // one follows the previous.
  aircraft->rotorCount = 0;
  CRotate* previous = nullptr;
  for (int i = 0; i < parts.rotorCount; ++i) {
    CRotate* rotor = MakeRotor(parts.rotors[static_cast<std::size_t>(i)], aircraft);
    // A rotor that could not be made is left out without a gap: if the second of four fails, slots
    // 0 to 2 are filled and the count is 3. If the first fails, the next one opens the group.
    if (!rotor) continue;
    if (previous) {
      InsertAfter(previous, rotor);
    } else {
      AddMeshObject(rotor, 1);
    }
    previous = rotor;
    aircraft->rotors[static_cast<std::size_t>(aircraft->rotorCount++)] = rotor;
  }

  aircraft->burnerCount = 0;
  for (int i = 0; i < parts.burnerCount; ++i) {
    const BurnerPart& part = parts.burners[static_cast<std::size_t>(i)];
    auto* burner = new (std::nothrow) CAfterburning(part.offset, Vector3{}, 0, part.size, aircraft);
    // As with the rotors, only flames that exist are listed and counted.
    if (!burner) continue;
    AddToDisplayList(burner, 3);
    aircraft->burners[static_cast<std::size_t>(aircraft->burnerCount++)] = burner;
  }

  // An aircraft whose number lies outside the intruder table has no state to mark, but it still
  // enters the world below.
  if (aircraft->seqNo >= 0 && aircraft->seqNo < MAX_INTRUDERS)
    g_MissionInfo.intruderState[static_cast<std::size_t>(aircraft->seqNo)] = INTRUDER_IN_AIR;
  // Added last, when its rotors and burners are already recorded in it.
  AddMeshObject(aircraft, 0);
}
