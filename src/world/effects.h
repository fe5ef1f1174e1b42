// Effect sprites: explosions, fire, smoke and smoke trails, sparks, water splashes, bullet
// impacts, muzzle flashes, afterburner flames, the suns, the lens-flare discs and the
// lightning bolt. Each class sets its kind, its cell of the list's sprite texture and its
// look at construction and decides in Move how it grows, fades, animates and ends. None
// adds itself to a list: the creator does (the list is named beside each class), except
// the second stage of a bang, which a bang makes itself.
//
// Values a class changes "per frame" (growth factors, the fall of sparks) change once per
// Move whatever dt is, so they run faster at higher frame rates; that is the game's feel.
#pragma once
#include <array>
#include <cstdint>

#include "core/math.h"
#include "mission/mission.h"
#include "world/objects.h"

// A vertex a sprite keeps itself (the smoke trail's strip, the player's tracer): world
// position, ARGB colour and texture coordinates, laid out as the renderer's sprite vertex.
struct SpriteCorner {
  float x, y, z;
  std::uint32_t color;
  float u, v;
};
static_assert(sizeof(SpriteCorner) == 24);

// A round that draws a tracer (kind 10, sprite list 3): the guns' rounds derive from it,
// keep its four corners up to date, and the sprite pass draws them from both sides.
class CTracerRound : public DisplayObject {
 public:
  using DisplayObject::DisplayObject;

  std::array<SpriteCorner, 4> tracer{};
};

// A flak burst (sprite list 1). Type 0 grows fast for 0.15 s, then hands over to a type 1
// of the same size selector that grows slowly for 0.7 s. Selector 16 (the big alien
// craft) makes a 40-unit bang, any other a 12-unit one.
class CBang : public C3DSprite {
 public:
  CBang(const Vector3& position, const Vector3& velocity, std::int32_t type, std::int32_t sizeSelector);
  std::int32_t Move(float dt) override;

  std::int32_t type;
  float timer;
  float growth;  // size factor per frame
  std::int32_t sizeSelector;
};

// A mark flat on the ground (sprite list 3): type 0 a scorch that stays, types 1 and 2 the
// blue and orange rings of alien blasts, which grow and fade out.
class CBang2 : public C3DSprite {
 public:
  CBang2(const Vector3& position, const Vector3& velocity, std::int32_t type, float value);
  std::int32_t Move(float dt) override;

  std::int32_t type;
  float spare;
  float growth;  // size factor per frame
  float value;   // the creator's; nothing reads it
  float delay;   // seconds of growth before the fade
  float a, r, g, b;  // colour channels 0..255
};

// Fire (sprite list 2, 4 or 5, as the creator chooses; the creator may set size). Types 0
// and 1 play their 16 cells once; type 2 loops them and darkens in four steps over 5 s.
class CFireBang : public C3DSprite {
 public:
  CFireBang(const Vector3& position, const Vector3& velocity, std::int32_t type);
  std::int32_t Move(float dt) override;

  std::int32_t type;
  float burnTimer;
};

// A bullet impact (sprite list 3): a column standing on its position that rises for
// 0.21 s, then shrinks and darkens until 0.3 s. It does not move.
class CBulletHit : public C3DSprite {
 public:
  CBulletHit(const Vector3& position, const Vector3& velocity, std::int32_t type);
  std::int32_t Move(float dt) override;

  std::int32_t type;
  float life = 0.3f;
  float riseTime = 0.21f;
  float height;
  std::int32_t red = 128, green = 128, blue = 128;
};

// A spark (sprite list 1) that falls by 0.5 units per second every frame.
class CSpark : public C3DSprite {
 public:
  CSpark(const Vector3& position, const Vector3& velocity, std::int32_t type);
  std::int32_t Move(float dt) override;

  std::int32_t type;
  float spare;
};

// A water splash (sprite list 3): a jet that shoots up along its jet vector for 0.3 of its
// life, then falls and fades.
class CWaterBang : public C3DSprite {
 public:
  CWaterBang(const Vector3& position, const Vector3& jet, std::int32_t type, float life);
  std::int32_t Move(float dt) override;

