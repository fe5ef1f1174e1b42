// The display device's life: creation in the chosen mode, the device objects, their release
// and rebuilding around resets and mode switches, and the final clean-up.
#include "render/display.h"

#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "assets/mesh.h"
#include "assets/model_set.h"
#include "assets/texture_pack.h"
#include "mission/mission.h"
#include "platform/system.h"
#include "platform/window.h"
#include "render/camera.h"
#include "render/font.h"
#include "render/land_cells_local.h"
#include "render/render_cache.h"
#include "render/vertex.h"
#include "world/lights.h"
#include "world/objects.h"

Device* g_pd3dDevice = nullptr;
std::int32_t g_bReady = 0;
std::uint32_t g_ScreenWidth = 0, g_ScreenHeight = 0;
float g_PointerX = 0, g_PointerY = 0;
std::uint32_t g_PointerCentred = 0;
std::array<std::shared_ptr<Texture>, GAME_TEXTURE_COUNT> g_pGameTextures;
std::shared_ptr<Texture> g_pPointerTexture;
TextureParameters g_GameTextureParameters;
std::shared_ptr<VertexBuffer> g_pFullScreenQuadVB, g_pSingleQuadVB, g_pTwoVertexVB;
std::shared_ptr<VertexBuffer> g_pSpriteArrayVB, g_pTenVertexVB, g_pScreenVB;
std::shared_ptr<IndexBuffer> g_pSpriteArrayIB;
std::shared_ptr<Surface> g_pOffscreenSurface;

