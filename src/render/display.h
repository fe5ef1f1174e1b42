// The display device: g_pd3dDevice in the mode the player chose (full screen from the mode
// table, or a 640 × 480 window), the game textures, the pointer texture and the buffers
// every drawing pass shares, and their life across device resets and mode switches.
//
// Device objects in the managed pool (textures, the quad buffers) are made once and survive
// every reset; the default-pool ones (the dynamic buffers, the off-screen image) are
// released before each reset (InvalidateDisplayObjects) and made again after it
// (RestoreDisplayObjects). g_bReady is 1 exactly while all of them exist.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "assets/texture_create.h"
#include "platform/device.h"
#include "platform/display_modes.h"

class TexturePack;
class Window;

// ---------------------------------------------------------------------------------------
// Modes.

// Row 0 holds the 16-bit modes, row 1 the 32-bit ones; slot i of a row is resolution i
// below. Slots 6 and 7 are never filled. A slot with width 0 is not available.
constexpr int kModeRows = 2;
constexpr int kModeSlots = 8;

struct Resolution {
  std::uint32_t width, height;
};
inline constexpr std::array<Resolution, 6> kResolutions = {
    {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 1024}, {1600, 1200}}};

struct ModeSlot {
  std::uint32_t width = 0, height = 0;
  std::uint32_t refreshRate = 0;  // Hz
  std::uint32_t format = D3DFMT_UNKNOWN;
};
using ModeTable = std::array<std::array<ModeSlot, kModeSlots>, kModeRows>;

extern ModeTable g_ModeTable;

// Clears the table and fills it from the screen's modes: each mode of one of the six sizes
// goes to its slot in the row of its depth. Per slot the highest format code wins (A1R5G5B5
// before X1R5G5B5 before R5G6B5; X8R8G8B8 before A8R8G8B8 before R8G8B8), and among the
// modes of that format the highest refresh rate.
void BuildModeTable(std::span<const DisplayMode> modes, ModeTable& table);

// The mode the game runs in, from the player's row and slot: a slot the table lacks falls
// back to the same slot of the 16-bit row, then to lower 16-bit slots. Rows other than 0
// and 1 count as lacking every slot; slots outside the table start from the nearest one.
// row and slot end as the mode used, or as 0 and 0 (false) when there is no 16-bit mode at
// or below the slot either.
bool ChooseDisplayMode(const ModeTable& table, std::int32_t& row, std::int32_t& slot);

// The client area of the game in a window, which is also its back buffer's size.
constexpr std::uint32_t kWindowedWidth = 640, kWindowedHeight = 480;

// ---------------------------------------------------------------------------------------
// The device and its state.

extern Device* g_pd3dDevice;
// 1 while the device and every device object exist; frames run only then.
extern std::int32_t g_bReady;
// The viewport's size, read at every restore.
extern std::uint32_t g_ScreenWidth, g_ScreenHeight;
// The menu pointer in screen pixels: the screen's centre after every restore, then moved
// by the pointer input.
extern float g_PointerX, g_PointerY;
// Counts the restores that put the pointer back in the centre: a move the player did not
// make.
extern std::uint32_t g_PointerCentred;

// The device's texture filtering: the mip filter of every pass, and the mip levels of the
// models' textures (the whole chain). The mip filter is the device's setting, chosen when
// the device is made: blending two mip levels (linear) where a graphics processor draws,
// the nearer level (point) where a processor rasterises in software, for whom the blend
// doubles the cost of every textured pixel.
extern std::uint32_t g_MipFilter;
std::uint32_t MipFilterFor(const DeviceCaps& caps);
constexpr std::uint32_t kModelTextureMipLevels = D3DX_DEFAULT;
// Device lights 1 .. kDynamicLightCount light explosions; light 0 is the sun.
constexpr std::uint32_t kDynamicLightCount = 8;

// ---------------------------------------------------------------------------------------
// Textures.

// The game textures, in the order they are made.
enum GameTexture : int {
  TEX_SPRITES1,       // "Texture1.tga" .. "Texture5.tga": sprite lists 1 to 5
  TEX_SPRITES2,
  TEX_SPRITES3,
  TEX_SPRITES4,
  TEX_SPRITES5,
  TEX_LOGO,           // the intro's logo
  TEX_MENU,           // menu page background
  TEX_MENU_SMOKE,     // its drifting smoke
  TEX_MENU_PANEL,
  TEX_MENU_PICTURE,
  TEX_AIM,            // the crosshair
  TEX_GROUND_COVER,   // grass, snow and the lightning bolt
  TEX_REFLECTION,     // the shimmer of teleports and hit alien craft
  GAME_TEXTURE_COUNT,
};
inline constexpr std::array<const char*, GAME_TEXTURE_COUNT> kGameTextureNames = {
    "Texture1.tga", "Texture2.tga", "Texture3.tga", "Texture4.tga", "Texture5.tga",
    "Logo1.tga",    "Menu.dds",     "MenuSmk.dds",  "MenuR.dds",    "Scr01.dds",
    "Aim1.dds",     "Texture6.tga", "refmap1.tga"};

