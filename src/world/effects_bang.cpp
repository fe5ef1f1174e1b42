// The bangs, fire, sparks, impacts and splashes.
#include <new>

#include "world/effects.h"
#include "world/effects_local.h"

namespace {

constexpr std::uint32_t kBangColour = 0xFF505050u;
constexpr std::int32_t kBigBangSelector = 16;  // the big alien craft's type

}  // namespace

CBang::CBang(const Vector3& p, const Vector3& v, std::int32_t bangType, std::int32_t selector)
    : C3DSprite(KIND_BANG, p.x, p.y, p.z, v.x, v.y, v.z),
      type(bangType),
      timer(bangType == 0 ? 0.15f : 0.7f),
      growth(bangType == 0 ? 1.2f : 1.045f),
      sizeSelector(selector) {
  // Both stages start from this size. At 0.02 s a frame, type 0 grows on seven Moves, from 12 to
  // about 43 (1.2 to the 7th), and hands over on the eighth.
  const float bangSize = selector == kBigBangSelector ? 40.0f : 12.0f;
  SetLook(*this, {1, 0, RandomAgeRate(), bangSize, kBangColour, type == 0 ? 64 : 0, 192, 64, 64});
}

std::int32_t CBang::Move(float dt) {
  Drift(dt);
  timer -= dt;
  if (timer >= 0) {
    size *= growth;
    return 0;
  }
  // The second stage takes over at the current position, almost at rest, but at the selector's
  // starting size, not the size reached here. If its allocation fails, the bang just ends early.
  if (type == 0) {
    const float u = r(-1, 1);
    const float w = r(-1, 1);
    if (auto* next = new (std::nothrow) CBang(pos, {0.05f * u, 0.05f * w, 0}, 1, sizeSelector))
      AddToDisplayList(next, 1);
  }
  return 1;
}

CBang2::CBang2(const Vector3& p, const Vector3& v, std::int32_t markType, float creatorValue)
    : C3DSprite(KIND_BANG2, p.x, p.y, p.z, v.x, v.y, v.z),
      type(markType),
      spare(markType == 0 ? 1.1f : 1.0f),
      growth(markType == 0 ? 1.01f : 1.1f),
      value(creatorValue),
      delay(markType == 0 ? 0.5f : 1.0f) {
  if (type == 2) {
    SetLook(*this, {1, 0, RandomAgeRate(), 3, 0xFFF68506u, 133, 216, 40, 40});
    // The channels repeat the bytes of the colour above (F6, 85, 06), so the fade starts from the
    // look already on screen.
    a = 255, r = 246, g = 133, b = 6;
  } else {
    SetLook(*this, {1, 0, RandomAgeRate(), type == 0 ? 1.0f : 3.0f, 0xFFF0F0FFu, 128, 168, 48, 48});
    a = 255, r = 15, g = 15, b = 255;
  }
}

std::int32_t CBang2::Move(float dt) {
  Drift(dt);
  delay -= dt;
  if (delay >= 0) {
    size *= growth;
    return 0;
  }
  // The first channel to run out ends the mark. Type 1 fades for 255 / 85 = 3 s; type 2 ends when
  // red is gone, after 246 / 85, about 2.9 s. A scorch never changes its channels, so it never
  // ends here.
  if (a <= 0 || r <= 0 || g <= 0 || b <= 0) return 1;
  if (type == 1) {
    size *= growth;
    a -= 85 * dt, r -= 2 * dt, g -= 2 * dt, b -= 85 * dt;
  } else if (type == 2) {
    size *= growth;
    a -= 85 * dt, r -= 85 * dt, g -= 20 * dt, b -= 0.1f * dt;
  } else {
    return 0;  // a scorch mark keeps its last look
  }
  color = PackColour(a, r, g, b);
  return 0;
}

CFireBang::CFireBang(const Vector3& p, const Vector3& v, std::int32_t fireType)
    : C3DSprite(KIND_FIREBANG, p.x, p.y, p.z, v.x, v.y, v.z), type(fireType), burnTimer(fireType == 2 ? 5.0f : 0.1f) {
  SetLook(*this, {4, 16, 13, 10, 0xFFEEC25Eu, 0, 0, 64, 64});
}

