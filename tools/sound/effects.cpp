// The game's sound effects, one recipe each. Reports are built from a few layers (a
// pitched thump, a band-passed crack, a low-passed tail); loops are built so that every
// tone has a whole number of cycles in the loop and everything added wraps round, with
// filters run round the loop twice, so the end runs into the start without a click.
#include <algorithm>
#include <array>

#include "sound.h"

namespace synth {

namespace {

// Renders each effect from code alone: noise and sines are shaped by decay curves, filtered,
// summed into a buffer and usually squeezed by Saturate. One-shot sounds add layers without
// wrapping and mostly end in FadeOut, while loops use wrapped mixing, FilterLoop and whole cycle
// counts. Every maker that needs noise starts its own Rng from its own seed, so editing one recipe
// leaves the others unchanged, but an extra draw early in a recipe shifts all its later ones. The
// table returned at the end ties the makers to their effect names.
constexpr float R = kEffectRate;

// The buffer starts at zero, so layers can be added straight into it. The length is truncated to
// whole samples.
Buffer Seconds(float s) { return Buffer(static_cast<std::size_t>(s * R)); }
// Truncates, so the sample found can lie a fraction before the asked time. Callers that subtract
// the start again may see a tiny negative t, which Strike and Clamp01 turn into 0.
long At(float seconds) { return static_cast<long>(seconds * R); }
float T(std::size_t i) { return static_cast<float>(i) / R; }

// ---------------------------------------------------------------------------------------
// Reports.

struct Shot {
  // Each tau is the time in which a layer falls to about 37 percent. thumpHz is the pitch the
  // thump settles on, not the one it starts with.
  float thumpHz, thumpTau, thumpGain;
  float crackHz, crackQ, crackTau, crackGain;
  float tailHz, tailTau, tailGain;
  float seconds;
};

Buffer RenderShot(const Shot& s, Rng& rng) {
  Buffer out = Seconds(s.seconds);
  Biquad crack = Biquad::BandPass(R, s.crackHz, s.crackQ);
  Biquad tail = Biquad::LowPass(R, s.tailHz);
  float phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float t = T(i);
    const float noise = rng.Noise();
    // The pitch starts at 2.5 times thumpHz and drops within a few hundredths of a second, for 110
    // Hz from about 275. Because it changes, the phase is summed step by step; computing the sine
    // from t times the current pitch would bend the tone wrongly.
    phase += kTwoPi * s.thumpHz * (1 + 1.5f * Decay(t, 0.012f)) / R;
    // A burst of raw noise lasting 1.5 ms gives the report its hard edge, which the filtered
    // layers are too slow to supply.
    const float click = t < 0.0015f ? noise * (1 - t / 0.0015f) : 0;
    out[i] = s.thumpGain * std::sin(phase) * Decay(t, s.thumpTau) + s.crackGain * crack(noise) * Decay(t, s.crackTau) +
             s.tailGain * tail(noise) * Decay(t, s.tailTau) + 0.5f * click;
  }
  return out;
}

// Volleys: the same report at each start time, a little different each time.
Buffer Volley(const Shot& shot, std::initializer_list<float> starts, std::uint32_t seed) {
  Rng rng(seed);
  // The last start is taken as the latest one, so starts must be non-empty and in rising order.
  // For the twin gun that gives 0.36 + 0.05 = 0.41 s, just enough for the second report to ring
  // out.
  Buffer out = Seconds(shot.seconds + *std::prev(starts.end()));
  float gain = 1;
  for (float start : starts) {
    // All reports draw on the same rng one after another, which is what makes each one's noise
    // different.
    Mix(out, RenderShot(shot, rng), At(start), gain, false);
    gain *= 0.88f;
  }
  // Overlapping reports can add up past full scale, and tanh bends them back under 1. The fade
  // comes afterwards so that the very last sample is exactly zero.
  for (float& x : out) x = Saturate(1.5f * x);
  FadeOut(out, R, 0.05f);
  return out;
}

constexpr Shot kTwinGun = {110, 0.025f, 0.8f, 1800, 0.9f, 0.018f, 2.2f, 900, 0.09f, 0.7f, 0.36f};
constexpr Shot kHeavyTwin = {80, 0.04f, 1.0f, 1300, 0.8f, 0.025f, 2.0f, 700, 0.14f, 0.8f, 0.5f};
constexpr Shot kSingleGun = {95, 0.03f, 0.9f, 2200, 1.2f, 0.02f, 2.4f, 1100, 0.12f, 0.7f, 0.45f};
constexpr Shot kCannon = {55, 0.18f, 1.4f, 900, 0.7f, 0.04f, 2.2f, 400, 0.45f, 1.1f, 1.4f};
// The rotary rounds are kept short because they pile up: at 100 rounds a second, 0.08 s means
// about 8 sounding at once, and the heavier round gives 0.1 s times 70, or 7.
constexpr Shot kRotaryRound = {160, 0.008f, 0.5f, 2600, 1.0f, 0.006f, 1.6f, 1500, 0.02f, 0.35f, 0.08f};
constexpr Shot kHeavyRotaryRound = {110, 0.012f, 0.7f, 1700, 0.9f, 0.009f, 1.8f, 1000, 0.03f, 0.45f, 0.1f};

Buffer MakeGunfire() { return Volley(kTwinGun, {0, 0.05f}, 1); }
Buffer MakeGunfire2() { return Volley(kHeavyTwin, {0, 0.035f}, 2); }
Buffer MakeGunfire3() { return Volley(kSingleGun, {0}, 3); }
Buffer MakeCannon() {
  Buffer out = Volley(kCannon, {0}, 4);
  // A second, longer fade on top of the one in Volley, since the cannon's tail decays with a tau
  // of 0.45 s and is still audible when its 1.4 s run out.
  FadeOut(out, R, 0.3f);
  return out;
}

// A rotary gun: its rounds at a fixed rate and the whine of its motor. The loop holds a
// whole number of rounds and of motor cycles.
struct RotaryGun {
  // A reference, so the Shot must outlive the gun. The two guns below point at constants that live
  // as long as the program.
  const Shot& round;
  int roundsPerSecond;
  int motorHz;
};
constexpr RotaryGun kMediumRotary = {kRotaryRound, 100, 420};  // gun 5: 6000 a minute
constexpr RotaryGun kBigRotary = {kHeavyRotaryRound, 70, 300};  // gun 6: 4200 a minute

// pitch multiplies hzAt0 and level scales the sum, both as functions of the time in seconds. They
// are plain function pointers, so only lambdas without captures can be passed. The overtones are
// multiples of the one running phase and therefore stay locked to it while the pitch falls.
void AddMotor(Buffer& out, float hzAt0, float (*pitch)(float), float (*level)(float)) {
  float phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float t = T(i);
    phase += kTwoPi * hzAt0 * pitch(t) / R;
    out[i] += level(t) * (0.06f * std::sin(phase) + 0.03f * std::sin(2 * phase) + 0.015f * std::sin(3 * phase));
  }
}

