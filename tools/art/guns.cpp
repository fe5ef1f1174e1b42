// The player's guns. They are designed in the frame the firing code uses (+z forward,
// y up, the eye of the gun sight above the origin) with their muzzles exactly at the
// points rounds leave from, and written turned half a turn about x: the drawing code
// builds the gun's world matrix from a look-at whose up vector is the gun's down, so a
// model's −z is the firing direction and its −y is up. The spinning guns (5, 6, 7) turn
// about the model's z axis, so everything of theirs is arranged around that axis.
#include <cmath>
#include <span>
#include <string_view>

#include "catalogue.h"
#include "cells.h"

namespace {

using namespace build;

Mesh GunMesh(Skin skin = Skin::Build) {
  Mesh m;
  m.skin = skin;
  m.material.specular[0] = m.material.specular[1] = m.material.specular[2] = 0.4f;
  m.material.power = 20;
  return m;
}

// A position on the gun's axis under the fitting scale.
float Z(const Scale& s, float z) { return s(Vector3{0, 0, z}).z; }

// A barrel from its (scaled) breech to the fixed muzzle, with a jacket and a flash hider.
void Barrel(Mesh& m, const Scale& s, Vector3 muzzle, float breechZ, float radius, float jacketLength) {
  const Vector3 breech{muzzle.x, muzzle.y, Z(s, breechZ)};
  const Vector3 jacketEnd{muzzle.x, muzzle.y, breech.z + s(jacketLength)};
  Tube(m, breech, jacketEnd, s(radius * 1.9f), s(radius * 1.9f), 10, kGunmetal);
  Tube(m, jacketEnd, muzzle - Vector3{0, 0, s(0.12f)}, s(radius), s(radius), 8, kGunmetal);
  Tube(m, muzzle - Vector3{0, 0, s(0.12f)}, muzzle, s(radius * 1.3f), s(radius * 1.7f), 8, kRubber);
}

// A ring-and-post sight centred on the line of sight.
void RingSight(Mesh& m, const Scale& s, float eyeY, float z, float postBottom) {
  const Vector3 centre{0, eyeY, Z(s, z)};
  const float ring = s(0.22f);
  Torus(m, centre, {0, 0, 1}, ring, s(0.012f), 24, 5, kGunmetal);
  Tube(m, {0, s(postBottom), centre.z}, {0, eyeY - ring, centre.z}, s(0.014f), s(0.014f), 6, kGunmetal);
}

// Guns 0 to 4: twin machine guns on a pintle.
struct TwinSpec {
  float barrelX, muzzleZ, eyeY;
  float barrelRadius, jacket;
  Cell paint;
  bool shield;
};

Mesh Twin(const Scale& s, const TwinSpec& t) {
  Mesh m = GunMesh();
  for (float side : {1.0f, -1.0f}) {
    const float x = side * t.barrelX;
    Block(m, s({x - 0.11f, -0.08f, 0.55f}), s({x + 0.11f, 0.18f, 1.95f}), kGunmetal);
    Block(m, s({x - 0.09f, 0.18f, 0.9f}), s({x + 0.09f, 0.24f, 1.7f}), t.paint);
    Barrel(m, s, {x, 0.05f, t.muzzleZ}, 1.95f, t.barrelRadius, t.jacket);
    Tube(m, s({x + side * 0.13f, 0.05f, 1.2f}), s({x + side * 0.42f, 0.05f, 1.2f}), s(0.2f), s(0.2f), 10, t.paint);
    Tube(m, s({x * 0.5f, -0.05f, 0.35f}), s({x * 0.5f, 0.16f, 0.35f}), s(0.035f), s(0.035f), 6, kRubber);
  }
  Tube(m, s({-t.barrelX, -0.03f, 1.0f}), s({t.barrelX, -0.03f, 1.0f}), s(0.05f), s(0.05f), 8, kGunmetal);
  Tube(m, s({-t.barrelX * 0.5f, 0.1f, 0.35f}), s({t.barrelX * 0.5f, 0.1f, 0.35f}), s(0.03f), s(0.03f), 6, kGunmetal);
  Block(m, s({-0.13f, -0.45f, 0.6f}), s({0.13f, -0.05f, 1.3f}), t.paint);
  Tube(m, s({0, -1.2f, 0.95f}), s({0, -0.45f, 0.95f}), s(0.09f), s(0.09f), 8, kGunmetal);
  RingSight(m, s, t.eyeY, 2.3f, -0.03f);
  if (t.shield) {
    // An armour plate below the line of sight, cut away around the barrels' cradle.
    const Vector2 outline[] = {{-1.15f, -0.6f}, {1.15f, -0.6f}, {1.15f, 0.1f},  {0.8f, 0.2f},
                               {0.25f, 0.2f},   {0.25f, 0.08f}, {-0.25f, 0.08f}, {-0.25f, 0.2f},
                               {-0.8f, 0.2f},   {-1.15f, 0.1f}};
    std::vector<Vector2> scaled;
    for (Vector2 p : outline) scaled.push_back({s(p.x), s(p.y)});
    Prism(m, scaled, s({0, 0, 1.65f}), {1, 0, 0}, {0, 1, 0}, {0, 0, s(0.05f)}, t.paint);
  }
  return m;
}

// Guns 5 and 6: rotary cannons.
struct RotarySpec {
  float clusterRadius, barrelRadius, muzzleZ, breechZ, housingRadius;
};

Mesh Rotary(const Scale& s, const RotarySpec& r) {
  Mesh m = GunMesh();
  const float breech = Z(s, r.breechZ);
  for (int b = 0; b < 6; ++b) {
    const float a = 2 * kPi * static_cast<float>(b) / 6;
    const Vector3 tip{std::cos(a) * r.clusterRadius, std::sin(a) * r.clusterRadius, r.muzzleZ};
    Tube(m, {tip.x, tip.y, breech}, tip, r.barrelRadius, r.barrelRadius, 8, kGunmetal);
  }
  Tube(m, {0, 0, breech}, {0, 0, r.muzzleZ - s(0.3f)}, r.barrelRadius * 1.2f, r.barrelRadius * 1.2f, 8, kRubber);
  const float clamp = r.clusterRadius + r.barrelRadius * 1.6f;
  for (float f : {0.45f, 0.8f}) {
    const float z = breech + (r.muzzleZ - breech) * f;
    Tube(m, {0, 0, z - s(0.06f)}, {0, 0, z + s(0.06f)}, clamp, clamp, 16, kGunmetal);
  }
  Tube(m, {0, 0, Z(s, r.breechZ - 0.9f)}, {0, 0, breech}, s(r.housingRadius), s(r.housingRadius * 0.85f), 16,
       kArmyGreen);
  Tube(m, {0, 0, Z(s, r.breechZ - 1.3f)}, {0, 0, Z(s, r.breechZ - 0.9f)}, s(r.housingRadius * 0.7f),
       s(r.housingRadius * 0.9f), 16, kGunmetal);
  return m;
}

// Gun 7: three launch tubes around a glowing core; it turns by thirds.
Mesh TriLauncher(const Scale& s) {
  Mesh m = GunMesh(Skin::Alien);
  for (int b = 0; b < 3; ++b) {
    const float a = kPi / 2 + 2 * kPi * static_cast<float>(b) / 3;
    const Vector3 dir{std::cos(a), std::sin(a), 0};
    const Vector3 mouth = dir * 0.42f + Vector3{0, 0, 5.95f};
    Tube(m, {mouth.x, mouth.y, Z(s, 0.8f)}, mouth, 0.19f, 0.2f, 10, alien::kHexPlate);
    Tube(m, mouth - Vector3{0, 0, 0.06f}, mouth, 0.21f, 0.21f, 10, alien::kGlowCyan);
    Wing(m, {dir * 0.2f + Vector3{0, 0, Z(s, 1.2f)}, dir * 0.62f + Vector3{0, 0, Z(s, 1.8f)}, s(2.4f), s(1.2f), s(0.05f),
             s(0.04f), {-dir.y, dir.x, 0}, alien::kCarapace, alien::kCarapace});
  }
  Tube(m, {0, 0, Z(s, 0.3f)}, {0, 0, Z(s, 5.2f)}, s(0.26f), s(0.2f), 12, alien::kDarkMetal);
  Ellipsoid(m, {0, 0, Z(s, 0.5f)}, Vector3{0.5f, 0.5f, 0.6f} * s.k, 12, 6, alien::kGlowMagenta);
  return m;
}

// Gun 8: the rocket launcher's rail head (the launcher itself is not drawn; its rockets are).
Mesh RailHead(const Scale& s) {
  Mesh m = GunMesh(Skin::Alien);
  Block(m, s({-0.15f, -0.1f, -0.35f}), s({0.15f, 0.1f, 0.35f}), alien::kDarkMetal);
  Tube(m, s({0, 0.1f, -0.2f}), s({0, 0.22f, -0.2f}), s(0.08f), s(0.08f), 8, alien::kGlowCyan);
  return m;
}

// Gun 9: a mass driver, a barrel threaded through glowing coils.
Mesh MassDriver(const Scale& s) {
  Mesh m = GunMesh(Skin::Alien);
  const Vector3 muzzle{0, 0.05f, 3.9f};
  Tube(m, {0, 0.05f, Z(s, 0.4f)}, muzzle, s(0.13f), s(0.11f), 12, alien::kChrome);
  for (int i = 0; i < 5; ++i)
    Torus(m, {0, 0.05f, Z(s, 1.2f + 0.6f * static_cast<float>(i))}, {0, 0, 1}, s(0.26f), s(0.07f), 16, 6,
          alien::kGlowCyan);
  for (float x : {0.42f, -0.42f}) Tube(m, s({x, -0.1f, 0.5f}), s({x, -0.1f, 2.2f}), s(0.14f), s(0.14f), 10, alien::kHexPlate);
  Block(m, s({-0.35f, -0.3f, 0.3f}), s({0.35f, 0.1f, 1.1f}), alien::kDarkMetal);
  return m;
}

// Gun 10: a heavy cannon with a muzzle brake and a breech block.
Mesh Cannon(const Scale& s) {
  Mesh m = GunMesh();
  const Vector3 muzzle{0, 0.05f, 7.8f};
  Tube(m, {0, 0.05f, Z(s, 1.2f)}, muzzle - Vector3{0, 0, s(0.5f)}, s(0.28f), s(0.22f), 14, kGunmetal);
  Block(m, {-s(0.34f), 0.05f - s(0.2f), muzzle.z - s(0.5f)}, {s(0.34f), 0.05f + s(0.2f), muzzle.z}, kRubber);
  Block(m, s({-0.55f, -0.4f, 0.2f}), s({0.55f, 0.45f, 1.6f}), kArmyGreen);
  Tube(m, s({0, -1.4f, 0.9f}), s({0, -0.4f, 0.9f}), s(0.2f), s(0.2f), 10, kGunmetal);
  return m;
}

struct GunModel {
  std::string_view name;
  float radius;   // the size the game rescales it to
  float muzzleZ;  // fitting scales about the muzzles, which stay where rounds leave
  Mesh (*build)(const Scale&);
};

constexpr GunModel kGuns[] = {
    {"e1_gun1.x", 2.0f, 3.54f, [](const Scale& s) { return Twin(s, {0.78f, 3.54f, 0.505f, 0.04f, 1.2f, kArmyGreen, false}); }},
    {"e1_gun2.x", 2.0f, 3.8f, [](const Scale& s) { return Twin(s, {0.4f, 3.8f, 0.49f, 0.04f, 1.4f, kArmyGreen, true}); }},
    {"e1_gun3.x", 2.0f, 3.8f, [](const Scale& s) { return Twin(s, {0.7f, 3.8f, 0.49f, 0.05f, 1.6f, kNavyGrey, false}); }},
    {"e2_gun1.x", 2.0f, 3.9f, [](const Scale& s) { return Twin(s, {0.45f, 3.9f, 0.585f, 0.045f, 1.5f, kDesertTan, false}); }},
    {"e2_gun2.x", 2.0f, 4.0f, [](const Scale& s) { return Twin(s, {0.5f, 4.0f, 0.585f, 0.06f, 1.5f, kDesertTan, true}); }},
    {"SuperMechGun1.x", 2.0f, 3.95f, [](const Scale& s) { return Rotary(s, {0.14f, 0.035f, 3.95f, 1.2f, 0.3f}); }},
    {"SuperMechGun2.x", 2.0f, 4.85f, [](const Scale& s) { return Rotary(s, {0.2f, 0.05f, 4.85f, 1.4f, 0.42f}); }},
    {"e3_gun3.x", 3.0f, 5.95f, TriLauncher},
    {"e3_gun4.x", 0.5f, 0.0f, RailHead},
    {"MassGun_x1.x", 2.0f, 3.9f, MassDriver},
    {"SuperCannon1.x", 4.0f, 7.8f, Cannon},
};

}  // namespace

void BuildGuns(const MeshSink& sink) {
  for (const GunModel& g : kGuns)
    sink(g.name, FitRadius(g.radius, {0, 0, g.muzzleZ}, [&](const Scale& s) {
           Mesh m = g.build(s);
           m.Transform(MatrixRotationX(kPi));
           return m;
         }));
}
