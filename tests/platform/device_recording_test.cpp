// The device contract on the recording device: defaults, argument checks, state blocks,
// the lost-device protocol, buffers, textures and surfaces. Everything here holds for the
// OpenGL device too, which shares the state keeping.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/device.h"

namespace {

// Twenty-four bytes: three floats (12), a packed colour (4) and two texture coordinates (8). The
// field order has to match kColorFvf, because the tests pass sizeof(ColorVertex) as the stride and
// copy recorded vertex bytes straight back into this struct.
struct ColorVertex {
  float x, y, z;
  std::uint32_t color;
  float u, v;
};
// Works out to 0x142, the first case in the vertex size table below. Change it together with
// ColorVertex.
constexpr std::uint32_t kColorFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class RecordingDeviceTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so each starts from an untouched device. The fatal
  // assert keeps the test body from running with a null pointer.
  void SetUp() override {
    device = CreateRecordingDevice();
    ASSERT_NE(device, nullptr);
  }

  // Returns an unlocked, filled buffer of count vertices. The checks are EXPECT, not ASSERT,
  // because a fatal assert returns from the function without a value and would not compile here.
  std::shared_ptr<VertexBuffer> MakeVertices(std::uint32_t count,
                                             std::uint32_t pool = D3DPOOL_MANAGED) {
    std::shared_ptr<VertexBuffer> buffer;
    EXPECT_EQ(device->CreateVertexBuffer(count * sizeof(ColorVertex), D3DUSAGE_WRITEONLY, kColorFvf,
                                         pool, buffer),
              S_OK);
    void* data = nullptr;
    // A size of 0 locks from the offset to the end, here the whole buffer.
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), S_OK);
    auto* v = static_cast<ColorVertex*>(data);
    // Each vertex carries its own index in x and in the low bits of the colour, so a test can tell
    // from recorded bytes which vertex a draw began with. Vertex 2, for example, has colour
    // 0xFF000002.
    for (std::uint32_t i = 0; i < count; ++i) v[i] = {float(i), 0, 0, 0xFF000000u | i, 0, 0};
    EXPECT_EQ(buffer->Unlock(), S_OK);
    return buffer;
  }

  // Objects that a test body holds in local variables are released before this member, so buffers
  // and textures go before their device.
  std::unique_ptr<RecordingDevice> device;
};

// Sizes add up by component: 0x152 is position 12, normal 12, diffuse 4 and one texture set 8,
// giving 36. A pre-transformed position takes 16, so 0x044 is 16 + 4 = 20. A format that is not
// supported yields 0 rather than an error code.
TEST(DeviceFormats, VertexSizesOfTheFormatsInUse) {
  struct Case {
    std::uint32_t fvf, size;
  } cases[] = {
      {0x142, 24}, {0x144, 28}, {0x112, 32},
      {0x152, 36}, {0x044, 20}, {D3DFVF_XYZ | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1), 12 + 8 + 12},
      {0x001, 0},  // no position
      {0x006, 0},  // blend weights are not offered
  };
  for (const Case& c : cases) EXPECT_EQ(FvfVertexSize(c.fvf), c.size) << std::hex << c.fvf;
}

