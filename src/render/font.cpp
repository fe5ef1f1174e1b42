// Texts drawn from the glyph atlas: the queued screen text, 3D text, measuring, the text
// pass's states, and the four game fonts' life with the device.
#include "render/font.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/system.h"
#include "render/font_local.h"
#include "render/render_cache.h"
#include "render/vertex.h"

std::unique_ptr<Font> g_pFontCaption, g_pFontSmall, g_pFontTitle, g_pFontBody;

namespace {

constexpr std::size_t kFaceNameLength = 79;
// Room for 1024 screen characters (six ScreenVertex each) or 896 3D ones.
constexpr std::uint32_t kVertexBufferBytes = 172032;
constexpr std::size_t kScreenBatchVertices = kVertexBufferBytes / sizeof(ScreenVertex);
constexpr std::uint32_t kAlphaReference = 8;  // texels of less alpha are not drawn

// Orders the fonts' batches by when their first text was queued.
std::uint64_t g_textQueueClock = 0;

struct GameFont {
  std::unique_ptr<Font>* font;
  const char* face;
  std::uint32_t height;
};
constexpr std::array<GameFont, 4> kGameFonts = {{
    {&g_pFontCaption, "Times New Roman", 30},
    {&g_pFontSmall, "Tahoma", 30},
    {&g_pFontTitle, "Impact", 48},
    {&g_pFontBody, "Arial", 24},
}};

// The states of the text pass, set while a state block records them.
void RecordTextStates(Device& device, Texture* atlas) {
  device.SetTexture(0, atlas);
  device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  device.SetRenderState(D3DRS_ALPHAREF, kAlphaReference);
  device.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  device.SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);  // text never tests depth
  device.SetRenderState(D3DRS_STENCILENABLE, 0);
  device.SetRenderState(D3DRS_CLIPPING, 1);
  device.SetRenderState(D3DRS_EDGEANTIALIAS, 0);
  device.SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  device.SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  device.SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, 0);
  device.SetRenderState(D3DRS_FOGENABLE, 0);
  // The atlas is white, so texture × diffuse is the call's colour with the glyph's alpha.
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  device.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  device.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  device.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  device.SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  device.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

HRESULT RecordStateBlock(Device& device, Texture* atlas, std::unique_ptr<StateBlock>& block) {
  if (HRESULT hr = device.BeginStateBlock(); FAILED(hr)) return hr;
  RecordTextStates(device, atlas);
  return device.EndStateBlock(block);
}

bool IsDrawn(unsigned char c) { return c >= 32 && c <= 127; }

}  // namespace

Font::Font(std::string_view faceName, std::uint32_t height, std::uint32_t flags)
    : faceName_(faceName.substr(0, kFaceNameLength)), height_(height), flags_(flags) {}

Font::~Font() {
  ReleaseBuffers();
  ReleaseAtlas();
}

float Font::LineHeight() const {
  const GlyphRect& space = Glyph(' ');
  return (space.bottom - space.top) * float(atlasSize_);
}

HRESULT Font::RestoreBuffers() {
  if (!device_) return D3DERR_INVALIDCALL;
  ReleaseBuffers();
  D3DVIEWPORT8 viewport;
  device_->GetViewport(viewport);
  if (ScaleChangedEnough(builtForScale_, WantedTextScale(viewport.Height))) {
    // The old atlas stays when the new one cannot be made.
    Font rebuilt(faceName_, height_, flags_);
    if (SUCCEEDED(rebuilt.BuildAtlas(device_))) {
      std::swap(atlas_, rebuilt.atlas_);
      atlasSize_ = rebuilt.atlasSize_;
      textScale_ = rebuilt.textScale_;
      builtForScale_ = rebuilt.builtForScale_;
      glyphs_ = rebuilt.glyphs_;
      faceUsed_ = rebuilt.faceUsed_;
    }
  }
  queued_.reserve(kScreenBatchVertices);
  if (HRESULT hr = device_->CreateVertexBuffer(kVertexBufferBytes,
                                               D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                               D3DPOOL_DEFAULT, vertexBuffer_);
      FAILED(hr))
    return hr;
  // The same states twice: the first block keeps what the scene had, the second is the
  // text pass.
  if (HRESULT hr = RecordStateBlock(*device_, atlas_.get(), savedStates_); FAILED(hr)) return hr;
  return RecordStateBlock(*device_, atlas_.get(), textStates_);
}

void Font::ReleaseBuffers() {
  vertexBuffer_.reset();
  savedStates_.reset();
  textStates_.reset();
  queued_.clear();
  runs_.clear();
}

void Font::ReleaseAtlas() {
  atlas_.reset();
  device_ = nullptr;
}

