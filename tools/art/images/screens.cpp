// Front-end pictures: the title logo, the menu page's background, drifting smoke, panel
// and picture, the menu pointer and the program icon.
#include "art.h"
#include "effects.h"
#include "lettering.h"
#include "motifs.h"

namespace {

// ---- Logo1.tga -------------------------------------------------------------------------
// Three bands that the intro slides together and adds onto black: the title (texture rows
// v 0..0.706, shown 420 × 360), a strap line (v 0.706..0.804, shown 420 × 80) and a badge
// (u 0..0.275, v 0.808..1, shown 140 × 100). Each is drawn in screen pixels of its shown
// size and stretched onto its rows.

constexpr int kLogoSize = 512;

Rgba LogoTitle(float X, float Y, float px) {
  // The badge band lands in the middle of this band's lower half, inside a sight ring,
  // with searchlight beams fanning up behind the letters.
  const P2 centre{210, 262};
  float beams = 0;
  for (const float angle : {-0.62f, -0.3f, 0.3f, 0.62f}) beams += Beam({X, Y}, centre, angle, 24, 300) * 0.4f;
  const float r = Length(P2{X, Y} - centre);
  const float ring = Blob(r - 76, 2.2f) * 0.55f + Blob(r - 88, 1.2f) * 0.3f;
  const float tickAngle = std::atan2(Y - centre.y, X - centre.x);
  const float ticks = std::pow(std::abs(std::cos(tickAngle * 6)), 60.f) * SmoothStep(68, 72, r) * SmoothStep(98, 94, r);
  Rgba c = Rgba{0.45f, 0.55f, 0.8f, 0} * (beams * SmoothStep(60, 80, r)) + Rgba{1.0f, 0.55f, 0.15f, 0} * (ring + 0.6f * ticks);

  // The wordmark across the top.
  const float scale = 390 / WordmarkWidth();
  const Wordmark w = DrawWordmark({(X - 15) / scale, (Y - 60) / scale}, px / scale);
  c = c * (1 - w.outline) + Rgba{1.0f, 0.45f, 0.1f, 0} * (0.5f * w.glow * (1 - w.outline));
  c = c + w.colour * w.fill;
  const float fade = SmoothStep(0, 6, X) * SmoothStep(420, 414, X) * SmoothStep(0, 4, Y) * SmoothStep(360, 352, Y);
  return Glow(c * fade, 4);
}

Rgba LogoStrap(float X, float Y, float px) {
  constexpr const char* kStrap = "ANTI-AIRCRAFT DEFENCE";
  const float height = 17, half = 0.12f;
  const float width = TextWidth(kStrap) * height;
  const P2 q{(X - (210 - width / 2)) / height, (Y - 30) / height};
  const float d = SdText(q, kStrap, half);
  const float letters = Cover(d, px / height);
  const float glow = std::exp(-std::max(d, 0.f) / 0.25f) * 0.35f;
  // Rules left and right of the line, like the stripes of a badge.
  const float rules = (Cover(std::abs(Y - 14) - 1.2f, px) + Cover(std::abs(Y - 60) - 1.2f, px)) * SmoothStep(30, 80, X) * SmoothStep(390, 340, X);
  const Rgba c = Rgba{1.0f, 0.85f, 0.55f, 0} * letters + Rgba{1.0f, 0.5f, 0.15f, 0} * (glow + 0.7f * rules);
  return Glow(c * (SmoothStep(0, 5, Y) * SmoothStep(80, 74, Y)), 4);
}

Rgba LogoBadge(float X, float Y, float px) {
  // A gun-sight roundel with a bomber in it.
  const P2 p{X - 70, Y - 50};
  const float r = Length(p);
  const float rings = Cover(std::abs(r - 40) - 2.2f, px) + 0.6f * Cover(std::abs(r - 30) - 1.2f, px);
  const float cross = Cover(std::min(std::abs(p.x), std::abs(p.y)) - 1.1f, px) * SmoothStep(44, 40, r) * SmoothStep(8, 12, r);
  const float plane = Cover(SdAircraft(p, {0, 2}, 22, 0, 0), px);
  const float glow = Blob(r, 34) * 0.3f;
  const Rgba c = Rgba{1.0f, 0.7f, 0.25f, 0} * (rings + 0.7f * cross) + Rgba{0.85f, 0.9f, 1.0f, 0} * plane +
                 Rgba{0.35f, 0.2f, 0.1f, 0} * glow;
  return Glow(c * (SmoothStep(0, 4, Y) * SmoothStep(100, 95, Y) * SmoothStep(140, 135, X)), 4);
}

// ---- Menu.dds ----------------------------------------------------------------------------
// The page covers most of the right with its panel, so the scene lives in the strip
// along the top (with the wordmark under the titles' row), down the left behind the menu
// items, and along the bottom. It stays dark where the items are written. The smoke layer is blended as
// texel × texel + screen × screen, which squares the background: it is stored as the
// square root of what should show.

Rgba MenuScene(float X, float Y, float px) {
  const float h = Y / 480;
  Rgba c = Ramp({{0.0f, Rgb8(5, 7, 20)}, {0.5f, Rgb8(14, 16, 40)}, {0.78f, Rgb8(40, 28, 58)},
                 {0.9f, Rgb8(120, 58, 44)}, {0.93f, Rgb8(150, 76, 46)}},
                h);
  // Stars in the upper sky.
  {
    const float cellSize = 7;
    const int cx = static_cast<int>(std::floor(X / cellSize)), cy = static_cast<int>(std::floor(Y / cellSize));
    const std::uint32_t k = Hash(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy), 1001);
    if ((k & 0xFF) < 14) {
      const P2 s{(cx + 0.2f + 0.6f * HashUnit(k, 1)) * cellSize, (cy + 0.2f + 0.6f * HashUnit(k, 2)) * cellSize};
      const float bright = (0.25f + 0.6f * HashUnit(k, 3)) * SmoothStep(0.7f, 0.2f, h);
      c = c + Rgba{0.8f, 0.85f, 1.0f, 0} * (bright * Blob(Length(P2{X, Y} - s), 0.7f));
    }
  }
  // Cloud banks, lit orange from below near the horizon.
  const float clouds = SmoothStep(0.05f, 0.55f, Fbm(X / 170, Y / 45, 1002, 5)) * SmoothStep(0.25f, 0.7f, h);
  const Rgba cloudColour = Mix(Rgb8(16, 15, 30), Rgb8(110, 52, 40), SmoothStep(0.7f, 0.93f, h));
  c = Mix(c, cloudColour, clouds * 0.85f);