Buffer RotaryLoop(const RotaryGun& gun, std::uint32_t seed) {
  Rng rng(seed);
  // One second exactly, so that whole numbers of rounds and motor hertz are also whole counts per
  // loop. Another length would need both counts scaled.
  Buffer out = Seconds(1.0f);
  const long n = static_cast<long>(out.size());
  for (int k = 0; k < gun.roundsPerSecond; ++k) {
    // Multiplying before dividing keeps rounding from building up over the loop. The jitter of up
    // to 4 samples stops the rounds from sounding like a pure tone; it can push the first round
    // below 0, where the wrapped Mix puts it at the end.
    const long at = k * n / gun.roundsPerSecond + static_cast<long>(rng.Range(-4, 4));
    Mix(out, RenderShot(gun.round, rng), at, rng.Range(0.8f, 1.0f), true);
  }
  AddMotor(out, static_cast<float>(gun.motorHz), [](float) { return 1.0f; }, [](float) { return 1.0f; });
  // Belt and breech rattle.
  Buffer rattle = out;
  // The copy only supplied the size; every sample is overwritten with noise here.
  for (float& x : rattle) x = rng.Noise() * 0.05f;
  FilterLoop(rattle, Biquad::BandPass(R, 3500, 1.5f));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = Saturate(1.3f * (out[i] + rattle[i]));
  return out;
}

// The same gun letting go: the rounds come ever slower and the motor winds down.
Buffer RotaryRunDown(const RotaryGun& gun, std::uint32_t seed) {
  Rng rng(seed);
  Buffer out = Seconds(1.3f);
  float t = 0;
  float gain = 1;
  while (true) {
    // The rate decays from full speed and firing ends below 7 a second. From 100 a second that
    // point comes at 0.2 * ln(100 / 7), about 0.53 s, which leaves the rest of the 1.3 s to the
    // motor. The cut-off also ends the loop, as the rate would otherwise never reach zero.
    const float rate = static_cast<float>(gun.roundsPerSecond) * std::exp(-t / 0.2f);
    if (rate < 7) break;
    Mix(out, RenderShot(gun.round, rng), At(t), gain, false);
    gain *= 0.97f;
    // The gap to the next round follows the current rate: 10 ms after the first round of a 100 a
    // second gun, and over 0.1 s near the end.
    t += 1 / rate;
  }
  // The barrels coast on after the last round: the motor's whine falls and fades.
  AddMotor(out, static_cast<float>(gun.motorHz), [](float s) { return 0.2f + 0.8f * std::exp(-s / 0.4f); },
           [](float s) { return 4 * std::exp(-s / 0.5f); });
  for (float& x : out) x = Saturate(1.3f * x);
  FadeOut(out, R, 0.2f);
  return out;
}

