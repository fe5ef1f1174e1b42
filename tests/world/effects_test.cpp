// The effect sprites: each class's look at construction, and how it grows, fades,
// animates and ends.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/random.h"
#include "mission/mission.h"
#include "world/effects.h"
#include "world/lights.h"
#include "world/objects.h"
#include "world/player_hooks.h"
#include "world/sound_hooks.h"

namespace {

class Effects : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearDisplayLists();
    g_MissionInfo = MissionInfo{};
    CreateListStubs();
    SeedRandom(99);
  }
  void TearDown() override {
    ClearDisplayLists();
    g_SoundHooks = SilentSoundHooks();
  }
  static int Count(int n, std::uint32_t kind) {
    int count = 0;
    for (DisplayObject* o = g_pDisplayList[n]; o; o = o->next) count += o->kind == kind;
    return count;
  }
};

struct Look {
  const char* name;
  std::function<std::unique_ptr<C3DSprite>()> make;
  std::uint32_t kind;
  std::int32_t texLeft, texTop, texWidth, texHeight;
  std::int32_t frames;
  float lifetime;
  float ageRate;  // -1: random between 1 and 3
  float size;
  std::uint32_t color;
};

template <class T, class... A>
std::function<std::unique_ptr<C3DSprite>()> Maker(A... args) {
  return [=] { return std::unique_ptr<C3DSprite>(new T(args...)); };
}

const Vector3 p{1, 2, 3}, v{0, 0, 0};

TEST_F(Effects, EveryClassStartsWithItsLook) {
  const std::vector<Look> looks{
      {"bang 0", Maker<CBang>(p, v, 0, 3), KIND_BANG, 64, 192, 64, 64, 1, 0, -1, 12, 0xFF505050},
      {"bang 1 big", Maker<CBang>(p, v, 1, 16), KIND_BANG, 0, 192, 64, 64, 1, 0, -1, 40, 0xFF505050},
      {"bang2 0", Maker<CBang2>(p, v, 0, 0.0f), KIND_BANG2, 128, 168, 48, 48, 1, 0, -1, 1, 0xFFF0F0FF},
      {"bang2 1", Maker<CBang2>(p, v, 1, 0.0f), KIND_BANG2, 128, 168, 48, 48, 1, 0, -1, 3, 0xFFF0F0FF},
      {"bang2 2", Maker<CBang2>(p, v, 2, 0.0f), KIND_BANG2, 133, 216, 40, 40, 1, 0, -1, 3, 0xFFF68506},
      {"fire", Maker<CFireBang>(p, v, 2), KIND_FIREBANG, 0, 0, 64, 64, 4, 16, 13, 10, 0xFFEEC25E},
      {"hit 0", Maker<CBulletHit>(p, v, 0), KIND_BULLETHIT, 1, 1, 15, 31, 1, 10, 0, 0.2f, 0x0FFFFFFF},
      {"hit 1", Maker<CBulletHit>(p, v, 1), KIND_BULLETHIT, 16, 1, 31, 31, 1, 10, 0, 0.05f, 0x0FF0F0F0},
      {"spark 0", Maker<CSpark>(p, v, 0), KIND_SPARK, 128, 224, 32, 32, 4, 4, -1, 1, 0x0FBD2600},
      {"spark 1", Maker<CSpark>(p, v, 1), KIND_SPARK, 128, 224, 32, 32, 4, 4, -1, 1.5f, 0xFF0F0FFF},
      {"spark 2", Maker<CSpark>(p, v, 2), KIND_SPARK, 128, 224, 32, 32, 4, 4, -1, 0.5f, 0xFFFFF0F0},
      {"splash", Maker<CWaterBang>(p, v, 0, 4.0f), KIND_WATERBANG, 238, 176, 16, 42, 1, 0, -1, 2, 0x0FFFFFFF},
      {"smoke", Maker<CSmoke>(p, v, 1, 7.0f), KIND_SMOKE, 0, 0, 64, 64, 4, 12, 5, 7, 0x0F505050},
      {"flash 0", Maker<CGunFire>(p, v, 0), KIND_GUNFIRE, 0, 80, 88, 88, 1, 10, 0, 0.578125f, 0xFFFFFFFF},
      {"flash 2", Maker<CGunFire>(p, v, 2), KIND_GUNFIRE, 88, 80, 64, 64, 1, 10, 0, 0.5859375f, 0xFFFFFFFF},
      {"flash 5", Maker<CGunFire>(p, v, 5), KIND_GUNFIRE, 88, 80, 64, 64, 1, 10, 0, 0.0390625f, 0xFFFFFFFF},
      {"flash 7", Maker<CGunFire>(p, v, 7), KIND_GUNFIRE, 158, 80, 88, 88, 1, 10, 0, 0.15625f, 0xFFFFFFFF},
      {"burner", Maker<CAfterburning>(p, v, 0, 5.0f, nullptr), KIND_AFTERBURNING, 64, 168, 64, 64, 1, 10, 0, 5,
       0x0FD0D0D0},
      {"flare 3", Maker<CFlare>(p, v, 3, 0.2f, 0.07f, 0x0F33261Au), KIND_FLARE, 144, 32, 48, 48, 1, 10, 0, 0,
       0x0F33261A},
      {"sun", Maker<CSun>(p, v, 64.0f, 0), KIND_SUN, 0, 0, 128, 128, 1, 10, 0, 0.5f, 0x0FF0F0F0},
      {"bolt 1", Maker<CLightning>(p, v, 512.0f, 256.0f, 1), KIND_LIGHTNING, 128, 128, 128, 128, 1, 10, 0, 0,
       0x0FFFFFFF},
      {"bolt 2", Maker<CLightning>(p, v, 512.0f, 256.0f, 2), KIND_LIGHTNING, 64, 1, 32, 32, 1, 10, 0, 0, 0xFFFFFFFF},
  };
  for (const Look& look : looks) {
    SCOPED_TRACE(look.name);
    const std::unique_ptr<C3DSprite> s = look.make();
    EXPECT_EQ(s->kind, look.kind);
    EXPECT_EQ(s->texLeft, look.texLeft);
    EXPECT_EQ(s->texTop, look.texTop);
    EXPECT_EQ(s->texWidth, look.texWidth);
    EXPECT_EQ(s->texHeight, look.texHeight);
    EXPECT_EQ(s->frames, look.frames);
    EXPECT_EQ(s->lifetime, look.lifetime);
    if (look.ageRate < 0) {
      EXPECT_GE(s->ageRate, 1.0f);
      EXPECT_LE(s->ageRate, 3.0f);
    } else {
      EXPECT_EQ(s->ageRate, look.ageRate);
    }
    EXPECT_FLOAT_EQ(s->size, look.size);
    EXPECT_EQ(s->color, look.color);
    EXPECT_EQ(s->age, 0.0f);
    EXPECT_EQ(s->pos, p);
  }
}