HRESULT Font::DrawTextAt(float x, float y, float z, float sx, float sy, std::uint32_t colour,
                         std::string_view text, std::uint32_t flags) {
  if (!device_ || !vertexBuffer_) return D3DERR_INVALIDCALL;
  D3DVIEWPORT8 viewport;
  device_->GetViewport(viewport);
  const float w = float(viewport.Width), h = float(viewport.Height);
  const float line = LineHeight();
  if (line <= 0) return D3DERR_INVALIDCALL;
  const float size = float(atlasSize_);
  // Every line is h × sy pixels high, whatever the atlas's own size.
  const float kx = h * sx / line, ky = h * sy / line;

  const bool filtered = flags & TEXT_FILTERED;
  const float lineStart = (x + 1) * w * 0.5f;
  float px = lineStart, py = (y - 1) * h * 0.5f;
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '\n') {
      px = lineStart;
      py += h * sy;
      continue;
    }
    if (!IsDrawn(c)) continue;
    const GlyphRect& g = Glyph(c);
    const float gw = (g.right - g.left) * size * kx, gh = (g.bottom - g.top) * size * ky;
    // Corners on pixel edges, so texels land on pixels one to one at that size.
    const float l = px - 0.5f, t = py - 0.5f, r = px + gw - 0.5f, b = py + gh - 0.5f;
    const ScreenVertex quad[6] = {
        {l, b, z, 1.0f, colour, g.left, g.bottom},  {l, t, z, 1.0f, colour, g.left, g.top},
        {r, b, z, 1.0f, colour, g.right, g.bottom}, {r, t, z, 1.0f, colour, g.right, g.top},
        {r, b, z, 1.0f, colour, g.right, g.bottom}, {l, t, z, 1.0f, colour, g.left, g.top}};
    Queue(quad, filtered);
    px += gw;
  }
  return S_OK;
}

// Texts of one filter in a row share a run of the batch; a full batch is drawn first.
void Font::Queue(const ScreenVertex (&quad)[6], bool filtered) {
  if (queued_.size() + 6 > kScreenBatchVertices) Flush();
  if (runs_.empty()) queuedSince_ = ++g_textQueueClock;
  if (runs_.empty() || runs_.back().filtered != filtered)
    runs_.push_back({filtered, queued_.size(), 0});
  queued_.insert(queued_.end(), std::begin(quad), std::end(quad));
  runs_.back().count += 6;
}

TextExtent Font::MeasureText(std::string_view text) const {
  const float line = LineHeight();
  float row = 0, widest = 0, height = line;
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '\n') {
      row = 0;
      height += line;
    } else if (IsDrawn(c)) {
      const GlyphRect& g = Glyph(c);
      row += (g.right - g.left) * float(atlasSize_);
      widest = std::max(widest, row);
    }
  }
  return {int(widest / textScale_), int(height / textScale_)};
}

void Font::SetFiltered(bool filtered) {
  const std::uint32_t filter = filtered ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  device_->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
  device_->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
}

// Keeps the scene's states in the saved block and sets the text pass's; the vertex format
// and stream go through the cache, which then holds them rightly.
HRESULT Font::BeginPass(std::uint32_t fvf, std::uint32_t stride) {
  if (HRESULT hr = device_->CaptureStateBlock(*savedStates_); FAILED(hr)) return hr;
  if (HRESULT hr = device_->ApplyStateBlock(*textStates_); FAILED(hr)) return hr;
  g_MeshRenderCache.SetVertexShader(fvf);
  g_MeshRenderCache.SetStreamSource(vertexBuffer_.get(), stride);
  return S_OK;
}

// Fills the vertex buffer and draws, as often as the vertices need it.
HRESULT Font::DrawVertices(const std::byte* vertices, std::size_t count, std::size_t stride) {
  const std::size_t perBatch = kVertexBufferBytes / stride / 6 * 6;
  HRESULT result = S_OK;
  for (std::size_t first = 0; first < count; first += perBatch) {
    const std::size_t batch = std::min(perBatch, count - first);
    void* data = nullptr;
    // The lock covers the batch alone: the device sends on what a lock covers.
    const auto bytes = std::uint32_t(batch * stride);
    if (HRESULT hr = vertexBuffer_->Lock(0, bytes, &data, D3DLOCK_DISCARD); FAILED(hr)) return hr;
    std::memcpy(data, vertices + first * stride, bytes);
    vertexBuffer_->Unlock();
    if (HRESULT hr = device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, std::uint32_t(batch / 3));
        FAILED(hr))
      result = hr;
  }
  return result;
}