Buffer MakeMgMedLoop() { return RotaryLoop(kMediumRotary, 5); }
Buffer MakeMgMedRunDown() { return RotaryRunDown(kMediumRotary, 6); }
Buffer MakeMgBigLoop() { return RotaryLoop(kBigRotary, 7); }
Buffer MakeMgBigRunDown() { return RotaryRunDown(kBigRotary, 8); }

// ---------------------------------------------------------------------------------------
// Engines.

// Piston engines: one firing pulse per cylinder stroke, each a touch different in a
// pattern that repeats every turn, through an exhaust resonance. Firing rates are whole
// numbers of pulses per loop.
void AddPistonEngine(Buffer& loop, int pulsesPerLoop, int cylinders, float tone, Rng& rng) {
  // Pulses are gathered in a buffer of their own, so the filters below act on this engine only and
  // not on what the loop already holds. That lets two engines be added to one loop.
  Buffer pulses(loop.size());
  const long n = static_cast<long>(loop.size());
  std::vector<float> pattern(static_cast<std::size_t>(cylinders));
  for (float& p : pattern) p = rng.Range(0.6f, 1.0f);
  for (int k = 0; k < pulsesPerLoop; ++k) {
    const long at = k * n / pulsesPerLoop;
    // The strengths drawn above repeat every `cylinders` pulses, which gives the engine its uneven
    // lope instead of a flat buzz. cylinders must be above zero.
    const float gain = pattern[static_cast<std::size_t>(k % cylinders)];
    for (long i = 0; i < static_cast<long>(0.004f * R); ++i)
      pulses[static_cast<std::size_t>((at + i) % n)] += gain * (i == 0 ? 1.0f : 0.3f * rng.Noise()) *
                                                       Decay(static_cast<float>(i) / R, 0.0012f);
  }
  // Copied before the low pass, so that both filters work on the raw pulses. The second one is the
  // resonance, at 0.3 of tone: 270 Hz for a tone of 900.
  Buffer body = pulses;
  FilterLoop(pulses, Biquad::LowPass(R, tone, 1.3f));
  FilterLoop(body, Biquad::BandPass(R, tone * 0.3f, 2.0f));
  for (std::size_t i = 0; i < loop.size(); ++i) loop[i] += pulses[i] + 1.5f * body[i];
}

// Wind and mechanical hiss, filtered round the loop.
void AddHiss(Buffer& loop, Rng& rng, Biquad filter, float gain) {
  // FilterLoop takes its filter by value and settles it on a first pass, so the noise needs no
  // further care at the seam.
  Buffer hiss(loop.size());
  for (float& x : hiss) x = rng.Noise();
  FilterLoop(hiss, filter);
  for (std::size_t i = 0; i < loop.size(); ++i) loop[i] += gain * hiss[i];
}

// A tone of whole cycles in the loop: cycles per loop, level, optional tremolo cycles.
void AddLoopTone(Buffer& loop, int cycles, float gain, int tremoloCycles = 0, float tremoloDepth = 0) {
  // The phase comes from the position in the loop rather than a running sum, so no error builds up
  // before the seam. The pitch is cycles divided by the loop's seconds: 95 cycles in 2 s give 47.5
  // Hz. With the default depth the tremolo factor is 1.
  const float n = static_cast<float>(loop.size());
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const float u = static_cast<float>(i) / n;
    const float tremolo = 1 + tremoloDepth * std::sin(kTwoPi * static_cast<float>(tremoloCycles) * u);
    loop[i] += gain * tremolo * std::sin(kTwoPi * static_cast<float>(cycles) * u);
  }
}

// Propeller throb: the whole loop swells at the blade rate.
void Throb(Buffer& loop, int cycles, float depth) {
  // Multiplies what the loop holds at the time of the call, so order matters: the engines call it
  // before AddHiss, and the hiss stays steady under the throb. A whole number of cycles keeps the
  // swell continuous at the seam.
  const float n = static_cast<float>(loop.size());
  for (std::size_t i = 0; i < loop.size(); ++i)
    loop[i] *= 1 + depth * std::sin(kTwoPi * static_cast<float>(cycles) * static_cast<float>(i) / n);
}

Buffer MakeFighterEngine() {  // a V12 at cruise, 2 s
  Rng rng(11);
  Buffer loop = Seconds(2.0f);
  AddPistonEngine(loop, 190, 12, 900, rng);  // 95 firings a second
  AddLoopTone(loop, 95, 0.15f);
  Throb(loop, 70, 0.25f);
  AddHiss(loop, rng, Biquad::LowPass(R, 1800), 0.08f);
  for (float& x : loop) x = Saturate(2 * x);
  return loop;
}

Buffer MakeBomberEngines() {  // two pairs of radials a hair apart, beating; 3 s
  Rng rng(12);
  Buffer loop = Seconds(3.0f);
  // 164 against 166 pulses drift through each other twice per loop, and the hum's 2 tremolo cycles
  // below keep to the same pace. The difference must stay a whole number for the beat to close at
  // the seam.
  AddPistonEngine(loop, 164, 9, 500, rng);
  AddPistonEngine(loop, 166, 9, 460, rng);
  AddLoopTone(loop, 82, 0.2f, 2, 0.3f);  // the deep hum, 27.3 Hz
  AddLoopTone(loop, 164, 0.1f);
  Throb(loop, 110, 0.2f);
  AddHiss(loop, rng, Biquad::LowPass(R, 350), 0.5f);
  for (float& x : loop) x = Saturate(2 * x);
  return loop;
}