TEST_F(RecordingDeviceTest, StartsWithTheDocumentedDefaults) {
  struct RenderCase {
    // Render states are plain 32-bit words. Float states such as D3DRS_FOGEND are therefore
    // compared by bit pattern, which is why that row goes through FloatToDword.
    std::uint32_t state, value;
  } renderCases[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE},
      {D3DRS_FILLMODE, D3DFILL_SOLID},
      {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
      {D3DRS_ZWRITEENABLE, 1},
      {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
      {D3DRS_ALPHATESTENABLE, 0},
      {D3DRS_ALPHABLENDENABLE, 0},
      {D3DRS_FOGENABLE, 0},
      {D3DRS_FOGEND, FloatToDword(1.0f)},
      {D3DRS_LIGHTING, 1},
      {D3DRS_AMBIENT, 0},
      {D3DRS_COLORVERTEX, 1},
      {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
      {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
      {D3DRS_COLORWRITEENABLE, 0xF},
      {D3DRS_CLIPPING, 1},
  };
  for (const RenderCase& c : renderCases) {
    std::uint32_t value = 0;
    ASSERT_EQ(device->GetRenderState(c.state, value), S_OK);
    EXPECT_EQ(value, c.value) << "render state " << c.state;
  }
  struct StageCase {
    // Stage 0 starts out modulating while stage 1 is disabled. The texture coordinate index
    // defaults to the stage's own number, which the row for stage 3 checks with a value that
    // cannot be mistaken for zero.
    std::uint32_t stage, type, value;
  } stageCases[] = {
      {0, D3DTSS_COLOROP, D3DTOP_MODULATE},   {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {0, D3DTSS_COLORARG2, D3DTA_CURRENT},   {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
      {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},   {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
      {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},    {3, D3DTSS_TEXCOORDINDEX, 3},
      {0, D3DTSS_MINFILTER, D3DTEXF_POINT},   {0, D3DTSS_MIPFILTER, D3DTEXF_NONE},
      {0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP}, {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
  };
  for (const StageCase& c : stageCases) {
    std::uint32_t value = 0;
    ASSERT_EQ(device->GetTextureStageState(c.stage, c.type, value), S_OK);
    EXPECT_EQ(value, c.value) << "stage " << c.stage << " state " << c.type;
  }
  // A non-null marker that is never dereferenced. It makes the null check below meaningful: a
  // getter that returned S_OK without writing its output would leave the marker in place.
  Texture* texture = reinterpret_cast<Texture*>(1);
  EXPECT_EQ(device->GetTexture(0, texture), S_OK);
  EXPECT_EQ(texture, nullptr);
  D3DVIEWPORT8 viewport;
  device->GetViewport(viewport);
  // The default viewport covers the 640 by 480 back buffer with the full depth range. The extra
  // parentheses stop the macro from splitting the braced list at its commas.
  EXPECT_EQ(viewport, (D3DVIEWPORT8{0, 0, 640, 480, 0.0f, 1.0f}));
  Matrix world;
  device->GetTransform(D3DTS_WORLD, world);
  EXPECT_EQ(world, MatrixIdentity());
}

TEST_F(RecordingDeviceTest, RefusesOutOfRangeArguments) {
  D3DLIGHT8 noDirection;
  noDirection.Direction = {0, 0, 0};
  D3DLIGHT8 negativeRange;
  // The type has to be changed as well, since a range means nothing for a directional light.
  negativeRange.Type = D3DLIGHT_POINT;
  negativeRange.Range = -1;
  D3DLIGHT8 light;
  // The k...Count constants are one past the last valid index, so these calls probe the first
  // value that must be refused.
  EXPECT_EQ(device->SetRenderState(kRenderStateCount, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetTextureStageState(kTextureStageCount, D3DTSS_COLOROP, 0),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetTextureStageState(0, kTextureStageStateCount, 0), D3DERR_INVALIDCALL);
  // D3DTS_WORLD + 1 is the second world matrix, used for vertex blending. Refusing it agrees with
  // FvfVertexSize, which gives 0 for formats with blend weights.
  EXPECT_EQ(device->SetTransform(D3DTS_WORLD + 1, MatrixIdentity()), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetLight(kMaxLights, light), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetLight(0, noDirection), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetLight(0, negativeRange), D3DERR_INVALIDCALL);
  // This also shows that the two refused SetLight calls on index 0 left no light behind.
  EXPECT_EQ(device->GetLight(0, light), D3DERR_INVALIDCALL);  // never set
  // 600 + 100 = 700 runs past the 640 pixel width. The next call has a fitting rectangle and fails
  // on its far depth of 1.5, outside 0 to 1.
  EXPECT_EQ(device->SetViewport({600, 0, 100, 100, 0, 1}), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetViewport({0, 0, 100, 100, 0, 1.5f}), D3DERR_INVALIDCALL);
  // A pre-transformed position skips lighting, so combining it with a normal is refused.
  EXPECT_EQ(device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_NORMAL), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetVertexShader(0x001), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->Clear(D3DCLEAR_ZBUFFER, 0, 1.5f), D3DERR_INVALIDCALL);
  auto buffer = MakeVertices(4);
  // Stream 0 is the one the tests draw from; stream 1 is refused even with a good buffer and
  // stride. The next call keeps stream 0 and fails on its zero stride.
  EXPECT_EQ(device->SetStreamSource(1, buffer.get(), 24), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetStreamSource(0, buffer.get(), 0), D3DERR_INVALIDCALL);

  // Objects of another device are refused.
  auto other = CreateRecordingDevice();
  // Declared after its device, so it is destroyed before it.
  std::shared_ptr<Texture> foreign;
  ASSERT_EQ(other->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, foreign), S_OK);
  EXPECT_EQ(device->SetTexture(0, foreign.get()), D3DERR_INVALIDCALL);

  // Enabling a light that was never set gives the default light.
  EXPECT_EQ(device->LightEnable(3, true), S_OK);
  // Index 3 was untouched until LightEnable, so the values read here are those the device filled
  // in itself.
  ASSERT_EQ(device->GetLight(3, light), S_OK);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(light.Direction, (Vector3{0, 0, 1}));
  EXPECT_EQ(light.Diffuse, (D3DCOLORVALUE{1, 1, 1, 0}));
}

TEST_F(RecordingDeviceTest, DrawsOnlyInsideASceneAndInsideTheBuffers) {
  auto vertices = MakeVertices(6);
  std::shared_ptr<IndexBuffer> indices;
  // Twelve bytes hold exactly six 16-bit indices.
  ASSERT_EQ(
      device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, indices),
      S_OK);
  void* data = nullptr;
  ASSERT_EQ(indices->Lock(0, 0, &data, 0), S_OK);
  // The largest index, 5, is the last of the six vertices, so the list fits with base vertex 0 and
  // stops fitting as soon as the base is raised.
  const std::uint16_t values[6] = {0, 1, 2, 2, 1, 5};
  std::memcpy(data, values, sizeof values);
  ASSERT_EQ(indices->Unlock(), S_OK);
  ASSERT_EQ(device->SetVertexShader(kColorFvf), S_OK);
  ASSERT_EQ(device->SetStreamSource(0, vertices.get(), sizeof(ColorVertex)), S_OK);
  ASSERT_EQ(device->SetIndices(indices.get(), 0), S_OK);

  // Shader, stream and indices are all bound by now, which leaves the missing BeginScene as the
  // reason for the refusal.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);  // no scene
  ASSERT_EQ(device->BeginScene(), S_OK);
  EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
  // A strip of n triangles reads n + 2 vertices and a list reads 3n. From vertex 1, four strip
  // triangles need vertices 1 to 6, one too many; from vertex 3, two list triangles would reach
  // vertex 8. A count of zero and an unknown primitive type are refused too.
  struct Case {
    std::uint32_t type, start, count;
    HRESULT result;
  } plain[] = {
      {D3DPT_TRIANGLESTRIP, 0, 4, S_OK},  // vertices 0..5
      {D3DPT_TRIANGLESTRIP, 1, 4, D3DERR_INVALIDCALL},
      {D3DPT_TRIANGLELIST, 0, 2, S_OK},
      {D3DPT_TRIANGLELIST, 3, 2, D3DERR_INVALIDCALL},
      {D3DPT_LINELIST, 4, 1, S_OK},
      {D3DPT_TRIANGLELIST, 0, 0, D3DERR_INVALIDCALL},
      {9, 0, 1, D3DERR_INVALIDCALL},
  };
  for (const Case& c : plain)
    EXPECT_EQ(device->DrawPrimitive(c.type, c.start, c.count), c.result)
        << c.type << " " << c.start;

  // After the type come the lowest index, the number of vertices spanned, the first index and the
  // primitive count.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2), S_OK);
  // Index 5 with base vertex 1 lies past the six vertices.
  ASSERT_EQ(device->SetIndices(indices.get(), 1), S_OK);
  // The declared span of five vertices from base 1 covers 1 to 5 and fits the buffer. The refusal
  // must come from the index contents: 5 + 1 = 6.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 5, 0, 2), D3DERR_INVALIDCALL);
  // The first triangle uses indices 0, 1, 2, which become vertices 1 to 3. Index 5 further on in
  // the buffer does not matter, because this draw does not read it.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1), S_OK);
  // Starting at index 4, one triangle needs indices 4 to 6, but the buffer ends at 5.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 4, 1),
            D3DERR_INVALIDCALL);                     // past 6 indices
  // The same range drawn again after its indices changed is checked against the new ones:
  // what a draw of the range found before does not stand.
  ASSERT_EQ(device->SetIndices(indices.get(), 0), S_OK);
  // Only the second index of the triangle changes, giving 0, index, 2. The good, bad, good order
  // catches a stale acceptance as well as a stale refusal.
  for (const auto& [index, result] : {std::pair{std::uint16_t(1), S_OK},
                                      std::pair{std::uint16_t(6), D3DERR_INVALIDCALL},
                                      std::pair{std::uint16_t(1), S_OK}}) {
    // Offset and size are in bytes, so this locks just the second 16-bit index.
    EXPECT_EQ(indices->Lock(2, 2, &data, 0), S_OK);
    std::memcpy(data, &index, 2);
    EXPECT_EQ(indices->Unlock(), S_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 1), result) << index;
  }
  EXPECT_EQ(device->Present(), D3DERR_INVALIDCALL);  // inside the scene
  ASSERT_EQ(device->EndScene(), S_OK);
  // The first EndScene closed the scene, so a second has nothing to end. Present is accepted from
  // here on.
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->Present(), S_OK);
}

// Sets up one draw with known bindings, then reads the device's record of it: ids, states and a
// copy of the vertex bytes used.
TEST_F(RecordingDeviceTest, KeepsWhatEachDrawSaw) {
  auto vertices = MakeVertices(8);
  std::shared_ptr<Texture> texture;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, texture), S_OK);
  ASSERT_EQ(device->SetVertexShader(kColorFvf), S_OK);
  ASSERT_EQ(device->SetStreamSource(0, vertices.get(), sizeof(ColorVertex)), S_OK);
  ASSERT_EQ(device->SetTexture(0, texture.get()), S_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR), S_OK);
  ASSERT_EQ(device->BeginScene(), S_OK);
  // Two strip triangles from vertex 2 read vertices 2 to 5, so the record should hold four
  // vertices, 96 bytes, and not the whole buffer of eight.
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 2, 2), S_OK);
  ASSERT_EQ(device->EndScene(), S_OK);

  ASSERT_EQ(device->Draws().size(), 1u);
  const RecordingDevice::Draw& draw = device->Draws()[0];
  EXPECT_EQ(draw.type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(draw.fvf, kColorFvf);
  EXPECT_EQ(draw.streamId, vertices->Id());
  EXPECT_EQ(draw.textureIds[0], texture->Id());
  EXPECT_EQ(draw.renderStates[D3DRS_SRCBLEND], D3DBLEND_SRCCOLOR);
  ASSERT_EQ(draw.vertices.size(), 4 * sizeof(ColorVertex));
  ColorVertex first;
  std::memcpy(&first, draw.vertices.data(), sizeof first);
  EXPECT_EQ(first.color, 0xFF000002u);  // the strip starts at vertex 2

  EXPECT_EQ(device->CountCalls("SetRenderState"), 1u);
  // Counting back from the end: EndScene, DrawPrimitive, BeginScene, SetRenderState. A call added
  // between that setter and this line shifts the offset if the device logs it.
  const RecordingDevice::Call& call = device->Calls()[device->Calls().size() - 4];
  EXPECT_EQ(call.name, "SetRenderState");
  // Arguments of any kind are logged as doubles, so one vector type serves integer and float
  // parameters.
  EXPECT_EQ(call.args, (std::vector<double>{D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR}));
}

