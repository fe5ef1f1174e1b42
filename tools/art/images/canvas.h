// Drawing kit of the image generator: float RGBA canvases, deterministic noise, signed
// distance shapes and colour ramps. Everything is a pure function of its arguments, so
// the generated art is the same on every build.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

constexpr float kTau = 6.2831853f;

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

constexpr Rgba operator+(Rgba p, Rgba q) { return {p.r + q.r, p.g + q.g, p.b + q.b, p.a + q.a}; }
constexpr Rgba operator*(Rgba p, float s) { return {p.r * s, p.g * s, p.b * s, p.a * s}; }
constexpr Rgba operator*(float s, Rgba p) { return p * s; }
constexpr Rgba Opaque(float r, float g, float b) { return {r, g, b, 1}; }
// An 8-bit-per-channel colour as the art is thought of, opaque.
constexpr Rgba Rgb8(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f, 1}; }

inline float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
inline float Mix(float a, float b, float t) { return a + (b - a) * t; }
inline Rgba Mix(Rgba a, Rgba b, float t) { return a + (b + a * -1.f) * t; }
inline float SmoothStep(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
// Coverage of a shape at signed distance d (negative inside) for a pixel of size px.
inline float Cover(float d, float px) { return Clamp01(0.5f - d / px); }

// Straight-alpha "over" compositing of src onto dst.
Rgba Over(Rgba dst, Rgba src);
// Desired displayed intensity → stored value, for surfaces that the game draws squared
// (the blend multiplies a texel by itself).
Rgba SquareRootOf(Rgba c);

class Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height, Rgba fill = {});
  int width() const { return width_; }
  int height() const { return height_; }
  Rgba& at(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  const Rgba& at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Rgba> pixels_;
};

// A rectangle of texels, as the sprite tables give them: left, top, width, height.
struct Rect {
  int x, y, w, h;
};

// Shader over a rectangle: (u, v) run from -1 to 1 across it (v downwards), px is the size
// of one pixel in those units. Returns the colour to put there.
using Shader = std::function<Rgba(float u, float v, float px)>;
enum class Blend { Replace, Over, Add, Max };
// Runs the shader on every pixel of the rectangle with n × n samples per pixel.
void Paint(Canvas& canvas, Rect rect, const Shader& shader, Blend blend = Blend::Replace,
           int samples = 2);
// Whole-canvas shorthand with (u, v) in 0..1 instead, for backgrounds.
void PaintUnit(Canvas& canvas, const std::function<Rgba(float u, float v, float px)>& shader,
               int samples = 2);

// Halves the canvas by 2 × 2 box filtering (odd sizes keep their last row or column).
Canvas Downsample(const Canvas& canvas);
// Every level down to 1 × 1, level 0 first.
std::vector<Canvas> MipChain(const Canvas& canvas);

// ---- noise ----------------------------------------------------------------------------

std::uint32_t Hash(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0, std::uint32_t d = 0);
// Uniform in 0..1.
float HashUnit(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0, std::uint32_t d = 0);
// Gradient noise in about -1..1. A non-zero period makes it tile along that axis.
float Noise(float x, float y, std::uint32_t seed, int periodX = 0, int periodY = 0);
float Noise3(float x, float y, float z, std::uint32_t seed, int periodZ = 0);
// Fractal sums of the above, scaled back to about -1..1; each octave doubles the
// frequency (and the periods).
float Fbm(float x, float y, std::uint32_t seed, int octaves, int periodX = 0, int periodY = 0);
float Fbm3(float x, float y, float z, std::uint32_t seed, int octaves, int periodZ = 0);

// ---- signed distances (negative inside) ------------------------------------------------

struct P2 {
  float x = 0, y = 0;
};
constexpr P2 operator+(P2 a, P2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr P2 operator-(P2 a, P2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr P2 operator*(P2 a, float s) { return {a.x * s, a.y * s}; }
inline float Length(P2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline P2 Rotate(P2 p, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

float SdCircle(P2 p, P2 centre, float radius);
float SdBox(P2 p, P2 centre, P2 half, float round = 0);
float SdSegment(P2 p, P2 a, P2 b, float radius);
// Any simple polygon, given by its corners in order.
float SdPolygon(P2 p, std::initializer_list<P2> corners);
float SdPolygon(P2 p, std::span<const P2> corners);

// ---- colour ramps ---------------------------------------------------------------------

struct Stop {
  float at;
  Rgba colour;
};
// Piecewise-linear colour along t, clamped to the first and last stop.
Rgba Ramp(std::initializer_list<Stop> stops, float t);

// Colour of something glowing hot, from t = 0 (embers) to 1 (white core); no alpha.
Rgba Fire(float t);
