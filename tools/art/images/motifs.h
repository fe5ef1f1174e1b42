// Motifs that several front-end pictures share: the FLAKTON wordmark, aircraft seen from
// below, searchlight beams and flak bursts. Internal to the generator.
#pragma once
#include "canvas.h"

// The wordmark "FLAKTON" as layers, for p in text units (capital height 1, top at y = 0).
struct Wordmark {
  float fill;     // coverage of the letters
  float outline;  // coverage of the dark rim round them
  float glow;     // soft halo outside, 0..1
  Rgba colour;    // chiselled metal of the letter faces
};
float WordmarkWidth();
Wordmark DrawWordmark(P2 p, float px);

// Distance to a bomber (kind 0) or fighter (kind 1) seen from below, nose towards
// `heading` (radians, 0 = up the picture), wingspan 2 × `span`.
float SdAircraft(P2 p, P2 centre, float span, float heading, int kind);

// Light of a searchlight beam from `foot` towards `angle` (0 = straight up), 0..1.
float Beam(P2 p, P2 foot, float angle, float width, float reach);

// A flak burst: dark puff `smoke` and its hot heart `flash`, both 0..1.
struct Burst {
  float smoke;
  float flash;
};
Burst FlakBurst(P2 p, P2 centre, float radius, std::uint32_t seed, float heat);