// Rotor blades slapping the air, a turbine whine and the tail rotor's buzz; 2 s.
Buffer Helicopter(int slapsPerLoop, float slapHz, float thudHz, int whineCycles, int tailCycles, std::uint32_t seed) {
  Rng rng(seed);
  Buffer loop = Seconds(2.0f);
  const long n = static_cast<long>(loop.size());
  for (int k = 0; k < slapsPerLoop; ++k) {
    // A slap lasts longer than the gap to the next one: 34 in 2 s come every 59 ms against 90 ms
    // of sound. Slaps therefore overlap, and those at the end run on into the start.
    Buffer slap = Seconds(0.09f);
    Biquad band = Biquad::BandPass(R, slapHz, 0.8f);
    // Every second slap is a little weaker, so the beat does not sound mechanical.
    const float gain = k % 2 ? 0.85f : 1.0f;
    for (std::size_t i = 0; i < slap.size(); ++i) {
      const float t = T(i);
      slap[i] = gain * (band(rng.Noise()) * 2.5f * Decay(t, 0.012f) + std::sin(kTwoPi * thudHz * t) * Decay(t, 0.025f));
    }
    Mix(loop, slap, k * n / slapsPerLoop, 1, true);
  }
  AddLoopTone(loop, whineCycles, 0.03f, 3, 0.3f);
  AddLoopTone(loop, 2 * whineCycles, 0.012f);
  // Five harmonics, each weaker in proportion to its number, make a buzz. For 170 cycles in 2 s
  // they lie at 85, 170, 255, 340 and 425 Hz.
  for (int h = 1; h <= 5; ++h) AddLoopTone(loop, tailCycles * h, 0.05f / static_cast<float>(h));
  AddHiss(loop, rng, Biquad::LowPass(R, 2000), 0.05f);
  for (float& x : loop) x = Saturate(1.5f * x);
  return loop;
}

Buffer MakeHelicopter() { return Helicopter(34, 500, 70, 2300, 170, 13); }
Buffer MakeHelicopter2() { return Helicopter(43, 420, 60, 1860, 150, 14); }

Buffer MakeJet() {  // 3 s: roar, rumble and the turbine's whine
  Rng rng(15);
  Buffer loop = Seconds(3.0f);
  AddHiss(loop, rng, Biquad::LowPass(R, 1200, 0.7f), 0.6f);
  AddHiss(loop, rng, Biquad::LowPass(R, 150, 0.9f), 1.6f);
  AddHiss(loop, rng, Biquad::BandPass(R, 3000, 1.0f), 0.15f);
  AddLoopTone(loop, 7200, 0.03f, 1, 0.2f);   // 2400 Hz
  AddLoopTone(loop, 10800, 0.012f);          // 3600 Hz
  for (float& x : loop) x = Saturate(1.2f * x);
  return loop;
}

Buffer MakeAlienHum() {  // 4 s: beating low tones, a warbling whistle, a shimmer
  Rng rng(16);
  Buffer loop = Seconds(4.0f);
  const float n = static_cast<float>(loop.size());
  AddLoopTone(loop, 440, 0.25f, 30, 0.5f);  // 110 Hz, ring-modulated at 7.5 Hz
  AddLoopTone(loop, 442, 0.25f);            // 110.5 Hz: slow beating
  AddLoopTone(loop, 659, 0.1f, 6, 0.6f);
  AddLoopTone(loop, 220, 0.2f);
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const float u = static_cast<float>(i) / n;
    // A whistle of 3520 cycles in 4 s, or 880 Hz, whose phase swings by 6 radians twice per loop.
    // That moves the pitch by 6 * 2 / 4 = 3 Hz either way. Both counts are whole, so the warble
    // closes at the seam too.
    loop[i] += 0.07f * std::sin(kTwoPi * 3520 * u + 6 * std::sin(kTwoPi * 2 * u));
  }
  Buffer shimmer(loop.size());
  for (float& x : shimmer) x = rng.Noise();
  FilterLoop(shimmer, Biquad::BandPass(R, 3000, 3));
  for (std::size_t i = 0; i < loop.size(); ++i)
    loop[i] += 0.2f * shimmer[i] * (0.5f + 0.5f * std::sin(kTwoPi * 6 * static_cast<float>(i) / n));
  return loop;
}

// ---------------------------------------------------------------------------------------
// Ordnance and weather.

