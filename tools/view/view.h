// The viewer's parts, shared by its sources: the device and mesh tables set up as the game
// sets them, the labels, reading frames back into PNG files, the interactive loop, and the
// two things it shows (the meshes of the pack, and a mission's scene).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/texture_pack.h"
#include "platform/device.h"
#include "render/screenshot.h"

class Window;

// The viewer's own names stay apart from the game's (the game has an Image of its own).
namespace view {

// ---------------------------------------------------------------------------------------
// The device and the mesh tables.

// Ties g_MeshRegistry, g_TextureTable and g_MeshRenderCache to the device, with the texture
// pack of the working directory (or the data folder), for as long as it lives; on the way
// out every mesh and texture is released before the device goes.
class MeshTables {
 public:
  explicit MeshTables(Device& device);
  ~MeshTables();
  MeshTables(const MeshTables&) = delete;
  MeshTables& operator=(const MeshTables&) = delete;
  const TexturePack& Textures() const { return textures_; }

 private:
  TexturePack textures_;
};

// The mesh pack the registry reads: the Flakton.mpk that OpenMeshPack takes (of the
// working directory, else of the data folder); empty when there is none it can use.
std::string MeshPackPath();

// An OpenGL device drawing into a back buffer of this size only; null (with a message on
// standard error) without a display to make it on.
std::unique_ptr<Device> CreateOffscreenDevice(std::uint32_t width, std::uint32_t height);

// ---------------------------------------------------------------------------------------
// Labels: a small bitmap face drawn as screen-space quads.

class Labels {
 public:
  // Pixels of one glyph cell at scale 1.
  static constexpr int kAdvance = 6, kGlyphHeight = 8, kLineHeight = 9;

  // False when the device cannot make the glyph texture or the quad buffer.
  bool Create(Device& device);
  // Width in pixels of the text at the scale.
  static int Width(const std::string& text, int scale) { return int(text.size()) * kAdvance * scale; }
  // Draws the text with its top-left corner at (x, y) in back-buffer pixels, with a dark
  // shadow so it reads on any background. Between BeginScene and EndScene; changes the
  // blend, depth, fog and stage-0 states (through g_MeshRenderCache).
  void Draw(Device& device, float x, float y, const std::string& text, std::uint32_t colour, int scale);

 private:
  std::shared_ptr<Texture> glyphs_;
  std::shared_ptr<VertexBuffer> quads_;
};

// ---------------------------------------------------------------------------------------
// Frames to files.

// 0xAARRGGBB pixels, rows top to bottom; ReadBackBuffer (render/screenshot.h) fills it.
using Image = ScreenImage;

// An opaque RGB PNG (alpha is dropped), written as platform/file.h writes files: replaced
// whole, through a link, into a device or a pipe. False, with the reason on standard
// error, when it could not be written.
bool WritePng(const std::string& path, const Image& image);
// The exit status of a run that wrote its files: 0, or 1 (with a message) when what it
// printed to standard output was lost.
int FinishRun();
// The first of flakton-view-000.png .. flakton-view-999.png in the folder that does not
// exist yet; empty when all do.
std::string NextScreenshotPath(const std::string& folder);

// ---------------------------------------------------------------------------------------
// The window.

// Yaw about y and pitch above the horizon, in radians.
struct Turn {
  float yaw = 0, pitch = 0;
};

struct Interaction {
  Window* window = nullptr;
  Device* device = nullptr;
  Turn* turn = nullptr;
  std::string screenshotFolder;
  // Keys the loop does not handle itself (virtual-key codes).
  std::function<void(std::uint64_t key)> onKey;
  // Draws one frame, BeginScene to EndScene; dt in seconds since the previous one.
  std::function<void(float dt)> drawFrame;
};

// Runs until Escape or the window is closed: a drag with the left button or the arrow
// keys turn, F12 saves the next frame as a screenshot, other keys go to onKey.
void RunInteractive(const Interaction& interaction);

// ---------------------------------------------------------------------------------------
// What the viewer shows. Each returns the program's exit status.

// The meshes of the pack one at a time, turning, with their name and counts.
int BrowseMeshes(Window& window, Device& device, const std::string& screenshotFolder);
// Every mesh of the pack in one labelled grid image.
int WriteMeshSheet(const std::string& outPath);

// One frame of the loaded mission drawn by the game's world frame on the device, from eye
// towards lookAt, with the overlay (when given) where the game draws its HUD.
void DrawMissionWorld(Device& device, const Vector3& eye, const Vector3& lookAt,
                      const std::function<void(Device&)>& overlay);

// One aircraft of a type on a loop round the gun with one building to attack, flown by the
// game's own pilot at a fixed step: in a window, or screenshots at given times.
struct FlightOptions {
  int type = 0;
  float seconds = 20;
  float killAt = -1;  // < 0: never shot down
  std::vector<std::pair<float, std::string>> shots;  // time, PNG path
};
// Without a window, the shots are taken off-screen and the viewer exits after the last.
int FlyAircraft(Window* window, Device* device, const FlightOptions& options, const std::string& screenshotFolder);
// An aircraft type from its number 0..18 or its first script name (any letter case); -1
// for anything else.
int FlightType(const std::string& text);

// The script's scene seen from the gun: in a window, or one frame into a PNG.
int BrowseMission(Window& window, Device& device, const std::string& script,
                  const std::string& title, const std::string& screenshotFolder);
int WriteMissionShot(const std::string& script, const std::string& title, const std::string& outPath);

}  // namespace view
