/*
 * Measures how far a point lies from a line of text whose letters are pen strokes on a small grid.
 * Each glyph is a constant list of points, tied to its character in kGlyphs. SdText walks the text
 * from left to right, looks up each character with Find, scales its strokes from grid to text
 * units and keeps the smallest distance. TextWidth adds up the same advances without touching the
 * strokes, so a change of spacing reaches both through the constants.
 */
#include "lettering.h"

#include <array>
#include <span>

namespace {

// Glyphs are drawn on a grid 4 wide and 6 tall (y down); a polyline ends at a break.
constexpr float kBreak = -100;
// Only a view of the points: they stay in the constant arrays below, which live as long as the
// program.
struct Glyph {
  char c;
  std::span<const P2> points;
};

// Lifts the pen between two strokes of a glyph. SdText recognises it by its x alone, so no real
// point may have kBreak as x.
constexpr P2 B{kBreak, kBreak};
// Read as a path: up the left leg, over the top, down the right leg, then a break and the
// crossbar. Closed outlines such as kD and kO repeat their first point, since nothing joins the
// ends for them. Keep x within 0 to 4, because SdText relies on that width when it skips glyphs.
constexpr P2 kA[] = {{0, 6}, {0, 1.5f}, {1.5f, 0}, {2.5f, 0}, {4, 1.5f}, {4, 6}, B, {0, 3.6f}, {4, 3.6f}};
constexpr P2 kB[] = {{0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}, B, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {0, 6}, {0, 0}};
constexpr P2 kC[] = {{4, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {4, 6}};
constexpr P2 kD[] = {{0, 0}, {2.5f, 0}, {4, 1.5f}, {4, 4.5f}, {2.5f, 6}, {0, 6}, {0, 0}};
constexpr P2 kE[] = {{4, 0}, {0, 0}, {0, 6}, {4, 6}, B, {0, 3}, {3, 3}};
constexpr P2 kF[] = {{4, 0}, {0, 0}, {0, 6}, B, {0, 3}, {3, 3}};
constexpr P2 kG[] = {{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3.2f}, {2.2f, 3.2f}};
constexpr P2 kH[] = {{0, 0}, {0, 6}, B, {4, 0}, {4, 6}, B, {0, 3}, {4, 3}};
constexpr P2 kI[] = {{2, 0}, {2, 6}, B, {1, 0}, {3, 0}, B, {1, 6}, {3, 6}};
constexpr P2 kJ[] = {{4, 0}, {4, 5}, {3, 6}, {1, 6}, {0, 5}};
constexpr P2 kK[] = {{0, 0}, {0, 6}, B, {4, 0}, {1, 3}, {0, 3}, B, {1, 3}, {4, 6}};
constexpr P2 kL[] = {{0, 0}, {0, 6}, {4, 6}};
constexpr P2 kM[] = {{0, 6}, {0, 0}, {2, 2.5f}, {4, 0}, {4, 6}};
constexpr P2 kN[] = {{0, 6}, {0, 0}, {4, 6}, {4, 0}};
constexpr P2 kO[] = {{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}};
constexpr P2 kP[] = {{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2.5f}, {3, 3.5f}, {0, 3.5f}};
constexpr P2 kQ[] = {{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}, B, {2.5f, 4.5f}, {4, 6.2f}};
constexpr P2 kR[] = {{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2.5f}, {3, 3.5f}, {0, 3.5f}, B, {2, 3.5f}, {4, 6}};
constexpr P2 kS[] = {{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {1, 6}, {0, 5}};
constexpr P2 kT[] = {{0, 0}, {4, 0}, B, {2, 0}, {2, 6}};
constexpr P2 kU[] = {{0, 0}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 0}};
constexpr P2 kV[] = {{0, 0}, {2, 6}, {4, 0}};
constexpr P2 kW[] = {{0, 0}, {1, 6}, {2, 3}, {3, 6}, {4, 0}};
constexpr P2 kX[] = {{0, 0}, {4, 6}, B, {4, 0}, {0, 6}};
constexpr P2 kY[] = {{0, 0}, {2, 3}, B, {4, 0}, {2, 3}, {2, 6}};
constexpr P2 kZ[] = {{0, 0}, {4, 0}, {0, 6}, {4, 6}};
constexpr P2 k0[] = {{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}, B, {3.2f, 1.2f}, {0.8f, 4.8f}};
constexpr P2 k1[] = {{0.8f, 1.2f}, {2, 0}, {2, 6}, B, {0.8f, 6}, {3.2f, 6}};
constexpr P2 k2[] = {{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2}, {0, 6}, {4, 6}};
constexpr P2 k3[] = {{0, 0}, {4, 0}, {2, 2.5f}, {3, 2.5f}, {4, 3.5f}, {4, 5}, {3, 6}, {1, 6}, {0, 5}};
constexpr P2 k4[] = {{3, 6}, {3, 0}, {0, 4}, {4, 4}};
constexpr P2 k5[] = {{4, 0}, {0, 0}, {0, 2.5f}, {3, 2.5f}, {4, 3.5f}, {4, 5}, {3, 6}, {0, 6}};
constexpr P2 k6[] = {{3.5f, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3.5f}, {3, 2.5f}, {0, 2.5f}};
constexpr P2 k7[] = {{0, 0}, {4, 0}, {1.5f, 6}};
constexpr P2 k8[] = {{1, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {1, 3}, {0, 4}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 4}, {3, 3}, B,
                     {1, 3}, {0, 2}, {0, 1}, {1, 0}};
constexpr P2 k9[] = {{4, 3.5f}, {1, 3.5f}, {0, 2.5f}, {0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {0.5f, 6}};
constexpr P2 kDash[] = {{0.5f, 3}, {3.5f, 3}};
// The point is given twice because SdText measures pairs; a single point would leave no segment
// and the dot would vanish.
constexpr P2 kDot[] = {{2, 6}, {2, 6}};

// A new character needs its points above and an entry here. The order is free, as Find compares
// one entry after another.
constexpr std::array kGlyphs{
    Glyph{'A', kA}, Glyph{'B', kB}, Glyph{'C', kC}, Glyph{'D', kD}, Glyph{'E', kE}, Glyph{'F', kF},
    Glyph{'G', kG}, Glyph{'H', kH}, Glyph{'I', kI}, Glyph{'J', kJ}, Glyph{'K', kK}, Glyph{'L', kL},
    Glyph{'M', kM}, Glyph{'N', kN}, Glyph{'O', kO}, Glyph{'P', kP}, Glyph{'Q', kQ}, Glyph{'R', kR},
    Glyph{'S', kS}, Glyph{'T', kT}, Glyph{'U', kU}, Glyph{'V', kV}, Glyph{'W', kW}, Glyph{'X', kX},
    Glyph{'Y', kY}, Glyph{'Z', kZ}, Glyph{'0', k0}, Glyph{'1', k1}, Glyph{'2', k2}, Glyph{'3', k3},
    Glyph{'4', k4}, Glyph{'5', k5}, Glyph{'6', k6}, Glyph{'7', k7}, Glyph{'8', k8}, Glyph{'9', k9},
    Glyph{'-', kDash}, Glyph{'.', kDot}};

constexpr float kGrid = 1.f / 6;   // grid unit in text units
// The glyph's 4 units plus a gap of 1.6.
constexpr float kAdvance = 5.6f;   // grid units from one glyph's left edge to the next
constexpr float kSpace = 3.6f;     // advance of a space

// Returns null for a character without a glyph, which includes lower-case letters.
const Glyph* Find(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  return nullptr;
}

}  // namespace

float TextWidth(std::string_view text) {
  float x = 0;
  for (char c : text) x += (c == ' ' ? kSpace : kAdvance);
  // The last glyph's gap is taken off again. "A B" gives 5.6 + 3.6 + 5.6 - 1.6 = 13.2 grid units,
  // or 2.2 in text units.
  return text.empty() ? 0 : (x - (kAdvance - 4)) * kGrid;
}

float SdText(P2 p, std::string_view text, float halfStroke) {
  // Text without any strokes keeps this value and so counts as far away everywhere.
  float best = 1e9f;
  float left = 0;
  for (char c : text) {
    const Glyph* g = Find(c);
    if (c == ' ' || g == nullptr) {
      left += kSpace * kGrid;
      continue;
    }
    // Skip glyphs that cannot be nearer than what was found already.
    const float centre = left + 2 * kGrid;
    // A glyph reaches 2 units to either side of its centre, so the sideways distance less 2.6
    // can't exceed the true distance. For p.x = 0 the third letter has its centre at 2.2 and is
    // skipped once something nearer than about 1.77 is found. `left` must still advance, or later
    // letters would shift.
    if (std::abs(p.x - centre) - 2.6f * kGrid > best) {
      left += kAdvance * kGrid;
      continue;
    }
    for (std::size_t i = 0; i + 1 < g->points.size(); ++i) {
      const P2 a = g->points[i], b = g->points[i + 1];
      // Drops both the pair leading into a break and the pair leading out of it.
      if (a.x == kBreak || b.x == kBreak) continue;
      const P2 pa{left + a.x * kGrid, a.y * kGrid}, pb{left + b.x * kGrid, b.y * kGrid};
      // Measured with no thickness, so that `best` stays a centre line distance, as the skip test
      // above expects; the half width comes off once at the end.
      best = std::min(best, SdSegment(p, pa, pb, 0));
    }
    left += kAdvance * kGrid;
  }
  return best - halfStroke;
}
