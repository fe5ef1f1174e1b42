#include <gtest/gtest.h>

#include "core/math.h"
#include "support/expect_near.h"

using test_support::ExpectNear;

TEST(Math, MultiplyAppliesTheLeftMatrixFirst) {
  // Scale by 2 then move by (1, 0, 0): the point (1, 0, 0) ends at (3, 0, 0).
  Matrix m = MatrixScaling(2, 2, 2) * MatrixTranslation(1, 0, 0);
  ExpectNear(Vec3TransformCoord({1, 0, 0}, m), {3, 0, 0});
  // The other order moves first: (1+1) * 2 = 4.
  Matrix n = MatrixTranslation(1, 0, 0) * MatrixScaling(2, 2, 2);
  ExpectNear(Vec3TransformCoord({1, 0, 0}, n), {4, 0, 0});
}

TEST(Math, RotationsTurnTheLeftHandedWay) {
  struct Case {
    const char* name;
    Matrix m;
    Vector3 in, out;
  } cases[] = {
      // Looking down +y, a quarter turn about y takes +z to +x.
      {"Y", MatrixRotationY(kPi / 2), {0, 0, 1}, {1, 0, 0}},
      {"X", MatrixRotationX(kPi / 2), {0, 1, 0}, {0, 0, 1}},
      {"Z", MatrixRotationZ(kPi / 2), {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNear(Vec3TransformCoord(c.in, c.m), c.out);
  }
}

TEST(Math, InverseUndoesAndReportsSingular) {
  Matrix m = MatrixScaling(2, 3, 4) * MatrixRotationY(0.7f) * MatrixTranslation(5, -6, 7);
  Matrix inv;
  float det = 0;
  ASSERT_TRUE(MatrixInverse(inv, &det, m));
  EXPECT_NEAR(det, 24.0f, 1e-4f);
  ExpectNear(m * inv, MatrixIdentity());

  Matrix singular = MatrixScaling(1, 0, 1);
  Matrix untouched = MatrixTranslation(9, 9, 9);
  EXPECT_FALSE(MatrixInverse(untouched, &det, singular));
  EXPECT_EQ(det, 0.0f);
  EXPECT_EQ(untouched, MatrixTranslation(9, 9, 9));
}

TEST(Math, LookAtPutsTheTargetOnThePositiveZAxis) {
  Matrix view = MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
  ExpectNear(Vec3TransformCoord({0, 0, 0}, view), {0, 0, 10});
  ExpectNear(Vec3TransformCoord({1, 2, 0}, view), {1, 2, 10});
  // Looking along +x from the origin: +x is ahead, +z is to the left (x = -1 in view).
  Matrix side = MatrixLookAtLH({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  ExpectNear(Vec3TransformCoord({5, 0, 0}, side), {0, 0, 5});
  ExpectNear(Vec3TransformCoord({0, 0, 1}, side), {-1, 0, 0});
}

TEST(Math, PerspectiveMapsNearToZeroAndFarToOne) {
  Matrix proj = MatrixPerspectiveFovLH(kPi / 2, 4.0f / 3.0f, 1.0f, 3000.0f);
  ExpectNear(Vec3TransformCoord({0, 0, 1}, proj), {0, 0, 0});
  ExpectNear(Vec3TransformCoord({0, 0, 3000}, proj), {0, 0, 1});
  // With a 90 degree field the top edge at distance 5 is y = 5; x is squeezed by the aspect.
  Vector3 top = Vec3TransformCoord({0, 5, 5}, proj);
  EXPECT_NEAR(top.x, 0.0f, 1e-6f);
  EXPECT_NEAR(top.y, 1.0f, 1e-6f);
  Vector3 right = Vec3TransformCoord({5, 0, 5}, proj);
  EXPECT_NEAR(right.x, 0.75f, 1e-6f);
  EXPECT_NEAR(right.y, 0.0f, 1e-6f);
}

TEST(Math, NormalizeAndTwoDimensionalTransform) {
  ExpectNear(Vec3Normalize({3, 0, 4}), {0.6f, 0, 0.8f});
  ExpectNear(Vec3Normalize({0, 0, 0}), {0, 0, 0});
  Vector2 p = Vec2TransformCoord({1, 2}, MatrixScaling(2, 3, 1) * MatrixTranslation(10, 20, 0));
  EXPECT_NEAR(p.x, 12.0f, 1e-6f);
  EXPECT_NEAR(p.y, 26.0f, 1e-6f);
}