namespace {

// The texel formats of the game textures. Each mode has its candidates in order of
// preference (16-bit: A4R4G4B4, A1R5G5B5; window: A4R4G4B4, A1R5G5B5, A8R8G8B8; 32-bit:
// A8R8G8B8), and the device stores all of them, so the first one is always taken.
constexpr std::uint32_t kTextureFormat16 = D3DFMT_A4R4G4B4;
constexpr std::uint32_t kTextureFormat32 = D3DFMT_A8R8G8B8;
constexpr std::uint32_t kTextureFormatWindowed = D3DFMT_A4R4G4B4;

constexpr float kFieldOfView = kPi / 4, kAspect = 1.0f, kNearPlane = 1.0f, kFarPlane = 3000.0f;
constexpr std::uint32_t kStartAmbient = 0x33838383;  // until the mission's ambient takes over
constexpr float kSunLightRange = 1000.0f;

struct Display {
  Window* window = nullptr;
  DisplayShell shell;
  DeviceFactory factory;
  std::unique_ptr<Device> device;
  PresentParameters parameters;  // asked for at creation or the last switch; resets reuse them
  DisplayMode desktop;
  // While the player resizes the window the restore keeps the size the player gave it.
  bool followingWindow = false;
};
Display g_display;

std::unique_ptr<Device> MakeDevice(Window& window, const PresentParameters& parameters) {
  if (g_display.factory) return g_display.factory(window, parameters, nullptr);
  return CreateGLDevice(window, parameters);
}

// The error box may release the whole display before it returns: nothing of it may be
// touched afterwards.
HRESULT Raise(DisplayError error) {
  if (g_display.shell.showError) g_display.shell.showError(error);
  return E_FAIL;
}

bool Paced() { return g_display.shell.paced && *g_display.shell.paced != 0; }

// A device's capabilities are known once it exists; the first one is asked for the
// immediate interval, which every backend offers. A paced game waits for the display's
// refresh where the device can.
std::uint32_t PresentInterval(const Device* device) {
  const std::uint32_t offered = device ? device->GetDeviceCaps().presentationIntervals : 0;
  if (Paced())
    return !device || (offered & D3DPRESENT_INTERVAL_ONE) ? D3DPRESENT_INTERVAL_ONE
                                                          : D3DPRESENT_INTERVAL_DEFAULT;
  if (!device || (offered & D3DPRESENT_INTERVAL_IMMEDIATE)) return D3DPRESENT_INTERVAL_IMMEDIATE;
  return D3DPRESENT_INTERVAL_DEFAULT;
}

PresentParameters FullScreenParameters(const ModeSlot& mode, std::uint32_t refreshRate,
                                       const Device* device) {
  PresentParameters p;
  p.backBufferWidth = mode.width;
  p.backBufferHeight = mode.height;
  p.backBufferFormat = mode.format;
  p.windowed = false;
  p.fullScreenRefreshRate = refreshRate;
  p.presentationInterval = PresentInterval(device);
  return p;
}

// The back buffer is the client area the window is given, so it does not depend on when the
// window system gets round to resizing the window after full screen.
PresentParameters WindowedParameters() {
  PresentParameters p;
  p.backBufferWidth = kWindowedWidth;
  p.backBufferHeight = kWindowedHeight;
  p.backBufferFormat = g_display.desktop.format;
  p.windowed = true;
  if (Paced()) p.presentationInterval = PresentInterval(g_display.device.get());
  return p;
}

HRESULT MakeGameTextures(Device& device, const TexturePack& pack) {
  for (int i = 0; i < GAME_TEXTURE_COUNT; ++i) {
    std::vector<std::byte> file;
    if (!pack.Find(kGameTextureNames[i], file)) return E_NOTFOUND;
    if (HRESULT hr = CreateTextureFromFileInMemory(device, file, g_GameTextureParameters,
                                                   g_pGameTextures[i]);
        FAILED(hr))
      return hr;
  }
  return S_OK;
}

HRESULT MakePointerTexture(Device& device) {
  const std::span<const std::byte> file = FindResource(kPointerResourceType, kPointerResourceName);
  if (file.empty()) return E_NOTFOUND;
  TextureParameters parameters;  // the file's own size and all its levels, no colour key
  parameters.colourKey = 0;
  return CreateTextureFromFileInMemory(device, file, parameters, g_pPointerTexture);
}

HRESULT MakeVertexBuffer(std::uint32_t vertices, std::uint32_t fvf, std::uint32_t usage,
                         std::uint32_t pool, std::shared_ptr<VertexBuffer>& buffer) {
  return g_pd3dDevice->CreateVertexBuffer(vertices * FvfVertexSize(fvf), usage, fvf, pool, buffer);
}

HRESULT MakeManagedBuffers() {
  if (FAILED(MakeVertexBuffer(4, ScreenColorVertex::kFvf, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED,
                              g_pFullScreenQuadVB)) ||
      FAILED(MakeVertexBuffer(4, SpriteVertex::kFvf, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED,
                              g_pSingleQuadVB)) ||
      FAILED(MakeVertexBuffer(2, SpriteVertex::kFvf, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED,
                              g_pTwoVertexVB)))
    return E_FAIL;
  return S_OK;
}

HRESULT MakeDynamicBuffers() {
  constexpr std::uint32_t kDynamic = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
  if (FAILED(MakeVertexBuffer(kSpriteArrayVertices, SpriteVertex::kFvf, kDynamic, D3DPOOL_DEFAULT,
                              g_pSpriteArrayVB)) ||
      FAILED(g_pd3dDevice->CreateIndexBuffer(kSpriteArrayIndices * 2, kDynamic, D3DFMT_INDEX16,
                                             D3DPOOL_DEFAULT, g_pSpriteArrayIB)) ||
      FAILED(MakeVertexBuffer(10, SpriteVertex::kFvf, kDynamic, D3DPOOL_DEFAULT, g_pTenVertexVB)) ||
      FAILED(MakeVertexBuffer(kScreenBufferVertices, ScreenVertex::kFvf, kDynamic, D3DPOOL_DEFAULT,
                              g_pScreenVB)))
    return E_FAIL;
  return S_OK;
}

// The corners of the darkened frame the HUD draws 30 and 20 pixels inside the screen's
// edges; its users rewrite x, y and colour, never z and rhw.
void FillFullScreenQuad(float w, float h) {
  void* data = nullptr;
  if (FAILED(g_pFullScreenQuadVB->Lock(0, 0, &data, 0))) return;
  const ScreenColorVertex corners[4] = {{30, h - 20, 0, 1, 0},
                                        {30, 20, 0, 1, 0},
                                        {w - 30, h - 20, 0, 1, 0},
                                        {w - 30, 20, 0, 1, 0}};
  std::memcpy(data, corners, sizeof corners);
  g_pFullScreenQuadVB->Unlock();
}

void SetSunLight(Device& device) {
  const Vector3 sun = g_MissionInfo.suns[0].pos;
  if (sun != Vector3{}) {
    DebugOutput("RestoreDisplayObjects::g_pSun[0]!=NULL\n");
    D3DLIGHT8 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 0};
    light.Position = -sun;
    light.Direction = Vec3Normalize(-sun);
    light.Range = kSunLightRange;
    device.SetLight(0, light);
    device.LightEnable(0, true);
  }
  // The explosions' lights start switched off, their slots free.
  ClearLightSlots();
  for (std::uint32_t i = 1; i <= kDynamicLightCount; ++i) device.LightEnable(i, false);
}

