// The twelve models loaded once for the whole run: rotor and propeller discs, the enemy
// missile, the player's launcher rocket, the bomb, the cartridge case, three kinds of
// debris and the broken rotor. Each is made at the size the game rescales it to.
#include <string_view>

#include "catalogue.h"
#include "cells.h"

namespace {

// Rotors are drawn see-through by their own colour: the disc texture is dark where the
// blades are not, and the emissive term keeps the underside of a disc as visible as its
// lit side.
Mesh RotorMesh() {
  Mesh m;
  m.skin = Skin::Rotor;
  m.material.diffuse[0] = m.material.diffuse[1] = m.material.diffuse[2] = 0.35f;
  m.material.emissive[0] = m.material.emissive[1] = m.material.emissive[2] = 0.65f;
  return m;
}

// A main rotor lies in x-z (spun about y), a tail rotor in y-z (spun about x).
Mesh HeliRotor(const Scale& s, Vector3 normal) {
  Mesh m = RotorMesh();
  Disc(m, {}, normal, s(1.0f), 32, 0);
  return m;
}

// Propellers lie in x-y and spin about z.
Mesh Propeller(const Scale& s) {
  Mesh m = RotorMesh();
  Disc(m, {}, {0, 0, 1}, s(1.0f), 24, 0);
  return m;
}

Mesh Missile(const Scale& s) {
  Mesh m;
  m.skin = Skin::Craft;
  const Ring body[] = {{-s(0.7f), 0, 0}, {-s(0.5f), s(0.09f), s(0.09f)}, {s(0.55f), s(0.09f), s(0.09f)},
                       {s(0.6f), s(0.06f), s(0.06f)}};
  Loft(m, body, 10, craft::kWhite, craft::kWhite);
  Tube(m, {0, 0, -s(0.32f)}, {0, 0, -s(0.22f)}, s(0.095f), s(0.095f), 10, craft::kRed);
  for (int f = 0; f < 4; ++f)
    Placed(m, MatrixRotationZ(kPi / 4 + kPi / 2 * static_cast<float>(f)), [&](Mesh& fin) {
      Wing(fin, {{0, s(0.06f), s(0.3f)}, {0, s(0.2f), s(0.45f)}, s(0.28f), s(0.12f), s(0.02f), s(0.015f),
                 {1, 0, 0}, craft::kDarkGrey, craft::kDarkGrey});
    });
  return m;
}

Mesh Rocket(const Scale& s) {
  Mesh m;
  m.skin = Skin::Craft;
  const Ring body[] = {{-s(3.4f), 0, 0},           {-s(2.9f), s(0.2f), s(0.2f)}, {-s(2.2f), s(0.32f), s(0.32f)},
                       {s(2.6f), s(0.32f), s(0.32f)}, {s(2.9f), s(0.26f), s(0.26f)}};
  Loft(m, body, 12, craft::kWhite, craft::kWhite);
  Tube(m, {0, 0, -s(3.4f)}, {0, 0, -s(2.5f)}, 0.001f, s(0.27f), 12, craft::kRed, Caps::End);
  Tube(m, {0, 0, -s(0.6f)}, {0, 0, -s(0.2f)}, s(0.335f), s(0.335f), 12, craft::kYellow);
  for (int f = 0; f < 4; ++f)
    Placed(m, MatrixRotationZ(kPi / 4 + kPi / 2 * static_cast<float>(f)), [&](Mesh& fin) {
      Wing(fin, {{0, s(0.28f), s(1.9f)}, {0, s(0.95f), s(2.6f)}, s(1.0f), s(0.4f), s(0.07f), s(0.05f),
                 {1, 0, 0}, craft::kDarkGrey, craft::kDarkGrey});
    });
  return m;
}

Mesh Bomb(const Scale& s) {
  Mesh m;
  m.skin = Skin::Craft;
  const Ring body[] = {{-s(0.95f), 0, 0},           {-s(0.8f), s(0.14f), s(0.14f)}, {-s(0.45f), s(0.22f), s(0.22f)},
                       {s(0.35f), s(0.22f), s(0.22f)}, {s(0.8f), s(0.1f), s(0.1f)},    {s(0.9f), s(0.06f), s(0.06f)}};
  Loft(m, body, 12, craft::kOliveDrab, craft::kOliveDrab);
  Tube(m, {0, 0, -s(0.3f)}, {0, 0, -s(0.18f)}, s(0.225f), s(0.225f), 12, craft::kYellow);
  for (int f = 0; f < 4; ++f)
    Placed(m, MatrixRotationZ(kPi / 2 * static_cast<float>(f)), [&](Mesh& fin) {
      Box(fin, {0, s(0.17f), s(0.72f)}, {s(0.012f), s(0.13f), s(0.2f)}, craft::kOliveDrab);
    });
  return m;
}

Mesh Cartridge(const Scale& s) {
  Mesh m;
  m.skin = Skin::Craft;
  const Ring body[] = {{-s(0.9f), s(0.1f), s(0.1f)}, {-s(0.6f), s(0.1f), s(0.1f)}, {-s(0.45f), s(0.16f), s(0.16f)},
                       {s(0.8f), s(0.17f), s(0.17f)}, {s(0.8f), s(0.19f), s(0.19f)}, {s(0.9f), s(0.19f), s(0.19f)}};
  Loft(m, body, 10, craft::kYellow, craft::kYellow);
  return m;
}

// A buckled skin panel with a stringer: the big piece of an aircraft or a vehicle.
Mesh Panel(const Scale& s) {
  Mesh m;
  m.skin = Skin::Wreck;
  Rng rng{7};
  auto j = [&](float v) { return s(v + rng.Range(-0.12f, 0.12f)); };
  for (int i = 0; i < 3; ++i) {
    const float z0 = -1.8f + 1.2f * static_cast<float>(i), z1 = z0 + 1.25f;
    const float bend = 0.35f * static_cast<float>(i);
    Hexahedron(m, {Vector3{j(-1.2f), j(bend), j(z0)}, {j(1.1f), j(0.2f + bend), j(z0)}, {j(1.0f), j(0.5f + bend), j(z1)},
                   {j(-1.1f), j(0.3f + bend), j(z1)}, {j(-1.2f), j(bend + 0.12f), j(z0)}, {j(1.1f), j(0.32f + bend), j(z0)},
                   {j(1.0f), j(0.62f + bend), j(z1)}, {j(-1.1f), j(0.42f + bend), j(z1)}},
               i == 1 ? wreck::kBareSteel : wreck::kBurntGrey);
  }
  Tube(m, {s(-0.2f), s(0.1f), s(-2.0f)}, {s(0.3f), s(1.2f), s(1.9f)}, s(0.09f), s(0.07f), 6, wreck::kCharred);
  Tube(m, {s(-0.9f), s(0.2f), s(-1.5f)}, {s(0.6f), s(0.6f), s(-0.8f)}, s(0.06f), s(0.06f), 6, wreck::kBurntRust);
  return m;
}

Mesh Chunk(const Scale& s) {
  Mesh m;
  m.skin = Skin::Wreck;
  Lump(m, {}, {s(1.0f), s(0.7f), s(0.85f)}, 11, wreck::kCharred);
  Lump(m, {s(0.5f), s(0.3f), s(0.2f)}, {s(0.45f), s(0.4f), s(0.5f)}, 12, wreck::kEmbers);
  return m;
}

// A broken girder with a torn plate and a wheel-like boss.
Mesh Girder(const Scale& s) {
  Mesh m;
  m.skin = Skin::Wreck;
  Facets(m, {s(-1.3f), s(-0.2f), s(-0.6f)}, {s(0.9f), s(0.3f), s(0.7f)}, s(0.18f), s(0.14f), 4, wreck::kBareSteel);
  Facets(m, {s(0.9f), s(0.3f), s(0.7f)}, {s(1.1f), s(0.9f), s(1.1f)}, s(0.14f), s(0.1f), 4, wreck::kBurntRust);
  Hexahedron(m, {Vector3{s(-0.8f), s(-0.1f), s(-0.9f)}, {s(0.2f), s(0.0f), s(-1.1f)}, {s(0.5f), s(0.2f), s(0.2f)},
                 {s(-0.6f), s(0.1f), s(0.3f)}, {s(-0.8f), s(0.0f), s(-0.9f)}, {s(0.2f), s(0.1f), s(-1.1f)},
                 {s(0.5f), s(0.3f), s(0.2f)}, {s(-0.6f), s(0.2f), s(0.3f)}},
             wreck::kBurntGrey);
  Tube(m, {s(-0.3f), s(0.4f), s(0.1f)}, {s(-0.3f), s(0.7f), s(0.1f)}, s(0.45f), s(0.45f), 8, wreck::kCharred);
  return m;
}

// A rotor head with one bent blade, one broken short and the stump of a third.
Mesh BrokenRotor(const Scale& s) {
  Mesh m;
  m.skin = Skin::Craft;
  Tube(m, {0, -s(0.3f), 0}, {0, s(0.3f), 0}, s(0.6f), s(0.6f), 10, craft::kDarkGrey);
  constexpr float kBlades[3][3] = {{0.0f, 8.4f, 0.25f}, {2.1f, 4.6f, -0.12f}, {4.2f, 1.3f, 0.0f}};
  for (const auto& b : kBlades) {
    const float len = s(b[1]);
    Placed(m, MatrixRotationZ(b[2]) * MatrixRotationY(b[0]), [&](Mesh& blade) {
      Box(blade, {s(0.4f) + len / 2, 0, 0}, {len / 2, s(0.05f), s(0.32f)}, craft::kBlack);
    });
  }
  return m;
}

struct FixedModel {
  std::string_view name;
  float radius;  // the size the game gives it
  Mesh (*build)(const Scale&);
};

constexpr FixedModel kFixedModels[] = {
    {"RotorHeli1.x", 13.5f, [](const Scale& s) { return HeliRotor(s, {0, 1, 0}); }},
    {"RotorHeli2.x", 2.7f, [](const Scale& s) { return HeliRotor(s, {1, 0, 0}); }},
    {"RotorCraft1.x", 2.5f, Propeller},
    {"RotorBomb1.x", 4.0f, Propeller},
    {"missile1.x", 0.7f, Missile},
    {"Gilza1.x", 0.05f, Cartridge},
    {"Musor1.x", 2.7f, Panel},
    {"Musor2.x", 0.2f, Chunk},
    {"Musor3.x", 1.7f, Girder},
    {"RotorCrush.x", 9.0f, BrokenRotor},
    {"Bomb1.x", 1.0f, Bomb},
    {"missile1_1.x", 3.5f, Rocket},
};

}  // namespace

void BuildFixedModels(const MeshSink& sink) {
  for (const FixedModel& f : kFixedModels) sink(f.name, FitRadius(f.radius, {}, f.build));
}
