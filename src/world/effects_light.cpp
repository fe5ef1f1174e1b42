// Muzzle flashes, afterburner flames, lens flares, suns and the lightning bolt.
#include <algorithm>
#include <new>

#include "world/effects.h"
#include "world/effects_local.h"
#include "world/player_hooks.h"
#include "world/sound_hooks.h"

namespace {

// One gun's flash. size holds only until the first Move, which replaces it with the first of
// phaseSizes.
struct GunFlash {
  std::int32_t texLeft, texTop, texSide;
  float size;
  float maxAngle;  // the flash turns by up to this either way
  std::array<float, 3> phaseSizes;  // 1/256 units
};

// By gun type 0..7; other types take the last entry, whose look is gun 0's.
constexpr std::array<GunFlash, 9> kGunFlashes{{
    {0, 80, 88, 0.578125f, 0, {100, 125, 150}},
    {158, 80, 88, 0.5859375f, 0.5f, {90, 105, 120}},
    {88, 80, 64, 0.5859375f, 0.5f, {90, 105, 120}},
    {158, 80, 88, 0.5859375f, 0.5f, {100, 125, 150}},
    {158, 80, 88, 0.5859375f, 0.5f, {100, 125, 150}},
    {88, 80, 64, 0.0390625f, 0.2f, {80, 87, 95}},
    {88, 80, 64, 0.078125f, 0.3f, {120, 150, 175}},
    {158, 80, 88, 0.15625f, 0.3f, {155, 175, 205}},
    {0, 80, 88, 0.578125f, 0, {30, 40, 50}},
}};

const GunFlash& FlashOf(std::int32_t gunType) {
  // Entry 8 catches negative and too large gun types, so the lookup stays inside the table.
  return kGunFlashes[gunType >= 0 && gunType < 8 ? std::size_t(gunType) : 8];
}

constexpr float kFlashPhase = 0.007f;  // seconds, at least one frame per size

}  // namespace

CGunFire::CGunFire(const Vector3& p, const Vector3& v, std::int32_t gun)
    : C3DSprite(KIND_GUNFIRE, p.x, p.y, p.z, v.x, v.y, v.z), gunType(gun) {
  const GunFlash& flash = FlashOf(gun);
  SetLook(*this, {1, 10, 0, flash.size, 0xFFFFFFFFu, flash.texLeft, flash.texTop, flash.texSide, flash.texSide});
  // A flash that does not turn makes no random draw.
  angle = flash.maxAngle > 0 ? r(-flash.maxAngle, flash.maxAngle) : 0.0f;
}

std::int32_t CGunFire::Move(float dt) {
  phaseTimer += dt;
  // This test must come before the lookup, as phaseSizes has no entry 3. At 0.02 s a frame each
  // size shows for one Move and the fourth Move ends the flash; at 0.004 s each size takes two
  // Moves.
  if (phase >= 3) return 1;
  size = FlashOf(gunType).phaseSizes[std::size_t(phase)] / 256.0f;
  if (phaseTimer > kFlashPhase) {
    ++phase;
    phaseTimer = 0;
  }
  return 0;
}

CAfterburning::CAfterburning(const Vector3& offset, const Vector3& velocity, std::int32_t burnerType,
                             float size0, DisplayObject* aircraft)
    : C3DSprite(KIND_AFTERBURNING, offset.x, offset.y, offset.z, velocity.x, velocity.y, velocity.z),
      parent(aircraft),
      baseSize(size0),
      type(burnerType) {
  SetLook(*this, {1, 10, 0, size0, 0x0FD0D0D0u, 64, 168, 64, 64});
  visible = 0;
}

std::int32_t CAfterburning::Move(float dt) {
  // Comes before any use of parent, so a detached flame never reads an aircraft that may already
  // be gone.
  if (detached) return detached;
  const Matrix* p = parent ? parent->WorldMatrix() : nullptr;
  const Matrix t = MatrixTranslation(pos.x, pos.y, pos.z);
  // The offset is applied first and the aircraft's matrix after it, so the flame turns with the
  // aircraft. Without a parent or a matrix, pos is taken as a world position.
  world = p ? t * *p : t;
  if (parent) visible = parent->visible;
  // Worked out from baseSize every time, so the small change does not add up over frames.
  size = baseSize + 0.3f * std::sin(dt);
  return 0;
}

CFlare::CFlare(const Vector3& p, const Vector3& v, std::int32_t type, float along, float factor,
               std::uint32_t colour)
    : C3DSprite(KIND_FLARE, p.x, p.y, p.z, v.x, v.y, v.z), flareType(type), t(along), sizeFactor(factor) {
  // The type picks the column, 48 texels apart: type 4 starts at 192. The size is left at 0, and
  // sizeFactor carries the disc's scale.
  SetLook(*this, {1, 10, 0, 0, colour, 48 * type, 32, 48, 48});
}