void SetStartStates() {
  MeshRenderCache& cache = g_MeshRenderCache;
  cache.SetRenderState(D3DRS_LIGHTING, 1);
  cache.SetRenderState(D3DRS_AMBIENT, kStartAmbient);
  cache.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  cache.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  cache.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  cache.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  cache.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  cache.SetTextureStageState(0, D3DTSS_MIPFILTER, g_MipFilter);
  cache.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
}

}  // namespace

std::uint32_t g_MipFilter = D3DTEXF_LINEAR;

std::uint32_t MipFilterFor(const DeviceCaps& caps) {
  return IsSoftwareRasteriser(caps.adapterRenderer) ? D3DTEXF_POINT : D3DTEXF_LINEAR;
}

void ConnectDisplay(const DisplayShell& shell) { g_display.shell = shell; }

std::uint32_t DisplayRefreshRate() {
  if (g_display.device && !g_display.parameters.windowed && g_display.parameters.fullScreenRefreshRate)
    return g_display.parameters.fullScreenRefreshRate;
  return g_display.desktop.refreshRate;
}

void SetDisplayDeviceFactory(DeviceFactory factory) { g_display.factory = std::move(factory); }

HRESULT CreateDisplay(Window& window, const TexturePack& pack) {
  DisplayShell& settings = g_display.shell;
  if (!settings.fullScreen || !settings.colorDepth || !settings.displayMode ||
      !settings.refreshRate)
    return E_INVALIDARG;
  DeleteDisplayObjects();
  g_display.window = &window;

  std::vector<DisplayMode> modes;
  if (FAILED(ListDisplayModes(window, modes)) || FAILED(GetDesktopMode(window, g_display.desktop)))
    return Raise(DISPLAY_ERROR_NO_VIDEO);
  BuildModeTable(modes, g_ModeTable);
  if (!ChooseDisplayMode(g_ModeTable, *settings.colorDepth, *settings.displayMode))
    return Raise(DISPLAY_ERROR_NO_DEVICE);

  const bool fullScreen = *settings.fullScreen != 0;
  const ModeSlot& mode = g_ModeTable[*settings.colorDepth][*settings.displayMode];
  // A refresh setting of 0 (or a damaged negative one) leaves the rate to the mode.
  const std::uint32_t refreshRate =
      *settings.refreshRate > 0 ? std::uint32_t(*settings.refreshRate) : mode.refreshRate;
  g_display.parameters =
      fullScreen ? FullScreenParameters(mode, refreshRate, nullptr) : WindowedParameters();
  g_display.device = MakeDevice(window, g_display.parameters);
  if (!g_display.device) return Raise(DISPLAY_ERROR_NO_DEVICE);
  Device& device = *g_display.device;
  g_pd3dDevice = &device;
  g_MipFilter = MipFilterFor(device.GetDeviceCaps());
  g_LightDevice = {[](std::uint32_t index, const D3DLIGHT8& light) { g_pd3dDevice->SetLight(index, light); },
                   [](std::uint32_t index, bool enable) { g_pd3dDevice->LightEnable(index, enable); }};
  if (fullScreen || Paced()) g_display.parameters.presentationInterval = PresentInterval(&device);
  g_MeshRenderCache.SetDevice(&device);

  // A font whose atlas fails draws nothing; no face at all to draw text with is an error.
  if (FAILED(CreateFonts(device))) return Raise(DISPLAY_ERROR_OBJECTS);

  g_GameTextureParameters = {};
  g_GameTextureParameters.format =
      !fullScreen ? kTextureFormatWindowed
                  : *settings.colorDepth == 0 ? kTextureFormat16 : kTextureFormat32;
  if (FAILED(MakeGameTextures(device, pack))) return Raise(DISPLAY_ERROR_TEXTURES);
  TextureParameters modelTextures = g_GameTextureParameters;
  modelTextures.mipLevels = kModelTextureMipLevels;
  g_MeshRegistry.SetDevice(&device, modelTextures);
  g_TextureTable.SetTexturePack(&pack);

  if (FAILED(LoadFixedModels()) || FAILED(LoadSkyModels())) return Raise(DISPLAY_ERROR_MODELS);

  if (FAILED(MakePointerTexture(device))) return Raise(DISPLAY_ERROR_TEXTURES);
  if (FAILED(MakeManagedBuffers())) return Raise(DISPLAY_ERROR_OBJECTS);
  if (FAILED(RestoreDisplayObjects())) return E_FAIL;
  g_bReady = 1;
  return S_OK;
}