Buffer MakeExplosion() {
  Rng rng(21);
  Buffer out = Seconds(3.0f);
  Biquad body = Biquad::LowPass(R, 4000, 0.8f);
  Biquad rumble = Biquad::LowPass(R, 110, 0.9f);
  float phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float t = T(i);
    // The blast darkens from 4000 Hz towards 250; at 0.25 s it is near 1630. New coefficients
    // every 64 samples are frequent enough for a smooth sweep and spare the sine and cosine per
    // sample. Retune keeps the filter's memory, whereas assigning a new filter would click.
    if (i % 64 == 0) body.Retune(Biquad::LowPass(R, 250 + 3750 * Decay(t, 0.25f), 0.8f));
    const float noise = rng.Noise();
    // The boom falls from 90 Hz to 45, again with a summed phase because the pitch moves.
    phase += kTwoPi * (45 + 45 * Decay(t, 0.08f)) / R;
    out[i] = noise * Decay(t, 0.008f) + 1.2f * body(noise) * Strike(t, 0.003f, 0.35f) +
             5.0f * rumble(noise) * Strike(t, 0.02f, 1.0f) + 0.6f * std::sin(phase) * Strike(t, 0.005f, 0.4f);
  }
  // Debris crackling, thinning out.
  for (int k = 0; k < 60; ++k) {
    // The power bunches the crackles early: a draw of 0.5 gives 0.1 + 1.1 * 0.287, about 0.42 s.
    // The latest possible time is 1.2 s, so the factor 1.3 - at below fades the late ones yet
    // never turns negative.
    const float at = 0.1f + 1.1f * std::pow(rng.Uniform(), 1.8f);
    Buffer crackle = Seconds(0.01f);
    Biquad band = Biquad::BandPass(R, rng.Range(1500, 5000), 2);
    for (std::size_t i = 0; i < crackle.size(); ++i) crackle[i] = band(rng.Noise()) * Decay(T(i), 0.002f);
    Mix(out, crackle, At(at), rng.Range(0.3f, 1.0f) * (1.3f - at), false);
  }
  for (float& x : out) x = Saturate(1.3f * x);
  FadeOut(out, R, 0.4f);
  return out;
}

Buffer MakeBombWhistle() {
  Rng rng(22);
  Buffer out = Seconds(2.2f);
  float phase = 0;
  Biquad air = Biquad::BandPass(R, 1900, 6);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float t = T(i);
    // The release: a thud and a metallic click.
    float x = 0.8f * std::sin(kTwoPi * 90 * t) * Decay(t, 0.03f) +
              0.3f * (std::sin(kTwoPi * 1200 * t) + std::sin(kTwoPi * 2900 * t)) * Decay(t, 0.015f);
    // The whistle has its own clock, starting 0.15 s in so that the release is heard alone first.
    const float w = t - 0.15f;
    if (w > 0) {
      // Falls from 1900 Hz to roughly 780 by the end, with a wobble of 1 percent six times a
      // second. The narrow air filter is retuned to the same pitch, so the rush of air follows the
      // tone.
      const float hz = (650 + 1250 * std::exp(-w / 0.9f)) * (1 + 0.01f * std::sin(kTwoPi * 6 * w));
      if (i % 32 == 0) air.Retune(Biquad::BandPass(R, hz, 6));
      phase += kTwoPi * hz / R;
      // Rises over 0.3 s and falls over the last 0.4 s. The 2.2 must match the buffer's length,
      // because this ramp takes the place of a FadeOut.
      const float level = Clamp01(w / 0.3f) * Clamp01((2.2f - t) / 0.4f);
      x += level * (0.45f * std::sin(phase) + 1.2f * air(rng.Noise()));
    }
    out[i] = x;
  }
  return out;
}

Buffer MakeMissileLaunch() {
  Rng rng(23);
  Buffer out = Seconds(1.8f);
  Biquad roar = Biquad::LowPass(R, 3000, 0.8f);
  Biquad hiss = Biquad::HighPass(R, 4000);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float t = T(i);
    if (i % 64 == 0) roar.Retune(Biquad::LowPass(R, 1200 + 1800 * Decay(t, 0.4f), 0.8f));
    const float noise = rng.Noise();
    // Up in 50 ms, full until 0.6 s, then decaying. At the end, 1.2 s into the decay, about 7
    // percent is left for the fade to remove.
    const float level = Clamp01(t / 0.05f) * (t < 0.6f ? 1.0f : Decay(t - 0.6f, 0.45f));
    out[i] = noise * Decay(t, 0.008f) + 0.7f * std::sin(kTwoPi * 80 * t) * Decay(t, 0.05f) +
             level * (1.4f * roar(noise) + 0.25f * hiss(noise));
  }
  for (int k = 0; k < 40; ++k) {  // sputter
    const long at = At(rng.Range(0.05f, 0.9f));
    // Three samples of noise make a bare tick, with no filter or envelope needed.
    Buffer pop(3);
    for (float& x : pop) x = rng.Noise();
    Mix(out, pop, at, 0.4f, false);
  }
  FadeOut(out, R, 0.2f);
  return out;
}

