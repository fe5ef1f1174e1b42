/*
 * Draws pictures by calling a colour function at sample points of a rectangle, and supplies the
 * noise, distance shapes and colour ramps such functions are built from. Paint averages the
 * samples of a pixel and blends the result into the canvas; PaintUnit is the same walk in other
 * coordinates, and MipChain halves a finished canvas repeatedly. Noise hashes lattice corners to
 * gradients, and the Fbm functions add octaves of it. The gradient table is the one piece of
 * shared state, filled before main and constant afterwards, so shaders on several threads can read
 * it.
 */
#include "canvas.h"

#include <array>
#include <atomic>
#include <thread>

// Colours are not premultiplied, so each is weighted by its alpha and the sum divided by the
// combined alpha. With both alphas at 0.5, a is 0.75 and the result is two thirds src, one third
// dst. Zero combined alpha returns early to avoid dividing by it.
Rgba Over(Rgba dst, Rgba src) {
  const float a = src.a + dst.a * (1 - src.a);
  if (a <= 0) return {};
  const float k = dst.a * (1 - src.a);
  return {(src.r * src.a + dst.r * k) / a, (src.g * src.a + dst.g * k) / a,
          (src.b * src.a + dst.b * k) / a, a};
}

// A wanted 0.25 is stored as 0.5, which squares back to 0.25. Clamping comes first because the
// root of a negative is NaN; alpha passes through unchanged.
Rgba SquareRootOf(Rgba c) {
  return {std::sqrt(Clamp01(c.r)), std::sqrt(Clamp01(c.g)), std::sqrt(Clamp01(c.b)), c.a};
}

Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width), height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

namespace {

Rgba Combine(Rgba dst, Rgba src, Blend blend) {
  switch (blend) {
    case Blend::Replace: return src;
    case Blend::Over: return Over(dst, src);
    case Blend::Add: return dst + src;
    case Blend::Max:
      return {std::max(dst.r, src.r), std::max(dst.g, src.g), std::max(dst.b, src.b),
              std::max(dst.a, src.a)};
  }
  return src;
}

}  // namespace

// The shader may run on several threads at once, so it must not change shared state without
// synchronisation.
void Paint(Canvas& canvas, Rect rect, const Shader& shader, Blend blend, int samples) {
  const float sx = 2.f / rect.w, sy = 2.f / rect.h;
  const float px = std::max(sx, sy);
  const float weight = 1.f / (samples * samples);
  // Clipping limits which pixels are visited, while u and v are still measured from rect, so a
  // picture hanging over the edge is cut off rather than squeezed.
  const int top = std::max(rect.y, 0), bottom = std::min(rect.y + rect.h, canvas.height());
  const int left = std::max(rect.x, 0), right = std::min(rect.x + rect.w, canvas.width());
  // Rows are shared out among threads; every pixel depends on its position only, so the
  // result does not depend on how many there are.
  std::atomic<int> nextRow{top};
  auto work = [&] {
    for (int y = nextRow++; y < bottom; y = nextRow++) {
      for (int x = left; x < right; ++x) {
        Rgba sum;
        for (int j = 0; j < samples; ++j) {
          for (int i = 0; i < samples; ++i) {
            // Samples sit at the centres of sub-cells: with w = 4 and two samples, u runs from
            // -0.875 to 0.875 and never touches the edges.
            const float u = ((x - rect.x) + (i + 0.5f) / samples) * sx - 1;
            const float v = ((y - rect.y) + (j + 0.5f) / samples) * sy - 1;
            sum = sum + shader(u, v, px) * weight;
          }
        }
        canvas.at(x, y) = Combine(canvas.at(x, y), sum, blend);
      }
    }
  };
  const int pixels = (bottom - top) * (right - left) * samples * samples;
  // Small jobs stay on the calling thread; 64 × 64 at 2 × 2 samples is exactly 16384 and is shared
  // out. hardware_concurrency may return 0, which the clamp raises to 1.
  const unsigned threads = pixels < 16384 ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  // The workers hold references to this call's locals, so they must finish before it returns.
  for (std::thread& t : pool) t.join();
}

void PaintUnit(Canvas& canvas, const std::function<Rgba(float, float, float)>& shader, int samples) {
  const float px = 1.f / std::max(canvas.width(), canvas.height());
  Paint(canvas, {0, 0, canvas.width(), canvas.height()},
        [&](float u, float v, float) { return shader((u + 1) / 2, (v + 1) / 2, px); },
        Blend::Replace, samples);
}

