// The camera's matrices: the view from the eye, the billboard that turns quads to face it,
// and the projection onto depth 0..1.
#include "render/camera.h"

#include <gtest/gtest.h>

#include "support/expect_near.h"

namespace {

using test_support::ExpectNear;
constexpr float kTolerance = 1e-4f;

TEST(Camera, StartsAtTheOriginWithTheStartProjection) {
  Camera camera;
  EXPECT_EQ(camera.view, MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
  EXPECT_EQ(camera.projection, MatrixPerspectiveFovLH(kPi / 4, 1.0f, 1.0f, 1000.0f));
  EXPECT_FLOAT_EQ(camera.farPlane, 1000.0f);
}

TEST(Camera, BillboardTurnsQuadsTowardsTheEye) {
  Camera camera;
  Vector3 eye{10, 5, -20}, at{-3, 8, 40};
  camera.SetView(eye, at, {0, 1, 0});
  // The billboard carries the quad's axes onto the camera's: its +z looks along the line
  // of sight, and a point at the origin stays there.
  Vector3 forward = Vec3Normalize(at - eye);
  ExpectNear(Vec3TransformNormal({0, 0, 1}, camera.billboard), forward, kTolerance);
  ExpectNear(Vec3TransformCoord({0, 0, 0}, camera.billboard), {0, 0, 0}, kTolerance);
  // A quad corner placed by the billboard and moved to a point p lands, in view space, at
  // the corner's own offset from p's view position.
  Vector3 p{4, 2, 30}, corner{1.5f, -2, 0};
  Vector3 placed = Vec3TransformCoord(corner, camera.billboard) + p;
  Vector3 offset = Vec3TransformCoord(placed, camera.view) - Vec3TransformCoord(p, camera.view);
  ExpectNear(offset, corner, kTolerance);
}

TEST(Camera, ProjectsNearAndFarToZeroAndOne) {
  Camera camera;
  camera.SetProjection(kPi / 4, 1.0f, 1.0f, 3000.0f);
  EXPECT_NEAR(Vec3TransformCoord({0, 0, 1}, camera.projection).z, 0.0f, 1e-6f);
  EXPECT_NEAR(Vec3TransformCoord({0, 0, 3000}, camera.projection).z, 1.0f, 1e-5f);
  // The edge of a 45° view at distance 10 meets the screen's edge.
  EXPECT_NEAR(Vec3TransformCoord({0, 10 * std::tan(kPi / 8), 10}, camera.projection).y, 1.0f,
              1e-5f);
}

TEST(Camera, DegenerateViewGivesAnIdentityBillboard) {
  Camera camera;
  camera.SetView({1, 2, 3}, {1, 2, 3}, {0, 1, 0});
  EXPECT_EQ(camera.billboard, MatrixIdentity());
}

}  // namespace