TEST_F(RecordingDeviceTest, InjectedFailuresLeaveTheStateAlone) {
  // The failure is chosen by method name and stays in force until the same name is given S_OK.
  device->FailCalls("SetRenderState", E_FAIL);
  EXPECT_EQ(device->SetRenderState(D3DRS_LIGHTING, 0), E_FAIL);
  std::uint32_t value = 0;
  device->GetRenderState(D3DRS_LIGHTING, value);
  EXPECT_EQ(value, 1u);
  // The GetRenderState call above succeeded, yet the last log entry is still the failed setter:
  // failed calls are logged and this getter is not.
  EXPECT_EQ(device->Calls().back().result, E_FAIL);
  device->FailCalls("SetRenderState", S_OK);
  EXPECT_EQ(device->SetRenderState(D3DRS_LIGHTING, 0), S_OK);
  device->GetRenderState(D3DRS_LIGHTING, value);
  EXPECT_EQ(value, 0u);
}

// The text pass records its states twice, captures the first block before drawing and
// applies it afterwards.
TEST_F(RecordingDeviceTest, StateBlocksRecordWithoutChangingTheDevice) {
  std::shared_ptr<Texture> atlas, scene;
  ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, atlas), S_OK);
  ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, scene), S_OK);
  // Both blocks record the same set of states. The first later serves as the save slot for the
  // scene's values, the second keeps the text pass values.
  std::unique_ptr<StateBlock> blocks[2];
  for (auto& block : blocks) {
    ASSERT_EQ(device->BeginStateBlock(), S_OK);
    // The refused second begin leaves the recording open, since the setters that follow still go
    // into the block.
    EXPECT_EQ(device->BeginStateBlock(), D3DERR_INVALIDCALL);
    device->SetTexture(0, atlas.get());
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->LightEnable(2, true);
    ASSERT_EQ(device->EndStateBlock(block), S_OK);
  }
  // The loop closed both recordings, so there is none left to end.
  EXPECT_EQ(device->EndStateBlock(blocks[0]), D3DERR_INVALIDCALL);
  std::uint32_t value = 0;
  device->GetRenderState(D3DRS_ZENABLE, value);
  EXPECT_EQ(value, 1u);
  bool enabled = true;
  EXPECT_EQ(device->GetLightEnable(2, enabled), D3DERR_INVALIDCALL);  // not even set

  // The scene's own states, then the text pass.
  device->SetTexture(0, scene.get());
  // Blending is recorded in the blocks and fog is not. Setting both lets the end of the test tell
  // restored states from untouched ones.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  device->SetRenderState(D3DRS_FOGENABLE, 1);
  // Capture overwrites the recorded values with the device's current ones, for the recorded states
  // alone. It has to come before the apply below, or the text pass values would be saved instead
  // of the scene's.
  ASSERT_EQ(device->CaptureStateBlock(*blocks[0]), S_OK);
  ASSERT_EQ(device->ApplyStateBlock(*blocks[1]), S_OK);
  Texture* bound = nullptr;
  device->GetTexture(0, bound);
  EXPECT_EQ(bound, atlas.get());
  device->GetRenderState(D3DRS_ZENABLE, value);
  EXPECT_EQ(value, 0u);
  device->GetTextureStageState(0, D3DTSS_ALPHAOP, value);
  EXPECT_EQ(value, D3DTOP_MODULATE);
  // Light 2 could not be queried before. Applying the block has brought it into being, switched
  // on.
  ASSERT_EQ(device->GetLightEnable(2, enabled), S_OK);
  EXPECT_TRUE(enabled);

  ASSERT_EQ(device->ApplyStateBlock(*blocks[0]), S_OK);
  device->GetTexture(0, bound);
  EXPECT_EQ(bound, scene.get());
  device->GetRenderState(D3DRS_ZENABLE, value);
  EXPECT_EQ(value, 1u);
  device->GetRenderState(D3DRS_ALPHABLENDENABLE, value);
  EXPECT_EQ(value, 0u);
  device->GetRenderState(D3DRS_FOGENABLE, value);  // not recorded: untouched
  EXPECT_EQ(value, 1u);
  // The scene did not set this state, so the capture picked up the device default and the apply
  // put it back.
  device->GetTextureStageState(0, D3DTSS_ALPHAOP, value);
  EXPECT_EQ(value, D3DTOP_SELECTARG1);
  // Restoring switches the light off but does not remove it, so the query now succeeds where it
  // failed at first.
  ASSERT_EQ(device->GetLightEnable(2, enabled), S_OK);
  EXPECT_FALSE(enabled);
}