// A struck metal part: inharmonic partials dying fast.
void AddClank(Buffer& out, float at, std::initializer_list<float> partials, float tau, float gain, Rng& rng) {
  // Six times tau leaves the slowest partial at a quarter of a percent, so cutting it there makes
  // no click.
  Buffer clank = Seconds(tau * 6);
  float k = 1;
  for (float hz : partials) {
    // Higher partials are both weaker and shorter: k runs 1, 1.6, 2.2, 2.8, so the fourth starts
    // at 0.36 of the first's level and dies 2.8 times as fast.
    for (std::size_t i = 0; i < clank.size(); ++i) clank[i] += std::sin(kTwoPi * hz * T(i)) * Decay(T(i), tau / k) / k;
    k += 0.6f;
  }
  // A short burst of noise for the contact itself; the second test guards clanks shorter than 30
  // samples.
  for (std::size_t i = 0; i < 30 && i < clank.size(); ++i) clank[i] += rng.Noise() * (1 - static_cast<float>(i) / 30);
  Mix(out, clank, At(at), gain, false);
}

Buffer MakeMissileReload() {
  Rng rng(24);
  Buffer out = Seconds(0.65f);
  AddClank(out, 0, {540, 1370, 2480, 3900}, 0.04f, 0.8f, rng);
  Biquad slide = Biquad::BandPass(R, 1800, 2);
  for (std::size_t i = At(0.12f); i < static_cast<std::size_t>(At(0.38f)); ++i) {
    // u runs from 0 to 1 over the slide, and sin(pi * u) is zero at both ends, so it enters and
    // leaves silently. The 0.26 is 0.38 - 0.12 and must change with them.
    const float u = (T(i) - 0.12f) / 0.26f;
    out[i] += 0.8f * slide(rng.Noise()) * std::sin(kPi * u);
  }
  AddClank(out, 0.45f, {1900, 3700, 5200}, 0.015f, 0.9f, rng);
  AddClank(out, 0.5f, {2400, 4100}, 0.01f, 0.4f, rng);
  return out;
}

// Thunder: a rumble of low noise shaped by swells at given times (time, width, height).
struct Swell {
  float at, width, height;
};
Buffer Thunder(float seconds, bool crack, std::initializer_list<Swell> swells, std::uint32_t seed) {
  Rng rng(seed);
  Buffer out = Seconds(seconds);
  Biquad low = Biquad::LowPass(R, 160, 0.9f);
  Biquad mid = Biquad::BandPass(R, 320, 0.8f);
  Biquad bright = Biquad::HighPass(R, 800);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float t = T(i);
    const float noise = rng.Noise();
    float level = 0;
    // Each swell is a bell curve centred on its time, down to 37 percent at one width to either
    // side. Overlapping swells add up.
    for (const Swell& s : swells) level += s.height * std::exp(-((t - s.at) * (t - s.at)) / (s.width * s.width));
    level *= Decay(t, seconds * 0.45f);
    out[i] = level * (4.0f * low(noise) + 0.8f * mid(noise));
    // Three cracks at 0, 0.09 and 0.21 s. Decay gives 0 for negative times, so the later two stay
    // silent until their moment.
    if (crack) out[i] += 1.2f * bright(noise) * (Decay(t, 0.04f) + 0.5f * Decay(t - 0.09f, 0.03f) + 0.3f * Decay(t - 0.21f, 0.05f));
  }
  for (float& x : out) x = Saturate(1.5f * x);
  FadeOut(out, R, 0.6f);
  return out;
}

Buffer MakeThunderNear() {
  return Thunder(4.5f, true,
                 {{0.15f, 0.15f, 1.0f}, {0.7f, 0.3f, 0.8f}, {1.4f, 0.4f, 0.6f}, {2.2f, 0.5f, 0.5f}, {3.1f, 0.6f, 0.4f}},
                 25);
}
Buffer MakeThunderRoll() {
  return Thunder(5.5f, false,
                 {{0.4f, 0.3f, 0.5f}, {1.2f, 0.35f, 1.0f}, {2.0f, 0.5f, 0.7f}, {3.1f, 0.5f, 0.6f}, {4.0f, 0.6f, 0.35f}}, 26);
}

Buffer MakeRain() {  // 4 s: a hiss, a low downpour and many drops, all round the loop
  Rng rng(27);
  Buffer loop = Seconds(4.0f);
  AddHiss(loop, rng, Biquad::HighPass(R, 1500), 0.15f);
  AddHiss(loop, rng, Biquad::LowPass(R, 7000), 0.06f);
  AddHiss(loop, rng, Biquad::LowPass(R, 400), 0.4f);
  for (int k = 0; k < 1200; ++k) {
    Buffer drop = Seconds(0.004f);
    Biquad band = Biquad::BandPass(R, rng.Range(2000, 6000), 1.5f);
    for (std::size_t i = 0; i < drop.size(); ++i) drop[i] = band(rng.Noise()) * Decay(T(i), 0.0008f);
    // The start may fall anywhere in the loop; a drop that crosses the end carries on at the
    // beginning.
    Mix(loop, drop, static_cast<long>(rng.Uniform() * static_cast<float>(loop.size())), rng.Range(0.1f, 0.6f), true);
  }
  for (int k = 0; k < 80; ++k) {  // heavier drips off the gun's shield
    Buffer drip = Seconds(0.04f);
    const float hz = rng.Range(1500, 3000);
    // The factor on the time makes each drip chirp slightly upwards, by about 2 percent over its
    // 40 ms.
    for (std::size_t i = 0; i < drip.size(); ++i) drip[i] = std::sin(kTwoPi * hz * (1 + 0.3f * T(i)) * T(i)) * Decay(T(i), 0.008f);
    Mix(loop, drip, static_cast<long>(rng.Uniform() * static_cast<float>(loop.size())), rng.Range(0.05f, 0.2f), true);
  }
  return loop;
}

