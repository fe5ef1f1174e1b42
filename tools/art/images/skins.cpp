// Mesh skins: the atlases of flat-coloured cells that the generated meshes map their
// faces into, and the seamless tiles of land, sea and sky. Cells carry quiet detail only
// (panel seams, grain, weathering): a face shows a small part of its cell, stretched.
// Model textures are keyed like all others, so nothing meant to show is pure black.
#include <array>

#include "art.h"
#include "effects.h"

namespace {

// Paints every mesh skin and seamless tile from code, with no source images. SkinFiles gives the
// file names and MakeSkin paints one picture, both indexed by the order of kSkins. For an atlas,
// Atlas walks a table of CellArt entries, asks CellTexel for each texel and passes the result
// through KeepOpaque; trees take a similar path through Foliage, and tiles run one texel function
// over the whole canvas. The noise and hashes start from fixed seeds, so the pictures depend on
// nothing but the constants here, and changing a seed changes the picture.
enum class Look : std::uint8_t {
  Paint,      // painted metal: faint seams and rivet rows
  Camo,       // painted metal in two-tone blotches
  Glass,      // canopy glass: sky reflection and a highlight
  Chrome,     // polished metal: reflection bands
  Grain,      // plain material with fine noise
  Brick,      // courses of bricks
  Tiles,      // roof tiles in rows
  Planks,     // boards with grain
  Window,     // a window of four panes
  LitWindow,  // the same, lit from inside
  Door,       // a panelled door
  Corrugated, // corrugated sheet
  Hazard,     // yellow and black diagonal stripes
  Sandbag,    // stacked bags
  Net,        // camouflage net
  Rock,       // rock face
  Gift,       // wrapping with a ribbon cross
  Hex,        // hexagonal armour plates
  Ribs,       // organic ribs
  Crystal,    // faceted crystal
  Glow,       // self-lit: bright centre fading out
  Lava,       // glowing cracks in dark crust
  Slime,      // wet organic sheen
  Embers,     // soot with glowing specks
  Rubble,     // broken masonry
};

struct CellArt {
  Rgba colour;
  Look look;
};

// ---- atlases, in the reading order of the meshes' cell numbers --------------------------------

constexpr CellArt kCraft[] = {
    {Rgb8(70, 92, 58), Look::Paint},     {Rgb8(176, 180, 172), Look::Paint}, {Rgb8(88, 90, 56), Look::Paint},
    {Rgb8(104, 116, 104), Look::Paint},  {Rgb8(134, 168, 196), Look::Paint}, {Rgb8(178, 152, 108), Look::Paint},
    {Rgb8(62, 66, 72), Look::Paint},     {Rgb8(22, 22, 24), Look::Paint},    {Rgb8(90, 130, 160), Look::Glass},
    {Rgb8(222, 186, 40), Look::Paint},   {Rgb8(178, 36, 30), Look::Paint},   {Rgb8(184, 188, 194), Look::Chrome},
    {Rgb8(74, 96, 56), Look::Camo},      {Rgb8(112, 118, 122), Look::Camo},  {Rgb8(180, 150, 100), Look::Camo},
    {Rgb8(226, 228, 226), Look::Paint},
};

// Sixteen entries to fill the 4 by 4 grid named in kSkins. An entry's position is its cell number,
// so inserting one in the middle would move the later cells under faces mapped for others.
constexpr CellArt kAlien[] = {
    {Rgb8(70, 40, 76), Look::Hex},       {Rgb8(40, 130, 130), Look::Paint},  {Rgb8(190, 196, 210), Look::Chrome},
    {Rgb8(210, 200, 170), Look::Ribs},   {Rgb8(170, 90, 90), Look::Slime},   {Rgb8(90, 160, 60), Look::Slime},
    {Rgb8(80, 240, 255), Look::Glow},    {Rgb8(255, 150, 40), Look::Glow},   {Rgb8(250, 70, 220), Look::Glow},
    {Rgb8(20, 22, 30), Look::Glass},     {Rgb8(214, 170, 60), Look::Chrome}, {Rgb8(44, 46, 56), Look::Paint},
    {Rgb8(60, 80, 96), Look::Hex},       {Rgb8(120, 70, 90), Look::Ribs},    {Rgb8(150, 220, 240), Look::Crystal},
    {Rgb8(230, 80, 20), Look::Lava},
};

// Thirty-two entries, for a grid 8 wide and 4 high: entry 13 lands in column 5 of row 1.
constexpr CellArt kBuild[] = {
    {Rgb8(150, 70, 50), Look::Brick},     {Rgb8(196, 184, 160), Look::Grain},   {Rgb8(232, 230, 220), Look::Grain},
    {Rgb8(160, 70, 46), Look::Tiles},     {Rgb8(70, 76, 86), Look::Tiles},      {Rgb8(130, 96, 60), Look::Planks},
    {Rgb8(60, 80, 100), Look::Window},    {Rgb8(100, 64, 40), Look::Door},      {Rgb8(150, 150, 146), Look::Grain},
    {Rgb8(190, 150, 110), Look::Grain},   {Rgb8(236, 240, 248), Look::Grain},   {Rgb8(140, 146, 150), Look::Corrugated},
    {Rgb8(80, 92, 56), Look::Paint},      {Rgb8(190, 164, 116), Look::Paint},   {Rgb8(110, 118, 128), Look::Paint},
    {Rgb8(150, 120, 84), Look::Planks},   {Rgb8(140, 40, 34), Look::Paint},     {Rgb8(30, 30, 32), Look::Grain},
    {Rgb8(196, 200, 206), Look::Chrome},  {Rgb8(140, 76, 40), Look::Grain},     {Rgb8(150, 40, 36), Look::Planks},
    {Rgb8(220, 180, 30), Look::Hazard},   {Rgb8(230, 232, 236), Look::Paint},   {Rgb8(70, 74, 82), Look::Paint},
    {Rgb8(84, 96, 60), Look::Net},        {Rgb8(176, 156, 112), Look::Sandbag}, {Rgb8(250, 210, 120), Look::LitWindow},
    {Rgb8(120, 120, 118), Look::Rock},    {Rgb8(170, 140, 100), Look::Rock},    {Rgb8(54, 56, 60), Look::Grain},
    {Rgb8(190, 30, 40), Look::Gift},      {Rgb8(30, 140, 60), Look::Gift},
};

// Sixteen entries again, for 4 by 4. Atlas trusts the grid size it is given, so a table and its
// grid must change together.
constexpr CellArt kWreck[] = {
    {Rgb8(34, 30, 28), Look::Grain},      {Rgb8(20, 20, 22), Look::Grain},      {Rgb8(96, 50, 30), Look::Grain},
    {Rgb8(40, 26, 20), Look::Embers},     {Rgb8(110, 106, 100), Look::Grain},   {Rgb8(70, 40, 32), Look::Brick},
    {Rgb8(80, 78, 74), Look::Grain},      {Rgb8(50, 36, 26), Look::Planks},     {Rgb8(44, 52, 36), Look::Paint},
    {Rgb8(96, 82, 60), Look::Paint},      {Rgb8(60, 62, 64), Look::Paint},      {Rgb8(50, 30, 56), Look::Hex},
    {Rgb8(130, 132, 136), Look::Chrome},  {Rgb8(100, 94, 86), Look::Rubble},    {Rgb8(40, 50, 60), Look::Glass},
    {Rgb8(255, 120, 30), Look::Lava},
};

// Three octaves of noise; scale sets how many noise units span the cell, so a larger one gives
// finer grain.
float Grain(float x, float y, std::uint32_t seed, float scale) { return Fbm(x * scale, y * scale, seed, 3); }

// One cell's texel at (x, y) in 0..1 across the cell (y down), size in texels.
Rgba CellTexel(const CellArt& art, float x, float y, float size, std::uint32_t seed) {
  const Rgba c = art.colour;
  // One texel in cell units, 1/64 for the atlases here. A look that repeats its pattern multiplies
  // its distances by the repeat count and must scale px by the same count, or its edges come out
  // too sharp or too soft.
  const float px = 1 / size;
  const float noise = Grain(x, y, seed, 6);
  // Results may pass 1 when k does; nothing is clamped here, because Atlas sends every texel
  // through KeepOpaque afterwards.
  auto shade = [&](float k) { return Rgba{c.r * k, c.g * k, c.b * k, 1}; };
  switch (art.look) {
    case Look::Paint: {
      const float seam = Cover(std::abs(x - 0.5f) - px * 0.7f, px);
      const float line = Cover(std::abs(y - 0.5f) - px * 0.7f, px);
      // Eight rivets across, just above the level seam. Both axes are scaled by 8 so that the
      // rivets stay round; the radius of 0.18 is then 0.18 / 8 = 0.0225 of the cell, about 1.4
      // texels at 64.
      const float rivets = Cover(Length(P2{std::fmod(x * 8, 1.f) - 0.5f, (y - 0.42f) * 8}) - 0.18f, px * 8);
      return shade(0.92f + 0.06f * noise - 0.18f * (line + seam) + 0.1f * rivets);
    }
    case Look::Camo: {
      const float blot = SmoothStep(-0.05f, 0.05f, Fbm(x * 2.5f, y * 2.5f, seed + 5, 3));
      // The offset of 9 and the other seed keep these pale patches from following the dark
      // blotches, which they partly cover.
      const float second = SmoothStep(0.25f, 0.35f, Fbm(x * 2.5f + 9, y * 2.5f, seed + 6, 3));
      Rgba m = Mix(c, shade(0.62f), blot);
      m = Mix(m, Rgba{c.r * 1.2f + 0.05f, c.g * 1.15f + 0.05f, c.b * 1.1f + 0.04f, 1}, second * 0.8f);
      return m;
    }
    case Look::Glass: {
      const Rgba sky = Mix(Rgba{c.r * 1.6f, c.g * 1.5f, c.b * 1.4f, 1}, shade(0.5f), y);
      // The highlight is centred on x = 0.3 - 0.4 * y, so it leans: from x = 0.3 at the top edge
      // it reaches the left edge at y = 0.75.
      const float glint = Blob(x - 0.3f + 0.4f * y, 0.06f) * 0.5f;
      return sky + Rgba{glint, glint, glint, 0};
    }
    case Look::Chrome: {
      // Nine radians make about one and a half bands down the cell; the noise bends them so that
      // they don't look ruled.
      const float bands = 0.5f + 0.5f * std::sin(y * 9 + 2 * noise);
      return shade(0.65f + 0.45f * bands);
    }
    case Look::Grain: return shade(0.88f + 0.12f * noise + 0.05f * Grain(x, y, seed + 1, 24));
    case Look::Brick: {
      const float row = y * 8;
      // Odd courses shift by half a brick. At y = 0.2, row is 1.6, so the course is 1 and the
      // offset 0.5; x = 0.1 then gives col 0.9, still the first brick.
      const float offset = std::fmod(std::floor(row), 2.f) * 0.5f;
      const float col = x * 4 + offset;
      // The distance to the nearest brick edge, with the larger bound first so that the joint is 1
      // at the edge and 0 inside. The upright joints use smaller bounds because a brick is twice
      // as wide as it is high. Where joints cross the sum can reach 2, hence the clamp below.
      const float joint = SmoothStep(0.08f, 0.04f, std::min(std::fmod(row, 1.f), 1 - std::fmod(row, 1.f))) +
                          SmoothStep(0.05f, 0.025f, std::min(std::fmod(col, 1.f), 1 - std::fmod(col, 1.f)));
      // Hashing the whole brick's column and row gives one brightness per brick, not per texel.
      const float brick = 0.85f + 0.2f * HashUnit(static_cast<std::uint32_t>(std::floor(col)), static_cast<std::uint32_t>(std::floor(row)), seed);
      return Mix(shade(brick + 0.06f * noise), Rgb8(170, 164, 150), Clamp01(joint));
    }
    case Look::Tiles: {
      const float row = y * 6;
      // Runs from 0 at a row's top to 1 at its bottom. The jump from bright back to dark at the
      // next row reads as one tile overlapping another.
      const float lip = std::fmod(row, 1.f);
      const float col = x * 6 + std::fmod(std::floor(row), 2.f) * 0.5f;
      const float gap = SmoothStep(0.06f, 0.02f, std::min(std::fmod(col, 1.f), 1 - std::fmod(col, 1.f)));
      return shade((0.7f + 0.35f * lip) * (1 - 0.4f * gap) + 0.05f * noise);
    }
    case Look::Planks: {
      const float board = std::fmod(y * 5, 1.f);
      // Dark on both sides of a board's edge, so neighbouring boards share one gap.
      const float gap = SmoothStep(0.08f, 0.0f, std::min(board, 1 - board));
      const float grain = 0.5f + 0.5f * std::sin(x * 40 + 6 * Grain(x, y, seed, 3));
      return shade(0.8f + 0.12f * grain - 0.35f * gap);
    }
    case Look::Window:
    case Look::LitWindow: {
      // Distance to the nearest of the two outer edges and the middle bar. The outer frame shows
      // only its inner side, so it is half as wide as the bar: 0.05 against 0.1 of the cell,
      // before the soft edge.
      const float frameX = std::min(std::abs(x - 0.5f), std::min(x, 1 - x));
      const float frameY = std::min(std::abs(y - 0.5f), std::min(y, 1 - y));
      const float frame = Clamp01(SmoothStep(0.07f, 0.05f, frameX) + SmoothStep(0.07f, 0.05f, frameY));
      // Lit panes are brightest around y = 0.3, as if from a lamp; unlit ones go from pale at the
      // top to dark at the bottom, like Glass.
      const Rgba pane = art.look == Look::LitWindow ? Mix(c, Rgb8(255, 240, 200), Blob(y - 0.3f, 0.4f))
                                                    : Mix(Rgba{c.r * 1.5f, c.g * 1.4f, c.b * 1.3f, 1}, shade(0.6f), y);
      return Mix(pane, Rgb8(200, 196, 184), frame);
    }
    case Look::Door: {
      // Distance to the nearest of four groove lines, two upright and two level, each running the
      // full cell.
      const float inset = std::min({std::abs(x - 0.28f), std::abs(x - 0.72f), std::abs(y - 0.3f), std::abs(y - 0.72f)});
      // Two darker fields, at y from 0.12 to 0.48 and from 0.52 to 0.92, with a lighter rail
      // between them.
      const bool inPanel = std::abs(x - 0.5f) < 0.36f && (std::abs(y - 0.3f) < 0.18f || std::abs(y - 0.72f) < 0.2f);
      const float knob = Cover(Length(P2{x - 0.82f, y - 0.55f}) - 0.04f, px);
      return Mix(shade((inPanel ? 0.85f : 1.0f) - 0.15f * SmoothStep(0.03f, 0.f, inset) + 0.05f * noise), Rgb8(200, 170, 80), knob);
    }
    case Look::Corrugated: return shade(0.75f + 0.25f * std::sin(x * kTau * 8) + 0.04f * noise);
    case Look::Hazard: {
      // Stripes follow x + y. At (0.1, 0.1) the sum is 8.8, which leaves 0.8, so the cell's
      // colour; at (0.2, 0.1) it is 9.2, which leaves 1.2, so the dark stripe.
      const bool stripe = std::fmod(x * 4 + y * 4 + 8, 2.f) < 1;
      return stripe ? shade(1) : Rgb8(24, 24, 26);
    }
    case Look::Sandbag: {
      const float row = y * 4, col = x * 3 + std::fmod(std::floor(row), 2.f) * 0.5f;
      // Zero along a bag's edges and 1 at its middle; the square root below flattens the top into
      // a plump shape. 3.1416 is slightly more than pi, so a sine can dip just under zero, and the
      // clamp keeps that out of the root.
      const float bag = std::sin(std::fmod(row, 1.f) * 3.1416f) * std::sin(std::fmod(col, 1.f) * 3.1416f);
      return shade(0.55f + 0.5f * std::sqrt(Clamp01(bag)) + 0.06f * noise);
    }
    case Look::Net: {
      // Distances to two families of crossing diagonals. fmod keeps the sign of its first
      // argument, and x * 10 - y * 10 goes down to -10, so 20 is added to keep it positive without
      // shifting the pattern.
      const float mesh = std::min(std::abs(std::fmod(x * 10 + y * 10, 1.f) - 0.5f), std::abs(std::fmod(x * 10 - y * 10 + 20, 1.f) - 0.5f));
      const float leaves = SmoothStep(-0.1f, 0.2f, Fbm(x * 5, y * 5, seed + 3, 3));
      return Mix(shade(0.55f + 0.2f * (mesh > 0.42f ? 0.f : 1.f)), shade(1.15f), leaves * 0.7f);
    }
    case Look::Rock: {
      // Ridged noise: the value nears 1 where the noise crosses zero, which draws thin winding
      // lines.
      const float cracks = 1 - std::abs(Fbm(x * 4, y * 4, seed + 2, 4));
      // The wider band lightens a crack's shoulders by up to 0.15 and the narrower one takes 0.2
      // off its core, so the line itself ends 0.05 darker than the rock around it.
      return shade(0.7f + 0.25f * noise + 0.15f * SmoothStep(0.85f, 1.f, cracks) - 0.2f * SmoothStep(0.95f, 1.f, cracks));
    }
    case Look::Gift: {
      // The larger of the two bands, not their sum, so the crossing is no stronger than the ribbon
      // elsewhere.
      const float ribbon = std::max(SmoothStep(0.09f, 0.07f, std::abs(x - 0.5f)), SmoothStep(0.09f, 0.07f, std::abs(y - 0.5f)));
      const float dots = Cover(Length(P2{std::fmod(x * 6, 1.f) - 0.5f, std::fmod(y * 6, 1.f) - 0.5f}) - 0.12f, px * 6);
      return Mix(Mix(shade(0.95f), shade(1.3f), dots * 0.5f), Rgb8(236, 200, 70), ribbon);
    }
    case Look::Hex: {
      // 1.1547 is 2 / sqrt(3): in a hexagonal packing the rows lie closer together than the
      // columns by that factor, and odd rows shift by half a plate.
      const P2 q{x * 5, y * 5 * 1.1547f};
      const float row = std::floor(q.y);
      const P2 h{std::fmod(q.x + (std::fmod(row, 2.f) * 0.5f), 1.f) - 0.5f, std::fmod(q.y, 1.f) - 0.5f};
      const float edge = std::max(std::abs(h.x), std::abs(h.y) * 0.9f + std::abs(h.x) * 0.4f);
      return shade(0.9f + 0.1f * noise - 0.35f * SmoothStep(0.4f, 0.48f, edge));
    }
    // The absolute value turns three waves into six ribs, and the power below 1 broadens them and
    // narrows the dark grooves.
    case Look::Ribs: return shade(0.7f + 0.3f * std::pow(std::abs(std::sin(y * kTau * 3 + noise)), 0.6f));
    case Look::Crystal: {
      const float facet = std::abs(std::fmod(x * 3 + y * 2 + noise, 1.f) - 0.5f);
      return Mix(shade(0.8f), Rgba{1, 1, 1, 1}, SmoothStep(0.4f, 0.5f, facet) * 0.6f + 0.1f * y);
    }
    case Look::Glow: {
      const float glow = Blob(Length(P2{x - 0.5f, y - 0.5f}), 0.45f);
      return Mix(shade(0.5f), Mix(c, Rgba{1, 1, 1, 1}, 0.3f), glow);
    }
    case Look::Lava: {
      // The same ridged noise as Rock, kept only near its peak. The 0.1 added below tints the
      // crust with the cell's colour even away from cracks.
      const float cracks = SmoothStep(0.9f, 1.f, 1 - std::abs(Fbm(x * 4, y * 4, seed + 4, 4)));
      return Mix(Rgb8(40, 24, 20), c, cracks + 0.1f);
    }
    case Look::Slime: return shade(0.75f + 0.35f * SmoothStep(0.2f, 0.6f, Fbm(x * 4, y * 4, seed + 7, 3)));
    case Look::Embers: {
      const float specks = SmoothStep(0.55f, 0.7f, Fbm(x * 8, y * 8, seed + 8, 3));
      return Mix(shade(0.9f + 0.1f * noise), Rgb8(255, 140, 40), specks);
    }
    case Look::Rubble: {
      const float chunks = 0.5f + 0.5f * Noise(x * 10, y * 10, seed + 9);
      return shade(0.55f + 0.5f * chunks);
    }
  }
  // Reached only for a value outside Look, as each listed one returns above. Leaving out a default
  // case lets compilers warn when a new look has no case.
  return c;
}

// Keeps opaque texels off pure black, which the colour key would make transparent.
Rgba KeepOpaque(Rgba c) {
  // Applied to each channel on its own, so a zero in one channel also becomes 6. Alpha is always
  // set to 1: a caller that needs transparency must decide it before calling.
  constexpr float kFloor = 6.f / 255;
  return {std::max(Clamp01(c.r), kFloor), std::max(Clamp01(c.g), kFloor), std::max(Clamp01(c.b), kFloor), 1};
}

// Cells are laid out row by row: with 4 columns of 64 texels, cell 5 starts at (64, 64). The table
// must hold at least columns * rows entries, since it is indexed without a check. CellTexel adds
// at most 9 to its seed, so steps of 31 keep the cells' seeds apart.
Levels Atlas(std::span<const CellArt> cells, int columns, int rows, int cellSize, std::uint32_t seed) {
  Canvas c(columns * cellSize, rows * cellSize);
  for (int n = 0; n < columns * rows; ++n) {
    const CellArt& art = cells[static_cast<std::size_t>(n)];
    const Rect r{(n % columns) * cellSize, (n / columns) * cellSize, cellSize, cellSize};
    Paint(c, r, [&](float u, float v, float) {
      return KeepOpaque(CellTexel(art, (u + 1) / 2, (v + 1) / 2, static_cast<float>(cellSize), seed + static_cast<std::uint32_t>(n) * 31u));
    });
  }
  return {c};
}

// ---- foliage ---------------------------------------------------------------------------------
// Cut-outs: leaves opaque, the rest transparent black; cells are 64 × 128, tall.

Rgba Foliage(int kind, float x, float y, float px) {
  // x in -1..1, y in -1 (top) .. 1 (bottom) over the tall cell.
  const float n = Fbm(x * 3, y * 3, 1500u + static_cast<std::uint32_t>(kind), 4);
  // Turns a signed distance, negative inside the leaves, into colour and coverage. The noise moves
  // the outline by up to about 0.08 to make it ragged, and the light falls from 1.05 at the top to
  // 0.75 at the bottom before noise.
  auto leafy = [&](float d, Rgba colour) {
    const float cover = Cover(d + 0.08f * n, px);
    const float light = 0.75f + 0.3f * (0.5f - 0.5f * y) + 0.15f * n;
    return Rgba{colour.r * light, colour.g * light, colour.b * light, cover};
  };
  switch (kind) {
    case 0: {  // broadleaf crown: clustered lobes
      float d = 1e9f;
      for (std::uint32_t k = 0; k < 9; ++k) {
        const P2 c{(HashUnit(k, 1501) - 0.5f) * 1.1f, -0.5f + 1.1f * HashUnit(k, 1502)};
        // Taking the smallest distance joins the nine circles into one crown. The cell is twice as
        // tall as wide while x and y both span -1 to 1, so each lobe comes out as an upright oval.
        d = std::min(d, SdCircle({x, y}, c, 0.3f + 0.12f * HashUnit(k, 1503)));
      }
      return leafy(d, Rgb8(60, 110, 44));
    }
    case 1:    // pine: tiers of needles
    case 6:    // snowy pine
    case 7: {  // decorated pine
      float d = 1e9f;
      for (int tier = 0; tier < 4; ++tier) {
        // Each tier is 0.62 high but starts only 0.42 below the last, so they overlap by 0.2 and
        // no gap shows. The first spans -0.95 to -0.33 with a half width of 0.3, the last 0.31 to
        // 0.93 with 0.9.
        const float top = -0.95f + tier * 0.42f, base = top + 0.62f, half = 0.3f + tier * 0.2f;
        d = std::min(d, SdPolygon({x, y}, {{0, top}, {half, base}, {-half, base}}));
      }
      Rgba out = leafy(d, Rgb8(36, 86, 50));
      if (kind == 6) {
        // Noise stretched along x makes flat drifts. Snow recolours needles only and leaves alpha
        // alone, so the outline doesn't grow.
        const float snow = SmoothStep(0.1f, 0.3f, Fbm(x * 6, y * 14, 1510, 3)) * (out.a > 0 ? 1.f : 0.f);
        out = Rgba{Mix(out.r, 0.93f, snow), Mix(out.g, 0.95f, snow), Mix(out.b, 0.98f, snow), out.a};
      }
      if (kind == 7) {
        for (std::uint32_t k = 0; k < 10; ++k) {
          const P2 b{(HashUnit(k, 1511) - 0.5f) * 0.9f, -0.6f + 1.4f * HashUnit(k, 1512)};
          const float ball = Cover(Length(P2{x, y} - b) - 0.06f, px);
          const Rgba colour = k % 3 == 0 ? Rgb8(220, 40, 40) : k % 3 == 1 ? Rgb8(240, 200, 60) : Rgb8(70, 120, 230);
          // Mixing in a ball also raises alpha, so balls are limited to texels already more than
          // half covered; otherwise they would hang in the air beside the tree.
          out = Mix(out, colour, ball * (out.a > 0.5f ? 1.f : 0.f));
        }
      }
      return out;
    }
    case 2: {  // palm frond: a midrib with leaflets
      // The midrib curves from x = 0 at the top to x = 0.3 at the bottom.
      const float rib = std::abs(x - 0.15f * (y + 1) * (y + 1) * 0.5f);
      // About fourteen leaflets over the height, longest at the middle and shorter towards both
      // ends.
      const float leaflets = std::abs(std::sin(y * 22)) * (0.9f - 0.35f * std::abs(y));
      return leafy(rib - 0.04f - leaflets * 0.6f, Rgb8(70, 120, 40));
    }
    case 3: {  // alien frond: curling tendrils
      // The stem follows x = -0.3 * sin(4y), and its half width tapers from about 0.22 at the
      // middle to 0.04 at the ends.
      const float curl = std::abs(x + 0.3f * std::sin(y * 4)) - 0.18f * (1.2f - std::abs(y));
      Rgba out = leafy(curl, Rgb8(140, 60, 170));
      out = Rgba{out.r + 0.3f * SmoothStep(0.3f, 0.6f, n), out.g, out.b + 0.2f, out.a};
      return out;
    }
    case 4: {  // bark, opaque
      const float streaks = 0.5f + 0.5f * std::sin(x * 18 + 3 * n);
      const Rgba c = Rgb8(96, 68, 44) * (0.7f + 0.35f * streaks);
      // Alpha is set afresh, whatever the scaling above did to it.
      return {c.r, c.g, c.b, 1};
    }
    // Kind 5 of the eight that TreeAtlas asks for, and also any number not listed above.
    default: {  // palm trunk, opaque rings
      const float rings = std::abs(std::sin(y * 18));
      const Rgba c = Rgb8(130, 100, 66) * (0.65f + 0.35f * rings + 0.08f * n);
      return {c.r, c.g, c.b, 1};
    }
  }
}

// Four cells across and two down, in order of kind: kind 6 starts at (128, 128).
Levels TreeAtlas() {
  Canvas c(256, 256);
  for (int n = 0; n < 8; ++n) {
    Paint(c, {(n % 4) * 64, (n / 4) * 128, 64, 128}, [n](float u, float v, float px) {
      Rgba t = Foliage(n, u, v, px);
      // The cut must come before KeepOpaque, which would turn the empty surroundings into opaque
      // near-black.
      if (t.a < 0.5f) return Rgba{};  // a hard cut-out, for the alpha test
      return KeepOpaque(t);
    }, Blend::Replace, 2);
  }
  return {c};
}

// ---- rotor disc --------------------------------------------------------------------------------
// Drawn see-through by its own colour: a faint blur of blades with brighter tips; black
// (keyed away) outside the disc and at the hub's clear ring.

Levels RotorDisc() {
  Canvas c(128, 128);
  Paint(c, {0, 0, 128, 128}, [](float u, float v, float px) {
    const float r = Length({u, v});
    if (r > 0.99f) return Rgba{};
    const float angle = std::atan2(v, u);
    // The absolute cosine of 1.5 times the angle peaks every 120 degrees, giving three blades, and
    // the eighth power narrows them. It is zero at both ends of atan2's range, so no seam shows
    // there.
    const float blur = 0.18f + 0.1f * std::pow(std::abs(std::cos(angle * 1.5f)), 8.f);
    const float tips = Blob(r - 0.9f, 0.05f) * 0.35f;
    const float hub = Cover(r - 0.12f, px) * 0.5f;
    // The blur fades in from radius 0.1 to 0.3 while the hub ends near 0.12, which leaves the dim
    // ring between them. Midway out, the value is about 0.18 between blades and 0.28 on one.
    const float value = Clamp01((blur * SmoothStep(0.1f, 0.3f, r) + tips) * Cover(r - 0.97f, px) + hub);
    return value < 0.02f ? Rgba{} : Rgba{value, value, value * 1.02f, 1};
  }, Blend::Replace, 2);
  return {c};
}

// ---- seamless tiles ----------------------------------------------------------------------------

Levels Tile(int size, Rgba (*texel)(float u, float v)) {
  // The texel function must repeat over 0 to 1 on both axes for the tile to be seamless; nothing
  // here blends the edges.
  Canvas c(size, size);
  PaintUnit(c, [texel](float u, float v, float) { return texel(u, v); }, 1);
  return {c};
}

Rgba GrassLand(float u, float v) {
  // The last two arguments are the noise's repeat lengths and must equal the factors on u and v,
  // or a seam appears at the tile's edge. An added offset, like the 5 below, does no harm.
  const float n = Fbm(u * 4, v * 4, 1601, 5, 4, 4), fine = Fbm(u * 32, v * 32, 1602, 2, 32, 32);
  const Rgba c = Mix(Rgb8(58, 92, 38), Rgb8(96, 120, 52), 0.5f + 0.5f * n) * (0.9f + 0.1f * fine);
  return KeepOpaque(Mix(c, Rgb8(110, 96, 64), SmoothStep(0.5f, 0.8f, Fbm(u * 3 + 5, v * 3, 1603, 3, 3, 3)) * 0.5f));
}

Rgba SandLand(float u, float v) {
  // Twelve whole ripples fit the tile, so the sine meets itself at top and bottom. A fractional
  // count would break it; the repeating noise only bends the lines.
  const float ripples = 0.5f + 0.5f * std::sin((v * 12 + 0.6f * Fbm(u * 3, v * 3, 1611, 3, 3, 3)) * kTau);
  const float n = Fbm(u * 5, v * 5, 1612, 4, 5, 5);
  return KeepOpaque(Rgb8(196, 170, 120) * (0.85f + 0.1f * ripples + 0.08f * n));
}

Rgba SnowLand(float u, float v) {
  const float n = Fbm(u * 4, v * 4, 1621, 5, 4, 4);
  // One hash per texel, as this tile is 256 wide; at 512 each sparkle would become a block of 2 by
  // 2. About 1.5 percent of them light up.
  const float sparkle = HashUnit(static_cast<std::uint32_t>(u * 256), static_cast<std::uint32_t>(v * 256), 1622) > 0.985f ? 0.08f : 0;
  return KeepOpaque(Rgba{0.86f + 0.06f * n + sparkle, 0.9f + 0.05f * n + sparkle, 0.97f + 0.03f * n, 1});
}

Rgba AlienLand(float u, float v) {
  const float n = Fbm(u * 4, v * 4, 1631, 5, 4, 4);
  // Thin glowing veins where the noise crosses zero, finer than the ground's colour patches.
  const float cracks = SmoothStep(0.92f, 1.f, 1 - std::abs(Fbm(u * 6, v * 6, 1632, 4, 6, 6)));
  return KeepOpaque(Mix(Mix(Rgb8(70, 40, 90), Rgb8(40, 90, 100), 0.5f + 0.5f * n), Rgb8(120, 255, 220), cracks));
}

Rgba SeaWater(float u, float v) {
  const float waves = Fbm(u * 6, v * 6, 1641, 5, 6, 6);
  // Foam comes from the same noise as the water's colour, so it sits only on the brightest waves.
  const float crests = SmoothStep(0.45f, 0.7f, waves);
  return KeepOpaque(Mix(Mix(Rgb8(20, 60, 100), Rgb8(40, 100, 140), 0.5f + 0.5f * waves), Rgb8(200, 220, 230), crests * 0.6f));
}

// The cloud ceilings are drawn opaque as the sky itself (the missions draw them first,
// unblended, tinted by the layer colour): a clear blue with drifting cumulus.
Rgba SkyClouds(float u, float v) {
  const float n = Fbm(u * 4, v * 4, 1651, 6, 4, 4);
  const float cloud = SmoothStep(0.05f, 0.65f, n);
  // Shading uses separate noise, so the clouds vary in brightness independently of their outline.
  const float shade = 0.8f + 0.2f * SmoothStep(0.2f, 0.9f, Fbm(u * 4 + 3, v * 4 + 1, 1652, 4, 4, 4));
  return KeepOpaque(Mix(Rgb8(96, 146, 206), Rgba{0.93f * shade, 0.94f * shade, 0.96f * shade, 1}, cloud));
}

// Stars and nebulae: black is empty sky (keyed away, or added as nothing).
Rgba SkyStars(float u, float v) {
  const int cells = 64;
  const float gx = u * cells, gy = v * cells;
  const int cx = static_cast<int>(gx), cy = static_cast<int>(gy);
  // The hash decides everything about a cell's star. The remainder wraps the cell number, so a
  // coordinate of exactly 1 would match the first cell.
  const std::uint32_t k = Hash(static_cast<std::uint32_t>(cx % cells), static_cast<std::uint32_t>(cy % cells), 1661);
  // Values 0 to 40 of 256 pass, so about one cell in six has a star.
  if ((k & 0xFF) > 40) return {0, 0, 0, 1};
  // Kept between 0.2 and 0.8 of the cell because a texel looks only at its own cell: a star nearer
  // the border would have its glow cut off. This also spares the tile a seam.
  const P2 star{cx + 0.2f + 0.6f * HashUnit(k, 1), cy + 0.2f + 0.6f * HashUnit(k, 2)};
  const float b = (0.3f + 0.7f * HashUnit(k, 3)) * Blob(Length(P2{gx, gy} - star), 0.12f);
  return {b * 0.9f, b * 0.93f, b, 1};
}

Rgba SkyNebula(float u, float v) {
  const float n = Fbm(u * 3, v * 3, 1671, 6, 3, 3), m = Fbm(u * 3 + 7, v * 3, 1672, 5, 3, 3);
  // Zero density gives true black, so KeepOpaque is deliberately not applied here; its floor would
  // fill the empty sky with grey.
  const float density = SmoothStep(-0.1f, 0.7f, n);
  const Rgba c = Mix(Rgb8(120, 40, 150), Rgb8(40, 120, 170), 0.5f + 0.5f * m) * (density * 0.7f);
  return {c.r, c.g, c.b, 1};
}

struct SkinArt {
  const char* file;
  Levels (*make)();
};

// Position is the skin number shared by SkinFiles and MakeSkin. The lambdas capture nothing, which
// is what lets them convert to plain function pointers.
const SkinArt kSkins[] = {
    {"skin_craft.tga", [] { return Atlas(kCraft, 4, 4, 64, 1700); }},
    {"skin_alien.tga", [] { return Atlas(kAlien, 4, 4, 64, 1720); }},
    {"skin_build.tga", [] { return Atlas(kBuild, 8, 4, 64, 1740); }},
    {"skin_wreck.tga", [] { return Atlas(kWreck, 4, 4, 64, 1760); }},
    {"tree_leaf.tga", TreeAtlas},
    {"fx_rotor.tga", RotorDisc},
    {"land_grass.tga", [] { return Tile(256, GrassLand); }},
    {"land_sand.tga", [] { return Tile(256, SandLand); }},
    {"land_snow.tga", [] { return Tile(256, SnowLand); }},
    {"land_alien.tga", [] { return Tile(256, AlienLand); }},
    {"water_sea.tga", [] { return Tile(256, SeaWater); }},
    {"sky_clouds.tga", [] { return Tile(512, SkyClouds); }},
    {"sky_stars.tga", [] { return Tile(512, SkyStars); }},
    {"sky_nebula.tga", [] { return Tile(256, SkyNebula); }},
};

}  // namespace

std::span<const char* const> SkinFiles() {
  // Built once, on the first call. It must be static because the returned span only points at it.
  static const auto files = [] {
    std::array<const char*, std::size(kSkins)> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = kSkins[i].file;
    return names;
  }();
  return files;
}

Levels MakeSkin(int skin) {
  // A number out of range gives the nearest skin instead of reading past the table: -1 paints skin
  // 0, and 50 paints the last, 13. Nothing is cached, so each call paints again.
  return kSkins[static_cast<std::size_t>(std::clamp(skin, 0, static_cast<int>(std::size(kSkins)) - 1))].make();
}