TEST_F(RecordingDeviceTest, LostDeviceWaitsForReset) {
  std::shared_ptr<VertexBuffer> dynamic;
  // Default-pool memory does not survive a reset, which makes this the buffer that must be
  // released first; the managed one may stay.
  ASSERT_EQ(device->CreateVertexBuffer(96, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kColorFvf,
                                       D3DPOOL_DEFAULT, dynamic),
            S_OK);
  auto managed = MakeVertices(4);
  device->SetRenderState(D3DRS_LIGHTING, 0);
  // No later call unbinds this stream, so the successful Reset below also shows that a binding
  // alone does not block it.
  device->SetStreamSource(0, dynamic.get(), 24);
  EXPECT_EQ(device->TestCooperativeLevel(), S_OK);

  device->SimulateDeviceLost();
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Present(), D3DERR_DEVICELOST);
  // While the device is still lost, Reset reports that rather than an argument error. It can work
  // only once the state has moved on to D3DERR_DEVICENOTRESET.
  EXPECT_EQ(device->Reset(device->GetPresentParameters()), D3DERR_DEVICELOST);
  // Drawing calls are taken and do nothing.
  ASSERT_EQ(device->BeginScene(), S_OK);
  EXPECT_EQ(device->Clear(D3DCLEAR_TARGET, 0, 1), S_OK);
  ASSERT_EQ(device->EndScene(), S_OK);

  device->SimulateDeviceRestorable();
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // A default-pool buffer still alive blocks the reset.
  EXPECT_EQ(device->Reset(device->GetPresentParameters()), D3DERR_INVALIDCALL);
  // A refused Reset leaves the device waiting, so the caller can release what is left and try
  // again.
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  dynamic.reset();
  std::shared_ptr<Surface> back;
  // The dynamic buffer is gone by now, so the held back buffer is what makes the next Reset fail.
  ASSERT_EQ(device->GetBackBuffer(back), S_OK);
  EXPECT_EQ(device->Reset(device->GetPresentParameters()), D3DERR_INVALIDCALL);
  back.reset();
  // A new size shows that the default viewport after a reset follows the new back buffer, not the
  // earlier 640 by 480.
  PresentParameters bigger = device->GetPresentParameters();
  bigger.backBufferWidth = 800;
  bigger.backBufferHeight = 600;
  ASSERT_EQ(device->Reset(bigger), S_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), S_OK);

  // Every state is back at its default; managed objects live on.
  std::uint32_t value = 0;
  device->GetRenderState(D3DRS_LIGHTING, value);
  EXPECT_EQ(value, 1u);
  D3DVIEWPORT8 viewport;
  device->GetViewport(viewport);
  EXPECT_EQ(viewport.Width, 800u);
  EXPECT_EQ(viewport.Height, 600u);
  void* data = nullptr;
  EXPECT_EQ(managed->Lock(0, 0, &data, 0), S_OK);
  EXPECT_EQ(managed->Unlock(), S_OK);
}

