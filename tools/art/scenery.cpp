// Scenery for the built-in missions: solid environment objects (lit, hit by rounds) and
// the alpha-transparent ones, trees and ferns of crossed cards cut out by the foliage
// texture's alpha. All stand on their origin except the floating stone, which spins about
// it. The aircraft-shaped scenery (a20g_e.x, b17_e.x) comes with the aircraft.
#include <array>
#include <cmath>
#include <string_view>

#include "catalogue.h"
#include "cells.h"

namespace {

using namespace build;

// ---- alpha-transparent objects ---------------------------------------------------------

// A double-sided card from `base` along `right` and `up`, showing the whole tree cell the
// right way up (the cell's top edge at base + up).
void TreeCard(Mesh& m, Vector3 base, Vector3 right, Vector3 up, Cell cell) {
  // Only the directions of `right` and `up` matter to the normal, and they must not be parallel;
  // their lengths set the card's width and height through the corners below.
  const Vector3 n = Vec3Normalize(Vec3Cross(up, right));
  const Vector3 corners[4] = {base - right * 0.5f, base + right * 0.5f, base + right * 0.5f + up, base - right * 0.5f + up};
  const Vector2 st[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  // Each side gets four vertices of its own, because a vertex holds one normal and the two sides
  // need opposite ones.
  for (float side : {1.0f, -1.0f}) {
    std::uint32_t id[4];
    for (int k = 0; k < 4; ++k) id[k] = m.Add({corners[k], n * side, CellUV(m.skin, cell, st[k].x, st[k].y)});
    m.Quad(id[0], id[1], id[2], id[3]);
  }
}

// Cards crossing at the vertical axis.
void CrossedCards(Mesh& m, Vector3 base, float width, float height, int count, Cell cell) {
  for (int c = 0; c < count; ++c) {
    // The angles cover half a turn, since a card runs through the axis and shows on both sides:
    // three cards stand at 0, 60 and 120 degrees, four at 0, 45, 90 and 135. Over a full turn an
    // even count would lay cards on top of each other.
    const float a = kPi * static_cast<float>(c) / static_cast<float>(count);
    TreeCard(m, base, Vector3{std::cos(a), 0, std::sin(a)} * width, {0, height, 0}, cell);
  }
}

// The skin has to be set before any shape goes in: the builders read m.skin while adding vertices
// to work out texture coordinates, and the tree:: cells index this skin's grid.
Mesh Foliage() {
  Mesh m;
  m.skin = Skin::Tree;
  return m;
}

Mesh Oak() {
  Mesh m = Foliage();
  Tube(m, {}, {0, 5.0f, 0}, 0.55f, 0.35f, 8, tree::kBark);
  // The cards start at 3.2, below the trunk's top at 5, so the trunk ends inside the crown; the
  // crown reaches 3.2 + 8 = 11.2.
  CrossedCards(m, {0, 3.2f, 0}, 7, 8, 3, tree::kBroadleaf);
  return m;
}

Mesh Pine() {
  Mesh m = Foliage();
  Tube(m, {}, {0, 3.0f, 0}, 0.4f, 0.3f, 8, tree::kBark);
  CrossedCards(m, {0, 1.5f, 0}, 5, 13, 3, tree::kPine);
  return m;
}

Mesh Bush() {
  Mesh m = Foliage();
  CrossedCards(m, {}, 3.5f, 2.6f, 2, tree::kBroadleaf);
  return m;
}

Mesh Palm() {
  Mesh m = Foliage();
  // A leaning trunk in four segments, then fronds drooping from the crown.
  Vector3 p{};
  // Each segment leans a little more than the last (0.35, 0.5, 0.65, 0.8 in x) and starts at the
  // radius where the previous one ended (0.42 to 0.37, then 0.37 to 0.32), so the trunk has no
  // steps. The crown ends up at (2.3, 10.4, 0).
  for (int i = 0; i < 4; ++i) {
    const Vector3 next = p + Vector3{0.35f + 0.15f * static_cast<float>(i), 2.6f, 0};
    Tube(m, p, next, 0.42f - 0.05f * static_cast<float>(i), 0.37f - 0.05f * static_cast<float>(i), 8, tree::kPalmTrunk);
    p = next;
  }
  for (int f = 0; f < 7; ++f) {
    const float a = 2 * kPi * static_cast<float>(f) / 7;
    const Vector3 out{std::cos(a), 0, std::sin(a)};
    // Horizontal and at right angles to `out`, so a frond's width lies level while its length
    // slopes down.
    const Vector3 across{-out.z, 0, out.x};
    // The frond's stem is at the top edge of its cell: "up" runs from the tip to the crown.
    const Vector3 tip = p + out * 5.5f + Vector3{0, -2.4f, 0};
    // The tip is the card's base and p - tip its `up` vector, about 6 long from 5.5 out and 2.4
    // down. All seven fronds therefore meet at the crown p.
    TreeCard(m, tip, across * 1.8f, p - tip, tree::kPalmFrond);
  }
  return m;
}

Mesh AlienTree() {
  Mesh m = Foliage();
  CrossedCards(m, {}, 7, 16, 3, tree::kAlienFrond);
  return m;
}

Mesh AlienFern() {
  Mesh m = Foliage();
  CrossedCards(m, {}, 4, 4.5f, 2, tree::kAlienFrond);
  return m;
}

Mesh SnowPine() {
  Mesh m = Foliage();
  Tube(m, {}, {0, 2.4f, 0}, 0.4f, 0.3f, 8, tree::kBark);
  CrossedCards(m, {0, 1.2f, 0}, 5, 12, 3, tree::kSnowPine);
  return m;
}

Mesh ChristmasTree() {
  Mesh m = Foliage();
  Tube(m, {}, {0, 1.6f, 0}, 0.4f, 0.35f, 8, tree::kBark);
  CrossedCards(m, {0, 0.8f, 0}, 5.5f, 10, 4, tree::kXmasPine);
  return m;
}

// ---- environment objects -----------------------------------------------------------------

Mesh Solid(Skin skin = Skin::Build) {
  Mesh m;
  // A cell is a plain index into the grid of its skin, so the two must match: the alien:: cells
  // belong with Skin::Alien, the unqualified ones with the default.
  m.skin = skin;
  return m;
}

// Uses seeds `seed` to `seed` + 2, so callers should keep theirs at least three apart to get
// different stones. Lump scales its radii by 0.7 or more, which puts the lowest point of each
// stone just under the ground: 2.2 - 0.7 * 3.2 = -0.04 for the big one.
Mesh Boulders(Cell cell, std::uint32_t seed) {
  Mesh m = Solid();
  Lump(m, {0, 2.2f, 0}, {4.5f, 3.2f, 3.8f}, seed, cell);
  Lump(m, {3.6f, 1.2f, 2.0f}, {2.2f, 1.8f, 2.0f}, seed + 1, cell);
  Lump(m, {-3.0f, 0.9f, 1.8f}, {1.8f, 1.3f, 1.6f}, seed + 2, cell);
  return m;
}

Mesh Cliff() {
  Mesh m = Solid();
  // A fixed seed gives the same cliff on each run. The draws are taken in sequence, so adding or
  // reordering one changes all the lumps after it.
  Rng rng{61};
  for (int i = 0; i < 9; ++i) {
    // The distance is drawn evenly along the radius, not over the area, so the lumps crowd towards
    // the middle.
    const float a = rng.Range(0, 2 * kPi), d = rng.Range(0, 22);
    const float r = rng.Range(9, 16);
    Lump(m, {std::cos(a) * d, r * 0.8f, std::sin(a) * d}, {r, r * rng.Range(1.0f, 1.8f), r * 0.9f}, 62 + static_cast<std::uint32_t>(i), kRockGrey);
  }
  return m;
}

Mesh Lighthouse() {
  Mesh m = Solid();
  // Lathe profiles are pairs of height and radius, from the foot up.
  const Vector2 tower[] = {{0, 4.2f}, {24, 2.6f}};
  Lathe(m, {}, tower, 14, kWhitewash);
  for (float y : {6.0f, 14.0f}) {
    // Follows the tower's taper, (4.2 - 2.6) / 24 = 0.0667 per unit of height, and stands 0.05
    // proud so that the stripe does not fight with the wall for depth. At y = 6 the tower is 3.8
    // in radius and the band 3.85. A change to the tower's profile has to be repeated here.
    const Vector2 band[] = {{y, 4.2f - y * 0.0667f + 0.05f}, {y + 3, 4.2f - (y + 3) * 0.0667f + 0.05f}};
    Lathe(m, {}, band, 14, kGiftRed);
  }
  const Vector2 gallery[] = {{24, 3.6f}, {24.6f, 3.6f}};
  Lathe(m, {}, gallery, 14, kGunmetal);
  const Vector2 lamp[] = {{24.6f, 1.8f}, {27.4f, 1.8f}};
  Lathe(m, {}, lamp, 10, kLitWindow);
  // The point ends at radius 0.01 instead of 0, which keeps the last ring a real one: LoftImpl
  // leaves out the cap of a ring without radius.
  const Vector2 cap[] = {{27.4f, 2.2f}, {29.4f, 0.9f}, {30.2f, 0.01f}};
  Lathe(m, {}, cap, 10, kGiftRed);
  // The outer face at z = -4.3 lies beyond the tower's foot radius of 4.2; the rest is sunk into
  // the wall.
  Block(m, {-1.0f, 0, -4.3f}, {1.0f, 2.4f, -3.9f}, kDoor);
  Block(m, {2.5f, 0, -3}, {8.5f, 3.5f, 3}, kWhitewash);
  return m;
}

Mesh Pier() {
  Mesh m = Solid();
  Block(m, {-2.5f, 1.8f, -20}, {2.5f, 2.3f, 20}, kDeck);
  // The steps are whole numbers, which floats hold exactly, so the pile at z = 18 is reliably
  // included. The piles go down to y = -4, below the object's origin.
  for (float z = -18; z <= 18; z += 6)
    for (float x : {-2.1f, 2.1f}) Tube(m, {x, -4, z}, {x, 2.3f, z}, 0.28f, 0.28f, 6, kPlanks);
  for (float x : {-2.4f, 2.4f}) Block(m, {x - 0.08f, 2.3f, -20}, {x + 0.08f, 3.2f, 20}, kPlanks);
  return m;
}

Mesh Fence() {
  Mesh m = Solid();
  for (float x = -6; x <= 6; x += 2) Block(m, {x - 0.1f, 0, -0.1f}, {x + 0.1f, 1.6f, 0.1f}, kPlanks);
  // The rails end at 6.1, flush with the outer sides of the end posts, and are half as deep as the
  // posts, so the posts stand out on both sides.
  for (float y : {0.5f, 1.2f}) Block(m, {-6.1f, y, -0.05f}, {6.1f, y + 0.18f, 0.05f}, kPlanks);
  return m;
}

Mesh Sandbags() {
  Mesh m = Solid();
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < 7; ++i) {
      // Bags sit 0.3 radians apart on a circle of radius 9, which is 2.7 along the arc for a bag
      // 2.6 long. Odd rows shift by half a step, as in brickwork.
      const float a = -0.9f + 0.3f * static_cast<float>(i) + (row % 2 ? 0.15f : 0);
      // A shifted row holds six bags; the seventh would be at 1.05 radians, past the end of the
      // row below at 0.9.
      if (row % 2 && i == 6) continue;
      // The turn comes first and the move second, so each bag turns about its own middle and its
      // long side follows the arc. Rows are 0.4 apart and bags 0.42 high, so they overlap slightly
      // and leave no slit.
      Placed(m, MatrixRotationY(-a) * At({9 * std::sin(a), 0.4f * static_cast<float>(row), -9 * std::cos(a)}),
             [](Mesh& b) { Block(b, {-1.3f, 0, -0.45f}, {1.3f, 0.42f, 0.45f}, kSandbag); });
    }
  return m;
}

// The tower for the wind wheel (building VETRO1, which turns about its hub): at their
// natural sizes the wheel's hub belongs 15.4 above the tower's foot and 4.6 towards −z.
Mesh MillTower() {
  Mesh m = Solid();
  const Vector2 tower[] = {{0, 4.6f}, {13.5f, 2.9f}};
  // With flat sides Lathe turns the shape by half a side, so one flat face looks towards -z. At
  // the foot that face is at 4.6 * cos(22.5 degrees) = 4.25, which the door's outer side at 4.6
  // clears.
  Lathe(m, {}, tower, 8, kPlaster, true);
  const Vector2 cap[] = {{13.5f, 3.4f}, {15.4f, 3.0f}, {17.0f, 0.01f}};
  Lathe(m, {}, cap, 8, kPlanks, true);
  Tube(m, {0, 15.4f, 0}, {0, 15.4f, -3.0f}, 0.5f, 0.5f, 8, kPlanks);
  Block(m, {-0.8f, 0, -4.6f}, {0.8f, 2.4f, -4.2f}, kDoor);
  return m;
}

Mesh Rails() {
  Mesh m = Solid();
  for (float z = -19.5f; z <= 19.5f; z += 1.5f) Block(m, {-1.3f, 0, z - 0.25f}, {1.3f, 0.12f, z + 0.25f}, kPlanks);
  // The rails rest on the sleepers, whose tops are at 0.12.
  for (float x : {-0.75f, 0.75f}) Block(m, {x - 0.06f, 0.12f, -20}, {x + 0.06f, 0.28f, 20}, kGunmetal);
  return m;
}

Mesh Mesa() {
  Mesh m = Solid();
  const Vector2 body[] = {{0, 62}, {6, 58}, {26, 50}, {30, 44}, {34, 40}, {36, 0.01f}};
  Lathe(m, {}, body, 9, kRockTan, true);
  const Vector2 band[] = {{10, 56}, {14, 54.6f}};
  Lathe(m, {}, band, 9, kAdobe, true);
  return m;
}

Mesh Ruin() {
  Mesh m = Solid();
  const float columns[][2] = {{-6, -4}, {-2, -4}, {2, -4}, {6, -4}, {-6, 4}, {6, 4}};
  // Matched by index with `columns`. The two of height 7 in the front row, at x = -6 and x = 2,
  // carry the beam below; the 4.5 one between them stops short of it.
  const float heights[] = {7, 4.5f, 7, 2.5f, 6, 3.5f};
  for (int i = 0; i < 6; ++i) {
    Facets(m, {columns[i][0], 0, columns[i][1]}, {columns[i][0], heights[i], columns[i][1]}, 0.7f, 0.6f, 8, kAdobe);
    Block(m, {columns[i][0] - 0.9f, 0, columns[i][1] - 0.9f}, {columns[i][0] + 0.9f, 0.5f, columns[i][1] + 0.9f}, kAdobe);
  }
  Block(m, {-7, 7, -4.8f}, {3, 7.8f, -3.2f}, kAdobe);
  // A fallen column: the roll of 1.45 radians, about 83 degrees, lays it nearly flat towards -x,
  // with its far end about 1.5 above the ground. It is built upright at the origin, then turned,
  // then moved.
  Placed(m, Rotation(0, 0.4f, 1.45f) * At({0, 0.7f, 1}), [](Mesh& c) { Facets(c, {}, {0, 6.5f, 0}, 0.7f, 0.6f, 8, kAdobe); });
  Block(m, {-7, 0, 5}, {-1, 2.2f, 6}, kAdobe);
  return m;
}

Mesh Tent() {
  Mesh m = Solid();
  const Vector2 outline[] = {{-3.2f, 0}, {3.2f, 0}, {0, 3.4f}};
  Prism(m, outline, {0, 0, -4}, {1, 0, 0}, {0, 1, 0}, {0, 0, 8}, kDesertTan);
  // Lies just in front of the end wall at z = -4. The tent is still 2.55 high at x = 0.8, so the
  // 2.0 high panel stays within the triangle.
  Block(m, {-0.8f, 0, -4.05f}, {0.8f, 2.0f, -4.0f}, kRubber);
  return m;
}

Mesh Derrick() {
  Mesh m = Solid();
  for (float x : {-3.0f, 3.0f})
    for (float z : {-3.0f, 3.0f}) Tube(m, {x, 0, z}, {x * 0.15f, 24, z * 0.15f}, 0.2f, 0.12f, 6, kGunmetal);
  for (float y : {5.0f, 10.0f, 15.0f, 20.0f}) {
    // The half-width between the legs at height y. The legs close in from 3 to 3 * 0.15 = 0.45
    // over 24, hence the 0.85: at y = 5 this gives 2.47, at y = 20 it gives 0.875. The braces
    // would miss the legs if either figure changed alone.
    const float w = 3.0f * (1 - 0.85f * y / 24);
    for (float z : {-w, w}) Tube(m, {-w, y, z}, {w, y, z}, 0.08f, 0.08f, 4, kGunmetal);
    for (float x : {-w, w}) Tube(m, {x, y, -w}, {x, y, w}, 0.08f, 0.08f, 4, kGunmetal);
  }
  Block(m, {-1, 24, -1}, {1, 25, 1}, kGunmetal);
  Block(m, {4, 0, -1.5f}, {8, 1.5f, 1.5f}, kRust);
  Tube(m, {6, 1.5f, 0}, {6, 4.5f, 0}, 0.3f, 0.3f, 6, kRust);
  Tube(m, {3.8f, 4.6f, 0}, {8.6f, 4.2f, 0}, 0.25f, 0.25f, 6, kHazard);
  return m;
}

Mesh Cactus() {
  Mesh m = Solid();
  Tube(m, {}, {0, 5.5f, 0}, 0.6f, 0.5f, 8, kArmyGreen);
  // The dome has the radius of the trunk's upper end, 0.5, so the two meet without a step; the
  // arms do the same with 0.3.
  Ellipsoid(m, {0, 5.5f, 0}, {0.5f, 0.5f, 0.5f}, 8, 4, kArmyGreen);
  for (float side : {1.0f, -1.0f}) {
    const float y = side > 0 ? 2.4f : 3.2f;
    Tube(m, {0, y, 0}, {side * 1.5f, y, 0}, 0.35f, 0.35f, 8, kArmyGreen);
    Tube(m, {side * 1.5f, y, 0}, {side * 1.5f, y + 2.0f, 0}, 0.35f, 0.3f, 8, kArmyGreen);
    Ellipsoid(m, {side * 1.5f, y + 2.0f, 0}, {0.3f, 0.3f, 0.3f}, 8, 4, kArmyGreen);
  }
  return m;
}

// Spins about its own centre (pitch and yaw), high above the ground.
Mesh FloatingStone() {
  Mesh m = Solid(Skin::Alien);
  Lump(m, {}, {6, 4.5f, 5}, 71, alien::kDarkMetal);
  for (int i = 0; i < 5; ++i) {
    const float a = 1.3f * static_cast<float>(i);
    // Not a unit vector: its length varies between 0.8 and 1, so the spikes, 5 times as long, come
    // out between 4 and 5.
    const Vector3 out{std::cos(a) * 0.8f, std::sin(a * 1.7f) * 0.6f, std::sin(a) * 0.8f};
    Facets(m, out * 3.5f, out * 8.5f, 0.9f, 0.01f, 5, alien::kCrystal);
  }
  return m;
}

// Turns slowly about its vertical axis: a standing ring on a plinth.
Mesh RingMonolith() {
  Mesh m = Solid(Skin::Alien);
  const Vector2 plinth[] = {{0, 4.5f}, {1.2f, 4.2f}, {1.5f, 0.01f}};
  Lathe(m, {}, plinth, 8, alien::kHexPlate, true);
  // The axis along z stands the ring upright. Its lowest point is 8.5 - 6.5 - 0.9 = 1.1, inside
  // the plinth, whose top is at 1.5.
  Torus(m, {0, 8.5f, 0}, {0, 0, 1}, 6.5f, 0.9f, 20, 6, alien::kBlackGlass);
  // Reaches out to 5.5, just short of the big ring's inner edge at 5.6.
  Torus(m, {0, 8.5f, 0}, {0, 0, 1}, 5.2f, 0.3f, 20, 4, alien::kGlowMagenta);
  return m;
}

Mesh CrystalCluster() {
  Mesh m = Solid(Skin::Alien);
  Rng rng{81};
  for (int i = 0; i < 7; ++i) {
    const float a = rng.Range(0, 2 * kPi), d = rng.Range(0, 2.5f);
    const Vector3 foot{std::cos(a) * d, 0, std::sin(a) * d};
    // The braces fix the order of the three draws as x, y, z, so the lean repeats from run to run.
    const Vector3 tip = foot + Vector3{rng.Range(-1.5f, 1.5f), rng.Range(3, 9), rng.Range(-1.5f, 1.5f)};
    Facets(m, foot, tip, rng.Range(0.5f, 1.1f), 0.01f, 6, alien::kCrystal, rng.Range(0, 1));
  }
  return m;
}

Mesh AntennaSpire() {
  Mesh m = Solid(Skin::Alien);
  const Vector2 body[] = {{0, 2.2f}, {2, 1.4f}, {16, 0.5f}, {18, 0.01f}};
  Lathe(m, {}, body, 6, alien::kDarkMetal, true);
  for (float y : {6.0f, 11.0f})
    for (int i = 0; i < 3; ++i) {
      // Adding y as an angle turns the upper set of arms against the lower one, by about 46
      // degrees once the threefold symmetry is taken out.
      const float a = 2 * kPi * static_cast<float>(i) / 3 + y;
      const Vector3 out{std::cos(a), 0, std::sin(a)};
      Tube(m, Vector3{0, y, 0}, out * 3.5f + Vector3{0, y + 2.5f, 0}, 0.2f, 0.05f, 5, alien::kBone);
    }
  Ellipsoid(m, {0, 18.3f, 0}, {0.6f, 0.6f, 0.6f}, 8, 4, alien::kGlowCyan);
  return m;
}

Mesh EggPods() {
  Mesh m = Solid(Skin::Alien);
  // Each row is x, z, horizontal radius, vertical radius.
  const float pods[][4] = {{0, 0, 2.0f, 2.6f}, {2.8f, 1.2f, 1.4f, 1.9f}, {-2.2f, 1.8f, 1.2f, 1.6f}, {0.8f, -2.6f, 1.5f, 2.0f}};
  for (const auto& p : pods) {
    // The centre is at 0.9 of the vertical radius, which sinks the pod by the remaining tenth:
    // 0.26 for the largest.
    Ellipsoid(m, {p[0], p[3] * 0.9f, p[1]}, {p[2], p[3], p[2]}, 12, 6, alien::kFlesh);
    Ellipsoid(m, {p[0], p[3] * 1.75f, p[1]}, {p[2] * 0.3f, p[3] * 0.12f, p[2] * 0.3f}, 8, 4, alien::kGlowOrange);
  }
  return m;
}

Mesh Snowman() {
  Mesh m = Solid();
  Ellipsoid(m, {0, 1.4f, 0}, {1.5f, 1.4f, 1.5f}, 12, 6, kSnow);
  Ellipsoid(m, {0, 3.4f, 0}, {1.05f, 1.0f, 1.05f}, 12, 6, kSnow);
  Ellipsoid(m, {0, 4.9f, 0}, {0.7f, 0.7f, 0.7f}, 12, 6, kSnow);
  Tube(m, {0, 5.4f, 0}, {0, 5.55f, 0}, 0.9f, 0.9f, 12, kRubber);
  Tube(m, {0, 5.55f, 0}, {0, 6.4f, 0}, 0.55f, 0.55f, 12, kRubber);
  // The nose points to -z, the snowman's front. Only the wide end is capped; the other is 0.01
  // across its radius and can stay open.
  Tube(m, {0, 4.9f, -0.6f}, {0, 4.85f, -1.5f}, 0.12f, 0.01f, 6, kLitWindow, Caps::Start);
  for (float x : {-0.25f, 0.25f}) Ellipsoid(m, {x, 5.15f, -0.6f}, {0.08f, 0.08f, 0.08f}, 6, 3, kRubber);
  for (float y : {3.0f, 3.6f}) Ellipsoid(m, {0, y, -1.0f}, {0.1f, 0.1f, 0.1f}, 6, 3, kRubber);
  for (float side : {1.0f, -1.0f}) Tube(m, {side * 0.9f, 3.6f, 0}, {side * 2.2f, 4.6f, 0}, 0.07f, 0.04f, 5, kPlanks);
  return m;
}

Mesh Gifts() {
  Mesh m = Solid();
  Block(m, {-1.5f, 0, -1.2f}, {0.6f, 1.6f, 1.0f}, kGiftRed);
  Block(m, {0.8f, 0, -0.6f}, {2.0f, 1.1f, 0.6f}, kGiftGreen);
  Placed(m, MatrixRotationY(0.5f) * At({-0.5f, 1.6f, -0.1f}), [](Mesh& b) { Block(b, {-0.6f, 0, -0.6f}, {0.6f, 0.9f, 0.6f}, kGiftGreen); });
  Block(m, {-0.6f, 0, 1.3f}, {0.4f, 0.7f, 2.2f}, kGiftRed);
  return m;
}

Mesh Cabin() {
  Mesh m = Solid();
  Block(m, {-5, 0, -4}, {5, 4, 4}, kPlanks);
  // The first coordinate is z and the second is height, as the u and v vectors passed to Prism
  // say. The ridge runs along x, with eaves 0.7 past the walls in z and 0.6 in x.
  const Vector2 roof[] = {{-4.7f, 4}, {4.7f, 4}, {0, 7.5f}};
  Prism(m, roof, {-5.6f, 0, 0}, {0, 0, 1}, {0, 1, 0}, {11.2f, 0, 0}, kSnow);
  // Starts at y = 5, under the roof surface, so the slope hides its lower end, and rises 1 above
  // the ridge.
  Block(m, {3, 5, 1}, {4, 8.5f, 2}, kRockGrey);
  // A single opening has no step, so Openings finds the horizontal direction from the outward
  // vector instead. Its centre at 1.1 with a height of 2.2 puts the sill on the ground.
  Openings(m, {0, 1.1f, -4}, {0, 0, 0}, {0, 0, -1}, 1, 1.2f, 2.2f, kDoor);
  Openings(m, {-2.8f, 2.2f, -4}, {5.6f, 0, 0}, {0, 0, -1}, 2, 1.2f, 1.0f, kLitWindow);
  return m;
}

Mesh Sleigh() {
  Mesh m = Solid();
  for (float x : {-1.1f, 1.1f}) {
    Tube(m, {x, 0.1f, 2.2f}, {x, 0.1f, -2.2f}, 0.08f, 0.08f, 6, kGunmetal);
    Tube(m, {x, 0.1f, -2.2f}, {x, 1.1f, -2.9f}, 0.08f, 0.08f, 6, kGunmetal);
    for (float z : {-1.4f, 1.2f}) Tube(m, {x, 0.1f, z}, {x, 0.7f, z}, 0.06f, 0.06f, 4, kGunmetal);
  }
  // Corners go round the floor, then round the rim in the same order. The rim rises from 1.7 at
  // the front to 2.3 at the back.
  Hexahedron(m, {Vector3{-1.2f, 0.7f, -1.8f}, {1.2f, 0.7f, -1.8f}, {1.2f, 0.7f, 2.0f}, {-1.2f, 0.7f, 2.0f},
                 {-1.3f, 1.7f, -2.2f}, {1.3f, 1.7f, -2.2f}, {1.3f, 2.3f, 2.2f}, {-1.3f, 2.3f, 2.2f}},
             kGiftRed);
  Ellipsoid(m, {0, 2.4f, 1.0f}, {0.9f, 0.8f, 0.8f}, 10, 5, kSandbag);
  return m;
}

// A plain function pointer is enough, because the builders take no arguments; those that need some
// are wrapped in lambdas that capture nothing.
struct SceneryModel {
  std::string_view name;
  Mesh (*build)();
};

constexpr SceneryModel kEnvironment[] = {
    {"e1_rock1.x", [] { return Boulders(kRockGrey, 1); }},
    {"e1_cliff.x", Cliff},
    {"e1_lighthouse.x", Lighthouse},
    {"e1_pier.x", Pier},
    {"e1_fence.x", Fence},
    {"e1_sandbags.x", Sandbags},
    {"e1_milltower.x", MillTower},
    {"e1_rails.x", Rails},
    {"e2_rock1.x", [] { return Boulders(kRockTan, 5); }},
    {"e2_mesa.x", Mesa},
    {"e2_ruin.x", Ruin},
    {"e2_tent.x", Tent},
    {"e2_derrick.x", Derrick},
    {"e2_cactus.x", Cactus},
    {"Stone2.x", FloatingStone},
    {"e3_obj3.x", RingMonolith},
    {"e3_obj1.x", CrystalCluster},
    {"e3_obj2.x", AntennaSpire},
    {"e3_pod.x", EggPods},
    {"x_snowman.x", Snowman},
    {"x_gift.x", Gifts},
    {"x_cabin.x", Cabin},
    {"x_sleigh.x", Sleigh},
};

constexpr SceneryModel kAlphaObjects[] = {
    {"tree_oak.x", Oak},          {"tree_pine.x", Pine},      {"bush1.x", Bush},
    {"tree_palm.x", Palm},        {"tree_alien.x", AlienTree}, {"e3_frond.x", AlienFern},
    {"tree_snow.x", SnowPine},    {"x_xmastree.x", ChristmasTree},
};

}  // namespace

// Models are built one at a time and handed straight to the sink, environment objects first, in
// table order. A new object needs only a builder and a table row, but the row belongs in the table
// that matches its skin's use of alpha.
void BuildScenery(const MeshSink& sink) {
  for (const SceneryModel& s : kEnvironment) sink(s.name, s.build());
  for (const SceneryModel& s : kAlphaObjects) sink(s.name, s.build());
}