  // Searchlights from the ground, crossing over the left of the page.
  float beams = 0;
  beams += Beam({X, Y}, {45, 470}, 0.42f, 18, 560);
  beams += Beam({X, Y}, {250, 470}, -0.35f, 18, 520);
  beams += Beam({X, Y}, {330, 470}, -0.08f, 16, 500);
  beams += Beam({X, Y}, {610, 470}, -0.3f, 18, 420);
  c = c + Rgba{0.3f, 0.34f, 0.45f, 0} * (beams * (0.45f + 0.5f * clouds));

  // A bomber caught where the beams cross, flak bursting round it.
  constexpr struct {
    float x, y, radius, heat;
  } kBursts[] = {{150, 352, 13, 0.9f}, {238, 392, 10, 0.5f}, {112, 402, 9, 0.2f}, {262, 330, 11, 0.7f},
                 {196, 300, 8, 0.1f},  {70, 335, 7, 0.0f},   {545, 60, 9, 0.6f},  {300, 55, 7, 0.3f}};
  for (std::uint32_t i = 0; i < std::size(kBursts); ++i) {
    const auto& b = kBursts[i];
    const Burst burst = FlakBurst({X, Y}, {b.x, b.y}, b.radius, 1010 + i, b.heat);
    c = Mix(c, Rgb8(10, 9, 12), burst.smoke * 0.8f);
    c = c + Rgba{1.0f, 0.55f, 0.15f, 0} * burst.flash;
  }
  const float bomber = Cover(SdAircraft({X, Y}, {186, 368}, 30, 0.35f, 0), px);
  const float fighters = Cover(std::min(SdAircraft({X, Y}, {190, 88}, 11, -0.9f, 1), SdAircraft({X, Y}, {220, 104}, 11, -0.9f, 1)), px);
  const Rgba lit = Rgba{0.2f, 0.22f, 0.28f, 1} + Rgba{0.35f, 0.38f, 0.45f, 0} * Clamp01(beams);
  c = Mix(c, lit, bomber);
  c = Mix(c, Rgb8(12, 12, 20), fighters);

