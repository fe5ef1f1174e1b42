/*
 * Each setter stores its inputs and rebuilds its matrices at once, but the device sees them only
 * when a caller passes them to SetTransform.
 */
#include "render/camera.h"

Camera g_Camera;

Camera::Camera() {
  SetView({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
  SetProjection(kPi / 4, 1.0f, 1.0f, 1000.0f);
}

void Camera::SetView(const Vector3& newEye, const Vector3& newLookAt, const Vector3& newUp) {
  eye = newEye;
  lookAt = newLookAt;
  up = newUp;
  view = MatrixLookAtLH(eye, lookAt, up);
  if (!MatrixInverse(billboard, nullptr, view)) billboard = MatrixIdentity();
  // Row 3 of the inverse holds the eye's position; without it the matrix only rotates, and a quad
  // keeps its own place.
  billboard.m[3][0] = billboard.m[3][1] = billboard.m[3][2] = 0.0f;
}

// Leaves the view and billboard matrices untouched.
void Camera::SetProjection(float newFieldOfView, float newAspect, float newNear, float newFar) {
  fieldOfView = newFieldOfView;
  aspect = newAspect;
  nearPlane = newNear;
  farPlane = newFar;
  projection = MatrixPerspectiveFovLH(fieldOfView, aspect, nearPlane, farPlane);
}