  std::int32_t type;
  float life;
  float riseTime;
  float spare = 0;
  float jetLength;
  Vector3 jet;
  std::int32_t red = 255, green = 255, blue = 255;
};

// A smoke puff (sprite list 1): the base sprite's drift and ageing; its colour is worked
// out from its age when drawn. Dark puffs are drawn with the darkening blend.
class CSmoke : public C3DSprite {
 public:
  CSmoke(const Vector3& position, const Vector3& velocity, std::int32_t darkFlag, float size);

  float spare = 0.1f;
  std::int32_t dark;
};

// A missile's smoke trail (sprite list 1): a strip of four vertices whose front pair moves
// with the missile and whose rear pair follows at 0.6 of its speed, so it stretches. It
// ends after 5 s or when its rear reaches the ground.
class CSmokeTrace : public C3DSprite {
 public:
  CSmokeTrace(const Vector3& position, const Vector3& velocity, float size);
  std::int32_t Move(float dt) override;

  float life = 5.0f;
  std::array<SpriteCorner, 4> corners;
};

// A muzzle flash (sprite list 3) of a gun type: three growing sizes, one per frame at
// least, then it ends. Its angle turns the quad in the view plane.
class CGunFire : public C3DSprite {
 public:
  CGunFire(const Vector3& position, const Vector3& velocity, std::int32_t gunType);
  std::int32_t Move(float dt) override;

  float phaseTimer = 0;
  std::int32_t gunType;
  std::int32_t phase = 0;  // 0..2 showing, 3 finished
  float angle;
};

// An afterburner flame of an alien craft (sprite list 3). Its pos is its offset in the
// aircraft's frame; it stays hidden until its first Move copies the aircraft's visible
// flag, and ends when the aircraft detaches it.
class CAfterburning : public C3DSprite {
 public:
  CAfterburning(const Vector3& offset, const Vector3& velocity, std::int32_t type, float baseSize,
                DisplayObject* parent);
  std::int32_t Move(float dt) override;

  std::int32_t detached = 0;  // set by the aircraft when it dies; Move returns it
  DisplayObject* parent;
  Matrix world = MatrixIdentity();
  float baseSize;
  std::int32_t type;
};

// A lens-flare disc (sprite list 3): placed along the flare line by the renderer each time
// it is drawn. Never ends by itself.
class CFlare : public C3DSprite {
 public:
  CFlare(const Vector3& position, const Vector3& velocity, std::int32_t flareType, float t, float sizeFactor,
         std::uint32_t colour);
  std::int32_t Move(float) override { return 0; }

  std::int32_t flareType;  // 0..4, the cell column
  float t;                 // position along the flare line
  float sizeFactor;
};

// The eleven discs of a flaring sun, at 0.7 of the sun's position, into sprite list 3.
void AddLensFlares(const Vector3& sunPosition);

// A sun, moon or planet disc, held by the suns' table, not a list. Never ends by itself.
class CSun : public C3DSprite {
 public:
  CSun(const Vector3& position, const Vector3& velocity, float sunSize, std::int32_t sunType);
  std::int32_t Move(float) override { return 0; }

  std::int32_t sunType;
};

// The mission's suns by their index in g_MissionInfo.suns; null where there is none.
extern std::array<CSun*, MAX_SUNS> g_pSun;
// Replaces g_pSun by the script's suns, each placed 10 units from the origin towards its
// position; sun type SUN_NONE (or a position at the origin) makes none.
void CreateSuns();
void DeleteSuns();

// The lightning bolt, held by g_pLightning: a flash of 0.1 s, its thunder after a delay
// that grows with its distance, and its end once both are over.
class CLightning : public C3DSprite {
 public:
  // width and height in 1/256 units of the quad's half-sizes.
  CLightning(const Vector3& position, const Vector3& velocity, float width, float height, std::int32_t type);
  std::int32_t Move(float dt) override;

  float flashTimer = 0.1f;
  float thunderCountdown;  // seconds to the thunder
  std::int32_t thunderSound;
  float halfWidth, halfHeight;
  bool thunderPlayed = false;
};