  // Tracers climbing from the gun at the bottom left.
  for (const P2 target : {P2{178, 350}, P2{208, 385}}) {
    const P2 gun{88, 418};
    const float along = ((X - gun.x) * (target.x - gun.x) + (Y - gun.y) * (target.y - gun.y)) / Length(target - gun);
    const float dash = SmoothStep(0.35f, 0.15f, std::abs(std::fmod(along + 400, 14.f) / 14 - 0.5f));
    c = c + Rgba{1.0f, 0.6f, 0.2f, 0} * (Cover(SdSegment({X, Y}, gun, target, 0.5f), px) * dash * 0.8f);
  }

  // The city's skyline and the gun pit in front of it.
  {
    const int block = static_cast<int>(std::floor(X / 23));
    const float top = 452 - 28 * HashUnit(static_cast<std::uint32_t>(block), 1020) * HashUnit(static_cast<std::uint32_t>(block), 1021);
    const float building = Cover(top - Y, px);
    const bool window = HashUnit(static_cast<std::uint32_t>(std::floor(X / 4)), static_cast<std::uint32_t>(std::floor(Y / 5)), 1022) < 0.05f &&
                        std::fmod(X, 4.f) < 2.2f && std::fmod(Y, 5.f) < 2.5f && Y > top + 3;
    c = Mix(c, window ? Rgb8(150, 110, 50) : Rgb8(6, 6, 10), building);
    const float ground = Cover(462 + 6 * Noise(X / 60, 1, 1023) - Y, px);
    c = Mix(c, Rgb8(4, 4, 7), ground);
    const float mound = SdBox({X, Y}, {88, 474}, {62, 18}, 16);
    const float barrel = SdSegment({X, Y}, {88, 448}, {128, 392}, 3.2f);
    const float shield = SdPolygon({X, Y}, {{62, 462}, {74, 430}, {104, 430}, {114, 462}});
    c = Mix(c, Rgb8(3, 3, 5), Cover(std::min({mound, barrel, shield}), px));
  }

  // The wordmark at the top right, between the page titles (the top 62 rows) and the
  // panel, so that no title runs into it.
  const float scale = 272 / WordmarkWidth();
  const Wordmark w = DrawWordmark({(X - 352) / scale, (Y - 70) / scale}, px / scale);
  c = c + Rgba{0.6f, 0.22f, 0.05f, 0} * (0.35f * w.glow * (1 - w.outline));
  c = Mix(c, Rgb8(8, 4, 2), w.outline);
  c = Mix(c, w.colour, w.fill);

  const float vignette = 1 - 0.35f * std::pow(Length(P2{(X - 320) / 360, (Y - 240) / 300}), 2.f);
  c = c * Clamp01(vignette);
  c.a = 1;
  return c;
}

// ---- MenuSmk.dds ---------------------------------------------------------------------------
// Drifting smoke, added as texel × texel; it scrolls up through its height, so it tiles.

Rgba MenuSmoke(float u, float v, float) {
  const float n = Fbm(u * 3, v * 3, 1101, 5, 3, 3);
  const float wisps = SmoothStep(0.0f, 0.7f, n + 0.25f * Fbm(u * 8 + 3, v * 2, 1102, 3, 8, 2));
  const float light = wisps * 0.11f;
  return SquareRootOf({light * 0.92f, light * 0.95f, light, 1});
}