Canvas Downsample(const Canvas& canvas) {
  const int w = std::max(1, canvas.width() / 2), h = std::max(1, canvas.height() / 2);
  Canvas out(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The clamp matters once a side is down to 1: both columns are then the same texel, so 4 × 1
      // becomes 2 × 1 without reading outside.
      const int x0 = std::min(2 * x, canvas.width() - 1), x1 = std::min(2 * x + 1, canvas.width() - 1);
      const int y0 = std::min(2 * y, canvas.height() - 1), y1 = std::min(2 * y + 1, canvas.height() - 1);
      out.at(x, y) = (canvas.at(x0, y0) + canvas.at(x1, y0) + canvas.at(x0, y1) + canvas.at(x1, y1)) * 0.25f;
    }
  }
  return out;
}

std::vector<Canvas> MipChain(const Canvas& canvas) {
  std::vector<Canvas> levels{canvas};
  while (levels.back().width() > 1 || levels.back().height() > 1) levels.push_back(Downsample(levels.back()));
  return levels;
}

// ---- noise ----------------------------------------------------------------------------

std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  std::uint32_t h = a * 0x8DA6B343u ^ b * 0xD8163841u ^ c * 0xCB1AB31Fu ^ d * 0x165667B1u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

float HashUnit(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  // Keeping 24 bits makes the value exact in a float and the largest result just under 1.
  return (Hash(a, b, c, d) >> 8) * (1.f / 16777216.f);
}

namespace {

int Wrap(int i, int period) {
  if (period <= 0) return i;
  const int m = i % period;
  // The remainder of a negative is negative in C++: -1 with period 4 gives -1, moved up to 3.
  return m < 0 ? m + period : m;
}

// Slope and curvature are zero at 0 and 1, so neighbouring noise cells join without creases.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// 256 unit gradients round the circle, picked by hash.
struct Gradients {
  std::array<float, 256> x, y;
  Gradients() {
    for (int i = 0; i < 256; ++i) {
      x[i] = std::cos(i * kTau / 256);
      y[i] = std::sin(i * kTau / 256);
    }
  }
};
// Filled during static initialisation, so initialisers of globals in other files must not call
// Noise.
const Gradients kGradients;

float Corner2(int ix, int iy, float dx, float dy, std::uint32_t seed) {
  const std::uint32_t k = Hash(static_cast<std::uint32_t>(ix), static_cast<std::uint32_t>(iy), seed) >> 24;
  return kGradients.x[k] * dx + kGradients.y[k] * dy;
}

constexpr std::array<std::array<float, 3>, 12> kEdges{{{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0},
                                                       {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
                                                       {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}}};

float Corner3(int ix, int iy, int iz, float dx, float dy, float dz, std::uint32_t seed) {
  const auto& g = kEdges[Hash(static_cast<std::uint32_t>(ix), static_cast<std::uint32_t>(iy),
                              static_cast<std::uint32_t>(iz), seed) % 12];
  return g[0] * dx + g[1] * dy + g[2] * dz;
}

}  // namespace

float Noise(float x, float y, std::uint32_t seed, int periodX, int periodY) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const float dx = x - fx, dy = y - fy;
  // Only the hashed corner indices wrap, while dx keeps the true offset. At x = 3.5 with period 4
  // the corners are 3 and 0, so the pattern meets itself.
  const int x0 = Wrap(ix, periodX), x1 = Wrap(ix + 1, periodX);
  const int y0 = Wrap(iy, periodY), y1 = Wrap(iy + 1, periodY);
  const float u = Fade(dx), v = Fade(dy);
  const float a = Mix(Corner2(x0, y0, dx, dy, seed), Corner2(x1, y0, dx - 1, dy, seed), u);
  const float b = Mix(Corner2(x0, y1, dx, dy - 1, seed), Corner2(x1, y1, dx - 1, dy - 1, seed), u);
  // Unit gradients reach about 0.707 in two dimensions, so 1.41 stretches that to about 1.
  return std::clamp(Mix(a, b, v) * 1.41f, -1.f, 1.f);
}

float Noise3(float x, float y, float z, std::uint32_t seed, int periodZ) {
  const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
  const float dx = x - fx, dy = y - fy, dz = z - fz;
  const int z0 = Wrap(iz, periodZ), z1 = Wrap(iz + 1, periodZ);
  const float u = Fade(dx), v = Fade(dy), w = Fade(dz);
  auto layer = [&](int zi, float ddz) {
    const float a = Mix(Corner3(ix, iy, zi, dx, dy, ddz, seed), Corner3(ix + 1, iy, zi, dx - 1, dy, ddz, seed), u);
    const float b = Mix(Corner3(ix, iy + 1, zi, dx, dy - 1, ddz, seed),
                        Corner3(ix + 1, iy + 1, zi, dx - 1, dy - 1, ddz, seed), u);
    return Mix(a, b, v);
  };
  return std::clamp(Mix(layer(z0, dz), layer(z1, dz - 1), w), -1.f, 1.f);
}

