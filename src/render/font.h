// Text: a system font's printable characters rendered once into a glyph atlas, and texts
// drawn from it as textured quads, one per character, on the screen (the HUD, the screens
// and the menus) or as flat geometry in the world (the menus' 3D labels).
//
// Who owns what: a Font owns its atlas (managed, so it survives device resets), its vertex
// buffer and its two state blocks (default pool and device-bound, so they are released
// before every reset and made again after it). The display owns the four game fonts below
// and drives their life with the device.
//
// Screen text is queued, not drawn at once: every DrawTextAt call of a font adds its quads
// to that font's batch, and FlushText draws all batches, one draw call per font for up to
// 1024 characters (a full batch is drawn as the next character comes). A scene calls
// FlushText before anything that must cover the texts queued so far (a fade, a menu
// backdrop) and before EndScene. 3D text draws at once, because every label has its own
// world transform.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device.h"
#include "render/vertex.h"

// Font flags.
constexpr std::uint32_t FONT_BOLD = 1;
constexpr std::uint32_t FONT_ITALIC = 2;

// Flags of the draw calls.
constexpr std::uint32_t TEXT_CENTERED = 1;   // 3D text: the block centred on the origin
constexpr std::uint32_t TEXT_TWO_SIDED = 2;  // 3D text: seen from behind too
constexpr std::uint32_t TEXT_FILTERED = 4;   // sampled linearly instead of by nearest texel

// A glyph's cell in the atlas, in texture coordinates (0..1).
struct GlyphRect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

struct TextExtent {
  int width = 0, height = 0;
};

class Font {
 public:
  // The face name is cut to 79 characters; height in points; FONT_* flags. No device work.
  Font(std::string_view faceName, std::uint32_t height, std::uint32_t flags);
  // ReleaseBuffers, then ReleaseAtlas.
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Renders the atlas and fills the glyph table, for the device's current screen height.
  // E_NOTFOUND when no installed face can be opened (not even a stand-in); the texture's
  // code when the atlas cannot be made. Without an atlas the font draws nothing.
  HRESULT BuildAtlas(Device* device);
  // Makes the vertex buffer and records the state blocks, after device creation and every
  // reset. When the screen height changed enough since the atlas was rendered, the atlas is
  // rendered again for the new height first, so text stays sharp. Returns the vertex
  // buffer's failure code.
  HRESULT RestoreBuffers();
  // Releases the vertex buffer and the state blocks, and forgets the queued text.
  void ReleaseBuffers();
  // Releases the atlas and forgets the device.
  void ReleaseAtlas();

  // Queues text for FlushText. (x, y): x -1..1 spans the viewport's width, y 1..3 its height
  // from the top; sx, sy: the line's width and height scale as fractions of the viewport's
  // height (sx = sy keeps the glyphs' proportions); z the depth; colour ARGB; flags
  // TEXT_FILTERED. A newline starts a new line; bytes 32..127 draw their glyph; every other
  // byte (other controls, tabs, anything from 128 up) draws nothing and takes no room.
  // Fails without a device or vertex buffer.
  HRESULT DrawTextAt(float x, float y, float z, float sx, float sy, std::uint32_t colour,
                     std::string_view text, std::uint32_t flags = 0);
  // Draws this font's queued screen text, leaving every state it changes as it found it
  // (except the vertex format and stream 0, which stay set through g_MeshRenderCache).
  HRESULT Flush();
  // Width of the widest line and height of all lines, in texels of an atlas rendered at
  // text scale 1 (the 640 × 480 atlas), so the result does not depend on the screen size.
  TextExtent MeasureText(std::string_view text) const;
  // The text as flat geometry in the plane z = 0 of the current world transform, one unit
  // per 10 texels of the 640 × 480 atlas, lines going down the y axis; TEXT_* flags. The
  // caller sets the world transform, lighting and material; the vertices carry no colour.
  HRESULT DrawText3D(std::string_view text, std::uint32_t flags = 0);

  const std::string& FaceName() const { return faceName_; }
  std::uint32_t Height() const { return height_; }
  // The face the atlas was rendered from: family and style, e.g. "Liberation Serif Regular".
  const std::string& FaceUsed() const { return faceUsed_; }
  Texture* Atlas() const { return atlas_.get(); }
  // In texels; the atlas is square.
  std::uint32_t AtlasSize() const { return atlasSize_; }
  // The atlas's pixel height over the 640 × 480 one's: more on larger screens, less when
  // the device cannot hold the atlas wanted.
  float TextScale() const { return textScale_; }
  // Characters 32..127; 127 and every other byte have an empty cell.
  const GlyphRect& Glyph(unsigned char c) const {
    static constexpr GlyphRect kNoGlyph{};
    return c >= 32 && c <= 127 ? glyphs_[c - 32u] : kNoGlyph;
  }
  // The cell height in atlas texels.
  float LineHeight() const;

 private:
  struct Run {
    bool filtered;
    std::size_t first, count;  // vertices in queued_
  };
  void Queue(const ScreenVertex (&quad)[6], bool filtered);
  HRESULT BeginPass(std::uint32_t fvf, std::uint32_t stride);
  HRESULT DrawVertices(const std::byte* vertices, std::size_t count, std::size_t stride);
  void SetFiltered(bool filtered);

  std::string faceName_;
  std::uint32_t height_, flags_;
  Device* device_ = nullptr;
  std::shared_ptr<Texture> atlas_;
  std::shared_ptr<VertexBuffer> vertexBuffer_;
  std::uint32_t atlasSize_ = 0;
  float textScale_ = 1.0f;
  float builtForScale_ = 0.0f;  // the screen's wanted scale the atlas was rendered for
  std::array<GlyphRect, 96> glyphs_{};
  std::unique_ptr<StateBlock> savedStates_, textStates_;
  std::string faceUsed_;

  std::vector<ScreenVertex> queued_;  // at most a vertex buffer's worth
  std::vector<Run> runs_;
  std::uint64_t queuedSince_ = 0;  // when the batch was started, for FlushText's order
  friend HRESULT FlushText();
};

// The four game fonts, made with the display in this order.
extern std::unique_ptr<Font> g_pFontCaption;  // "Times New Roman" 30: the intro caption
extern std::unique_ptr<Font> g_pFontSmall;    // "Tahoma" 30: score, countdown, frame rates
extern std::unique_ptr<Font> g_pFontTitle;    // "Impact" 48: titles, menu labels, about
extern std::unique_ptr<Font> g_pFontBody;     // "Arial" 24: message lines and screen texts

// Draws the queued screen text of every game font, the font whose text was queued first
// first.
HRESULT FlushText();

// The game fonts' life with the display: made with their atlases at device creation
// (E_NOTFOUND when no installed face can draw text at all), their buffers restored after
// every reset and invalidated before it, and everything deleted at shutdown.
HRESULT CreateFonts(Device& device);
void RestoreFonts();
void InvalidateFonts();
void DeleteFonts();