TEST_F(RecordingDeviceTest, BuffersLockInsideTheirLength) {
  std::shared_ptr<VertexBuffer> buffer;
  // With a vertex format of 0 the length need not relate to any vertex size.
  ASSERT_EQ(device->CreateVertexBuffer(100, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, buffer), S_OK);
  void* data = nullptr;
  // 90 + 20 = 110 exceeds the 100 bytes. The refused call leaves the buffer unlocked, as the next
  // lock succeeds.
  EXPECT_EQ(buffer->Lock(90, 20, &data, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(buffer->Lock(90, 0, &data, D3DLOCK_DISCARD), S_OK);  // size 0: to the end
  EXPECT_EQ(buffer->Lock(0, 10, &data, 0), D3DERR_INVALIDCALL);  // already locked
  EXPECT_EQ(buffer->Unlock(), S_OK);
  EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);

  std::shared_ptr<VertexBuffer> refused;
  EXPECT_EQ(device->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, refused), D3DERR_INVALIDCALL);
  // Ten bytes cannot hold even one 24-byte vertex of this format.
  EXPECT_EQ(device->CreateVertexBuffer(10, 0, kColorFvf, D3DPOOL_MANAGED, refused),
            D3DERR_INVALIDCALL);
  // The length is fine here; the dynamic usage does not go together with the managed pool.
  EXPECT_EQ(device->CreateVertexBuffer(96, D3DUSAGE_DYNAMIC, 0, D3DPOOL_MANAGED, refused),
            D3DERR_INVALIDCALL);
  std::shared_ptr<IndexBuffer> indices;
  EXPECT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, indices),
            D3DERR_INVALIDCALL);
}

