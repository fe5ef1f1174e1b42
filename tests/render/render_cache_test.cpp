// The state cache on the recording device: which setter calls reach the device, what the
// cache keeps after a failed call, and why it must start over after a device reset.
#include "render/render_cache.h"

#include <gtest/gtest.h>

#include "platform/device.h"

namespace {

class RenderCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device = CreateRecordingDevice();
    ASSERT_NE(device, nullptr);
    cache.SetDevice(device.get());
  }

  std::unique_ptr<RecordingDevice> device;
  MeshRenderCache cache;
};

// The cache starts where a new or reset device stands, so setting a default costs nothing.
TEST_F(RenderCacheTest, DefaultsNeedNoDeviceCall) {
  struct Case {
    std::uint32_t state, value;
  } render[] = {{D3DRS_ZENABLE, 1},
                {D3DRS_FILLMODE, D3DFILL_SOLID},
                {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
                {D3DRS_ZWRITEENABLE, 1},
                {D3DRS_SRCBLEND, D3DBLEND_ONE},
                {D3DRS_DESTBLEND, D3DBLEND_ZERO},
                {D3DRS_CULLMODE, D3DCULL_CCW},
                {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
                {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
                {D3DRS_LIGHTING, 1},
                {D3DRS_ALPHABLENDENABLE, 0},
                {D3DRS_FOGENABLE, 0}};
  for (const Case& c : render) EXPECT_EQ(cache.SetRenderState(c.state, c.value), S_OK);
  EXPECT_EQ(cache.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE), S_OK);
  EXPECT_EQ(cache.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE), S_OK);
  EXPECT_EQ(cache.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT), S_OK);
  EXPECT_EQ(cache.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), S_OK);
  EXPECT_EQ(cache.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE), S_OK);
  EXPECT_EQ(cache.SetTexture(0, nullptr), S_OK);
  EXPECT_EQ(cache.SetMaterial(D3DMATERIAL8{}), S_OK);
  EXPECT_TRUE(device->Calls().empty());
}

TEST_F(RenderCacheTest, CallsTheDeviceOnlyForChanges) {
  EXPECT_EQ(cache.SetRenderState(D3DRS_ALPHABLENDENABLE, 1), S_OK);
  EXPECT_EQ(cache.SetRenderState(D3DRS_ALPHABLENDENABLE, 1), S_OK);
  EXPECT_EQ(cache.SetRenderState(D3DRS_ALPHABLENDENABLE, 0), S_OK);
  EXPECT_EQ(cache.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2), S_OK);
  EXPECT_EQ(cache.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2), S_OK);
  EXPECT_EQ(cache.SetVertexShader(0x142), S_OK);
  EXPECT_EQ(cache.SetVertexShader(0x142), S_OK);
  EXPECT_EQ(device->CountCalls("SetRenderState"), 2u);
  EXPECT_EQ(device->CountCalls("SetTextureStageState"), 1u);
  EXPECT_EQ(device->CountCalls("SetVertexShader"), 1u);
  std::uint32_t value = 0;
  device->GetRenderState(D3DRS_ALPHABLENDENABLE, value);
  EXPECT_EQ(value, 0u);

  // Out of range: refused without a device call.
  EXPECT_EQ(cache.SetRenderState(kRenderStateCount, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(cache.SetTextureStageState(0, kTextureStageStateCount, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CountCalls("SetRenderState"), 2u);
}

TEST_F(RenderCacheTest, ObjectsAreComparedByIdentityAndStride) {
  std::shared_ptr<VertexBuffer> a, b;
  ASSERT_EQ(device->CreateVertexBuffer(96, 0, 0x142, D3DPOOL_MANAGED, a), S_OK);
  ASSERT_EQ(device->CreateVertexBuffer(96, 0, 0x142, D3DPOOL_MANAGED, b), S_OK);
  EXPECT_EQ(cache.SetStreamSource(a.get(), 24), S_OK);
  EXPECT_EQ(cache.SetStreamSource(a.get(), 24), S_OK);
  EXPECT_EQ(cache.SetStreamSource(a.get(), 12), S_OK);
  EXPECT_EQ(cache.SetStreamSource(b.get(), 12), S_OK);
  EXPECT_EQ(device->CountCalls("SetStreamSource"), 3u);

  std::shared_ptr<Texture> texture;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture), S_OK);
  EXPECT_EQ(cache.SetTexture(0, texture.get()), S_OK);
  EXPECT_EQ(cache.SetTexture(0, texture.get()), S_OK);
  EXPECT_EQ(cache.SetTexture(1, texture.get()), S_OK);
  EXPECT_EQ(device->CountCalls("SetTexture"), 2u);

  // A texture that went away matches nothing, even a new one at the same address.
  const Texture* old = texture.get();
  ASSERT_EQ(device->SetTexture(0, nullptr), S_OK);  // behind the cache's back
  ASSERT_EQ(device->SetTexture(1, nullptr), S_OK);
  texture.reset();
  std::shared_ptr<Texture> next;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, next), S_OK);
  device->ClearCalls();
  EXPECT_EQ(cache.SetTexture(0, next.get()), S_OK);
  EXPECT_EQ(device->CountCalls("SetTexture"), 1u)
      << (old == next.get() ? "same address" : "new address");
  Texture* bound = nullptr;
  device->GetTexture(0, bound);
  EXPECT_EQ(bound, next.get());

  // The whole material decides.
  D3DMATERIAL8 material;
  material.Diffuse = {1, 1, 1, 1};
  EXPECT_EQ(cache.SetMaterial(material), S_OK);
  EXPECT_EQ(cache.SetMaterial(material), S_OK);
  material.Power = 2;
  EXPECT_EQ(cache.SetMaterial(material), S_OK);
  EXPECT_EQ(device->CountCalls("SetMaterial"), 2u);
}