// ---------------------------------------------------------------------------------------
// Menu, cheats and the intro.

Buffer Blip(float seconds, std::initializer_list<float> partials, float tau, float clickGain, std::uint32_t seed) {
  Rng rng(seed);
  Buffer out = Seconds(seconds);
  Biquad click = Biquad::HighPass(R, 3000);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float t = T(i);
    float x = clickGain * click(rng.Noise()) * Decay(t, 0.002f);
    // The 1 ms attack keeps the tones from starting with a second click beside the noise one.
    for (float hz : partials) x += std::sin(kTwoPi * hz * t) * Strike(t, 0.001f, tau);
    out[i] = x;
  }
  FadeOut(out, R, 0.01f);
  return out;
}

Buffer MakeButtonSelect() { return Blip(0.12f, {1320, 1980}, 0.025f, 0.6f, 31); }
Buffer MakeButtonMove() { return Blip(0.06f, {2640}, 0.01f, 0.3f, 32); }

// Bells struck one after the other: MIDI notes, 70 ms apart.
Buffer Chimes(std::initializer_list<int> notes, float brightness) {
  Buffer out = Seconds(1.0f);
  constexpr std::array<float, 5> ratio = {1, 2.0f, 3.0f, 4.2f, 5.4f};
  constexpr std::array<float, 5> level = {1, 0.5f, 0.3f, 0.2f, 0.1f};
  constexpr std::array<float, 5> tau = {0.5f, 0.3f, 0.2f, 0.12f, 0.08f};
  float start = 0;
  for (int note : notes) {
    const float hz = MidiHz(static_cast<float>(note));
    // Every bell rings to the end of the buffer over those before it, so the four notes, started
    // at 0 to 0.21 s, blend into a chord.
    for (std::size_t i = static_cast<std::size_t>(At(start)); i < out.size(); ++i) {
      const float t = T(i) - start;
      for (std::size_t p = 0; p < ratio.size(); ++p)
        out[i] += std::pow(level[p], 1 / brightness) * std::sin(kTwoPi * hz * ratio[p] * t) * Strike(t, 0.002f, tau[p]);
    }
    start += 0.07f;
  }
  FadeOut(out, R, 0.1f);
  return out;
}

Buffer MakeCheatOn() { return Chimes({84, 88, 91, 96}, 1.0f); }
Buffer MakeCheatOff() { return Chimes({91, 87, 84, 79}, 0.6f); }

// Brass: a band-limited saw whose filter opens as the note speaks.
void AddBrass(Buffer& out, float start, float seconds, int note, float gain) {
  const float hz = MidiHz(static_cast<float>(note));
  Biquad filter = Biquad::LowPass(R, hz * 2);
  const auto first = static_cast<std::size_t>(At(start));
  const auto end = std::min(out.size(), static_cast<std::size_t>(At(start + seconds + 0.15f)));
  for (std::size_t i = first; i < end; ++i) {
    const float t = T(i) - start;
    // The cutoff climbs from 2 to 8 times the note's pitch in 40 ms and sinks back, for note 67
    // from 784 Hz to 3136. Counting from `first` makes each note set its filter on its first
    // sample.
    if ((i - first) % 32 == 0) filter.Retune(Biquad::LowPass(R, hz * (2 + 6 * Strike(t, 0.04f, 0.3f))));
    float saw = 0;
    // Harmonics stop below half the sample rate, since higher ones would fold back as false tones.
    for (int h = 1; h <= 10 && hz * static_cast<float>(h) < R / 2; ++h)
      saw += std::sin(kTwoPi * hz * static_cast<float>(h) * t) / static_cast<float>(h);
    const float env = Clamp01(t / 0.02f) * (t > seconds ? Decay(t - seconds, 0.05f) : 0.8f + 0.2f * Decay(t, 0.1f));
    out[i] += gain * env * filter(saw);
  }
}

