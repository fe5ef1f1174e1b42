// Nanoseconds per call of each geometry kernel in each version, and through the pointers
// SelectKernels sets for this processor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <random>

#include "core/kernels.h"
#include "diag/processor.h"

namespace {

// Cycled through so that branches see a mix: about two lines in five cross and one ray in
// five hits, the other rays failing at the different tests (half of them at back faces).
constexpr std::size_t kInputs = 1024;  // a power of two

struct QuadraticInput {
  float a, b, c;
};
// A segment given by its two end points, not by a start and a direction.
struct LineInput {
  Vector3 p0, p1;
  Ellipsoid ellipsoid;
};
// The direction is not normalised: its length sets the scale of the distance along the ray.
struct RayInput {
  Vector3 origin, direction, v0, v1, v2;
};

struct Inputs {
  std::array<QuadraticInput, kInputs> quadratics;
  std::array<LineInput, kInputs> lines;
  std::array<RayInput, kInputs> rays;
};

const Inputs& MakeInputs() {
  // Built on the first call and shared from then on, so every version of a kernel is timed on the
  // same data. Callers fetch it before their loop, which keeps the building out of the timing.
  static const Inputs inputs = [] {
    Inputs in{};
    // All inputs come from this one engine in sequence, so adding or removing a draw changes every
    // value after it.
    std::mt19937 engine(1942);
    const auto uniform = [&](float lo, float hi) {
      return std::uniform_real_distribution<float>(lo, hi)(engine);
    };
    const auto inBox = [&](float half) {
      return Vector3{uniform(-half, half), uniform(-half, half), uniform(-half, half)};
    };
    for (std::size_t i = 0; i < kInputs; ++i) {
      in.quadratics[i] = {uniform(-10, 10), uniform(-10, 10), uniform(-10, 10)};

      const Ellipsoid e{inBox(500), {uniform(1, 50), uniform(1, 50), uniform(1, 50)}};
      // The start lies in a box as wide as the longest axis, so it can fall inside or outside the
      // ellipsoid: semi-axes 10, 20 and 40 allow offsets of up to 40 along each axis.
      const Vector3 p0 = e.centre + inBox(std::max({e.semiAxes.x, e.semiAxes.y, e.semiAxes.z}));
      in.lines[i] = {p0, p0 + inBox(100), e};

      const Vector3 v0 = inBox(1000);
      const Vector3 v1 = v0 + inBox(50), v2 = v0 + inBox(50);
      // A point in the triangle's plane, inside it only when both weights are at least 0 and their
      // sum is at most 1: 0.3 and 0.4 fall inside, 0.8 and 0.7 outside.
      const Vector3 target =
          v0 + (v1 - v0) * uniform(-0.1f, 1.1f) + (v2 - v0) * uniform(-0.1f, 1.1f);
      const Vector3 origin = target + inBox(300);
      // The factor moves the point where the ray meets the target: at 0.5 it is 2 direction
      // lengths away, at 2 it is half a length.
      in.rays[i] = {origin, (target - origin) * uniform(0.5f, 2), v0, v1, v2};
    }
    return in;
  }();
  return inputs;
}

void BM_SolveQuadratic(benchmark::State& state, SolveQuadraticFn solve) {
  const auto& inputs = MakeInputs().quadratics;
  std::size_t i = 0;
  float r1 = 0, r2 = 0;
  for (auto _ : state) {
    // The mask wraps the index without a division and works only because kInputs is a power of
    // two: 1024 & 1023 is 0 again.
    const QuadraticInput& q = inputs[i++ & (kInputs - 1)];
    // Keeps the compiler from discarding the result. The roots come back through references, so
    // they need the same treatment below.
    benchmark::DoNotOptimize(solve(q.a, q.b, q.c, r1, r2));
    benchmark::DoNotOptimize(r1);
    benchmark::DoNotOptimize(r2);
  }
}

void BM_IntersectLineEllipsoid(benchmark::State& state, IntersectLineEllipsoidFn intersect) {
  const auto& inputs = MakeInputs().lines;
  std::size_t i = 0;
  PointPair out;
  for (auto _ : state) {
    const LineInput& line = inputs[i++ & (kInputs - 1)];
    benchmark::DoNotOptimize(intersect(line.p0, line.p1, line.ellipsoid, out));
    benchmark::DoNotOptimize(out);
  }
}

void BM_IntersectRayTriangle(benchmark::State& state, IntersectRayTriangleFn intersect) {
  const auto& inputs = MakeInputs().rays;
  std::size_t i = 0;
  float t = 0, u = 0, v = 0;
  Vector3 point;
  for (auto _ : state) {
    const RayInput& ray = inputs[i++ & (kInputs - 1)];
    benchmark::DoNotOptimize(
        intersect(ray.origin, ray.direction, ray.v0, ray.v1, ray.v2, t, u, v, point));
    benchmark::DoNotOptimize(point);
  }
}

// The way the game calls them: through the pointers, after the start-up choice.
void SelectKernelsForThisProcessor() { SelectKernels(KernelsForThisProcessor()); }

void BM_SelectedLineEllipsoid(benchmark::State& state) {
  SelectKernelsForThisProcessor();
  // The pointer is copied into the argument here, so the selection has to come first: a later one
  // would not reach the running loop.
  BM_IntersectLineEllipsoid(state, g_IntersectLineEllipsoid);
}

void BM_SelectedRayTriangle(benchmark::State& state) {
  SelectKernelsForThisProcessor();
  BM_IntersectRayTriangle(state, g_IntersectRayTriangle);
}

}  // namespace

// The second argument only labels the result, as in BM_SolveQuadratic/Plain; the third is the
// kernel passed to the function.
BENCHMARK_CAPTURE(BM_SolveQuadratic, Plain, SolveQuadraticPlain);
BENCHMARK_CAPTURE(BM_SolveQuadratic, Sse, SolveQuadraticSse);
BENCHMARK_CAPTURE(BM_IntersectLineEllipsoid, Plain, IntersectLineEllipsoidPlain);
BENCHMARK_CAPTURE(BM_IntersectLineEllipsoid, Sse, IntersectLineEllipsoidSse);
BENCHMARK_CAPTURE(BM_IntersectRayTriangle, Plain, IntersectRayTrianglePlain);
BENCHMARK_CAPTURE(BM_IntersectRayTriangle, Sse, IntersectRayTriangleSse);
BENCHMARK(BM_SelectedLineEllipsoid);
BENCHMARK(BM_SelectedRayTriangle);

BENCHMARK_MAIN();
