#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "world/game_local.h"

namespace {

// The bound in front of the hit test's march must never rule out a shot the march would
// let through, also where a sample lands on the sphere within rounding, far from the
// origin and with long steps; and it must rule out most shots that pass well clear.
TEST(MarchBound, NeverRulesOutAShotTheMarchLetsThroughAndRulesOutMostThatPassClear) {
  std::mt19937 engine{303};
  const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); };
  int reached = 0, clear = 0, ruledOut = 0;
  for (int i = 0; i < 40000; ++i) {
    const float scale = std::pow(10.0f, uniform(0, 5));
    const Vector3 centre{uniform(-scale, scale), uniform(-scale, scale), uniform(-scale, scale)};
    const float radius = i % 50 == 0 ? 0 : uniform(0.5f, 60);
    const float stepFactor = i % 2 ? 1.0f : 0.5f;
    const Vector3 p = centre + Vector3{uniform(-1500, 1500), uniform(-1500, 1500), uniform(-1500, 1500)};
    // Aimed so that the line passes about a radius from the centre: many samples graze it.
    const Vector3 aim = centre + radius * Vector3{uniform(-1.05f, 1.05f), uniform(-1.05f, 1.05f), uniform(-1.05f, 1.05f)};
    const Vector3 s = (aim - p) * uniform(-0.2f, 2.5f);
    const bool reaches = MarchReaches(p, s, centre, radius, stepFactor);
    const bool ruled = MarchSurelyMisses(p, s, centre, radius);
    ASSERT_FALSE(reaches && ruled) << i;
    reached += reaches;
    if (!reaches) ++clear, ruledOut += ruled;
  }
  // Well clear: the same shots moved 3 radii off their line.
  int farRuledOut = 0;
  for (int i = 0; i < 5000; ++i) {
    const Vector3 centre{uniform(-5000, 5000), 200, uniform(-5000, 5000)};
    const Vector3 p{uniform(-100, 100), uniform(0, 50), uniform(-100, 100)};
    const Vector3 s = Vector3{centre.x - p.x, centre.y - p.y + 3 * 20, centre.z - p.z} * uniform(0.1f, 2);
    farRuledOut += MarchSurelyMisses(p, s, centre, 10) || MarchReaches(p, s, centre, 10, 1);
  }
  EXPECT_GT(reached, 4000);
  EXPECT_GT(ruledOut, clear / 4);
  EXPECT_GT(farRuledOut, 4900);
}

TEST(MarchBound, NeverRulesOutNonFiniteOrBackwardCases) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    Vector3 p, s, centre;
    float radius;
  } cases[] = {
      {{0, 0, 0}, {1000, 0, 0}, {nan, 0, 0}, 10},
      {{0, 0, 0}, {inf, 0, 0}, {500, 0, 0}, 10},
      {{inf, 0, 0}, {1, 0, 0}, {500, 0, 0}, 10},
      {{0, 0, 0}, {1000, 0, 0}, {-500, 0, 0}, -10},  // a negative radius steps backwards
  };
  for (const auto& c : cases) EXPECT_FALSE(MarchSurelyMisses(c.p, c.s, c.centre, c.radius));
}

}  // namespace