TEST_F(RecordingDeviceTest, TexturesHaveTheirMipChain) {
  std::shared_ptr<Texture> texture;
  // A level count of 0 asks for the full chain, halving each side until both are 1.
  ASSERT_EQ(device->CreateTexture(64, 16, 0, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, texture), S_OK);
  ASSERT_EQ(texture->LevelCount(), 7u);  // 64 .. 1
  // The shorter side reaches 1 at level 4 and stays there while the width goes on halving.
  const std::uint32_t widths[] = {64, 32, 16, 8, 4, 2, 1}, heights[] = {16, 8, 4, 2, 1, 1, 1};
  for (std::uint32_t level = 0; level < 7; ++level) {
    SurfaceDesc desc;
    ASSERT_EQ(texture->GetLevelDesc(level, desc), S_OK);
    EXPECT_EQ(desc.width, widths[level]);
    EXPECT_EQ(desc.height, heights[level]);
    EXPECT_EQ(desc.format, D3DFMT_A4R4G4B4);
  }
  LockedRect locked;
  ASSERT_EQ(texture->LockRect(1, locked, 0), S_OK);
  // Pitch is in bytes: level 1 is 32 pixels wide at 2 bytes each.
  EXPECT_EQ(locked.pitch, 64);
  EXPECT_EQ(texture->LockRect(1, locked, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture->UnlockRect(1), S_OK);
  EXPECT_EQ(texture->LockRect(7, locked, 0), D3DERR_INVALIDCALL);

  std::shared_ptr<Texture> refused;
  // 64 by 16 allows seven levels, so an eighth is refused instead of being trimmed.
  EXPECT_EQ(device->CreateTexture(64, 16, 8, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, refused),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateTexture(0, 16, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, refused),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, refused),
            D3DERR_INVALIDCALL);
}

