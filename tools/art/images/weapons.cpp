// Weapon icons for the weapons information page: each of the nine guns in side view on
// a dark drawing-board background. The icon is shown at 259 × 175 of 640 × 480, so it is
// drawn in those proportions (370 × 250 units) and stretched onto its 512 × 256 texture.
#include <string>

#include "art.h"
#include "effects.h"
#include "lettering.h"

namespace {

constexpr float kW = 370, kH = 250;

constexpr Rgba kGunmetal = Rgb8(86, 92, 104);
constexpr Rgba kSteel = Rgb8(52, 56, 66);
constexpr Rgba kOlive = Rgb8(78, 88, 52);
constexpr Rgba kBrass = Rgb8(196, 148, 58);
constexpr Rgba kWood = Rgb8(116, 70, 36);
constexpr Rgba kWhite = Rgb8(206, 210, 214);
constexpr Rgba kRed = Rgb8(184, 40, 30);
constexpr Rgba kYellow = Rgb8(214, 176, 40);

// Paints parts one over another at one point of the picture. Parts of the gun itself are
// given in the gun's own frame (before it is raised by `elevation` about `pivot`); parts
// of the mount are given as they stand.
class Gunsmith {
 public:
  Gunsmith(P2 p, float px, Rgba background, P2 pivot, float elevation)
      : p_(p), px_(px), colour_(background), pivot_(pivot), elevation_(elevation),
        local_(Rotate(p - pivot, elevation) + pivot) {}

  // A round bar from a to b (square ends), shaded as a cylinder lit from above.
  void Tube(P2 a, P2 b, float radius, Rgba base, bool onGun = true) {
    const P2 q = onGun ? local_ : p_;
    const P2 d = b - a;
    const float len = Length(d);
    const P2 axis = d * (1 / len);
    const P2 rel = q - a;
    const float along = rel.x * axis.x + rel.y * axis.y;
    const float across = rel.x * -axis.y + rel.y * axis.x;  // positive below the axis
    const float sd = SdBox({along, across}, {len / 2, 0}, {len / 2, radius});
    const float t = Clamp01(0.5f + 0.5f * across / radius);
    const float shade = 0.55f + 0.6f * std::sin((1 - t) * 1.5708f) * (1 - t) + 0.5f * Blob(t - 0.28f, 0.1f);
    Lay(sd, base * Clamp01(shade), radius < 3 ? 0.6f : 1.2f);
  }

  // A flat part given by its distance function, with bevelled, top-lit edges.
  template <class Shape>
  void Plate(Shape shape, Rgba base, bool onGun = true) {
    const P2 q = onGun ? local_ : p_;
    const float sd = shape(q);
    if (sd > px_ * 2) return;
    constexpr float e = 0.5f;
    P2 n{shape(q + P2{e, 0}) - sd, shape(q + P2{0, e}) - sd};
    const float len = Length(n);
    n = len > 0 ? n * (1 / len) : P2{};
    if (onGun) n = Rotate(n, -elevation_);
    const float bevel = SmoothStep(-3.5f, -0.5f, sd);
    const float facing = n.x * -0.35f + n.y * -0.94f;
    const float shade = 0.8f + 0.45f * bevel * facing + 0.08f * std::sin(q.y * 0.9f);
    Lay(sd, base * Clamp01(shade), 1.2f);
  }

  // Holes and slots: a dark inset with a lit lower lip.
  template <class Shape>
  void Hole(Shape shape) {
    const float sd = shape(local_);
    Lay(sd, Rgb8(14, 15, 18), 0);
  }

  Rgba colour() const { return colour_; }
  P2 local() const { return local_; }

 private:
  void Lay(float sd, Rgba c, float rim) {
    const float cover = Cover(sd, px_);
    if (cover <= 0) return;
    // A dark rim keeps every part crisp against its neighbours.
    const float edge = rim > 0 ? SmoothStep(-rim - px_, -rim + px_ * 0.5f, sd) : 0;
    const Rgba inked = Mix(c, Rgb8(12, 13, 16), edge * 0.8f);
    colour_ = Mix(colour_, inked, cover);
    colour_.a = 1;
  }

