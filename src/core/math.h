// Vectors and 4×4 matrices with the conventions the whole game is written in:
// left-handed coordinates, y up, row vectors (a point is v × M, and in A × B the transform
// A applies first), projection to x, y in -1..1 and z in 0..1.
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>

constexpr float kPi = 3.1415927f;

struct Vector2 {
  float x = 0, y = 0;
};

struct Vector3 {
  float x = 0, y = 0, z = 0;

  constexpr Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  friend constexpr Vector3 operator+(Vector3 a, const Vector3& b) { return a += b; }
  friend constexpr Vector3 operator-(Vector3 a, const Vector3& b) { return a -= b; }
  friend constexpr Vector3 operator*(Vector3 a, float s) { return a *= s; }
  friend constexpr Vector3 operator*(float s, Vector3 a) { return a *= s; }
  friend constexpr Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }
  friend constexpr bool operator==(const Vector3&, const Vector3&) = default;
};

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
};

constexpr float Vec3Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vector3 Vec3Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Vec3Length(const Vector3& v) { return std::sqrt(Vec3Dot(v, v)); }
// A zero vector stays zero.
Vector3 Vec3Normalize(const Vector3& v);

// 1 / sqrt(s) by the bit-pattern guess and one Newton step (within 0.2 % for s > 0). The
// game uses it where a rough length is enough: smoke trails, lens flares, lightning.
inline float InverseSqrtEstimate(float s) {
  const float y0 = std::bit_cast<float>(0x5F3759DFu - (std::bit_cast<std::uint32_t>(s) >> 1));
  return y0 * (1.5f - 0.5f * s * y0 * y0);
}

// m[row][col]; the translation is the fourth row.
struct Matrix {
  float m[4][4] = {};

  constexpr float& operator()(int row, int col) { return m[row][col]; }
  constexpr float operator()(int row, int col) const { return m[row][col]; }
  friend bool operator==(const Matrix&, const Matrix&) = default;
};

Matrix MatrixIdentity();
// a × b: a applies first.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
inline Matrix operator*(const Matrix& a, const Matrix& b) { return MatrixMultiply(a, b); }
// False (and out untouched) when m is singular; determinant, when asked, is always written.
bool MatrixInverse(Matrix& out, float* determinant, const Matrix& m);
Matrix MatrixTranspose(const Matrix& m);
Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixScaling(float sx, float sy, float sz);
// Rotations by angle radians, clockwise when looking along the axis towards the origin
// (the left-handed sense).
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
// Maps view-space z = zn to 0 and z = zf to 1.
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zn, float zf);

// (v, 1) × m, divided by the resulting w (left undivided when w is 0).
Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m);
// (v, 0) × m: directions, no translation.
Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m);
// (v, 0, 1) × m, divided by w.
Vector2 Vec2TransformCoord(const Vector2& v, const Matrix& m);
