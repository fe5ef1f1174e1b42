// The camera: eye, look-at point and up vector give the view matrix and the billboard
// matrix (the camera's orientation in world space, for quads that face the viewer);
// field of view, aspect and the near and far distances give the projection.
#pragma once
#include "core/math.h"

// Read the fields freely; change them through SetView and SetProjection, which keep the
// matrices in step.
struct Camera {
  // Looking from the origin along +z with y up; projection π/4, aspect 1, near 1, far 1000
  // until the device objects set the play projection.
  Camera();

  void SetView(const Vector3& eye, const Vector3& lookAt, const Vector3& up);
  void SetProjection(float fieldOfView, float aspect, float nearPlane, float farPlane);

  Vector3 eye, lookAt, up;
  Matrix view;
  // The inverse of the view matrix with its translation row cleared; identity while the
  // view is degenerate (eye on the look-at point, or up along the line of sight).
  Matrix billboard;
  float fieldOfView = 0, aspect = 0, nearPlane = 0, farPlane = 0;
  Matrix projection;
};

// The game's one camera: the frame update moves it, the display sets its projection.
extern Camera g_Camera;