HRESULT RestoreDisplayObjects() {
  Device* device = g_pd3dDevice;
  if (!device) return E_FAIL;
  // A window that cannot be placed keeps its place; the game runs in it all the same.
  if (g_display.parameters.windowed && !g_display.followingWindow)
    PlaceWindowInWorkArea(*g_display.window, int(kWindowedWidth), int(kWindowedHeight));

  RestoreFonts();
  g_MeshRegistry.RestoreAll(device);

  D3DVIEWPORT8 viewport;
  device->GetViewport(viewport);
  g_ScreenWidth = viewport.Width;
  g_ScreenHeight = viewport.Height;
  g_PointerX = float(g_ScreenWidth / 2);
  g_PointerY = float(g_ScreenHeight / 2);
  ++g_PointerCentred;
  viewport.MinZ = 0.0f;
  viewport.MaxZ = 1.0f;
  device->SetViewport(viewport);
  FillFullScreenQuad(float(g_ScreenWidth), float(g_ScreenHeight));

  if (FAILED(device->CreateImageSurface(kWindowedWidth, kWindowedHeight,
                                        device->GetPresentParameters().backBufferFormat,
                                        g_pOffscreenSurface)))
    return Raise(DISPLAY_ERROR_OBJECTS);

  g_Camera.SetView({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
  // A window of another shape than the game's 4:3 widens (or narrows) the view sideways:
  // the vertical field of view stays, and so do the shapes on screen.
  const bool windowed = device->GetPresentParameters().windowed;
  const float aspect = windowed && g_ScreenHeight > 0
                           ? kAspect * (float(g_ScreenWidth) / float(g_ScreenHeight)) *
                                 (float(kWindowedHeight) / float(kWindowedWidth))
                           : kAspect;
  g_Camera.SetProjection(kFieldOfView, aspect, kNearPlane, kFarPlane);
  device->SetTransform(D3DTS_VIEW, g_Camera.view);
  device->SetTransform(D3DTS_PROJECTION, g_Camera.projection);

  D3DMATERIAL8 material;
  material.Diffuse = material.Ambient = {1, 1, 1, 1};
  g_MeshRenderCache.SetMaterial(material);
  SetSunLight(*device);
  SetStartStates();

  if (FAILED(MakeDynamicBuffers())) return Raise(DISPLAY_ERROR_OBJECTS);
  return S_OK;
}

void InvalidateDisplayObjects() {
  InvalidateFonts();
  g_MeshRegistry.InvalidateAll();
  g_pOffscreenSurface.reset();
  g_pSpriteArrayVB.reset();
  g_pSpriteArrayIB.reset();
  g_pTenVertexVB.reset();
  g_pScreenVB.reset();
}

void DeleteDisplayObjects() {
  g_bReady = 0;
  ClearDisplayLists();
  // The gun object, the sun objects and their textures, the menu's weapon icon and the
  // land layers' arrays are released here.
  g_pPointerTexture.reset();
  for (std::shared_ptr<Texture>& texture : g_pGameTextures) texture.reset();
  DeleteFonts();
  InvalidateDisplayObjects();
  g_pFullScreenQuadVB.reset();
  g_pSingleQuadVB.reset();
  g_pTwoVertexVB.reset();
  g_MeshRegistry.DestroyAll();
  ForgetLandCells();
  g_MeshRegistry.SetDevice(nullptr, {});
  g_TextureTable.SetTexturePack(nullptr);
  g_MeshRenderCache.SetDevice(nullptr);
  DisconnectLightDevice();
  g_pd3dDevice = nullptr;
  g_display.device.reset();
}

void ResetDevice() {
  if (!g_pd3dDevice) return;
  g_bReady = 0;
  InvalidateDisplayObjects();
  if (SUCCEEDED(g_pd3dDevice->Reset(g_display.parameters))) {
    ResetRenderStateCache();
    if (SUCCEEDED(RestoreDisplayObjects())) {
      g_bReady = 1;
      return;
    }
  }
  // The program ends through its normal shutdown.
  if (g_display.window) g_display.window->Post(WM_CLOSE);
}

HRESULT ResizeDisplay(std::uint32_t width, std::uint32_t height) {
  if (!g_pd3dDevice || !g_bReady || width == 0 || height == 0) return S_OK;
  PresentParameters parameters = g_display.parameters;
  if (!parameters.windowed) return S_OK;
  if (parameters.backBufferWidth == width && parameters.backBufferHeight == height) return S_OK;
  parameters.backBufferWidth = width;
  parameters.backBufferHeight = height;
  g_bReady = 0;
  InvalidateDisplayObjects();
  if (FAILED(g_pd3dDevice->Reset(parameters))) {
    // The old size still works: the picture is scaled into the window until the next one.
    if (FAILED(g_pd3dDevice->Reset(g_display.parameters))) return E_FAIL;
  } else {
    g_display.parameters = parameters;
  }
  ResetRenderStateCache();
  g_display.followingWindow = true;
  const HRESULT restored = RestoreDisplayObjects();
  g_display.followingWindow = false;
  if (FAILED(restored)) return E_FAIL;
  g_bReady = 1;
  return S_OK;
}

HRESULT SwitchDisplayMode(std::int32_t fullScreen, std::int32_t slot, std::int32_t row) {
  if (!g_pd3dDevice || !g_bReady) return S_OK;
  DisplayShell& settings = g_display.shell;
  const bool isFullScreen = *settings.fullScreen != 0;
  const bool differs = fullScreen ? !isFullScreen || slot != *settings.displayMode ||
                                        row != *settings.colorDepth
                                  : isFullScreen;
  if (!differs) return S_OK;
  if (fullScreen && (row < 0 || row >= kModeRows || slot < 0 || slot >= kModeSlots ||
                     g_ModeTable[row][slot].width == 0))
    return E_INVALIDARG;

  g_bReady = 0;
  InvalidateDisplayObjects();
  const PresentParameters parameters =
      fullScreen ? FullScreenParameters(g_ModeTable[row][slot], g_ModeTable[row][slot].refreshRate,
                                        g_pd3dDevice)
                 : WindowedParameters();
  // Until a reset succeeds the old parameters stay, so the next frame's device check can
  // bring back the mode that worked.
  if (FAILED(g_pd3dDevice->Reset(parameters))) return E_FAIL;
  g_display.parameters = parameters;
  if (fullScreen) *settings.refreshRate = std::int32_t(parameters.fullScreenRefreshRate);
  *settings.fullScreen = fullScreen;
  ResetRenderStateCache();
  if (FAILED(RestoreDisplayObjects())) return E_FAIL;
  g_bReady = 1;
  return S_OK;
}