// Periods double with the coordinates, so every octave repeats over the same original span; a
// period of 0 stays 0, meaning no tiling. Each octave shifts the seed to get its own pattern. At
// least one octave is needed, or total is zero. The final 1.6 is not clamped, so extremes can pass
// 1.
float Fbm(float x, float y, std::uint32_t seed, int octaves, int periodX, int periodY) {
  float sum = 0, amplitude = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * Noise(x, y, seed + static_cast<std::uint32_t>(i) * 101u, periodX, periodY);
    total += amplitude;
    amplitude *= 0.5f;
    x *= 2;
    y *= 2;
    periodX *= 2;
    periodY *= 2;
  }
  return sum / total * 1.6f;
}

float Fbm3(float x, float y, float z, std::uint32_t seed, int octaves, int periodZ) {
  float sum = 0, amplitude = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * Noise3(x, y, z, seed + static_cast<std::uint32_t>(i) * 101u, periodZ);
    total += amplitude;
    amplitude *= 0.5f;
    x *= 2;
    y *= 2;
    z *= 2;
    periodZ *= 2;
  }
  return sum / total * 1.6f;
}

// ---- signed distances ------------------------------------------------------------------

float SdCircle(P2 p, P2 centre, float radius) { return Length(p - centre) - radius; }

float SdBox(P2 p, P2 centre, P2 half, float round) {
  // The box is shrunk by round here and the distance reduced by round at the end, which rounds the
  // corners without moving the sides.
  const P2 d{std::abs(p.x - centre.x) - half.x + round, std::abs(p.y - centre.y) - half.y + round};
  const P2 outside{std::max(d.x, 0.f), std::max(d.y, 0.f)};
  return Length(outside) + std::min(std::max(d.x, d.y), 0.f) - round;
}

float SdSegment(P2 p, P2 a, P2 b, float radius) {
  const P2 pa = p - a, ba = b - a;
  const float len2 = ba.x * ba.x + ba.y * ba.y;
  // Clamping h keeps the nearest point between the ends; a zero-length segment becomes a circle
  // about a.
  const float h = len2 > 0 ? Clamp01((pa.x * ba.x + pa.y * ba.y) / len2) : 0;
  return Length(pa - ba * h) - radius;
}

float SdPolygon(P2 p, std::span<const P2> v) {
  const std::size_t n = v.size();
  // Too few corners reads as far outside, so nothing is covered.
  if (n < 3) return 1e9f;
  float d = 1e30f;
  bool inside = false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const P2 e = v[j] - v[i], w = p - v[i];
    const float len2 = e.x * e.x + e.y * e.y;
    const float h = len2 > 0 ? Clamp01((w.x * e.x + w.y * e.y) / len2) : 0;
    const P2 q = w - e * h;
    d = std::min(d, q.x * q.x + q.y * q.y);
    // Each edge crossed by a horizontal line through p, on one side of it, flips inside. The test
    // includes one end's height and excludes the other's, so a corner level with p is not counted
    // twice. Either winding works.
    const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) inside = !inside;
  }
  return inside ? -std::sqrt(d) : std::sqrt(d);
}

float SdPolygon(P2 p, std::initializer_list<P2> corners) {
  return SdPolygon(p, std::span<const P2>(corners.begin(), corners.size()));
}

// ---- colour ramps ----------------------------------------------------------------------

Rgba Ramp(std::initializer_list<Stop> stops, float t) {
  const Stop* prev = stops.begin();
  if (t <= prev->at) return prev->colour;
  for (const Stop* s = stops.begin() + 1; s != stops.end(); ++s) {
    // Stops must be in rising order and at least one given. Here t is already above prev->at, so
    // two stops at the same place give a hard step, not a division by zero.
    if (t <= s->at) return Mix(prev->colour, s->colour, (t - prev->at) / (s->at - prev->at));
    prev = s;
  }
  return prev->colour;
}

// At t = 0.575, midway between the stops at 0.45 and 0.70, the colour is about (0.925, 0.45,
// 0.115).
Rgba Fire(float t) {
  return Ramp({{0.00f, {0.00f, 0.00f, 0.00f, 0}},
               {0.20f, {0.35f, 0.05f, 0.01f, 0}},
               {0.45f, {0.85f, 0.28f, 0.05f, 0}},
               {0.70f, {1.00f, 0.62f, 0.18f, 0}},
               {0.88f, {1.00f, 0.88f, 0.55f, 0}},
               {1.00f, {1.00f, 1.00f, 0.92f, 0}}},
              t);
}
