// Inside the world's game: the steps of the mission start and the frame update that live
// in their own files.
#pragma once
#include "core/math.h"

// Grass, snow and rain from the mission values (each nothing when its count is 0).
void BuildGrass();
void BuildSnow();
void SeedRain();
void FreeWeather();

// Terrain and sky layers, rain, snow, buildings, environment objects, dynamic lights.
void AnimateScenery(float dt);
// Right after the walk: maybe a new bolt, while it rains and none was there.
void MaybeStartLightning(bool boltWasThere);

// The projectiles of sprite list 3 against aircraft, buildings and scenery.
void ResolveHits(float dt);
// The march of a hit test: whether one of the samples p + k × step, k = 1 to n, lies in the
// sphere, n = |s| ÷ (stepFactor × radius) rounded (at least 1), step = s shortened to the
// radius. And a cheap bound in front of it: true only when no rounding of the march could
// reach the sphere.
bool MarchReaches(const Vector3& p, const Vector3& s, const Vector3& centre, float radius, float stepFactor);
bool MarchSurelyMisses(const Vector3& p, const Vector3& s, const Vector3& centre, float radius);
// The same bound with what depends on the shot alone worked out once for all its targets.
struct MarchBound {
  MarchBound() = default;
  MarchBound(const Vector3& p, const Vector3& s);
  bool SurelyMisses(const Vector3& centre, float radius) const;

  double px = 0, py = 0, pz = 0, sx = 0, sy = 0, sz = 0;
  double ss = 0;     // |s|²
  double pSize = 0;  // |p|₁
};

// The triangles of a mesh slot's system copy hit by the ray, first in index order; false
// when none is (or the slot has no system copy). point: where the ray's line meets it.
bool FirstFaceHit(int slot, const Vector3& origin, const Vector3& direction, Vector3& point);
// The shared smoke timer and the bombers' rocking back to their starting values.
void ResetSceneryAnimation();