TEST_F(Effects, ABangGrowsPerFrameThenHandsOverToItsSecondStage) {
  auto* bang = new CBang(p, v, 0, 3);
  AddToDisplayList(bang, 1);
  bang->Move(0.01f);
  EXPECT_FLOAT_EQ(bang->size, 12 * 1.2f);
  // Growth is per frame: more frames in the same 0.15 s, a bigger bang.
  CBang slow(p, v, 0, 3), fast(p, v, 0, 3);
  for (int i = 0; i < 3; ++i) slow.Move(0.05f);
  for (int i = 0; i < 15; ++i) fast.Move(0.01f);
  EXPECT_GT(fast.size, slow.size);
  // After 0.15 s the first stage ends and a slow one takes over, 0.7 s long.
  const auto first = [] { return static_cast<CBang*>(g_pDisplayList[1]->next); };
  int frames = 0;
  while (first()->type == 0 && frames < 100) {
    MoveDisplayObjects(0.01f);
    ++frames;
  }
  EXPECT_NEAR(frames * 0.01f, 0.15f, 0.015f);
  ASSERT_EQ(Count(1, KIND_BANG), 1);
  const CBang* second = first();
  EXPECT_EQ(second->type, 1);
  EXPECT_EQ(second->sizeSelector, 3);
  EXPECT_FLOAT_EQ(second->growth, 1.045f);
  frames = 0;
  while (Count(1, KIND_BANG) == 1 && frames < 200) {
    MoveDisplayObjects(0.01f);
    ++frames;
  }
  EXPECT_NEAR(frames * 0.01f, 0.7f, 0.015f);
  EXPECT_EQ(Count(1, KIND_BANG), 0);
}

TEST_F(Effects, ARingGrowsThenFadesOutAndAScorchStays) {
  CBang2 ring(p, v, 1, 0), scorch(p, v, 0, 0);
  for (int i = 0; i < 100; ++i) ring.Move(0.01f), scorch.Move(0.01f);
  EXPECT_NEAR(ring.size, 3 * std::pow(1.1f, 100), 0.5f);
  EXPECT_EQ(ring.color, 0xFFF0F0FFu);  // the delay of 1 s is not over yet
  ring.Move(0.01f);
  EXPECT_NE(ring.color, 0xFFF0F0FFu);
  int frames = 0;
  while (ring.Move(0.01f) == 0 && frames < 1000) ++frames;
  EXPECT_NEAR(frames * 0.01f, 3.0f, 0.05f);  // alpha 255 down by 85 a second
  const float scorchSize = scorch.size;
  const std::uint32_t scorchColour = scorch.color;
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(scorch.Move(0.01f), 0);
  EXPECT_EQ(scorch.size, scorchSize);
  EXPECT_EQ(scorch.color, scorchColour);
}

