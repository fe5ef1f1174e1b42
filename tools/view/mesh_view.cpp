// The meshes of the pack: one at a time in the window, or all in one labelled sheet.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "assets/mesh.h"
#include "platform/window.h"
#include "render/render_cache.h"
#include "view.h"
#include "render/mesh_draw.h"

namespace view {

namespace {

constexpr std::uint32_t kBackground = 0xFF4A525C;
constexpr float kFieldOfView = kPi / 4;
// The fitted sphere keeps this much room to the viewport's nearer edges.
constexpr float kFitMargin = 1.08f;
constexpr std::uint32_t kMeshAmbient = 0xFF606060;
constexpr float kTurnRate = 0.6f;  // radians per second

// Sheet layout: cells of kCell × kCell pixels, the label in a strip at the bottom.
constexpr std::uint32_t kCell = 256, kLabelStrip = 18;
constexpr std::uint32_t kSheetColumns = 8;
constexpr std::uint32_t kLabelBackground = 0xFF24282E;
// A three-quarter view of the front, a little from above.
constexpr Turn kSheetTurn{0.6f, 0.35f};

// Back faces are drawn flat in this colour, this much farther in depth (0..1) than they are,
// so that a face made for both sides (a card, a rotor disc) shows its front.
constexpr std::uint32_t kBackFaceColour = 0xFF6A3C3C;
constexpr float kBackFaceDepthBias = 1.0f / 2048;

constexpr std::uint32_t kTextColour = 0xFFFFFFFF, kDimColour = 0xFFB8C0C8, kWarnColour = 0xFFFF7060;

int AcquireMesh(const std::string& name) {
  int slot = -1;
  g_MeshRegistry.Acquire(name, kMeshPackName, kMeshFvf, kMeshStride, false, slot);
  return slot;
}

// Lit the way the game lights its models: a white directional light and the ambient colour
// against each material's diffuse (which stands as its ambient too); the light comes over
// the viewer's left shoulder wherever the view turns.
void SetMeshStates(Device& device, const Vector3& forward) {
  MeshRenderCache& c = g_MeshRenderCache;
  const Vector3 right = Vec3Normalize(Vec3Cross({0, 1, 0}, forward));
  const Vector3 up = Vec3Cross(forward, right);
  D3DLIGHT8 light;
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Direction = Vec3Normalize(forward + 0.6f * right - 0.8f * up);
  device.SetLight(0, light);
  device.LightEnable(0, true);

  c.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  c.SetRenderState(D3DRS_ZWRITEENABLE, 1);
  c.SetRenderState(D3DRS_LIGHTING, 1);
  c.SetRenderState(D3DRS_AMBIENT, kMeshAmbient);
  c.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  c.SetRenderState(D3DRS_FOGENABLE, 0);
  c.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  c.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  c.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  // Colour-keyed texels are cut out, as the game cuts them out of its buildings.
  c.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  c.SetRenderState(D3DRS_ALPHAREF, 1);
  c.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  c.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  c.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  c.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  c.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  c.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  c.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  c.SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  c.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  c.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  c.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  c.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  c.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// The mesh's bounding sphere fills the viewport. Yaw 0 looks at the mesh's front (models
// face -z) from in front of it; the camera goes round towards -x as yaw grows.
void DrawFittedMesh(Device& device, KorvelD3DMesh& mesh, const Turn& turn, const D3DVIEWPORT8& viewport) {
  if (!(mesh.radius > 0)) return;
  const float aspect = float(viewport.Width) / float(viewport.Height);
  const float halfAngle = std::min(kFieldOfView / 2, std::atan(std::tan(kFieldOfView / 2) * aspect));
  const float distance = mesh.radius / std::sin(halfAngle) * kFitMargin;
  const Vector3 toEye{-std::sin(turn.yaw) * std::cos(turn.pitch), std::sin(turn.pitch),
                      -std::cos(turn.yaw) * std::cos(turn.pitch)};
  const Vector3 eye = mesh.centre + distance * toEye;

  device.SetViewport(viewport);
  device.SetTransform(D3DTS_WORLD, MatrixIdentity());
  device.SetTransform(D3DTS_VIEW, MatrixLookAtLH(eye, mesh.centre, {0, 1, 0}));
  const Matrix projection =
      MatrixPerspectiveFovLH(kFieldOfView, aspect, (distance - mesh.radius) * 0.5f, (distance + mesh.radius) * 1.5f);
  device.SetTransform(D3DTS_PROJECTION, projection);
  SetMeshStates(device, -toEye);
  DrawMesh(mesh, &device, true, false);

  // Back faces, flat and unlit, with the texture's cut-outs: open meshes (clouds, cards,
  // rotor discs) show from either side, and a face wound the wrong way stands out.
  MeshRenderCache& c = g_MeshRenderCache;
  Matrix farther = projection;
  for (auto& row : farther.m) row[2] += kBackFaceDepthBias * row[3];  // depth z/w gains the bias
  device.SetTransform(D3DTS_PROJECTION, farther);
  c.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  c.SetRenderState(D3DRS_LIGHTING, 0);
  c.SetRenderState(D3DRS_TEXTUREFACTOR, kBackFaceColour);
  c.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  c.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  mesh.SetUseMaterials(false);
  DrawMesh(mesh, &device, true, false);
  mesh.SetUseMaterials(true);
  device.SetTransform(D3DTS_PROJECTION, projection);
  c.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  c.SetRenderState(D3DRS_LIGHTING, 1);
  c.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  c.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);

  // Translucent materials over the opaque ones, without hiding what lies behind them.
  c.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  c.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  c.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  c.SetRenderState(D3DRS_ZWRITEENABLE, 0);
  DrawMesh(mesh, &device, false, true);
}

D3DVIEWPORT8 Viewport(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
  D3DVIEWPORT8 v;
  v.X = x, v.Y = y, v.Width = width, v.Height = height;
  return v;
}

std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// The lines shown over a mesh: which one, its counts, and each material.
std::vector<std::pair<std::string, std::uint32_t>> MeshLines(const std::vector<std::string>& names, std::size_t index,
                                                             const KorvelD3DMesh& mesh) {
  std::vector<std::pair<std::string, std::uint32_t>> lines;
  lines.emplace_back(Format("%zu/%zu  %s", index + 1, names.size(), names[index].c_str()), kTextColour);
  if (!mesh.systemMesh) {
    lines.emplace_back("not drawn: the game cannot read this mesh", kWarnColour);
    return lines;
  }
  lines.emplace_back(Format("vertices %u  faces %u  materials %u  radius %.3g", mesh.vertexCount,
                            mesh.indexCount / 3, mesh.materialCount, double(mesh.radius)),
                     kTextColour);
  lines.emplace_back(Format("centre %.3g %.3g %.3g", double(mesh.centre.x), double(mesh.centre.y),
                            double(mesh.centre.z)),
                     kDimColour);
  for (std::uint32_t i = 0; i < mesh.materialCount && i < 8; ++i) {
    const D3DMATERIAL8* m = g_MaterialTable.Get(mesh.materialIndices[i]);
    const int texture = mesh.textureIndices[i];
    std::string line = m ? Format("material %u  diffuse %.2f %.2f %.2f %.2f", i, double(m->Diffuse.r),
                                  double(m->Diffuse.g), double(m->Diffuse.b), double(m->Diffuse.a))
                         : Format("material %u", i);
    std::uint32_t colour = kDimColour;
    if (texture != 0) {
      line += "  " + g_TextureTable.Name(texture);
      if (!g_TextureTable.Get(texture)) {
        line += " (missing or unreadable)";
        colour = kWarnColour;
      }
    }
    lines.emplace_back(line, colour);
  }
  return lines;
}

// One more reference to each texture of the mesh not kept yet.
void KeepTextures(Device& device, const KorvelD3DMesh& mesh, std::vector<int>& kept) {
  for (int texture : mesh.textureIndices) {
    if (texture == 0 || std::find(kept.begin(), kept.end(), texture) != kept.end()) continue;
    int again = 0;
    g_TextureTable.Acquire(g_TextureTable.Name(texture), &device, TextureParameters{}, again);
    if (again == texture) kept.push_back(texture);
    else g_TextureTable.Release(again);
  }
}

// In alphabetical order, whatever the letter case, so an aircraft's parts follow its body.
bool ListMeshes(std::vector<std::string>& names) {
  const std::string pack = MeshPackPath();
  if (FAILED(ListMeshPack(pack, names)) || names.empty()) {
    std::fprintf(stderr, "flakton-view: no meshes in %s\n", pack.empty() ? kMeshPackName : pack.c_str());
    return false;
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
  });
  return true;
}

}  // namespace