// ---- MenuR.dds ---------------------------------------------------------------------------
// The panel is drawn opaque, at 281 × 312 or, on the list pages, 611 × 312 (of 640 × 480):
// a dark steel plate with a bevelled rim and thin amber rules, plain enough to stretch.

Rgba MenuPanel(float u, float v, float px) {
  const float X = u * 512, Y = v * 512;
  const float brushed = 0.5f + 0.5f * Fbm(u * 3, v * 90, 1201, 3);
  Rgba c = Mix(Rgb8(10, 14, 24), Rgb8(16, 21, 34), brushed);
  c = Mix(c, Rgb8(20, 26, 42), SmoothStep(512, 0, Y) * 0.5f);
  const float edge = std::min({X, Y, 512 - X, 512 - Y});
  // Bevel: light on the top and left faces, dark on the bottom and right.
  if (edge < 9) {
    const bool topOrLeft = edge == X || edge == Y;
    c = topOrLeft ? Rgb8(92, 104, 126) : Rgb8(30, 34, 46);
    if (edge < 2) c = Rgb8(8, 10, 14);
  }
  const float rule = Cover(std::abs(edge - 16) - 0.9f, px * 512);
  c = Mix(c, Rgb8(150, 112, 30), rule * 0.85f);
  // Corner marks on the rule.
  const float cornerX = std::min(X, 512 - X), cornerY = std::min(Y, 512 - Y);
  const float corner = (cornerX < 60 && cornerY < 60) ? Cover(std::abs(std::min(cornerX, cornerY) - 22) - 1.6f, px * 512) * (std::max(cornerX, cornerY) < 46 ? 1.f : 0.f) : 0;
  c = Mix(c, Rgb8(214, 164, 48), corner);
  c.a = 1;
  return c;
}

// ---- Scr01.dds ---------------------------------------------------------------------------
// The picture in the panel (shown 261 × 205 of 640 × 480): a gun crew's view at sunset,
// bombers overhead, flak bursting, the gun firing.