TEST_F(Effects, FirePlaysItsCellsOnceOrLoopsAndDarkens) {
  CFireBang once(p, v, 0);
  int frames = 0;
  while (once.Move(0.01f) == 0) ++frames;
  EXPECT_NEAR(frames * 0.01f, 16.0f / 13, 0.011f);
  CFireBang patch(p, v, 2);
  std::vector<std::uint32_t> colours;
  float t = 0;
  while (patch.Move(0.01f) == 0) {
    t += 0.01f;
    if (colours.empty() || colours.back() != patch.color) colours.push_back(patch.color);
    ASSERT_LT(patch.age, 16.0f);
  }
  EXPECT_NEAR(t, 5.0f, 0.02f);
  EXPECT_EQ(colours, (std::vector<std::uint32_t>{0xFFFFFFFF, 0xBDBDBDBD, 0x7E7E7E7E, 0x3F3F3F3F}));
}

TEST_F(Effects, AnImpactRisesThenShrinksAndDarkens) {
  CBulletHit hit(p, {5, 5, 5}, 0);
  for (int i = 0; i < 20; ++i) hit.Move(0.01f);
  EXPECT_NEAR(hit.size, 0.2f + 0.5f, 1e-4f);
  EXPECT_NEAR(hit.height, 1.5f + 1.0f, 1e-4f);
  EXPECT_EQ(hit.color, 0x0FFFFFFFu);
  hit.Move(0.02f);
  EXPECT_EQ(hit.color, 0x0F7B7B7Bu);  // 128 less 5 (255 × 0.02 rounded)
  EXPECT_NEAR(hit.size, 0.7f - 0.05f, 1e-4f);
  EXPECT_EQ(hit.pos, p);  // it does not move
  int frames = 22;
  while (hit.Move(0.01f) == 0) ++frames;
  EXPECT_NEAR(frames * 0.01f, 0.3f, 0.015f);
}

TEST_F(Effects, ASparkFallsHalfAUnitPerSecondEachFrame) {
  CSpark spark(p, {0, 10, 0}, 0);
  spark.Move(0.01f);
  spark.Move(0.01f);
  EXPECT_FLOAT_EQ(spark.vel.y, 9.0f);
  EXPECT_NEAR(spark.pos.y, 2 + 0.1f + 0.095f, 1e-5f);
}

TEST_F(Effects, ASplashShootsUpAlongItsJetThenFalls) {
  CWaterBang splash(p, {3, 12, 4}, 0, 4);
  EXPECT_FLOAT_EQ(splash.riseTime, 1.2f);
  for (int i = 0; i < 100; ++i) splash.Move(0.01f);
  EXPECT_NEAR(Vec3Length(splash.jet), 2 + 40 * 1.0f, 1e-2f);
  EXPECT_NEAR(Vec3Normalize(splash.jet).y, 12 / 13.0f, 1e-4f);
  EXPECT_EQ(splash.pos, p);
  for (int i = 0; i < 30; ++i) splash.Move(0.01f);
  EXPECT_LT(splash.pos.y, p.y);
  EXPECT_LT(splash.color & 0xFF, 0xFFu);
}

TEST_F(Effects, ASmokeTrailStretchesAndEndsAtTheGround) {
  CSmokeTrace trail({0, 10, 0}, {30, -10, 40}, 0);
  // Side vector of length 0.7, across the flight.
  EXPECT_NEAR(trail.corners[0].x, -40 * 0.7f / 50, 1e-3f);
  EXPECT_NEAR(trail.corners[0].z, 30 * 0.7f / 50, 1e-3f);
  EXPECT_EQ(trail.corners[0].color, 0x0FC8C8C8u);
  EXPECT_EQ(trail.corners[2].u, 1.0f);
  trail.Move(0.1f);
  EXPECT_NEAR(trail.corners[2].y - trail.corners[0].y, -1 + 0.6f, 1e-4f);
  int frames = 1;
  while (trail.Move(0.1f) == 0) ++frames;
  // The rear falls at 6 a second from 10: the trail ends with life to spare.
  EXPECT_NEAR(frames * 0.1f, 10 / 6.0f, 0.11f);
}