int BrowseMeshes(Window& window, Device& device, const std::string& screenshotFolder) {
  std::vector<std::string> names;
  if (!ListMeshes(names)) return 1;
  MeshTables tables(device);
  Labels labels;
  if (!labels.Create(device)) return 1;

  std::size_t index = 0;
  int slot = AcquireMesh(names[index]);
  auto show = [&](std::size_t next) {
    index = next;
    g_MeshRegistry.Release(slot);
    slot = AcquireMesh(names[index]);
  };
  bool turning = true;
  Turn turn = kSheetTurn;
  const PresentParameters& p = device.GetPresentParameters();
  const D3DVIEWPORT8 screen = Viewport(0, 0, p.backBufferWidth, p.backBufferHeight);
  const std::string help = "PgUp/PgDn mesh  drag/arrows turn  Space stop  F12 shot  Esc quit";

  Interaction in;
  in.window = &window;
  in.device = &device;
  in.turn = &turn;
  in.screenshotFolder = screenshotFolder;
  in.onKey = [&](std::uint64_t key) {
    const std::size_t n = names.size();
    if (key == VK_NEXT) show((index + 1) % n);
    if (key == VK_PRIOR) show((index + n - 1) % n);
    if (key == VK_HOME) show(0);
    if (key == VK_END) show(n - 1);
    if (key == VK_SPACE) turning = !turning;
  };
  in.drawFrame = [&](float dt) {
    if (turning) turn.yaw = std::remainder(turn.yaw + kTurnRate * dt, 2 * kPi);
    device.SetViewport(screen);
    device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f);
    if (FAILED(device.BeginScene())) return;
    if (slot >= 0) DrawFittedMesh(device, g_MeshRegistry[slot], turn, screen);
    device.SetViewport(screen);
    float y = 8;
    if (slot >= 0)
      for (const auto& [line, colour] : MeshLines(names, index, g_MeshRegistry[slot])) {
        labels.Draw(device, 8, y, line, colour, 2);
        y += Labels::kLineHeight * 2;
      }
    labels.Draw(device, 8, float(p.backBufferHeight) - Labels::kLineHeight * 2 - 6, help, kDimColour, 2);
    device.EndScene();
  };
  RunInteractive(in);
  return 0;
}