std::int32_t CFireBang::Move(float dt) {
  Drift(dt);
  // Age counts cells: 16 cells at 13 per second take about 1.2 s. Type 2 starts again at cell 0
  // and is ended by burnTimer instead.
  age += dt * ageRate;
  if (age >= lifetime) {
    if (type != 2) return 1;
    age = 0;
  }
  if (type != 2) return 0;
  // The first step lasts 2.75 s of the 5 s and the next three 0.75 s each. Alpha drops together
  // with the colour.
  burnTimer -= dt;
  // Four steps darker over the burn.
  color = burnTimer > 2.25f ? 0xFFFFFFFFu : burnTimer > 1.5f ? 0xBDBDBDBDu : burnTimer > 0.75f ? 0x7E7E7E7Eu : 0x3F3F3F3Fu;
  return burnTimer < 0 ? 1 : 0;
}

CBulletHit::CBulletHit(const Vector3& p, const Vector3& v, std::int32_t hitType)
    : C3DSprite(KIND_BULLETHIT, p.x, p.y, p.z, v.x, v.y, v.z), type(hitType), height(hitType == 0 ? 1.5f : 0.1f) {
  if (type == 0) {
    SetLook(*this, {1, 10, 0, 0.2f, 0x0FFFFFFFu, 1, 1, 15, 31});
  } else {
    SetLook(*this, {1, 10, 0, 0.05f, 0x0FF0F0F0u, 16, 1, 31, 31});
  }
}

// Drift is not called, so the velocity given at construction has no effect. A type 0 column rises
// from 1.5 to about 2.55, then sinks to about 2.1 before it ends.
std::int32_t CBulletHit::Move(float dt) {
  life -= dt;
  if (life <= 0) return 1;
  riseTime -= dt;
  if (riseTime > 0) {
    size += 2.5f * dt;
    height += 5 * dt;
    return 0;
  }
  size -= 2.5f * dt;
  height -= 5 * dt;
  // Rounded to whole colour steps each frame: with dt 0.01, 2.55 becomes 3. PackColour turns a
  // channel below 0 into 0.
  const auto fade = std::int32_t(std::lround(255 * dt));
  red -= fade, green -= fade, blue -= fade;
  color = PackColour(0x0F, float(red), float(green), float(blue));
  return 0;
}

CSpark::CSpark(const Vector3& p, const Vector3& v, std::int32_t sparkType)
    : C3DSprite(KIND_SPARK, p.x, p.y, p.z, v.x, v.y, v.z), type(sparkType), spare(sparkType == 0 ? 0.1f : 4.0f) {
  constexpr float kSizes[3] = {1.0f, 1.5f, 0.5f};
  constexpr std::uint32_t kColours[3] = {0x0FBD2600u, 0xFF0F0FFFu, 0xFFFFF0F0u};
  // An unknown type takes look 0, which keeps the index inside both tables; the type field itself
  // stays as given.
  const int look = type >= 0 && type < 3 ? type : 0;
  SetLook(*this, {4, 4, RandomAgeRate(), kSizes[look], kColours[look], 128, 224, 32, 32});
}

std::int32_t CSpark::Move(float dt) {
  Drift(dt);
  // With four cells at 1 to 3 per second a spark lives between about 1.3 and 4 s.
  age += dt * ageRate;
  if (age >= lifetime) return 1;
  vel.y -= 0.5f;
  return 0;
}

CWaterBang::CWaterBang(const Vector3& p, const Vector3& jetVector, std::int32_t splashType, float splashLife)
    : C3DSprite(KIND_WATERBANG, p.x, p.y, p.z, jetVector.x, jetVector.y, jetVector.z),
      type(splashType),
      life(splashLife),
      riseTime(0.3f * splashLife),
      jet(jetVector) {
  SetLook(*this, {1, 0, RandomAgeRate(), 2.0f, 0x0FFFFFFFu, 238, 176, 16, 42});
  // Must follow SetLook, which sets size; the jet starts 2 units long whatever the length of the
  // vector passed in.
  jetLength = size;
}

std::int32_t CWaterBang::Move(float dt) {
  life -= dt;
  if (life <= 0) return 1;
  if (riseTime > 0) {
    riseTime -= dt;
    size += 0.3f * dt;
    jetLength += 40 * dt;
    // Only the direction of the jet is kept and its length is set anew each time. A splash with a
    // life of 1 s rises for 0.3 s at 40 units per second, so it reaches about 14 units.
    jet = Vec3Normalize(jet) * jetLength;
    return 0;
  }
  pos.y -= 15 * dt;
  const auto fade = std::int32_t(std::lround(64 * dt));
  red -= fade, green -= fade, blue -= fade;
  color = PackColour(0x0F, float(red), float(green), float(blue));
  return 0;
}