void AddLensFlares(const Vector3& sunPosition) {
  struct Disc {
    std::int32_t type;
    float t, sizeFactor;
    std::uint32_t colour;
  };
  // From beyond the sun, through the screen's centre, to the far side.
  constexpr std::array<Disc, 11> kDiscs{{
      {2, 1.3f, 0.06f, 0x0F261A0Du},
      {2, 1.0f, 0.05f, 0x0F332B1Fu},
      {3, 1.0f, 0.08f, 0x0F1A2B1Fu},
      {1, 0.5f, 0.3f, 0x0F331A0Du},
      {3, 0.2f, 0.07f, 0x0F33261Au},
      {0, 0.0f, 0.06f, 0x0F33261Cu},
      {4, -0.25f, 0.11f, 0x0F1A0F08u},
      {4, -0.4f, 0.03f, 0x0F261A0Fu},
      {4, -0.6f, 0.06f, 0x0F1A331Au},
      {4, -0.8f, 0.04f, 0x0F0F1A08u},
      {3, -1.0f, 0.14f, 0x0F1A1205u},
  }};
  const Vector3 at = 0.7f * sunPosition;
  for (const Disc& d : kDiscs)
    if (auto* flare = new (std::nothrow) CFlare(at, {}, d.type, d.t, d.sizeFactor, d.colour)) AddToDisplayList(flare, 3);
}

CSun::CSun(const Vector3& p, const Vector3& v, float sunSize, std::int32_t type)
    : C3DSprite(KIND_SUN, p.x, p.y, p.z, v.x, v.y, v.z), sunType(type) {
  SetLook(*this, {1, 10, 0, sunSize / 128.0f, 0x0FF0F0F0u, 0, 0, 128, 128});
}

std::array<CSun*, MAX_SUNS> g_pSun{};

void DeleteSuns() {
  for (CSun*& sun : g_pSun) {
    delete sun;
    // Cleared so that a second call deletes only nulls and no reader finds a dead sun.
    sun = nullptr;
  }
}

void CreateSuns() {
  DeleteSuns();
  const MissionInfo& m = g_MissionInfo;
  // Keeps a script's count, negative or too large, within the MAX_SUNS slots of g_pSun.
  const int count = std::clamp(m.sunCount, 0, MAX_SUNS);
  for (int i = 0; i < count; ++i) {
    const SunDesc& d = m.suns[std::size_t(i)];
    // A position at the origin has no direction to normalise. A skipped sun leaves its slot null
    // and the later ones keep their script index, so the table can have gaps.
    if (d.sunType == SUN_NONE || d.pos == Vector3{}) continue;
    g_pSun[std::size_t(i)] = new (std::nothrow) CSun(10.0f * Vec3Normalize(d.pos), {}, d.size, d.sunType);
  }
}

namespace {

// Seconds of thunder delay per unit of the bolt's distance estimate: about what sound
// takes over the distance, taking a unit for a metre.
constexpr float kThunderDelayPerUnit = 0.00125f * 2.5f;

}  // namespace

CLightning::CLightning(const Vector3& p, const Vector3& v, float width, float height, std::int32_t type)
    : C3DSprite(KIND_LIGHTNING, p.x, p.y, p.z, v.x, v.y, v.z),
      thunderSound(SND_GROM2),
      halfWidth(width / 256.0f),
      halfHeight(height / 256.0f) {
  if (type == 2) {
    SetLook(*this, {1, 10, 0, 0, 0xFFFFFFFFu, 64, 1, 32, 32});
  } else {
    SetLook(*this, {1, 10, 0, 0, 0x0FFFFFFFu, 128, type == 1 ? 128 : 0, 128, 128});
  }
  // The distance estimate is the root of 2y² + x², got as s times its inverse root; z is left out.
  // With x 100 and y 200, s is 90000, the distance 300 and the delay about 0.94 s. The test for s
  // > 0 keeps zero away from the inverse root, and the thunder then comes on the first Move.
  const float s = 2 * p.y * p.y + p.x * p.x;
  const float distance = s > 0 ? s * InverseSqrtEstimate(s) : 0.0f;
  thunderCountdown = distance * kThunderDelayPerUnit;
}

std::int32_t CLightning::Move(float dt) {
  flashTimer -= dt;
  thunderCountdown -= dt;
  // thunderPlayed keeps the sound to one play, as the countdown stays below zero on later frames.
  if (thunderCountdown <= 0 && !thunderPlayed) {
    g_SoundHooks.playSound3D(thunderSound, ListenerPosition(pos));
    thunderPlayed = true;
  }
  // Hides the bolt without ending it, since the object must live on until its thunder. With a
  // delay of 0.94 s it waits about 0.84 s at zero size.
  if (flashTimer <= 0) {
    halfWidth = 0;
    halfHeight = 0;
  }
  // Gone once it has flashed and thundered, so the next storm bolt can come.
  return flashTimer <= 0 && thunderPlayed ? 1 : 0;
}