// Pixels go through ARGB between formats: 16-bit channels widen with their high bits
// repeated, and formats without alpha read as opaque.
TEST_F(RecordingDeviceTest, CopyRectsConvertsBetweenFormats) {
  struct Case {
    // Each pixel goes from 32-bit ARGB to the named format and back. For A4R4G4B4, 0x8F3FC0FF
    // keeps the high digits 8, 3, C, F, and repeating each gives 0x8833CCFF. For A1R5G5B5, alpha
    // 0x7F has its top bit clear and reads back as 0.
    std::uint32_t format;
    std::uint32_t written, read;
  } cases[] = {
      {D3DFMT_A8R8G8B8, 0x80123456, 0x80123456}, {D3DFMT_X8R8G8B8, 0x80123456, 0xFF123456},
      {D3DFMT_R8G8B8, 0x80123456, 0xFF123456},   {D3DFMT_A4R4G4B4, 0x8F3FC0FF, 0x8833CCFF},
      {D3DFMT_A1R5G5B5, 0x7FFF0000, 0x00FF0000}, {D3DFMT_X1R5G5B5, 0x00080808, 0xFF080808},
      {D3DFMT_R5G6B5, 0x00FF04FF, 0xFFFF04FF},
  };
  std::shared_ptr<Surface> source, wide;
  ASSERT_EQ(device->CreateImageSurface(1, 1, D3DFMT_A8R8G8B8, source), S_OK);
  ASSERT_EQ(device->CreateImageSurface(1, 1, D3DFMT_A8R8G8B8, wide), S_OK);
  for (const Case& c : cases) {
    std::shared_ptr<Surface> narrow;
    ASSERT_EQ(device->CreateImageSurface(1, 1, c.format, narrow), S_OK);
    LockedRect locked;
    ASSERT_EQ(source->LockRect(locked, 0), S_OK);
    std::memcpy(locked.bits, &c.written, 4);
    ASSERT_EQ(source->UnlockRect(), S_OK);
    // A null rectangle and a null point copy the whole source to the top left corner.
    ASSERT_EQ(device->CopyRects(*source, nullptr, *narrow, nullptr), S_OK);
    ASSERT_EQ(device->CopyRects(*narrow, nullptr, *wide, nullptr), S_OK);
    ASSERT_EQ(wide->LockRect(locked, 0), S_OK);
    std::uint32_t read = 0;
    std::memcpy(&read, locked.bits, 4);
    wide->UnlockRect();
    EXPECT_EQ(read, c.read) << "format " << c.format;
  }
}