  P2 p_;
  float px_;
  Rgba colour_;
  P2 pivot_;
  float elevation_;
  P2 local_;
};

auto Box(P2 centre, P2 half, float round = 0) {
  return [=](P2 q) { return SdBox(q, centre, half, round); };
}
auto Disc(P2 centre, float radius) {
  return [=](P2 q) { return SdCircle(q, centre, radius); };
}
template <std::size_t N>
auto Poly(const P2 (&corners)[N]) {
  std::array<P2, N> copy;
  std::copy(std::begin(corners), std::end(corners), copy.begin());
  return [copy](P2 q) { return SdPolygon(q, std::span<const P2>(copy)); };
}

// Tripod legs, pedestal and the like, under every gun.
void Tripod(Gunsmith& g, P2 head) {
  for (const float foot : {-52.f, 4.f, 48.f}) g.Tube(head, {head.x + foot, 214}, 3.2f, kSteel, false);
  g.Plate(Disc(head, 7), kGunmetal, false);
}

void Pedestal(Gunsmith& g, P2 head) {
  g.Plate(Poly({P2{head.x - 40, 216}, {head.x - 24, 202}, {head.x + 24, 202}, {head.x + 40, 216}}), kOlive, false);
  g.Tube({head.x, 204}, head, 8, kSteel, false);
  g.Plate(Disc(head, 10), kGunmetal, false);
}

// Cooling holes along a jacket.
void Perforate(Gunsmith& g, float x0, float x1, float y, float radius) {
  for (float x = x0; x < x1; x += radius * 3.2f) g.Hole(Disc({x, y}, radius));
}

void SimpleMachineGun(Gunsmith& g) {
  Tripod(g, {140, 150});
  g.Plate(Box({128, 132}, {6, 16}, 2), kSteel, false);
  g.Tube({150, 122}, {302, 122}, 10, kGunmetal);               // water jacket
  for (float x = 170; x < 300; x += 22) g.Tube({x, 122}, {x + 4, 122}, 11, kSteel);
  g.Tube({302, 122}, {330, 122}, 3.5f, kSteel);                // barrel end
  g.Tube({326, 122}, {336, 122}, 5.5f, kSteel);                // muzzle
  g.Plate(Box({122, 120}, {30, 14}, 2), kGunmetal);            // receiver
  g.Plate(Box({88, 116}, {6, 14}, 3), kWood);                  // spade grips
  g.Tube({90, 108}, {70, 108}, 3, kWood);
  g.Tube({90, 126}, {70, 126}, 3, kWood);
  for (int i = 0; i < 7; ++i) g.Tube({116.f + i * 2, 136.f + i * 9}, {122.f + i * 2, 136.f + i * 9}, 4, kBrass);  // belt
}

void AdvancedMachineGun(Gunsmith& g) {
  Pedestal(g, {150, 150});
  g.Tube({150, 120}, {312, 120}, 7, kSteel);                   // shroud
  Perforate(g, 162, 300, 120, 2.4f);
  g.Tube({312, 120}, {334, 120}, 4, kGunmetal);
  g.Plate(Box({330, 120}, {6, 6}, 1), kSteel);                 // flash hider
  g.Plate(Box({118, 120}, {34, 11}, 3), kGunmetal);            // receiver
  g.Plate(Disc({126, 92}, 22), kSteel);                        // drum magazine
  g.Plate(Disc({126, 92}, 8), kGunmetal);
  g.Plate(Poly({P2{84, 112}, {64, 116}, {44, 134}, {50, 142}, {86, 130}}), kWood);  // stock
  g.Plate(Poly({P2{104, 128}, {114, 128}, {110, 152}, {100, 152}}), kWood);          // grip
}

void TwinMachineGun(Gunsmith& g) {
  Pedestal(g, {150, 156});
  g.Plate(Box({150, 142}, {12, 18}, 3), kOlive, false);        // yoke
  for (const float y : {110.f, 130.f}) {
    g.Tube({140, y}, {200, y}, 6, kSteel);
    Perforate(g, 148, 196, y, 1.8f);
    g.Tube({200, y}, {336, y}, 3.2f, kGunmetal);
    g.Tube({330, y}, {340, y}, 4.5f, kSteel);
  }
  g.Plate(Box({118, 120}, {28, 20}, 3), kGunmetal);            // twin receivers
  g.Plate(Box({118, 120}, {26, 1.5f}), kSteel);
  g.Tube({88, 104}, {88, 136}, 4, kWood);                      // spade grips
  for (int i = 0; i < 6; ++i) {
    g.Tube({126.f - i * 8, 144.f + i * 7}, {132.f - i * 8, 144.f + i * 7}, 3.5f, kBrass);  // belts
    g.Tube({140.f - i * 3, 144.f + i * 8}, {146.f - i * 3, 144.f + i * 8}, 3.5f, kBrass);
  }
  g.Plate(Box({96, 198}, {22, 14}, 2), kOlive, false);         // ammunition box
}

void ShieldedMachineGun(Gunsmith& g) {
  Tripod(g, {150, 152});
  g.Tube({140, 120}, {316, 120}, 5.5f, kGunmetal);
  g.Plate(Poly({P2{316, 114}, {336, 110}, {336, 130}, {316, 126}}), kSteel);  // flash hider
  g.Plate(Box({120, 120}, {32, 12}, 3), kGunmetal);
  g.Plate(Box({128, 146}, {8, 16}, 2), kSteel);                // box magazine
  g.Plate(Poly({P2{86, 114}, {70, 112}, {62, 132}, {88, 128}}), kWood);
  g.Plate(Poly({P2{190, 70}, {206, 74}, {206, 172}, {190, 176}}), kOlive);    // shield
  g.Plate(Box({198, 92}, {3, 6}), kSteel);                     // vision slit frame
  g.Hole(Box({198, 92}, {1.5f, 4}));
}

void HeavyMachineGun(Gunsmith& g) {
  // Wheeled carriage.
  g.Plate(Poly({P2{70, 210}, {150, 168}, {230, 210}, {222, 216}, {150, 180}, {78, 216}}), kOlive, false);
  for (const float x : {92.f, 208.f}) {
    g.Plate(Disc({x, 204}, 14), Rgb8(30, 30, 32), false);
    g.Plate(Disc({x, 204}, 6), kSteel, false);
  }
  g.Plate(Box({150, 158}, {22, 14}, 4), kOlive, false);        // cradle
  g.Tube({120, 130}, {326, 130}, 5.5f, kGunmetal);             // barrel
  g.Tube({150, 142}, {236, 142}, 4.5f, kSteel);                // recuperator
  g.Plate(Box({332, 130}, {9, 8}, 2), kSteel);                 // muzzle brake
  g.Hole(Box({330, 130}, {2, 5}));
  g.Hole(Box({336, 130}, {1.5f, 5}));
  g.Plate(Box({118, 132}, {26, 14}, 3), kGunmetal);            // breech
  g.Plate(Box({104, 110}, {10, 12}, 2), kSteel);               // magazine
  g.Plate(Poly({P2{160, 82}, {178, 90}, {178, 170}, {160, 176}}), kOlive);  // shield
}

// Rotary guns: barrels held by clamps round a rotor, driven from a motor box.
void RotaryGun(Gunsmith& g, float scale, bool drums) {
  Pedestal(g, {140, 152});
  const float spread = 5.5f * scale, bore = 2.6f * scale;
  for (const float dy : {-spread, spread, 0.f}) g.Tube({160, 124 + dy}, {334, 124 + dy}, bore, dy == 0 ? kGunmetal : kSteel);
  for (const float x : {200.f, 262.f, 322.f}) g.Tube({x, 124}, {x + 6, 124}, spread + bore + 2, kSteel);
  g.Tube({118, 124}, {162, 124}, spread + bore + 5, kGunmetal); // rotor housing
  g.Plate(Box({96, 126}, {16, 14 * scale}, 3), kSteel);        // motor
  g.Plate(Box({90, 104 - 6 * scale}, {6, 6}, 2), kWood);       // handles
  if (drums) {
    g.Plate(Disc({124, 176}, 22), kOlive, false);
    g.Plate(Disc({124, 176}, 8), kSteel, false);
  }
  for (int i = 0; i < 6; ++i) g.Tube({128.f + i * 1.5f, 138.f + i * 7}, {134.f + i * 1.5f, 138.f + i * 7}, 3.5f, kBrass);
}

void MissileLauncher(Gunsmith& g) {
  Pedestal(g, {160, 156});
  g.Plate(Box({160, 144}, {16, 12}, 3), kOlive, false);
  g.Plate(Box({196, 116}, {86, 34}, 4), kOlive);               // pod
  for (int row = 0; row < 3; ++row) {
    const float y = 94 + row * 22.f;
    g.Plate(Poly({P2{282, y - 7}, {292, y - 7}, {304, y}, {292, y + 7}, {282, y + 7}}), kRed);  // noses
  }
  g.Plate(Box({196, 116}, {80, 3}), kYellow);                  // stripe
  for (float x = 126; x < 276; x += 18) {
    g.Hole(Disc({x, 88}, 1.4f));
    g.Hole(Disc({x, 144}, 1.4f));
  }
  g.Plate(Box({104, 118}, {8, 24}, 3), kSteel);                // back plate
}

void RocketLauncher(Gunsmith& g) {
  Pedestal(g, {150, 158});
  g.Plate(Poly({P2{96, 134}, {320, 134}, {320, 142}, {96, 142}}), kSteel);   // rail
  g.Plate(Box({150, 146}, {20, 8}, 2), kOlive);
  for (const float y : {104.f, 124.f}) {
    const float r = 7;
    g.Plate(Poly({P2{92, y - 2}, {80, y - 13}, {100, y - 13}, {112, y - 2}}), kGunmetal);  // fins
    g.Plate(Poly({P2{92, y + 2}, {80, y + 13}, {100, y + 13}, {112, y + 2}}), kGunmetal);
    g.Tube({96, y}, {290, y}, r, kWhite);
    g.Plate(Poly({P2{290, y - r}, {312, y - 4}, {324, y}, {312, y + 4}, {290, y + r}}), kRed);  // warhead
    g.Tube({200, y}, {206, y}, r + 0.5f, kYellow);
  }
}

using Drawing = void (*)(Gunsmith&);
struct GunArt {
  Drawing draw;
  float elevation;  // radians, muzzle up
  P2 pivot;
};
constexpr GunArt kGuns[] = {
    {SimpleMachineGun, 0.12f, {140, 150}},
    {AdvancedMachineGun, 0.14f, {150, 150}},
    {TwinMachineGun, 0.18f, {150, 150}},
    {ShieldedMachineGun, 0.12f, {150, 152}},
    {HeavyMachineGun, 0.3f, {150, 158}},
    {[](Gunsmith& g) { RotaryGun(g, 1, false); }, 0.12f, {140, 152}},
    {[](Gunsmith& g) { RotaryGun(g, 1.35f, true); }, 0.16f, {140, 152}},
    {MissileLauncher, 0.22f, {160, 156}},
    {RocketLauncher, 0.3f, {150, 158}},
};

Rgba Board(float X, float Y, float px) {
  Rgba c = Mix(Rgb8(20, 30, 52), Rgb8(8, 12, 24), Clamp01(Length(P2{(X - 185) / 230, (Y - 120) / 160})));
  const float minor = std::min(std::abs(std::fmod(X, 12.5f) - 6.25f), std::abs(std::fmod(Y, 12.5f) - 6.25f));
  const float major = std::min(std::abs(std::fmod(X, 50.f) - 25), std::abs(std::fmod(Y, 50.f) - 25));
  c = Mix(c, Rgb8(34, 50, 82), Cover(6.25f - minor - 0.45f, px) * 0.35f);
  c = Mix(c, Rgb8(44, 64, 104), Cover(25 - major - 0.6f, px) * 0.5f);
  const float shadow = Blob(Length(P2{(X - 165) / 140, (Y - 224) / 12}), 1);
  c = c * (1 - 0.5f * shadow);
  const float frame = std::min({X, Y, kW - X, kH - Y});
  c = Mix(c, Rgb8(70, 90, 130), Cover(std::abs(frame - 6) - 0.7f, px));
  c.a = 1;
  return c;
}

}  // namespace

Levels MakeWeaponIcon(int gun) {
  const GunArt& art = kGuns[std::clamp(gun, 0, 8)];
  const std::string label = "MK-" + std::to_string(gun + 1);
  Canvas c(512, 256);
  Paint(c, {0, 0, 512, 256}, [&](float u, float v, float) {
    const float X = (u + 1) / 2 * kW, Y = (v + 1) / 2 * kH;
    const float px = kW / 512;
    // The guns are drawn round (200, 140) and shown larger, centred on the board.
    constexpr float kZoom = 1.3f;
    const P2 gunPoint{200 + (X - 185) / kZoom, 140 + (Y - 128) / kZoom};
    Gunsmith g(gunPoint, px / kZoom, Board(X, Y, px), art.pivot, art.elevation);
    art.draw(g);
    Rgba out = g.colour();
    const float size = 11;
    const P2 q{(X - (352 - TextWidth(label) * size)) / size, (Y - 226) / size};
    const float text = Cover(SdText(q, label, 0.1f), px / size);
    out = Mix(out, Rgb8(120, 150, 200), text * 0.8f);
    return out;
  }, Blend::Replace, 1);
  return {c};
}
