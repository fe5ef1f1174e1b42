// What enemy aircraft drop and launch, and the wreckage that flies off explosions: bombs,
// missiles and alien fireballs, which fly straight (no gravity) to the ground point their
// launcher worked out and blast what is near it; debris, broken-off aircraft parts and
// spent cartridge cases, which fall and tumble. The creator adds each to its list (bombs,
// missiles, debris and cases the mesh list; fireballs sprite list 3) and, for ordnance,
// sets groundPoint and the orientation after construction.
#pragma once
#include <cstdint>

#include "core/math.h"
#include "world/objects.h"

// Where ordnance whose launch ray met no terrain comes down: it explodes there without
// fire or debris.
inline constexpr Vector3 kNoGroundPoint{0, -1, 0};

// A bomb or missile: a mesh flying at its launch velocity, drawn with its orientation.
class COrdnance : public DisplayObject {
 public:
  COrdnance(std::uint32_t kind, const Vector3& position, const Vector3& velocity, std::int32_t mesh,
            float blastRadius, float damage);

  Vector3 groundPoint = kNoGroundPoint;
  std::int32_t mesh;
  Matrix orientation = MatrixIdentity();  // the launcher's rotation; the renderer adds pos
  float blastRadius;
  float damage;

 protected:
  // The explosion at the ground: sound, fire and debris of the given style (or splashes
  // over water), blast damage and the flash.
  void Explode(std::int32_t debrisStyle, bool splashOverWater);
};

class CBomb : public COrdnance {
 public:
  CBomb(const Vector3& position, const Vector3& velocity, std::int32_t bombType);
  // Explodes when it comes down to its ground point's height; a bomb thrown upward never
  // does and stays until the mission ends.
  std::int32_t Move(float dt) override;

  std::int32_t bombType;
};

class CMissile : public COrdnance {
 public:
  // missile 1..5 (the launcher's type group) chooses the blast.
  CMissile(const Vector3& position, const Vector3& velocity, std::int32_t missile);
  // Explodes at its ground point's height, or vanishes unexploded after 10 s.
  std::int32_t Move(float dt) override;

  float timeLeft = 10.0f;
};

// An alien energy ball: ball type 2 (mass gun) or 3 (napalm, which carries a blue light
// and a fire trail).
class CFireBall : public C3DSprite {
 public:
  CFireBall(const Vector3& position, const Vector3& velocity, std::int32_t ballType);
  // Explodes at its ground point when it comes down there, when its 5 s run out in the
  // air, or after a direct hit set timeLeft to -10; always at the ground point.
  std::int32_t Move(float dt) override;

  float timeLeft = 5.0f;
  Vector3 groundPoint = kNoGroundPoint;
  float blastRadius;
  float damage;
  std::int32_t hasLight = 0;
  std::int32_t lightSlot = -1;
  std::int32_t ballType;
  Vector3 launchPoint;  // hits fall off with the distance from here
};

// A mesh that tumbles as it falls.
class CTumblingMesh : public DisplayObject {
 public:
  CTumblingMesh(const Vector3& position, const Vector3& velocity, std::int32_t mesh);

  std::int32_t mesh;
  Vector3 tumble;      // angles a, b, c in radians
  Matrix world = MatrixIdentity();
  Vector3 tumbleRate;  // added to tumble every frame
};

// Debris, a broken-off part of an aircraft, or a broken rotor. Style 0 ends with a last
// fire; any other style just ends.
class CFragment : public CTumblingMesh {
 public:
  CFragment(const Vector3& position, const Vector3& velocity, std::int32_t style);
  std::int32_t Move(float dt) override;

  std::int32_t trailFlag = 0;  // 1: a fire sprite every frame
  std::int32_t partFlag = 0;   // 1: a broken-off aircraft part
  std::int32_t aircraftType = 0;
  std::int32_t partNumber = 0;  // 0 left wing, 1 right wing, 2 tail, 3 front
  Matrix startOrientation = MatrixIdentity();  // the aircraft's rotation at the explosion
  std::int32_t finalFire;
  float burnTime;  // seconds left
};

// A spent cartridge case thrown out by the player's twin guns; 1.5 s.
class CGilza : public CTumblingMesh {
 public:
  CGilza(const Vector3& position, const Vector3& velocity);
  std::int32_t Move(float dt) override;

  float timeLeft = 1.5f;
};

// Keeps a run of new mesh-list objects together: the first joins its kind's group (or
// goes to the tail), each next one follows the previous.
class MeshChain {
 public:
  void Add(DisplayObject* object);

 private:
  DisplayObject* last_ = nullptr;
};

// Every standing building within radius of point g loses damage × cos(d π/2 ÷ radius),
// d its distance; each one that falls below 0 life raises the building-destroyed event
// and, with burning set, explodes with sound and fire.
void BlastDamage(const Vector3& g, float radius, float damage, bool burning);
// The point where the ray from origin along direction first meets a face of the terrain
// layers (in layer and face order; faces behind the origin count too), else kNoGroundPoint.
Vector3 GroundPoint(const Vector3& origin, const Vector3& direction);
// A fire sprite of the type and size (0: its own size) with velocity v into list n.
void AddFire(const Vector3& at, float size, int list, std::int32_t type, const Vector3& v);