TEST_F(RecordingDeviceTest, ClearAndCopyRectsMeetInTheBackBuffer) {
  // Covers x from 10 to 39 and y from 20 to 59; the pixel checks below sit on both sides of those
  // edges.
  ASSERT_EQ(device->SetViewport({10, 20, 30, 40, 0, 1}), S_OK);
  ASSERT_EQ(device->Clear(D3DCLEAR_TARGET, 0x40FF8000, 1.0f), S_OK);
  std::shared_ptr<Surface> back, image;
  ASSERT_EQ(device->GetBackBuffer(back), S_OK);
  // The back buffer refuses LockRect, so its pixels are copied to an image surface to be read.
  ASSERT_EQ(device->CreateImageSurface(640, 480, D3DFMT_A8R8G8B8, image), S_OK);
  ASSERT_EQ(device->CopyRects(*back, nullptr, *image, nullptr), S_OK);
  LockedRect locked;
  ASSERT_EQ(image->LockRect(locked, 0), S_OK);
  // Rows are stepped by the pitch in bytes, which need not equal width times four. The lambda
  // reads through the locked pointer and must not be called after UnlockRect.
  auto at = [&](int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, static_cast<std::byte*>(locked.bits) + y * locked.pitch + x * 4, 4);
    return v;
  };
  EXPECT_EQ(at(10, 20), 0x40FF8000u);  // the viewport only
  EXPECT_EQ(at(39, 59), 0x40FF8000u);
  EXPECT_EQ(at(40, 59), 0u);
  EXPECT_EQ(at(9, 20), 0u);
  ASSERT_EQ(image->UnlockRect(), S_OK);

  SurfaceRect outside{0, 0, 641, 1};
  EXPECT_EQ(device->CopyRects(*back, &outside, *image, nullptr), D3DERR_INVALIDCALL);
  // The full 640 by 480 image cannot fit at this offset, and the copy is refused, not clipped.
  SurfacePoint corner{630, 470};
  EXPECT_EQ(device->CopyRects(*image, nullptr, *back, &corner), D3DERR_INVALIDCALL);
  // A surface cannot be both source and destination.
  EXPECT_EQ(device->CopyRects(*back, nullptr, *back, nullptr), D3DERR_INVALIDCALL);
  LockedRect none;
  EXPECT_EQ(back->LockRect(none, 0), D3DERR_INVALIDCALL);
}

}  // namespace

// The counters see what reached the device: state setters and draws that succeeded, and
// presented frames; a refused draw and a state call that failed count nothing.
TEST_F(RecordingDeviceTest, CountsDrawsStateChangesAndFrames) {
  auto vertices = MakeVertices(8);
  ASSERT_EQ(device->SetVertexShader(kColorFvf), S_OK);
  ASSERT_EQ(device->SetStreamSource(0, vertices.get(), sizeof(ColorVertex)), S_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, 0), S_OK);
  ASSERT_EQ(device->SetTransform(D3DTS_WORLD, MatrixIdentity()), S_OK);
  // The failing call is placed among successful ones, so a counter that ran before the result was
  // known would show 5 state changes.
  device->FailCalls("SetTextureStageState", E_FAIL);
  EXPECT_NE(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE), S_OK);
  ASSERT_EQ(device->BeginScene(), S_OK);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), S_OK);
  // Two triangles from vertex 6 need vertices up to 11, and the buffer has eight.
  EXPECT_NE(device->DrawPrimitive(D3DPT_TRIANGLELIST, 6, 2), S_OK);  // past the buffer's end
  ASSERT_EQ(device->EndScene(), S_OK);
  ASSERT_EQ(device->Present(), S_OK);
  ASSERT_EQ(device->Present(), S_OK);

  const DeviceCounters& counters = device->Counters();
  // Vertex shader, stream source, render state and transform, one each.
  EXPECT_EQ(counters.stateChanges, 4u);
  EXPECT_EQ(counters.drawCalls, 1u);
  // Counts triangles, not vertices: the single accepted draw had two.
  EXPECT_EQ(counters.primitives, 2u);
  EXPECT_EQ(counters.frames, 2u);
  // The time depends on the machine, so the test checks no more than that it is not negative.
  EXPECT_GE(counters.lastPresentSeconds, 0.0);
}