HRESULT Font::Flush() {
  if (runs_.empty()) return S_OK;
  HRESULT result = S_OK;
  if (!device_ || !vertexBuffer_ || !savedStates_ || !textStates_) {
    result = D3DERR_INVALIDCALL;
  } else if (result = BeginPass(ScreenVertex::kFvf, sizeof(ScreenVertex)); SUCCEEDED(result)) {
    bool filtered = false;
    for (const Run& run : runs_) {
      if (run.filtered != filtered) SetFiltered(filtered = run.filtered);
      if (HRESULT hr = DrawVertices(reinterpret_cast<const std::byte*>(&queued_[run.first]),
                                    run.count, sizeof(ScreenVertex));
          FAILED(hr))
        result = hr;
    }
    device_->ApplyStateBlock(*savedStates_);
  }
  queued_.clear();
  runs_.clear();
  return result;
}

HRESULT Font::DrawText3D(std::string_view text, std::uint32_t flags) {
  if (!device_ || !vertexBuffer_ || !savedStates_ || !textStates_) return D3DERR_INVALIDCALL;
  // One atlas texel of the 640 × 480 atlas is a tenth of a unit.
  const float unit = 1.0f / (textScale_ * 10.0f);
  const float size = float(atlasSize_);
  float startX = 0, startY = 0;
  if (flags & TEXT_CENTERED) {
    const TextExtent extent = MeasureText(text);
    startX = -float(extent.width) * 0.1f * 0.5f;
    startY = -float(extent.height) * 0.1f * 0.5f;
  }
  std::vector<WeatherVertex> vertices;
  vertices.reserve(text.size() * 6);
  float x = startX, y = startY;
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '\n') {
      x = startX;
      y -= LineHeight() * unit;
      continue;
    }
    if (!IsDrawn(c)) continue;
    const GlyphRect& g = Glyph(c);
    const float w = (g.right - g.left) * size * unit, h = (g.bottom - g.top) * size * unit;
    const WeatherVertex quad[6] = {
        {x, y, 0, 0, 0, -1, g.left, g.bottom},          {x, y + h, 0, 0, 0, -1, g.left, g.top},
        {x + w, y, 0, 0, 0, -1, g.right, g.bottom},     {x + w, y + h, 0, 0, 0, -1, g.right, g.top},
        {x + w, y, 0, 0, 0, -1, g.right, g.bottom},     {x, y + h, 0, 0, 0, -1, g.left, g.top}};
    vertices.insert(vertices.end(), std::begin(quad), std::end(quad));
    x += w;
  }

  if (HRESULT hr = BeginPass(WeatherVertex::kFvf, sizeof(WeatherVertex)); FAILED(hr)) return hr;
  if (flags & TEXT_TWO_SIDED) device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  if (flags & TEXT_FILTERED) SetFiltered(true);
  const HRESULT result = DrawVertices(reinterpret_cast<const std::byte*>(vertices.data()),
                                      vertices.size(), sizeof(WeatherVertex));
  device_->ApplyStateBlock(*savedStates_);
  return result;
}

HRESULT FlushText() {
  std::array<Font*, kGameFonts.size()> fonts{};
  std::size_t count = 0;
  for (const GameFont& game : kGameFonts)
    if (*game.font && !(*game.font)->runs_.empty()) fonts[count++] = game.font->get();
  std::sort(fonts.begin(), fonts.begin() + std::ptrdiff_t(count),
            [](const Font* a, const Font* b) { return a->queuedSince_ < b->queuedSince_; });
  HRESULT result = S_OK;
  for (std::size_t i = 0; i < count; ++i)
    if (HRESULT hr = fonts[i]->Flush(); FAILED(hr)) result = hr;
  return result;
}

HRESULT CreateFonts(Device& device) {
  DeleteFonts();
  HRESULT result = S_OK;
  for (const GameFont& game : kGameFonts) {
    *game.font = std::make_unique<Font>(game.face, game.height, 0);
    // A font whose atlas cannot be made draws nothing; only a system without any face to
    // draw text with keeps the game from starting.
    if ((*game.font)->BuildAtlas(&device) == E_NOTFOUND) {
      DebugOutput(std::string("No installed font face can draw \"") + game.face + "\"\n");
      result = E_NOTFOUND;
    }
  }
  return result;
}

void RestoreFonts() {
  for (const GameFont& game : kGameFonts)
    if (*game.font) (*game.font)->RestoreBuffers();
}

void InvalidateFonts() {
  for (const GameFont& game : kGameFonts)
    if (*game.font) (*game.font)->ReleaseBuffers();
}

void DeleteFonts() {
  for (const GameFont& game : kGameFonts) game.font->reset();
}
