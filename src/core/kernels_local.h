// Inside the kernels: the ray of a face search with the sums every group's bounds use.
#pragma once
#include "core/kernels.h"

struct FaceRay {
  FaceRay(const Vector3& origin, const Vector3& direction);
  // FacesOutOfReach for this ray.
  bool OutOfReach(const FaceGroup& group) const;

  double origin[3];
  double direction[3];
  double length1;         // |direction|₁
  double length2Squared;  // |direction|²
};