Buffer MakeMissionJingle() {
  Rng rng(33);
  Buffer out = Seconds(2.6f);
  struct Note {
    float at, seconds;
    int midi;
  };
  constexpr Note kFanfare[] = {{0, 0.11f, 67},     {0.15f, 0.11f, 67}, {0.30f, 0.11f, 67},
                               {0.45f, 0.28f, 72}, {0.8f, 0.14f, 67},  {0.98f, 0.18f, 72},
                               {1.2f, 1.0f, 76}};
  for (const Note& n : kFanfare) AddBrass(out, n.at, n.seconds, n.midi, 0.5f);
  // These two lie under the last fanfare note, making a C major chord of notes 60, 67 and 76 at
  // 1.2 s. Timpani and snare strike at the same moment, so the times have to move together.
  AddBrass(out, 1.2f, 1.0f, 60, 0.3f);
  AddBrass(out, 1.2f, 1.0f, 67, 0.3f);
  Biquad snare = Biquad::BandPass(R, 2000, 0.8f);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float t = T(i);
    // The roll flutters 25 times a second under the three pickup notes and stops as the first long
    // note enters.
    const float roll = t < 0.45f ? 0.15f * (0.6f + 0.4f * std::sin(kTwoPi * 25 * t)) : 0;
    out[i] += 0.6f * std::sin(kTwoPi * 98 * (t - 1.2f)) * Strike(t - 1.2f, 0.003f, 0.5f) +  // timpani
              (roll + (t >= 1.2f ? 0.5f * Decay(t - 1.2f, 0.15f) : 0)) * snare(rng.Noise());
  }
  FadeOut(out, R, 0.3f);
  return out;
}

// A distant heavy gun: a falling sub-bass boom, its blast and two echoes off the hills.
Buffer MakeIntroBoom() {
  Rng rng(34);
  Buffer boom = Seconds(3.5f);
  Biquad blast = Biquad::LowPass(R, 250);
  float phase = 0;
  for (std::size_t i = 0; i < boom.size(); ++i) {
    const float t = T(i);
    const float noise = rng.Noise();
    phase += kTwoPi * (30 + 60 * Decay(t, 0.15f)) / R;
    boom[i] = std::sin(phase) * Strike(t, 0.005f, 1.1f) + 2.0f * blast(noise) * Strike(t, 0.004f, 0.6f) +
              0.4f * noise * Decay(t, 0.003f);
  }
  Buffer out = boom;
  // The echoes are taken from the dry boom, not from `out`, so the second does not repeat the
  // first. The low pass dulls them as distance would, and whatever runs past 3.5 s is dropped by
  // Mix.
  Buffer echo = boom;
  FilterOnce(echo, Biquad::LowPass(R, 180));
  Mix(out, echo, At(0.25f), 0.35f, false);
  Mix(out, echo, At(0.55f), 0.2f, false);
  for (float& x : out) x = Saturate(1.4f * x);
  FadeOut(out, R, 0.5f);
  return out;
}

}  // namespace

// The table is built once, on the first call, and later calls return the same one. It holds the
// makers themselves, so nothing is rendered here. The last value is true for the makers above that
// build seamless loops and has to agree with how a maker treats its ends.
const std::vector<Effect>& Effects() {
  // Loudest first: reports and blasts near full scale, loops a little lower because many
  // of them sound at once, menu sounds gentle.
  static const std::vector<Effect> effects = {
      {"BEGINLEVEL", MakeMissionJingle, -2, false},
      {"BUM1", MakeIntroBoom, -1, false},
      {"CHEATACTIVE", MakeCheatOn, -4, false},
      {"CHEATDEACTIVE", MakeCheatOff, -4, false},
      {"RAIN1", MakeRain, -6, true},
      {"BOMBER", MakeBomberEngines, -6, true},
      {"BUTTON1", MakeButtonSelect, -6, false},
      {"BUTTON2", MakeButtonMove, -9, false},
      {"GUNFIRE", MakeGunfire, -1, false},
      {"GUNFIRE2", MakeGunfire2, -1, false},
      {"GUNFIRE3", MakeGunfire3, -1, false},
      {"CANNON1", MakeCannon, -0.5f, false},
      {"MG_MED1", MakeMgMedLoop, -2, true},
      {"MG_MED2", MakeMgMedRunDown, -2, false},
      {"MG_BIG1", MakeMgBigLoop, -1.5f, true},
      {"MG_BIG2", MakeMgBigRunDown, -1.5f, false},
      {"ABOUT", MakeAboutTune, -3, true},
      {"EXPLODE1", MakeExplosion, -0.5f, false},
      {"ME109", MakeFighterEngine, -6, true},
      {"HELICOPT", MakeHelicopter, -6, true},
      {"HELICOPT2", MakeHelicopter2, -6, true},
      {"ALIEN_FLY2", MakeAlienHum, -6, true},
      {"DROP_BOMB", MakeBombWhistle, -2, false},
      {"SU25FLY", MakeJet, -6, true},
      {"MISSILE", MakeMissileLaunch, -1, false},
      {"GROM1", MakeThunderNear, -1, false},
      {"GROM2", MakeThunderRoll, -1, false},
      {"MISSILE_LOAD", MakeMissileReload, -3, false},
  };
  return effects;
}

}  // namespace synth