int WriteMeshSheet(const std::string& outPath) {
  std::vector<std::string> names;
  if (!ListMeshes(names)) return 1;
  std::unique_ptr<Device> device = CreateOffscreenDevice(kCell, kCell);
  if (!device) return 1;

  const auto count = std::uint32_t(names.size());
  const std::uint32_t columns = std::min(count, kSheetColumns);
  const std::uint32_t rows = (count + columns - 1) / columns;
  Image sheet;
  sheet.width = columns * kCell;
  sheet.height = rows * kCell;
  sheet.pixels.assign(std::size_t(sheet.width) * sheet.height, kBackground);
  {
    MeshTables tables(*device);
    Labels labels;
    if (!labels.Create(*device)) return 1;
    const D3DVIEWPORT8 cell = Viewport(0, 0, kCell, kCell);
    const D3DVIEWPORT8 picture = Viewport(0, 0, kCell, kCell - kLabelStrip);
    const D3DVIEWPORT8 strip = Viewport(0, kCell - kLabelStrip, kCell, kLabelStrip);
    // Each skin is kept from its first mesh to the end: most meshes share a few skins, and
    // making a skin's mip chain costs more than drawing a mesh.
    std::vector<int> keptTextures;
    for (std::uint32_t i = 0; i < count; ++i) {
      const int slot = AcquireMesh(names[i]);
      const bool drawn = slot >= 0 && g_MeshRegistry[slot].systemMesh;
      if (drawn) KeepTextures(*device, g_MeshRegistry[slot], keptTextures);
      device->SetViewport(cell);
      device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f);
      device->SetViewport(strip);
      device->Clear(D3DCLEAR_TARGET, kLabelBackground, 1.0f);
      if (SUCCEEDED(device->BeginScene())) {
        if (drawn) DrawFittedMesh(*device, g_MeshRegistry[slot], kSheetTurn, picture);
        device->SetViewport(cell);
        const int scale = Labels::Width(names[i], 2) <= int(kCell) - 16 ? 2 : 1;
        const float x = float(int(kCell) - Labels::Width(names[i], scale)) / 2;
        const float y = float(kCell - kLabelStrip) + float(int(kLabelStrip) - Labels::kGlyphHeight * scale) / 2;
        labels.Draw(*device, x, y, names[i], drawn ? kTextColour : kWarnColour, scale);
        device->EndScene();
      }
      g_MeshRegistry.Release(slot);
      Image frame;
      if (!ReadBackBuffer(*device, frame)) {
        std::fprintf(stderr, "flakton-view: cannot read the frame back\n");
        return 1;
      }
      const std::uint32_t left = i % columns * kCell, top = i / columns * kCell;
      for (std::uint32_t y = 0; y < kCell; ++y)
        std::copy_n(&frame.pixels[std::size_t(y) * kCell], kCell,
                    &sheet.pixels[std::size_t(top + y) * sheet.width + left]);
    }
    for (int texture : keptTextures) g_TextureTable.Release(texture);
  }
  if (!WritePng(outPath, sheet)) return 1;
  std::printf("flakton-view: %u meshes, %u x %u cells, %u x %u pixels: %s\n", count, columns, rows, sheet.width,
              sheet.height, outPath.c_str());
  return FinishRun();
}

}  // namespace view