extern std::array<std::shared_ptr<Texture>, GAME_TEXTURE_COUNT> g_pGameTextures;
// 76 × 38: the pointer on the left half, the pointer over a menu item on the right.
extern std::shared_ptr<Texture> g_pPointerTexture;
inline constexpr char kPointerResourceType[] = "BITMAP";
inline constexpr char kPointerResourceName[] = "107";
// How game textures are made (also the weapon icons of the menu pages): the texel format
// chosen for the mode, managed, opaque black transparent.
extern TextureParameters g_GameTextureParameters;

// ---------------------------------------------------------------------------------------
// Buffers and surfaces.

constexpr std::uint32_t kSpriteArrayVertices = 4000;
constexpr std::uint32_t kSpriteArrayIndices = 6000;  // 16-bit
constexpr std::uint32_t kScreenBufferVertices = 240;

// Managed: 4 screen-space corners of x, y, z, rhw and colour (ScreenColorVertex); its z and
// rhw stay as the restore wrote them, users rewrite x, y and colour.
extern std::shared_ptr<VertexBuffer> g_pFullScreenQuadVB;
// Managed: one SpriteVertex quad (suns, lightning, single sprites).
extern std::shared_ptr<VertexBuffer> g_pSingleQuadVB;
// Managed, 2 SpriteVertex; nothing draws from it.
extern std::shared_ptr<VertexBuffer> g_pTwoVertexVB;
// Dynamic, default pool: the sprite batches.
extern std::shared_ptr<VertexBuffer> g_pSpriteArrayVB;
extern std::shared_ptr<IndexBuffer> g_pSpriteArrayIB;
// Dynamic, default pool, 10 SpriteVertex; nothing draws from it.
extern std::shared_ptr<VertexBuffer> g_pTenVertexVB;
// Dynamic, default pool: ScreenVertex quads of the HUD, radar and menus.
extern std::shared_ptr<VertexBuffer> g_pScreenVB;
// 640 × 480 in the back buffer's format, for the menus.
extern std::shared_ptr<Surface> g_pOffscreenSurface;

// ---------------------------------------------------------------------------------------
// Life of the display.

// The start-up errors the display raises, numbered as the shell's error boxes.
enum DisplayError : int {
  DISPLAY_ERROR_NO_VIDEO = 1,    // the window system cannot tell the screen's modes
  DISPLAY_ERROR_NO_DEVICE = 2,   // no device, or no mode of the six sizes
  DISPLAY_ERROR_TEXTURES = 3,
  DISPLAY_ERROR_MODELS = 4,
  DISPLAY_ERROR_OBJECTS = 5,
};

// The display's ties to the shell, made before CreateDisplay: the player's display settings,
// which the display reads and writes in place (the shell keeps them in its settings file),
// and the shell's error boxes. The error box may release the whole display before it
// returns; the display then only returns its failure.
struct DisplayShell {
  std::int32_t* fullScreen = nullptr;   // 0 in a window
  std::int32_t* colorDepth = nullptr;   // mode-table row
  std::int32_t* displayMode = nullptr;  // mode-table slot
  std::int32_t* refreshRate = nullptr;  // Hz; 0 the mode's own
  std::function<void(DisplayError)> showError;
  // Non-zero: frames wait for the display's refresh (in a window too). Null or 0: they are
  // presented at once.
  std::int32_t* paced = nullptr;
};
void ConnectDisplay(const DisplayShell& shell);
// The refresh rate in Hz the game is shown at: the full-screen mode's, or the desktop's;
// 0 when the screen does not say.
std::uint32_t DisplayRefreshRate();

// How the device is made: the OpenGL device on the window unless a test or the headless
// shell hands in another (the recording device); null puts back the OpenGL one.
using DeviceFactory =
    std::function<std::unique_ptr<Device>(Window&, const PresentParameters&, HRESULT* result)>;
void SetDisplayDeviceFactory(DeviceFactory factory);

// Makes the device on the window in the chosen mode and every device object, the game
// textures taken from the pack, which must stay open while the display exists (the meshes
// take their textures from it too). A display made before is deleted first. On failure it
// raises the start-up error and returns E_FAIL.
HRESULT CreateDisplay(Window& window, const TexturePack& pack);
// The default-pool objects and the device states, after creation, a reset or a mode
// switch; error 5 when an object cannot be made.
HRESULT RestoreDisplayObjects();
void InvalidateDisplayObjects();
// Everything the display made, the device last; also clears the display lists. Safe to
// call at any point, and more than once.
void DeleteDisplayObjects();
// After the device reported it can be reset: invalidate, reset, restore; a failure asks
// the window to close.
void ResetDevice();
// The window's picture at the window's new pixel size (windowed only; nothing to do
// otherwise). E_FAIL when the device could not be brought back at all.
HRESULT ResizeDisplay(std::uint32_t width, std::uint32_t height);
// To full screen at a slot and row of the mode table, or to a 640 × 480 window. 0 also
// when nothing had to change (or the display is not ready); E_INVALIDARG for a full-screen
// slot the table lacks, changing nothing; E_FAIL when the device did not take the mode.
// The caller stores slot and row in the settings.
HRESULT SwitchDisplayMode(std::int32_t fullScreen, std::int32_t slot, std::int32_t row);
