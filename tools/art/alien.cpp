// The five alien craft. Each is built whole, its exhausts at the points where the game
// puts the afterburner flames, and then cut into the four part meshes by region.
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "catalogue.h"
#include "cells.h"

namespace {

using namespace alien;

// Builds five alien craft as complete meshes and sorts the triangles of each into four part
// meshes. BuildAlienCraft walks kAlienCraft and hands each builder to FitRadius with a wanted
// radius and a pivot. The builders pass hull shapes through the Scale they receive but give the
// nozzle mouths in plain coordinates, so the exhausts keep their places whatever the fit. The part
// functions then judge triangle centroids in the fitted mesh, so their limits are final positions,
// not design ones. The Part values double as indices into the parts array and kPartSuffix, so
// their order ties the two together.
enum Part { kWingL, kWingR, kTail, kFront };
constexpr std::string_view kPartSuffix[4] = {"_wing_l", "_wing_r", "_tail", "_front"};

Mesh Hull() {
  Mesh m;
  m.skin = Skin::Alien;
  // A faint glow of their own keeps the lit cells readable on the night side.
  m.material.emissive[0] = m.material.emissive[1] = m.material.emissive[2] = 0.12f;
  return m;
}

// An exhaust whose glowing mouth ends at `mouth`, pointing along +z.
void Nozzle(Mesh& m, Vector3 mouth, float radius, float length) {
  // Nothing here goes through a Scale: callers give final coordinates. The dark barrel stops 0.2
  // radius short of the mouth and a narrower glowing tube fills the rest. A mouth at z = 1.9 with
  // radius 1.25 and length 1.4 gives a barrel from 0.5 to 1.65 and a glow from 1.65 to 1.9.
  Tube(m, mouth - Vector3{0, 0, length}, mouth - Vector3{0, 0, 0.2f * radius}, radius * 0.85f, radius, 10,
       kDarkMetal);
  Tube(m, mouth - Vector3{0, 0, 0.2f * radius}, mouth, radius * 0.8f, radius * 0.8f, 10, kGlowOrange);
}

void WingPair(Mesh& m, const Scale& s, const WingSpec& left) {
  Wing(m, Scaled(s, left));
  Wing(m, Scaled(s, MirrorX(left)));
}

// Works on a copy because the ring tables are constants. A ring's centre is scaled as a point, its
// radii as plain lengths, and the result is written back in Ring's own field order: z, rx, ry, y,
// x.
void LoftScaled(Mesh& m, const Scale& s, std::span<const Ring> rings, int segments, Cell top, Cell bottom) {
  std::vector<Ring> out(rings.begin(), rings.end());
  for (Ring& r : out) {
    const Vector3 c = s(Vector3{r.x, r.y, r.z});
    r = {c.z, s(r.rx), s(r.ry), c.y, c.x};
  }
  Loft(m, out, segments, top, bottom);
}

// ---- A_CRAFT1 "Hellwitch": a horned crescent with a glowing eye ------------------
constexpr Ring kWitchSpine[] = {{-30, 0, 0, 0},         {-27, 0.9f, 0.5f, 0.1f}, {-18, 2.1f, 1.3f, 0.3f},
                                {-8, 2.9f, 1.8f, 0.4f}, {-2, 2.8f, 1.7f, 0.3f},  {1.2f, 2.3f, 1.3f, 0.1f}};
constexpr Ring kWitchPod[] = {{-5.0f, 0.1f, 0.1f, 0, 3.5f}, {-3.5f, 0.7f, 0.6f, 0, 3.5f}, {1.0f, 0.8f, 0.7f, 0, 3.5f}};

Mesh Hellwitch(const Scale& s) {
  Mesh m = Hull();
  LoftScaled(m, s, kWitchSpine, 12, kCarapace, kDarkMetal);
  WingPair(m, s, {{1.8f, 0, -13}, {13, -0.4f, -5}, 12, 6, 1.2f, 0.5f, {0, 1, 0}, kCarapace, kDarkMetal});
  // Continues the wing above: the root point, 6 and 0.5 repeat the tip values of the first pair.
  // Change both lines together, or a step opens at the joint.
  WingPair(m, s, {{13, -0.4f, -5}, {17, 0.4f, -19}, 6, 1.2f, 0.5f, 0.15f, {0, 1, 0}, kCarapace, kDarkMetal});
  for (float x : {17.3f, -17.3f}) Ellipsoid(m, s({x, 0.4f, -18.6f}), Vector3{0.5f, 0.4f, 0.9f} * s.k, 8, 4, kGlowMagenta);
  Ellipsoid(m, s({0, 1.2f, -15}), Vector3{0.9f, 0.55f, 3.0f} * s.k, 10, 5, kGlowCyan);
  for (float z : {-10.0f, -6.0f, -2.0f})
    Tube(m, s({0, 1.5f, z}), s({0, 3.2f, z + 1.5f}), s(0.45f), 0, 6, kBone, Caps::Start);
  // The side exhaust pods hang at the fixed exhaust points.
  for (float side : {1.0f, -1.0f}) {
    std::array<Ring, 3> pod;
    for (int i = 0; i < 3; ++i) {
      const Ring& r = kWitchPod[i];
      // Scaling the distance from z = 2.5, not z itself, anchors the pod at its nozzle mouth. With
      // a factor of 2 the ring at -5 goes to 2.5 - 15 = -12.5, while the x offset stays at 3.5 on
      // either side.
      pod[i] = {2.5f + s(r.z - 2.5f), s(r.rx), s(r.ry), 0, side * 3.5f};
    }
    Loft(m, pod, 10, kDarkMetal, kDarkMetal);
    Nozzle(m, {side * 3.5f, 0, 2.5f}, 0.75f, 1.6f);
  }
  Nozzle(m, {0, 0, 1.9f}, 1.25f, 1.4f);
  return m;
}

// The side tests come first, so z only divides the middle: (5, 0, -15) is left wing and (2, 0,
// -15) is front. A centroid at exactly x = 3 stays in the middle.
Part HellwitchPart(Vector3 c) {
  if (c.x > 3.0f) return kWingL;
  if (c.x < -3.0f) return kWingR;
  return c.z < -10 ? kFront : kTail;
}

// ---- A_CRAFT2 "Meat Grinder": a toothed drum with three blade arms ---------------
constexpr float kGrinderArms[3] = {kPi / 6, 5 * kPi / 6, 3 * kPi / 2};  // the upper two carry exhausts

Mesh Grinder(const Scale& s) {
  Mesh m = Hull();
  const Ring core[] = {{-15, 1.5f, 1.5f}, {-14, 3.2f, 3.2f}, {-12, 4.4f, 4.4f},
                       {-4, 4.8f, 4.8f},  {0, 4.2f, 4.2f},   {1.2f, 2.8f, 2.8f}};
  LoftScaled(m, s, core, 14, kTeal, kDarkMetal);
  Tube(m, s({0, 0, -14.5f}), s({0, 0, -12.5f}), s(4.6f), s(4.6f), 16, kChrome);
  Ellipsoid(m, s({0, 0, -15}), Vector3{1.4f, 1.4f, 1.0f} * s.k, 10, 5, kGlowMagenta);
  for (int t = 0; t < 8; ++t) {
    const float a = kPi / 8 + kPi / 4 * static_cast<float>(t);
    const float c = std::cos(a), d = std::sin(a);
    Tube(m, s({4.0f * c, 4.0f * d, -14}), s({2.6f * c, 2.6f * d, -18.5f}), s(0.7f), 0, 6, kBone, Caps::Start);
  }
  for (float a : kGrinderArms) {
    const Vector3 dir{std::cos(a), std::sin(a), 0};
    // dir turned by a quarter in the xy plane, which makes the blade's up vector square to its
    // span. dir = (1, 0, 0) gives (0, 1, 0), the up vector that the flat wings use.
    const Vector3 across{-dir.y, dir.x, 0};
    const WingSpec arm{dir * 3.8f + Vector3{0, 0, -7}, dir * 23.5f + Vector3{0, 0, -1.5f}, 8, 2.5f, 1.4f, 0.5f,
                       across, kTeal, kHexPlate};
    Wing(m, Scaled(s, arm));
    Ellipsoid(m, s(dir * 23.5f), Vector3{1.2f, 1.2f, 2.5f} * s.k, 10, 5, kFlesh);
    for (float f : {0.35f, 0.6f, 0.85f}) {
      const Vector3 edge = s(arm.root + (arm.tip - arm.root) * f);
      Tube(m, edge, edge + Vector3{0, 0, -s(2.5f)}, s(0.5f), 0, 6, kBone, Caps::Start);
    }
  }
  Nozzle(m, {0, 0, 2.0f}, 1.5f, 1.6f);
  for (Vector3 mouth : {Vector3{6.1f, 3.5f, 1.5f}, Vector3{-6.1f, 3.5f, 1.5f}}) Nozzle(m, mouth, 0.75f, 3.0f);
  Nozzle(m, {0, -12.3f, 2.5f}, 0.75f, 3.5f);
  return m;
}

// Beyond 5.5 from the axis a triangle counts as part of an arm. The lower arm is whatever lies
// within 45 degrees of straight down, and it goes with the tail: (0, -12, 0) is tail, (10, 6, 0)
// is left wing. Inside that radius z alone decides.
Part GrinderPart(Vector3 c) {
  if (std::hypot(c.x, c.y) > 5.5f) {
    if (c.y < 0 && std::fabs(c.x) < std::fabs(c.y)) return kTail;
    return c.x > 0 ? kWingL : kWingR;
  }
  return c.z < -6 ? kFront : kTail;
}

// ---- A_CRAFT3 "Predator": a bat-winged bomber with jaws -------------------------
constexpr Ring kPredatorHull[] = {{-62, 0, 0, 0},         {-55, 3.5f, 2.2f, 0.3f}, {-40, 8, 4.5f, 1},
                                  {-18, 12, 6.5f, 1.8f},  {5, 12.5f, 6.5f, 2},     {18, 12, 5.5f, 2},
                                  {23.2f, 11, 4.5f, 2}};

Mesh Predator(const Scale& s) {
  Mesh m = Hull();
  LoftScaled(m, s, kPredatorHull, 16, kRibs, kDarkMetal);
  WingPair(m, s, {{10, 1.5f, -32}, {34, -1, -6}, 44, 18, 4, 1.5f, {0, 1, 0}, kRibs, kFlesh});
  WingPair(m, s, {{34, -1, -6}, {44, -4, 6}, 18, 6, 1.5f, 0.5f, {0, 1, 0}, kRibs, kFlesh});
  WingPair(m, s, {{44, -4, 6}, {46, -6, 18}, 6, 1, 0.5f, 0.2f, {0, 1, 0}, kBone, kBone});
  WingPair(m, s, {{4, 0, -50}, {8, -1.5f, -68}, 14, 2, 1.6f, 0.4f, {0, 1, 0}, kBone, kBone});
  for (float x : {10.0f, -10.0f})
    Tube(m, s({x, 2.2f, -32}), s({x * 4.4f, -3.5f, 6}), s(0.9f), s(0.4f), 8, kBone);
  for (float x : {3.2f, -3.2f}) Ellipsoid(m, s({x, 2.6f, -50}), Vector3{1.2f, 0.8f, 2.0f} * s.k, 8, 4, kGlowOrange);
  for (int i = 0; i < 5; ++i) {
    const float z = -38 + 11 * static_cast<float>(i);
    Tube(m, s({0, 6.0f, z}), s({0, 10.5f, z + 4}), s(1.2f), 0, 6, kBone, Caps::Start);
  }
  Ellipsoid(m, s({0, -4.2f, -10}), Vector3{5, 1.2f, 14} * s.k, 12, 5, kLava);
  // The engine block ends where the four exhausts are.
  Block(m, {-11, -0.6f, 25 - s(7.0f)}, {11, 4.6f, 24.4f}, kDarkMetal);
  for (float x : {3.5f, -3.5f, 8.5f, -8.5f}) Nozzle(m, {x, 2, 25}, 2.3f, 3.0f);
  return m;
}

Part PredatorPart(Vector3 c) {
  if (c.x > 12.5f) return kWingL;
  if (c.x < -12.5f) return kWingR;
  return c.z < -25 ? kFront : kTail;
}

// ---- A_CRAFT4 "Crusher": an armoured beetle with pincer pods ---------------------
constexpr Ring kCrusherPod[] = {{-21, 0.1f, 0.1f, -3.2f, 6.4f}, {-19, 0.6f, 0.6f, -3.4f, 7.4f},
                                {-13, 1.3f, 1.2f, -3.8f, 9.0f}, {-5, 1.7f, 1.5f, -4.2f, 9.6f},
                                {2.5f, 1.3f, 1.2f, -4.5f, 9.3f}};

Mesh Crusher(const Scale& s) {
  Mesh m = Hull();
  Ellipsoid(m, s({0, 1.2f, -6}), Vector3{7, 3.4f, 11} * s.k, 16, 8, kHexPlate);
  Ellipsoid(m, s({0, -0.6f, -5}), Vector3{6, 2.2f, 10} * s.k, 14, 6, kDarkMetal);
  Wing(m, Scaled(s, {{0, 4.2f, -14}, {0, 5.6f, -8}, 14, 6, 0.8f, 0.4f, {1, 0, 0}, kCarapace, kCarapace}));
  Ellipsoid(m, s({0, 1.8f, -16.5f}), Vector3{2.2f, 0.9f, 1.5f} * s.k, 10, 5, kGlowMagenta);
  for (float side : {1.0f, -1.0f}) {
    // The pods keep their exhausts at the fixed points; their length follows the fit.
    std::array<Ring, 6> pod;
    for (int i = 0; i < 5; ++i) {
      const Ring& r = kCrusherPod[i];
      pod[i] = {4 + s(r.z - 4), s(r.rx), s(r.ry), -4.5f + s(r.y + 4.5f), side * (9.1f + s(r.x - 9.1f))};
    }
    // An unscaled closing ring, so that the pod ends at its nozzle whatever the fit. The ring
    // before it lands at z = 4 minus 1.5 times the scale factor, which stays behind 3.4 as long as
    // the factor is above 0.4.
    pod[5] = {3.4f, 0.7f, 0.7f, -4.5f, side * 9.1f};
    Loft(m, pod, 10, kDarkMetal, kHexPlate);
    const Vector3 up = Vec3Normalize({side * 2.4f, 4.5f, 0});
    Wing(m, Scaled(s, {{side * 4.5f, -1.2f, -9}, {side * 9.0f, -3.6f, -7}, 9, 7, 1.0f, 0.8f, up, kHexPlate, kDarkMetal}));
    Wing(m, Scaled(s, {{side * 6.4f, -3.2f, -21}, {side * 2.0f, -3.2f, -25}, 3, 0.8f, 0.8f, 0.3f, {0, 1, 0}, kBone, kBone}));
    Nozzle(m, {side * 9.1f, -4.5f, 4.0f}, 0.5f, 1.2f);
  }
  Tube(m, s({0, 0.05f, -2}), s({0, 0.05f, 3.6f}), s(1.9f), s(1.7f), 12, kDarkMetal);
  Nozzle(m, {0, 0.8f, 5}, 0.7f, 1.6f);
  Nozzle(m, {0, -0.7f, 5}, 0.7f, 1.6f);
  return m;
}

Part CrusherPart(Vector3 c) {
  if (c.x > 4.8f) return kWingL;
  if (c.x < -4.8f) return kWingR;
  return c.z < -10 ? kFront : kTail;
}

// ---- A_CRAFT5 "Napalm Death": a mother saucer with an engine bank ---------------
constexpr Vector2 kSaucerBelly[] = {{-9, 0.01f}, {-8, 25}, {-5, 70}, {-1.5f, 96}, {0, 97}};
constexpr Vector2 kSaucerTop[] = {{0, 97}, {1.5f, 96}, {5, 72}, {9, 40}, {12, 18}, {14, 0.01f}};
// The dome's foot is sunk into the shell: at radius 20 kSaucerTop is about 11.7 high, and the dome
// starts at 11.5. Points are (height, radius).
constexpr Vector2 kSaucerDome[] = {{11.5f, 20}, {14, 18}, {18, 10}, {20, 0.01f}};

Mesh NapalmDeath(const Scale& s) {
  Mesh m = Hull();
  // Only the centre is scaled as a point. What hangs on it is placed by offsets scaled as lengths,
  // so the pivot does not enter a second time.
  const Vector3 centre = s({0, 0, -52});
  auto scaled = [&](std::span<const Vector2> profile) {
    std::vector<Vector2> out(profile.begin(), profile.end());
    for (Vector2& p : out) p = {s(p.x), s(p.y)};
    return out;
  };
  Lathe(m, centre, scaled(kSaucerBelly), 32, kDarkMetal);
  Lathe(m, centre, scaled(kSaucerTop), 32, kHexPlate);
  Lathe(m, centre, scaled(kSaucerDome), 20, kBlackGlass);
  Tube(m, centre + Vector3{0, s(19.5f), 0}, centre + Vector3{0, s(30), 0}, s(1.2f), 0, 8, kChrome, Caps::Start);
  for (int i = 0; i < 16; ++i) {
    const float a = 2 * kPi * (static_cast<float>(i) + 0.5f) / 16;
    Ellipsoid(m, centre + Vector3{std::cos(a), 0, std::sin(a)} * s(97.5f), Vector3{2.4f, 1.2f, 2.4f} * s.k, 8, 4,
              kGlowCyan);
  }
  for (int i = 0; i < 6; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / 6 + kPi / 6;
    Ellipsoid(m, centre + Vector3{std::cos(a) * s(45), -s(9), std::sin(a) * s(45)}, Vector3{7, 4, 7} * s.k, 12, 6,
              kLava);
  }
  Ellipsoid(m, centre + Vector3{0, -s(9), 0}, Vector3{16, 3, 16} * s.k, 16, 6, kGlowOrange);
  // The engine bank reaches from the saucer's rim back to the six exhausts.
  Block(m, {-20, -4, 25}, {20, 8, 43.4f}, kDarkMetal);
  Block(m, {-14, 8, 28}, {14, 11, 41}, kHexPlate);
  for (float x : {3.0f, -3.0f, 9.0f, -9.0f}) Nozzle(m, {x, 2, 46}, 2.6f, 3.0f);
  for (float x : {15.5f, -15.5f}) Nozzle(m, {x, 2, 46}, 3.0f, 3.0f);
  return m;
}

// The order matters. z > 22 claims the engine bank before the side test can split it, then the
// dome is picked out by height and by distance from the saucer's axis at z = -52, and the rest is
// halved at x = 0. (0, 15, -52) is front; a remaining centroid at exactly x = 0 goes left.
Part NapalmDeathPart(Vector3 c) {
  if (c.z > 22) return kTail;
  if (c.y > 10 && std::hypot(c.x, c.z + 52) < 30) return kFront;
  return c.x >= 0 ? kWingL : kWingR;
}

struct AlienCraft {
  std::string_view name;
  float radius;
  Vector3 pivot;  // the exhausts, which stay put while the hull is fitted
  Mesh (*build)(const Scale&);
  Part (*part)(Vector3 centroid);
};

constexpr AlienCraft kAlienCraft[] = {
    {"a_craft1.x", 20.5f, {0, 0, 2.2f}, Hellwitch, HellwitchPart},
    {"a_craft2.x", 25.0f, {0, 0, 1.5f}, Grinder, GrinderPart},
    {"a_craft3.x", 55.5f, {0, 2, 25}, Predator, PredatorPart},
    {"a_craft4.x", 21.5f, {0, 0, 5}, Crusher, CrusherPart},
    {"a_craft5.x", 110.0f, {0, 2, 46}, NapalmDeath, NapalmDeathPart},
};

}  // namespace

void BuildAlienCraft(const MeshSink& sink) {
  for (const AlienCraft& a : kAlienCraft) {
    Mesh body = FitRadius(a.radius, a.pivot, a.build);
    std::array<Mesh, 4> parts;
    // Each part gets the full vertex array, so the body's triangles can be copied over with their
    // indices unchanged. The price is vertices that a part does not refer to.
    for (Mesh& p : parts) {
      p.skin = body.skin;
      p.material = body.material;
      p.vertices = body.vertices;
    }
    for (const auto& t : body.triangles) {
      const Vector3 c = (body.vertices[t[0]].p + body.vertices[t[1]].p + body.vertices[t[2]].p) * (1.0f / 3);
      parts[a.part(c)].triangles.push_back(t);
    }
    // Drops the two characters of ".x", so "a_craft1.x" leads to "a_craft1_wing_l.x". The body may
    // be moved away on the next line because the parts already hold their copies.
    std::string stem(a.name.substr(0, a.name.size() - 2));
    sink(a.name, std::move(body));
    for (int p = 0; p < 4; ++p) sink(stem + std::string(kPartSuffix[p]) + ".x", std::move(parts[p]));
  }
}