TEST_F(Effects, AMuzzleFlashOfGunSixShowsThreeSizesThenEnds) {
  CGunFire flash(p, v, 6);
  std::vector<float> sizes;
  while (flash.Move(0.001f) == 0) sizes.push_back(flash.size);
  // At 1 ms a frame each size lasts past 0.007 s.
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  EXPECT_EQ(sizes, (std::vector<float>{120 / 256.0f, 150 / 256.0f, 175 / 256.0f}));
  CGunFire quick(p, v, 6);
  EXPECT_EQ(quick.Move(0.02f), 0);
  EXPECT_EQ(quick.Move(0.02f), 0);
  EXPECT_EQ(quick.Move(0.02f), 0);
  EXPECT_EQ(quick.Move(0.02f), 1);
}

TEST_F(Effects, AnAfterburnerFollowsItsAircraft) {
  struct Parent : DisplayObject {
    Parent() : DisplayObject(20, 0, 0, 0, 0, 0, 0) {}
    const Matrix* WorldMatrix() const override { return &world; }
    Matrix world = MatrixTranslation(100, 0, 0);
  } aircraft;
  CAfterburning flame({-3.5f, 0, 2.5f}, {}, 0, 3, &aircraft);
  EXPECT_EQ(flame.visible, 0);
  EXPECT_EQ(flame.Move(0.02f), 0);
  EXPECT_EQ(flame.visible, 1);
  // The world matrix holds the offset; the sprite pass puts the flame at twice it.
  EXPECT_EQ(Vec3TransformCoord(flame.pos, flame.world), (Vector3{93, 0, 5}));
  flame.detached = 1;
  EXPECT_EQ(flame.Move(0.02f), 1);
}

TEST_F(Effects, TheLensFlareSetHasElevenDiscs) {
  AddLensFlares({100, 200, 300});
  ASSERT_EQ(Count(3, KIND_FLARE), 11);
  for (DisplayObject* o = g_pDisplayList[3]->next; o; o = o->next) {
    EXPECT_NEAR(Vec3Length(o->pos - Vector3{70, 140, 210}), 0, 1e-4f);
    EXPECT_EQ(o->Move(100.0f), 0);
  }
  // The disc on the sun: type 0 at t = 0.
  bool onSun = false;
  for (DisplayObject* o = g_pDisplayList[3]->next; o; o = o->next) {
    const auto* f = static_cast<CFlare*>(o);
    onSun |= f->t == 0 && f->flareType == 0 && f->color == 0x0F33261Cu && f->sizeFactor == 0.06f;
  }
  EXPECT_TRUE(onSun);
}

TEST_F(Effects, TheBoltFlashesThenThundersOnceAndEnds) {
  static int thunders = 0;
  thunders = 0;
  g_SoundHooks.playSound3D = [](int sound, Vector3) { thunders += sound == SND_GROM2; };
  CLightning bolt({600, 300, 500}, {}, 30000, 70000, 0);
  EXPECT_FLOAT_EQ(bolt.halfWidth, 30000 / 256.0f);
  EXPECT_GT(bolt.thunderCountdown, 0.5f);
  EXPECT_EQ(bolt.Move(0.05f), 0);
  EXPECT_GT(bolt.halfHeight, 0.0f);
  EXPECT_EQ(bolt.Move(0.06f), 0);
  EXPECT_EQ(bolt.halfHeight, 0.0f);  // the flash is over after 0.1 s
  EXPECT_EQ(thunders, 0);
  int frames = 0;
  while (bolt.Move(0.1f) == 0 && frames < 1000) ++frames;
  EXPECT_EQ(thunders, 1);
  EXPECT_LT(frames, 100);
}

TEST_F(Effects, LightSlotsReachTheDevice) {
  static std::vector<std::pair<std::uint32_t, bool>> enabled;
  enabled.clear();
  ClearLightSlots();
  g_LightDevice = {[](std::uint32_t, const D3DLIGHT8&) {},
                   [](std::uint32_t index, bool on) { enabled.push_back({index, on}); }};
  const int slot = TakeLightSlot(PointLight({0, 0.2f, 0.8f}, {1, 2, 3}, 50), 10, true, {4, 5, 6});
  EXPECT_EQ(slot, 0);
  ReleaseLightSlot(slot);
  EXPECT_EQ(enabled, (std::vector<std::pair<std::uint32_t, bool>>{{1, true}, {1, false}}));
  const D3DLIGHT8 light = PointLight({0.8f, 0.84f, 0}, {1, 2, 3}, 100);
  EXPECT_EQ(light.Type, D3DLIGHT_POINT);
  EXPECT_EQ(light.Attenuation0, 0.5f);
  EXPECT_EQ(light.Specular.g, 0.84f);
  EXPECT_EQ(light.Ambient.a, 0.0f);
  DisconnectLightDevice();
  ClearLightSlots();
}

}  // namespace