TEST_F(RenderCacheTest, ForcedIndicesReachTheDevice) {
  std::shared_ptr<IndexBuffer> indices;
  ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, indices), S_OK);
  EXPECT_EQ(cache.SetIndices(indices.get()), S_OK);
  EXPECT_EQ(cache.SetIndices(indices.get()), S_OK);
  EXPECT_EQ(device->CountCalls("SetIndices"), 1u);
  cache.ForceIndices();
  EXPECT_EQ(cache.SetIndices(indices.get()), S_OK);
  EXPECT_EQ(cache.SetIndices(indices.get()), S_OK);
  EXPECT_EQ(device->CountCalls("SetIndices"), 2u);
}

// A failed call leaves the cache as it was, so the value is asked for again next time.
TEST_F(RenderCacheTest, RemembersOnlyWhatTheDeviceTook) {
  device->FailCalls("SetRenderState", E_FAIL);
  EXPECT_EQ(cache.SetRenderState(D3DRS_ZENABLE, 0), E_FAIL);
  EXPECT_EQ(cache.RenderState(D3DRS_ZENABLE), 1u);
  device->FailCalls("SetRenderState", S_OK);
  EXPECT_EQ(cache.SetRenderState(D3DRS_ZENABLE, 0), S_OK);
  EXPECT_EQ(device->CountCalls("SetRenderState"), 2u);
  EXPECT_EQ(cache.RenderState(D3DRS_ZENABLE), 0u);

  std::shared_ptr<Texture> texture;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture), S_OK);
  device->FailCalls("SetTexture", D3DERR_INVALIDCALL);
  EXPECT_EQ(cache.SetTexture(0, texture.get()), D3DERR_INVALIDCALL);
  device->FailCalls("SetTexture", S_OK);
  EXPECT_EQ(cache.SetTexture(0, texture.get()), S_OK);
  EXPECT_EQ(device->CountCalls("SetTexture"), 2u);

  MeshRenderCache detached;
  EXPECT_EQ(detached.SetRenderState(D3DRS_ZENABLE, 0), D3DERR_INVALIDCALL);
}

// After a reset the device is back at its defaults; a cache that was not reset would skip
// the states the first frame needs.
TEST_F(RenderCacheTest, StartsOverAfterADeviceReset) {
  ASSERT_EQ(cache.SetRenderState(D3DRS_LIGHTING, 0), S_OK);
  ASSERT_EQ(device->Reset(device->GetPresentParameters()), S_OK);
  std::uint32_t value = 0;
  device->GetRenderState(D3DRS_LIGHTING, value);
  ASSERT_EQ(value, 1u);

  MeshRenderCache stale = cache;
  ASSERT_EQ(stale.SetRenderState(D3DRS_LIGHTING, 0), S_OK);
  device->GetRenderState(D3DRS_LIGHTING, value);
  EXPECT_EQ(value, 1u);  // the stale cache never asked

  cache.Reset();
  ASSERT_EQ(cache.SetRenderState(D3DRS_LIGHTING, 0), S_OK);
  device->GetRenderState(D3DRS_LIGHTING, value);
  EXPECT_EQ(value, 0u);

  // The shared cache is reset the same way.
  g_MeshRenderCache.SetDevice(device.get());
  ASSERT_EQ(g_MeshRenderCache.SetRenderState(D3DRS_FOGENABLE, 1), S_OK);
  ResetRenderStateCache();
  EXPECT_EQ(g_MeshRenderCache.RenderState(D3DRS_FOGENABLE), 0u);
  g_MeshRenderCache.SetDevice(nullptr);
}

}  // namespace
