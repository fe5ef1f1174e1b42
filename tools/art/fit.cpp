#include <algorithm>
#include <cmath>

#include "catalogue.h"

Mesh FitRadius(float wanted, Vector3 pivot, const std::function<Mesh(const Scale&)>& build, float* k) {
  Scale s{1, pivot};
  Mesh mesh;
  // The radius grows almost linearly with k (only the fixed-point geometry does not
  // scale), so the iteration k ← k · wanted / radius settles in a few steps. The target
  // is met to 2·10⁻⁵ of the radius, but not finer than the grid vertices are snapped to.
  for (int i = 0;; ++i) {
    mesh = build(s);
    Finish(mesh);
    const float r = BoundingSphere(mesh).radius;
    if (r <= 0 || std::fabs(r - wanted) <= std::max(wanted * 2e-5f, 3e-4f) || i == 40) break;
    s.k *= wanted / r;
  }
  if (k) *k = s.k;
  return mesh;
}

Mesh Mirrored(const Mesh& m) {
  Mesh out = m;
  out.Transform(MatrixScaling(-1, 1, 1));
  return out;
}

WingSpec Scaled(const Scale& s, WingSpec w) {
  w.root = s(w.root);
  w.tip = s(w.tip);
  w.rootChord = s(w.rootChord);
  w.tipChord = s(w.tipChord);
  w.rootThick = s(w.rootThick);
  w.tipThick = s(w.tipThick);
  return w;
}

WingSpec MirrorX(WingSpec w) {
  w.root.x = -w.root.x;
  w.tip.x = -w.tip.x;
  w.up.x = -w.up.x;
  return w;
}
