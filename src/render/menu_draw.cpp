// The menu pages and the menu overlay.
#include "render/menu_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>

#include "assets/mesh.h"
#include "assets/model_set.h"
#include "assets/texture_create.h"
#include "assets/texture_pack.h"
#include "render/display.h"
#include "render/camera.h"
#include "render/font.h"
#include "render/mesh_draw.h"
#include "render/render_cache.h"
#include "render/vertex.h"
#include "world/enemy/enemy.h"

namespace {

constexpr float kTextDepth = 0.9f;
constexpr std::uint32_t kTitleColor = 0xF0F1F1F1u;
constexpr std::uint32_t kShadowColor = 0xEF000000u;
constexpr std::uint32_t kBackSelected = 0xEFFFFF70u, kBackOther = 0xEFA0A000u;
constexpr std::uint32_t kInfoTitleColor = 0xEFFFFFFFu, kInfoValueColor = 0xEFF0F0F0u;

// What the menu keeps between frames. The weapon icon and the enemy body are loaded when first
// drawn and held until their release functions run; shownEntry is the entry they were loaded for
// and may differ from the current selection.
struct PageState {
  float smokeTop = 0.0f, smokeBottom = 1.0f;
  // Two clocks, because DrawMenuPage calls DrawMenuOverlay with the same time: on a shared clock
  // the second step would be zero and turn into the 0.01 fallback.
  double pageClock = 0, overlayClock = 0;
  // The brightness of a pulsing item and its change per second, both moved by PulseColour.
  float grey = 255, greySpeed = -250;
  std::shared_ptr<Texture> weaponIcon;
  std::int32_t previewSlot = -1;  // the shown enemy's body in the mesh registry
  Matrix previewScale;
  std::int32_t shownEntry = 0;
  // Borrowed, not owned; null until SetMenuTexturePack is called.
  const TexturePack* pack = nullptr;
};
PageState g_Page;

// Seconds since the clock's last use. A time that stands still, runs back or is not a number gives
// 0.01, so animations keep moving forward.
float Step(double now, double& clock) {
  double d = now - clock;
  if (!(d > 0)) d = 0.01;
  clock = now;
  return float(d);
}

void RS(std::uint32_t state, std::uint32_t value) { g_MeshRenderCache.SetRenderState(state, value); }

// Scales from a 640 × 480 layout to the screen, in whole pixels. Multiplying before dividing keeps
// the precision: 345 at a width of 800 gives 431.
float PixelX(std::uint32_t a) { return float(g_ScreenWidth * a / 640); }
float PixelY(std::uint32_t b) { return float(g_ScreenHeight * b / 480); }

// A textured quad from the screen buffer: (left, bottom), (left, top), (right, bottom),
// (right, top), the texture's v running from vTop to vBottom.
void DrawQuad(Device& device, float left, float top, float right, float bottom, Texture* texture,
              float vTop = 0.0f, float vBottom = 1.0f) {
  // A missing buffer or a failed lock skips the quad. Blending and depth states are the caller's.
  if (!g_pScreenVB) return;
  void* data = nullptr;
  // Successive quads reuse the same four vertices; discarding gives fresh memory, so a draw
  // already issued keeps its own.
  if (FAILED(g_pScreenVB->Lock(0, 4 * sizeof(ScreenVertex), &data, D3DLOCK_DISCARD))) return;
  auto* v = static_cast<ScreenVertex*>(data);
  // Opaque white, so that a stage multiplying texture by diffuse leaves the texture's colours as
  // they are.
  v[0] = {left, bottom, 0, 1, 0xFFFFFFFFu, 0, vBottom};
  v[1] = {left, top, 0, 1, 0xFFFFFFFFu, 0, vTop};
  v[2] = {right, bottom, 0, 1, 0xFFFFFFFFu, 1, vBottom};
  v[3] = {right, top, 0, 1, 0xFFFFFFFFu, 1, vTop};
  g_pScreenVB->Unlock();
  g_MeshRenderCache.SetTexture(0, texture);
  g_MeshRenderCache.SetVertexShader(ScreenVertex::kFvf);
  g_MeshRenderCache.SetStreamSource(g_pScreenVB.get(), sizeof(ScreenVertex));
  device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

// An untextured quad of the full-screen quad buffer in one colour.
void DrawBackdrop(Device& device, float left, float top, float right, float bottom,
                  std::uint32_t colour) {
  if (!g_pFullScreenQuadVB) return;
  void* data = nullptr;
  // Locked without the discard flag because just x, y and colour are written below: the other
  // vertex fields must survive from when the buffer was filled.
  if (FAILED(g_pFullScreenQuadVB->Lock(0, 0, &data, 0))) return;
  auto* v = static_cast<ScreenColorVertex*>(data);
  const float corners[4][2] = {{left, bottom}, {left, top}, {right, bottom}, {right, top}};
  for (int i = 0; i < 4; ++i) {
    v[i].x = corners[i][0];
    v[i].y = corners[i][1];
    v[i].color = colour;
  }
  g_pFullScreenQuadVB->Unlock();
  g_MeshRenderCache.SetTexture(0, nullptr);
  g_MeshRenderCache.SetVertexShader(ScreenColorVertex::kFvf);
  g_MeshRenderCache.SetStreamSource(g_pFullScreenQuadVB.get(), sizeof(ScreenColorVertex));
  device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

Texture* PageTexture(GameTexture which) { return g_pGameTextures[which].get(); }

// Leaves the depth states and the blend factors alone; callers set those themselves.
void OpaqueStates() {
  RS(D3DRS_LIGHTING, 0);
  RS(D3DRS_ALPHABLENDENABLE, 0);
  RS(D3DRS_ALPHATESTENABLE, 0);
}

// Swings a grey between about 80 and 249 at 250 per second and returns it as a colour of alpha
// 0xEF. From 255, a step of 0.1 s gives 230, so 0xEFE6E6E6. Each call advances the pulse, so it
// should be called once per frame.
std::uint32_t PulseColour(float d) {
  PageState& page = g_Page;
  if (std::lrint(page.grey) <= 80) {
    page.greySpeed = 250;
  } else if (page.grey >= 249) {
    page.greySpeed = -250;
  }
  page.grey += page.greySpeed * d;
  // The direction is chosen before the step, so a long step can carry the grey past its limits;
  // the clamp keeps it within one byte.
  const std::uint32_t g = std::uint32_t(std::clamp<long>(std::lrint(page.grey), 0, 255));
  return 0xEF000000u | g << 16 | g << 8 | g;
}

// The text's width in pixels at that scale: the widest line.
float TextWidth(const Font& font, std::string_view text, float sx) {
  // The horizontal scale is relative to the screen's height, not its width: a measured width of
  // 200 with line height 40, text scale 1 and sx 0.05 on a screen 480 high is 120 pixels. A font
  // without line height gives 0, which avoids the division and makes callers leave the text
  // unshrunk.
  const float line = font.LineHeight();
  if (line <= 0) return 0;
  return float(font.MeasureText(text).width) * font.TextScale() * float(g_ScreenHeight) * sx / line;
}

// Space kept between a column of text and what stands right of it, in pixels of 640.
constexpr std::uint32_t kTextGap = 6;

// The shadow goes first, slightly right and down, so that the label covers it.
void DrawItem(Font& font, float x, float y, float sx, float sy, std::uint32_t colour,
              std::string_view label) {
  font.DrawTextAt(x + 0.01f, y + 0.01f, kTextDepth, sx, sy, kShadowColor, label, TEXT_FILTERED);
  font.DrawTextAt(x, y, kTextDepth, sx, sy, colour, label, TEXT_FILTERED);
}

// Looks up shownEntry, not the current selection, so the texts belong to the picture on the page.
// An entry without a record gives null; a negative one turns into a huge index and does too.
const MenuInfoView* ShownRecord(const MenuView& menu) {
  const std::size_t entry = std::size_t(g_Page.shownEntry);
  return entry < menu.info.size() ? &menu.info[entry] : nullptr;
}

// The labels are one string with line breaks, while the five values are placed one by one, so
// valueY has to follow the line spacing of the labels. Without a body font or a record nothing is
// drawn.
void DrawInfoTexts(const MenuView& menu, std::string_view labels, float labelsY, float valuesX,
                   const float (&valueY)[5]) {
  Font* font = g_pFontBody.get();
  const MenuInfoView* record = ShownRecord(menu);
  if (!font || !record) return;
  // The values stand clear of the longest label whatever the font's width.
  if (g_ScreenWidth > 0) {
    // The screen is 2 units wide, hence the factor 2 over the width in pixels. A label of 100
    // pixels plus the gap of 6 at width 640 ends at 0.12 + 212 / 640, about 0.451, so a column
    // meant for 0.43 moves right.
    const float labelsEnd = 0.12f + 2 * (TextWidth(*font, labels, 0.03f) + PixelX(kTextGap)) / float(g_ScreenWidth);
    valuesX = std::max(valuesX, labelsEnd);
  }
  font->DrawTextAt(0.12f, 1.57f, kTextDepth, 0.034f, 0.037f, kInfoTitleColor, record->name,
                   TEXT_FILTERED);
  font->DrawTextAt(0.12f, labelsY, kTextDepth, 0.03f, 0.031f, kInfoTitleColor, labels,
                   TEXT_FILTERED);
  for (std::size_t i = 0; i < 5; ++i)
    font->DrawTextAt(valuesX, valueY[i], kTextDepth, 0.03f, 0.031f, kInfoValueColor,
                     record->values[i], TEXT_FILTERED);
}

void DrawWeaponPage(Device& device, const MenuView& menu) {
  PageState& page = g_Page;
  // Loaded once and kept: another selection shows after ReleaseMenuWeaponIcon. While loading fails
  // the icon stays null, so the next frame tries again with the selection of that moment.
  if (!page.weaponIcon) {
    page.shownEntry = menu.selected;
    char name[32];
    // File names count from 1: entry 0 is Weapon1.tga.
    std::snprintf(name, sizeof name, "Weapon%d.tga", page.shownEntry + 1);
    std::vector<std::byte> file;
    if (page.pack && page.pack->Find(name, file))
      CreateTextureFromFileInMemory(device, file, g_GameTextureParameters, page.weaponIcon);
  }
  OpaqueStates();
  DrawQuad(device, PixelX(356), PixelY(157), PixelX(615), PixelY(332), page.weaponIcon.get());
  RS(D3DRS_ZENABLE, 0);
  RS(D3DRS_ZWRITEENABLE, 0);
  DrawInfoTexts(menu, "Bullet Speed:\nRate Of Fire:\nRange:\nDamage:\nNote:", 2.4f, 0.36f,
                {2.4f, 2.465f, 2.53f, 2.59f, 2.65f});
}

// The rotors of the preview: which fixed model, its scaling, the axis it spins about, and
// where it sits on a body of the type's own size (moved onto the body drawn at radius 8.7).
enum class SpinAxis : std::uint8_t { X, Y, Z };
struct PreviewRotor {
  FixedModel model;
  Vector3 scale;
  SpinAxis axis;
  float direction;  // +1, or −1 for the upper of two rotors turning against each other
  Vector3 at;
};
// The first count entries are used; the rest are zeros.
struct PreviewRotors {
  int count = 0;
  std::array<PreviewRotor, 4> rotors{};
};

constexpr PreviewRotor Propeller(Vector3 scale, Vector3 at) {
  return {FIXED_ROTORCRAFT1, scale, SpinAxis::Z, 1, at};
}
constexpr PreviewRotor MainRotor(Vector3 scale, Vector3 at, float direction = 1) {
  return {FIXED_ROTORHELI1, scale, SpinAxis::Y, direction, at};
}
constexpr PreviewRotor TailRotor(Vector3 at) {
  return {FIXED_ROTORHELI2, {0.6f, 0.6f, 0.6f}, SpinAxis::X, 1, at};
}
// Holds at most four rotors. kPreviewRotors is a constant expression, so a fifth in one of its
// rows would not compile.
constexpr PreviewRotors Rotors(std::initializer_list<PreviewRotor> list) {
  PreviewRotors r;
  for (const PreviewRotor& rotor : list) r.rotors[std::size_t(r.count++)] = rotor;
  return r;
}

constexpr Vector3 kUnscaled{1, 1, 1};
// The jet and the alien craft (types 13 to 18) have none.
constexpr std::array<PreviewRotors, AIRCRAFT_TYPE_COUNT> kPreviewRotors{{
    Rotors({Propeller(kUnscaled, {0, 0, -8.1f})}),
    Rotors({Propeller({0.7f, 0.7f, 1}, {5.1f, 0, -11}), Propeller({0.7f, 0.7f, 1}, {-5.1f, 0, -11})}),
    Rotors({Propeller(kUnscaled, {0, 0, -5})}),
    Rotors({Propeller(kUnscaled, {0, 0, -5})}),
    Rotors({Propeller({0.7f, 0.7f, 1}, {9.1f, 0, -11}), Propeller({0.7f, 0.7f, 1}, {-9.1f, 0, -11})}),
    Rotors({Propeller({0.6f, 0.6f, 1}, {5, -2, -16}), Propeller({0.6f, 0.6f, 1}, {-5, -2, -16}),
            Propeller({0.6f, 0.6f, 1}, {-13.5f, -2, -14.5f}), Propeller({0.6f, 0.6f, 1}, {13.5f, -2, -14.5f})}),
    Rotors({MainRotor({0.55f, 1, 0.55f}, {0, 2.2f, 0}), TailRotor({1, 2.5f, 14.5f})}),
    Rotors({MainRotor({0.55f, 1, 0.55f}, {0, 2.2f, 0}), TailRotor({1, 2.5f, 14.5f})}),
    Rotors({MainRotor({0.6f, 1, 0.6f}, {0, 4, -1}), TailRotor({1, 3, 13.4f})}),
    Rotors({MainRotor({0.6f, 1, 0.6f}, {0, 4, -1}), TailRotor({1, 3, 13.4f})}),
    Rotors({MainRotor({0.6f, 1, 0.6f}, {0, 3, 0}), MainRotor({0.6f, 1, 0.6f}, {0, 4.6f, 0}, -1)}),
    Rotors({MainRotor({0.6f, 1, 0.6f}, {0, 3, 0}), MainRotor({0.6f, 1, 0.6f}, {0, 4.6f, 0}, -1)}),
    Rotors({MainRotor({0.55f, 1, 0.55f}, {0, 5, 0}), TailRotor({1, 6, 17})}),
}};

// 250 turns a second, as the rotors of the world's aircraft.
constexpr float kPreviewSpin = 1570.7964f;

// Z leaves the switch for the last return, so the function returns a matrix on each path.
Matrix SpinAbout(SpinAxis axis, float angle) {
  switch (axis) {
    case SpinAxis::X: return MatrixRotationX(angle);
    case SpinAxis::Y: return MatrixRotationY(angle);
    case SpinAxis::Z: break;
  }
  return MatrixRotationZ(angle);
}

// The rotors over the drawn body: blended on, so the turning blades read as a blur.
void DrawPreviewRotors(Device& device, std::int32_t type, const Matrix& rotorBase, float t) {
  // The type must be a valid index of both tables; DrawEnemyPreview checks the entry before it
  // loads the body.
  const PreviewRotors& rotors = kPreviewRotors[std::size_t(type)];
  // Moves the mounting points to the preview's size: for a body of size 17.4 the factor is 0.5,
  // and a propeller at z -8.1 sits at -4.05. The rotor's own scale is not multiplied by it.
  const float toPreview = 8.7f / kAircraftBodies[std::size_t(type)].size;
  const float spin = t * kPreviewSpin;
  for (int i = 0; i < rotors.count; ++i) {
    const PreviewRotor& rotor = rotors.rotors[std::size_t(i)];
    const std::int32_t slot = g_FixedModels[rotor.model];
    // A rotor model without a slot is left out; the others are still drawn.
    if (slot < 0) continue;
    // With row vectors the leftmost step comes first: scale, spin about the rotor's own centre,
    // move to the mount, then turn and place with the body. Spinning after the move would swing
    // the rotor around the body.
    const Matrix world = MatrixScaling(rotor.scale.x, rotor.scale.y, rotor.scale.z) *
                         SpinAbout(rotor.axis, rotor.direction * spin) *
                         MatrixTranslation(rotor.at.x * toPreview, rotor.at.y * toPreview,
                                           rotor.at.z * toPreview) *
                         rotorBase;
    device.SetTransform(D3DTS_WORLD, world);
    RS(D3DRS_ALPHABLENDENABLE, 1);
    RS(D3DRS_ALPHATESTENABLE, 1);
    // Blades test depth against the body but write none, so they cannot cut holes in each other.
    RS(D3DRS_ZWRITEENABLE, 0);
    RS(D3DRS_SRCBLEND, D3DBLEND_ONE);
    // Adds the blade to what is left of the background: 0.5 over 0.5 gives 0.75. Black changes
    // nothing and the sum cannot exceed white.
    RS(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    DrawMesh(g_MeshRegistry[slot], &device, true, true);
  }
  RS(D3DRS_ALPHATESTENABLE, 0);
}

// The shown enemy's body turning right of centre, drawn with bounding radius 8.7, with
// its rotors turning. False when the model cannot be loaded.
bool DrawEnemyPreview(Device& device, const MenuView& menu, double appTime) {
  PageState& page = g_Page;
  // The body is acquired once and held until ReleaseMenuEnemyPreview; until then a new selection
  // does not change what is shown.
  if (page.previewSlot < 0) {
    page.shownEntry = menu.selected;
    // "Back" is one past the aircraft: nothing to show.
    if (page.shownEntry < 0 || page.shownEntry >= AIRCRAFT_TYPE_COUNT) return true;
    int slot = -1;
    g_MeshRegistry.Acquire(kAircraftBodies[std::size_t(page.shownEntry)].model, kMeshPackName,
                           0x112, 32, false, slot);
    // previewSlot stays -1, so the next frame tries again.
    if (slot < 0) return false;
    page.previewSlot = slot;
    const float radius = g_MeshRegistry[slot].radius;
    // Brings bodies of different sizes to the same radius: 17.4 is scaled by 0.5. A radius of 0
    // keeps the model's own size.
    const float scale = radius > 0 ? 8.7f / radius : 1.0f;
    page.previewScale = MatrixScaling(scale, scale, scale);
  }
  // The eye is at the origin looking along +z, so the translation of place below is directly a
  // position in the view: 11.5 to the right, 1 up, 55 ahead.
  g_Camera.SetView({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
  device.SetTransform(D3DTS_VIEW, g_Camera.view);
  const float t = float(appTime);
  // Tilted first, then turned by one radian per second, a full turn in about 6.3 seconds.
  const Matrix base = MatrixRotationX(-0.5f) * MatrixRotationY(t);
  const Matrix place = MatrixTranslation(11.5f, 1, 55);
  // The body's scale stays out of base because the rotors share base and place but not this scale;
  // their mounts are scaled in DrawPreviewRotors.
  device.SetTransform(D3DTS_WORLD, base * page.previewScale * place);
  RS(D3DRS_ALPHABLENDENABLE, 0);
  // The body writes depth so that the rotors drawn after it are hidden where they pass behind it.
  RS(D3DRS_ZWRITEENABLE, 1);
  RS(D3DRS_SRCBLEND, D3DBLEND_ONE);
  RS(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  RS(D3DRS_ZENABLE, 1);
  DrawMesh(g_MeshRegistry[page.previewSlot], &device, true, false);
  RS(D3DRS_ALPHABLENDENABLE, 1);
  RS(D3DRS_ZWRITEENABLE, 0);
  RS(D3DRS_SRCBLEND, D3DBLEND_ONE);
  RS(D3DRS_DESTBLEND, D3DBLEND_ONE);
  DrawPreviewRotors(device, page.shownEntry, base * place, t);
  return true;
}

// Turns off the depth test that the preview switched on, as what follows on the page is flat.
void DrawEnemyPage(const MenuView& menu) {
  RS(D3DRS_ZENABLE, 0);
  RS(D3DRS_ZWRITEENABLE, 0);
  DrawInfoTexts(menu, "Life point:\nMax. Speed:\nWeapons:\nWeapon damage:\nNote:", 2.3f, 0.43f,
                {2.3f, 2.365f, 2.43f, 2.49f, 2.55f});
}

}  // namespace

namespace {
// The controls page: "View Devices" (11) and "Config Devices" (12).
bool IsControlsPage(std::int32_t command) { return command == 11 || command == 12; }
}  // namespace

// Pages whose last item is drawn at a fixed place near the bottom instead of in the list.
bool MenuBackApart(std::int32_t command) {
  return command == 3 || command == 6 || command == 60 || command == 61 || IsControlsPage(command);
}

// Pages whose panel starts at 15 instead of 345 of 640. They have no picture, and their labels are
// not shrunk to end before the panel.
bool MenuWidePage(std::int32_t command) {
  return command == 3 || command == 6 || IsControlsPage(command);
}

// The controls page also sets where its second column starts; the remaining pages keep the
// defaults of MenuListStart.
MenuListStart MenuListStartOf(std::int32_t command) {
  if (command == 3) return {-0.8f, 1.6f};
  if (IsControlsPage(command)) return {-0.8f, 1.6f, -0.1f};
  if (command == 6) return {-0.85f, 1.6f};
  return {};
}

// Colours, sizes and row step of the items. Where the first value, the pulse, is true, the
// selected colour of 0 is not used: PulseColour takes its place. The row step matters just for
// lists, as overlay items bring their own positions.
MenuItemStyle MenuStyleOf(std::int32_t command) {
  switch (command) {
    case 11:
    case 12: return {false, 0xEFFFFFFFu, 0xEF808080u, 0.04f, 0.04f, 0.04f, 0.04f, 0.07f};
    case 3: return {false, 0xEFFFFFFFu, 0xEF808080u, 0.0345f, 0.03f, 0.0345f, 0.03f, 0.057f};
    case 6: return {false, 0xEFF0F000u, 0xEFCECECEu, 0.055f, 0.055f, 0.055f, 0.055f, 0.11f};
    case 60: return {false, 0xEFFFFFFFu, 0xEF808080u, 0.035f, 0.035f, 0.035f, 0.035f, 0.07f};
    case 61: return {false, 0xEFFFFFFFu, 0xEF808080u, 0.045f, 0.045f, 0.045f, 0.045f, 0.09f};
    case 8:
    case 10: return {true, 0, 0xEFA0A000u, 0.05801f, 0.05501f, 0.058f, 0.055f, 0.14f};
    case 64: return {true, 0, 0xEFA0A000u, 0.06f, 0.058f, 0.058f, 0.055f, 0.14f};
    default: return {true, 0, 0xEFA0A000u, 0.09f, 0.08f, 0.085f, 0.075f, 0.14f};
  }
}

// The pack is not copied, so it must outlive the drawing of the weapon page.
void SetMenuTexturePack(const TexturePack* pack) { g_Page.pack = pack; }

// Draws at once, while text waits in a queue: text that the pointer should cover must be flushed
// before.
void DrawMenuPointer(Device& device) {
  if (!g_pPointerTexture) return;
  RS(D3DRS_ZENABLE, 0);
  RS(D3DRS_ALPHABLENDENABLE, 1);
  // The image is drawn on black: added to the page, its black leaves the page as it was.
  RS(D3DRS_SRCBLEND, D3DBLEND_ONE);
  RS(D3DRS_DESTBLEND, D3DBLEND_ONE);
  // The left half of the 76 × 38 image is the plain pointer.
  const float size = PixelY(38);
  const float x = g_PointerX, y = g_PointerY;
  if (!g_pScreenVB) return;
  void* data = nullptr;
  if (FAILED(g_pScreenVB->Lock(0, 4 * sizeof(ScreenVertex), &data, D3DLOCK_DISCARD))) return;
  auto* v = static_cast<ScreenVertex*>(data);
  v[0] = {x, y + size, 0, 1, 0xFFFFFFFFu, 0, 1};
  v[1] = {x, y, 0, 1, 0xFFFFFFFFu, 0, 0};
  v[2] = {x + size, y + size, 0, 1, 0xFFFFFFFFu, 0.5f, 1};
  v[3] = {x + size, y, 0, 1, 0xFFFFFFFFu, 0.5f, 0};
  g_pScreenVB->Unlock();
  g_MeshRenderCache.SetTexture(0, g_pPointerTexture.get());
  g_MeshRenderCache.SetVertexShader(ScreenVertex::kFvf);
  g_MeshRenderCache.SetStreamSource(g_pScreenVB.get(), sizeof(ScreenVertex));
  device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  RS(D3DRS_ALPHABLENDENABLE, 0);
}

// Makes the next weapon page load the icon of the entry selected then.
void ReleaseMenuWeaponIcon() { g_Page.weaponIcon.reset(); }
void ReleaseMenuEnemyPreview() {
  // The slot is given back before it is forgotten. With the check a second call does nothing, and
  // -1 makes the next enemy page load the body selected then.
  if (g_Page.previewSlot >= 0) g_MeshRegistry.Release(g_Page.previewSlot);
  g_Page.previewSlot = -1;
}
// Shared by the weapon and enemy pages: the entry last picked for loading, not necessarily the
// current selection.
std::int32_t MenuShownEntry() { return g_Page.shownEntry; }

// Draws title and items in two layouts: kind 0 lists them down a menu page, other kinds put a
// panel in the middle of the screen and items at their own positions. It must run inside an open
// scene. The title font is required; without a body font the title alone is drawn and the call
// still succeeds.
HRESULT DrawMenuOverlay(Device* device, Font* titleFont, Font* bodyFont, const MenuView& menu,
                        double appTime) {
  if (!device || !titleFont) return E_INVALIDARG;
  const float d = Step(appTime, g_Page.overlayClock);
  const float w = float(g_ScreenWidth), h = float(g_ScreenHeight);
  if (menu.kind == 0) {
    const bool scores = menu.command == 6;
    titleFont->DrawTextAt(menu.x + (scores ? 0.023f : 0.0f), 1.1f, kTextDepth,
                          scores ? 0.09f : 0.1f, 0.08f, kTitleColor, menu.title, TEXT_FILTERED);
  } else {
    // The veil, the panel and its darker top band go under every text queued so far.
    FlushText();
    RS(D3DRS_ALPHABLENDENABLE, 1);
    RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    RS(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    RS(D3DRS_ZENABLE, 0);
    // Texture times diffuse before the backdrops too: over the world the stage may still
    // take the missing texture's opaque white alone, which would paint the veil solid.
    g_MeshRenderCache.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    g_MeshRenderCache.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    g_MeshRenderCache.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    g_MeshRenderCache.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    g_MeshRenderCache.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    g_MeshRenderCache.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // Alpha 0x2F of 0xFF darkens what lies behind by about 18 percent, except for a rim of 2
    // pixels.
    DrawBackdrop(*device, 2, 2, w - 2, h - 2, 0x2F000000u);
    // Half sizes, measured from the centre: the panel is 300 × 180 of 640 × 480.
    const float hw = PixelX(150), hh = PixelY(90);
    const float cx = float(g_ScreenWidth / 2), cy = float(g_ScreenHeight / 2);
    DrawBackdrop(*device, cx - hw, cy - hh, cx + hw, cy + hh, 0x4F000010u);
    // Lies over the panel's top third, so the two darken together: each lets about 69 percent
    // through, both about 48.
    DrawBackdrop(*device, cx - hw, cy - hh, cx + hw, cy - hh + PixelY(60), 0x4F000010u);
    titleFont->DrawTextAt(menu.x, menu.y, kTextDepth, 0.1f, 0.08f, kTitleColor, menu.title,
                          TEXT_FILTERED);
  }
  if (!bodyFont) return S_OK;
  const MenuItemStyle style = MenuStyleOf(menu.command);
  const MenuListStart start = MenuListStartOf(menu.command);
  float y = start.y;
  const int count = int(menu.items.size());
  for (int i = 0; i < count; ++i) {
    // A skipped first item takes no row, but the index still counts it, so it keeps matching
    // menu.selected.
    if (i == 0 && menu.skipFirst) continue;
    const MenuItemView& item = menu.items[std::size_t(i)];
    const bool selected = i == menu.selected;
    // The last item leaves the list here and does not advance y. On page 6 it has the large size
    // even when not selected.
    if (MenuBackApart(menu.command) && i == count - 1) {
      const bool wide = menu.command == 6;
      DrawItem(*bodyFont, -0.1f, 2.83f, selected || wide ? 0.09f : 0.085f,
               selected || wide ? 0.08f : 0.075f, selected ? kBackSelected : kBackOther,
               item.label);
      continue;
    }
    // The pulse is asked for the selected item alone, so it advances once per call however long
    // the list is.
    const std::uint32_t colour = !selected    ? style.otherColor
                                 : style.pulse ? PulseColour(d)
                                               : style.selectedColor;
    float sx = selected ? style.selectedSx : style.otherSx;
    float sy = selected ? style.selectedSy : style.otherSy;
    if (menu.kind == 0 && !MenuWidePage(menu.command)) {
      // A label that would run into the panel is drawn smaller, so that it ends before it.
      const float room = PixelX(345 - kTextGap) - (start.x + 1) * w * 0.5f;
      const float width = TextWidth(*bodyFont, item.label, sx);
      if (width > room && room > 0) {
        // Both scales shrink by the same factor, which keeps the letters' shape. Without room the
        // label stays as it is, since the factor would be zero or negative.
        sy *= room / width;
        sx *= room / width;
      }
    }
    if (menu.kind == 0) {
      DrawItem(*bodyFont, start.x, y, sx, sy, colour, item.label);
      if (!item.detail.empty()) {
        // The second column ends inside the panel (a long device name is drawn smaller).
        const float room = PixelX(626 - kTextGap) - (start.detailX + 1) * w * 0.5f;
        const float width = TextWidth(*bodyFont, item.detail, sx);
        // With detailX at -0.1 and a width of 640 the room is 620 - 288 = 332, so a text 415 wide
        // is drawn at 0.8. The label beside it keeps its size.
        const float fit = width > room && room > 0 ? room / width : 1.0f;
        DrawItem(*bodyFont, start.detailX, y, sx * fit, sy * fit, colour, item.detail);
      }
      // The step does not depend on the shrinking above, so rows stay evenly spaced.
      y += style.step;
    } else {
      DrawItem(*bodyFont, item.x, item.y, sx, sy, colour, item.label);
    }
  }
  return S_OK;
}

// Draws a whole menu page back to front: background, smoke, panel, the preview or picture, texts,
// pointer. It opens and ends the scene itself but does not present it. Without a device, or when
// the scene cannot begin or the enemy body cannot be loaded, it returns E_FAIL; pointer may be
// null.
HRESULT DrawMenuPage(const MenuView& menu, double appTime, void (*pointer)(Device&)) {
  Device* device = g_pd3dDevice;
  if (!device) return E_FAIL;
  PageState& page = g_Page;
  const float d = Step(appTime, page.pageClock);
  if (FAILED(device->BeginScene())) return E_FAIL;
  // The depth is cleared too, because the enemy preview tests against it.
  device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000u, 1.0f);
  RS(D3DRS_FOGENABLE, 0);
  g_MeshRenderCache.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  g_MeshRenderCache.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  g_MeshRenderCache.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  const float w = float(g_ScreenWidth), h = float(g_ScreenHeight);

  OpaqueStates();
  RS(D3DRS_ZENABLE, 0);
  RS(D3DRS_ZWRITEENABLE, 0);
  DrawQuad(*device, 0, 0, w, h, PageTexture(TEX_MENU));

  RS(D3DRS_ALPHABLENDENABLE, 1);
  RS(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
  // Each layer is multiplied by itself and the two are added: smoke of 0.5 over 0.5 gives 0.5,
  // black smoke over 0.5 gives 0.25. Dark smoke therefore deepens the background.
  RS(D3DRS_DESTBLEND, D3DBLEND_DESTCOLOR);
  DrawQuad(*device, 0, 0, w, h, PageTexture(TEX_MENU_SMOKE), page.smokeTop, page.smokeBottom);
  // Both ends move alike, so the smoke slides without stretching, one texture height in 20
  // seconds.
  page.smokeTop += 0.05f * d;
  page.smokeBottom += 0.05f * d;

  const bool wide = MenuWidePage(menu.command);
  OpaqueStates();
  DrawQuad(*device, PixelX(wide ? 15 : 345), PixelY(125), PixelX(626), PixelY(437),
           PageTexture(TEX_MENU_PANEL));
  if (menu.command == 60) {
    if (!DrawEnemyPreview(*device, menu, appTime)) {
      // The scene was begun above, so it has to be ended on this way out as well.
      device->EndScene();
      return E_FAIL;
    }
    DrawEnemyPage(menu);
  } else if (menu.command == 61) {
    DrawWeaponPage(*device, menu);
  } else if (!wide) {
    DrawQuad(*device, PixelX(355), PixelY(135), PixelX(616), PixelY(340),
             PageTexture(TEX_MENU_PICTURE));
  }
  DrawMenuOverlay(device, g_pFontTitle.get(), g_pFontBody.get(), menu, appTime);
  // The texts are just queued until here; flushing them now puts the pointer on top.
  FlushText();
  if (pointer) pointer(*device);
  RS(D3DRS_ZENABLE, 0);
  RS(D3DRS_ZWRITEENABLE, 0);
  device->EndScene();
  return S_OK;
}