Rgba MenuPicture(float u, float v, float px) {
  const float X = u * 261, Y = v * 205;
  px *= 261;
  const float h = Y / 205;
  Rgba c = Ramp({{0.0f, Rgb8(40, 34, 80)}, {0.45f, Rgb8(150, 70, 90)}, {0.72f, Rgb8(240, 130, 60)}, {0.8f, Rgb8(255, 190, 100)}}, h);
  // Low sun and its glow.
  const float sunDistance = Length(P2{X - 70, Y - 158});
  c = c + Rgba{1.0f, 0.75f, 0.4f, 0} * (0.5f * Blob(sunDistance, 40));
  c = Mix(c, Rgb8(255, 236, 190), Cover(sunDistance - 17, px));
  // Cloud streaks across the sun.
  const float streaks = SmoothStep(0.2f, 0.7f, Fbm(X / 90, Y / 9, 1301, 4)) * SmoothStep(0.35f, 0.75f, h);
  c = Mix(c, Rgb8(120, 50, 60), streaks * 0.7f);

  // A formation of bombers, high, and the flak among them.
  constexpr P2 kFormation[] = {{150, 40}, {176, 52}, {124, 54}, {202, 66}, {98, 70}};
  float planes = 1e9f;
  for (const P2 p : kFormation) planes = std::min(planes, SdAircraft({X, Y}, p, 15, 0.25f, 0));
  c = Mix(c, Rgb8(26, 18, 34), Cover(planes, px));
  constexpr struct {
    float x, y, radius, heat;
  } kBursts[] = {{140, 70, 8, 0.9f}, {190, 34, 6, 0.3f}, {110, 30, 5, 0.0f}, {220, 86, 7, 0.6f}, {80, 96, 6, 0.2f}};
  for (std::uint32_t i = 0; i < std::size(kBursts); ++i) {
    const auto& b = kBursts[i];
    const Burst burst = FlakBurst({X, Y}, {b.x, b.y}, b.radius, 1310 + i, b.heat);
    c = Mix(c, Rgb8(30, 22, 28), burst.smoke * 0.85f);
    c = c + Rgba{1.0f, 0.75f, 0.3f, 0} * burst.flash;
  }

  // The gun in the foreground, bottom right, twin barrels raised towards the bombers,
  // behind its shield, its pit ringed with sandbags.
  const P2 pivot{204, 168};
  float gun = std::min(SdSegment({X, Y}, pivot + P2{-6, -6}, {128, 92}, 3.6f), SdSegment({X, Y}, pivot + P2{6, 4}, {140, 104}, 3.6f));
  gun = std::min(gun, SdSegment({X, Y}, pivot, {164, 128}, 7));
  gun = std::min(gun, SdPolygon({X, Y}, {{170, 120}, {186, 106}, {214, 138}, {200, 152}}));
  gun = std::min(gun, SdBox({X, Y}, pivot, {22, 12}, 5));
  gun = std::min(gun, SdPolygon({X, Y}, {{178, 205}, {188, 178}, {222, 178}, {234, 205}}));
  gun = std::min(gun, SdCircle({X, Y}, {226, 150}, 6));  // a gunner's helmet over the rim
  float sandbags = 1e9f;
  for (int i = 0; i < 7; ++i) sandbags = std::min(sandbags, SdBox({X, Y}, {150.f + i * 19, 196.f - (i % 2) * 2}, {10, 7}, 5));
  sandbags = std::min(sandbags, SdBox({X, Y}, {200, 204}, {90, 6}, 2));
  const Rgba dark = Rgb8(20, 14, 20);
  c = Mix(c, dark, Cover(std::min(gun, sandbags), px));
  // Rim light from the sun on the upper edges.
  const float rim = Cover(std::abs(std::min(gun, sandbags)) - 0.6f, px) * 0.55f;
  c = Mix(c, Rgb8(255, 170, 90), rim);
  // Muzzle flashes.
  for (const P2 muzzle : {P2{125, 89}, P2{137, 101}}) {
    const float d = Length(P2{X, Y} - muzzle);
    c = c + Rgba{1.0f, 0.85f, 0.5f, 0} * (Blob(d, 6) * 1.2f + 0.4f * Blob(d, 14));
  }
  c.a = 1;
  return c;
}

// ---- pointer and icon ------------------------------------------------------------------------

// Arrow pointer with its hot spot at the top-left corner of its 38 × 38 half; drawn
// additively on black.
Rgba Pointer(float X, float Y, float px, bool hover) {
  const float arrow = SdPolygon({X, Y}, {{2, 2}, {2, 29}, {9, 22.5f}, {14.5f, 33.5f}, {19, 31.5f}, {13.5f, 20.5f}, {23, 20.5f}});
  const float fill = Cover(arrow, px);
  const float rim = Cover(std::abs(arrow) - 0.9f, px);
  const float glow = std::exp(-std::max(arrow, 0.f) / 2.5f) * (1 - fill);
  const Rgba body = hover ? Rgba{0.85f, 0.6f, 0.15f, 0} : Rgba{0.25f, 0.45f, 0.6f, 0};
  const Rgba edge = hover ? Rgba{1.0f, 0.95f, 0.7f, 0} : Rgba{0.75f, 0.92f, 1.0f, 0};
  const Rgba halo = hover ? Rgba{0.9f, 0.5f, 0.1f, 0} : Rgba{0.15f, 0.35f, 0.55f, 0};
  Rgba c = body * (fill * (0.65f + 0.35f * (1 - Y / 34))) + edge * rim + halo * (glow * (hover ? 0.7f : 0.45f));
  if (hover) {
    const float sparkle = Blob(std::abs(X - 27) * std::abs(Y - 8), 6) * Blob(Length(P2{X - 27, Y - 8}), 7);
    c = c + Rgba{1.0f, 0.9f, 0.6f, 0} * sparkle;
  }
  c.a = 1;
  return c;
}

// Program icon: a gun-sight badge with a bomber in its ring and a burst beside it.
Rgba Icon(float X, float Y, float px) {
  const P2 p{X - 64, Y - 64};
  const float r = Length(p);
  const float badge = Cover(r - 60, px);
  if (badge <= 0) return {};
  Rgba c = Mix(Rgb8(40, 52, 96), Rgb8(10, 14, 34), Clamp01(r / 60 + 0.3f * p.y / 60));
  const Burst burst = FlakBurst(p, {24, -22}, 13, 1401, 1.0f);
  c = Mix(c, Rgb8(30, 26, 34), burst.smoke * 0.9f);
  c = c + Rgba{1.0f, 0.6f, 0.15f, 0} * burst.flash;
  const float cross = Cover(std::min(std::abs(p.x), std::abs(p.y)) - 1.6f, px) * SmoothStep(8, 12, r) * SmoothStep(50, 46, r);
  c = Mix(c, Rgb8(255, 190, 70), cross * 0.8f);
  const float inner = Cover(std::abs(r - 36) - 1.8f, px);
  c = Mix(c, Rgb8(255, 190, 70), inner * 0.85f);
  const float plane = SdAircraft(p, {-2, 6}, 34, -0.3f, 0);
  c = Mix(c, Rgb8(12, 12, 20), Cover(plane - 1.5f, px));
  c = Mix(c, Rgb8(214, 222, 236), Cover(plane, px));
  const float rim = Cover(std::abs(r - 56.5f) - 3.5f, px);
  c = Mix(c, Mix(Rgb8(255, 205, 90), Rgb8(190, 90, 20), Clamp01((p.y + 56) / 112)), rim);
  c.a = badge;
  return c;
}

}  // namespace

Levels MakeLogo(int) {
  Canvas c(kLogoSize, kLogoSize);
  // Rows of each band: v × 512, kept a texel inside their edges.
  Paint(c, {0, 0, 512, 361}, [](float u, float v, float px) {
    return LogoTitle((u + 1) * 210, (v + 1) * 180, px * 210);
  });
  Paint(c, {0, 362, 512, 49}, [](float u, float v, float px) {
    return LogoStrap((u + 1) * 210, (v + 1) * 40, px * 210);
  });
  Paint(c, {0, 414, 140, 98}, [](float u, float v, float px) {
    return LogoBadge((u + 1) * 70, (v + 1) * 50, px * 70);
  });
  return {c};
}

Levels MakeMenuBackground(int) {
  Canvas c(1024, 1024);
  PaintUnit(c, [](float u, float v, float px) { return SquareRootOf(MenuScene(u * 640, v * 480, px * 640)); }, 1);
  return {c};
}

Levels MakeMenuSmoke(int) {
  Canvas c(512, 512);
  PaintUnit(c, MenuSmoke, 1);
  return {c};
}

Levels MakeMenuPanel(int) {
  Canvas c(512, 512);
  PaintUnit(c, MenuPanel, 2);
  return {c};
}

Levels MakeMenuPicture(int) {
  Canvas c(512, 512);
  PaintUnit(c, MenuPicture, 2);
  return {c};
}

Levels MakePointer(int) {
  Canvas c(76, 38);
  for (int half = 0; half < 2; ++half) {
    Paint(c, {38 * half, 0, 38, 38}, [half](float u, float v, float px) {
      return Pointer((u + 1) * 19, (v + 1) * 19, px * 19, half == 1);
    }, Blend::Replace, 4);
  }
  return {c};
}

Levels MakeIcon(int) {
  Canvas c(128, 128);
  PaintUnit(c, [](float u, float v, float px) { return Icon(u * 128, v * 128, px * 128); }, 3);
  return {c};
}
