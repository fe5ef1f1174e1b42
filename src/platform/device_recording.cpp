// The recording device: the full state keeping and argument checks of the OpenGL device,
// with a log of every call and a snapshot of the states at every draw instead of pixels.
#include <algorithm>
#include <map>

#include "platform/device_state_local.h"

using namespace device_internal;

namespace {

// StateDevice does the checking and state keeping; the overrides here are the hooks it calls.
// Clears and draws reach DoClear and DoDraw only after their arguments have passed and the device
// is cooperative, so neither hook checks them again.
class Recorder final : public StateDevice<RecordingDevice> {
 public:
  // The limits in caps_ must be filled in first, because DoReset measures the back buffer against
  // them. Start then gets the resolved parameters, with the defaults in place of zeros, and is not
  // reached when DoReset fails.
  HRESULT Init(const PresentParameters& parameters) {
    caps_.maxTextureWidth = caps_.maxTextureHeight = 4096;
    caps_.maxTextureBlendStages = caps_.maxSimultaneousTextures = 2;
    caps_.maxActiveLights = kMaxLights;
    caps_.presentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    PresentParameters resolved = parameters;
    if (HRESULT hr = DoReset(resolved); FAILED(hr)) return hr;
    Start(resolved, caps_);
    return S_OK;
  }

  // Lets go of bound objects and of an open recording while the Recorder part still exists, before
  // the base's own members are destroyed.
  ~Recorder() override { ReleaseBindings(); }

  const std::vector<Call>& Calls() const override { return calls_; }
  const std::vector<Draw>& Draws() const override { return draws_; }
  std::size_t CountCalls(const std::string& name) const override {
    return std::size_t(std::count_if(calls_.begin(), calls_.end(),
                                     [&](const Call& call) { return call.name == name; }));
  }
  void ClearCalls() override {
    calls_.clear();
    draws_.clear();
  }
  // The name is the one the base passes to Traced, such as "SetTexture". The failure stays in
  // force for every later call of that name until S_OK is given, and the call's body does not run
  // meanwhile.
  void FailCalls(const std::string& name, HRESULT result) override {
    if (result == S_OK)
      failures_.erase(name);
    else
      failures_[name] = result;
  }
  void SimulateDeviceLost() override {
    lost_ = true;
    MarkLost();
  }
  // Only makes the screen available again. The device still has to pass through
  // TestCooperativeLevel and a successful Reset before it draws.
  void SimulateDeviceRestorable() override { lost_ = false; }

 protected:
  // The call is logged before its arguments are checked, so rejected calls appear in the log too.
  // EndCall overwrites the provisional S_OK in the last entry, which is right only because no
  // traced call starts inside another.
  HRESULT BeginCall(const char* name, std::initializer_list<double> args) override {
    calls_.push_back({name, args, S_OK});
    auto failure = failures_.find(name);
    return failure == failures_.end() ? S_OK : failure->second;
  }
  void EndCall(HRESULT result) override { calls_.back().result = result; }

  bool ScreenAvailable() override { return !lost_; }

  // No depth buffer is kept, so a depth-only clear succeeds without changing anything.
  HRESULT DoClear(std::uint32_t flags, std::uint32_t color, float) override {
    if (!(flags & D3DCLEAR_TARGET)) return S_OK;
    // Only A8R8G8B8 keeps the alpha of the clear colour. Otherwise 0x00102030 is stored as
    // 0xFF102030.
    if (parameters_.backBufferFormat != D3DFMT_A8R8G8B8) color |= 0xFF000000u;
    const D3DVIEWPORT8& v = state_.viewport;
    // A clear covers the viewport, not the whole buffer. With a width of 640, a viewport at X 10,
    // Y 2 starts filling at element 2 * 640 + 10 = 1290.
    for (std::uint32_t y = v.Y; y < v.Y + v.Height; ++y)
      std::fill_n(backBuffer_.begin() + std::ptrdiff_t(y * parameters_.backBufferWidth + v.X),
                  v.Width, color);
    return S_OK;
  }

  // Copies the states by value, so later state changes leave the logged draw as it was. An id of 0
  // stands for nothing bound.
  HRESULT DoDraw(const DrawRequest& request) override {
    Draw draw;
    draw.indexed = request.indexed;
    draw.type = request.type;
    draw.startVertex = request.startVertex;
    draw.minIndex = request.minIndex;
    draw.numVertices = request.numVertices;
    draw.startIndex = request.startIndex;
    draw.primitiveCount = request.primitiveCount;
    draw.baseVertexIndex = state_.baseVertexIndex;
    draw.fvf = state_.fvf;
    draw.stride = state_.stride;
    draw.streamId = state_.stream ? state_.stream->Id() : 0;
    draw.indicesId = state_.indices ? state_.indices->Id() : 0;
    for (std::uint32_t stage = 0; stage < kTextureStageCount; ++stage)
      draw.textureIds[stage] = state_.textures[stage] ? state_.textures[stage]->Id() : 0;
    draw.renderStates = state_.renderStates;
    draw.stageStates = state_.stageStates;
    draw.world = state_.transforms[kWorldSlot];
    draw.view = state_.transforms[kViewSlot];
    draw.projection = state_.transforms[kProjectionSlot];
    draw.texture0 = state_.transforms[kTexture0Slot];
    draw.material = state_.material;
    // The vertices the draw can reach, from its first one; the device has already checked
    // that they lie inside the buffer.
    std::uint64_t first = request.indexed ? std::uint64_t{state_.baseVertexIndex} + request.minIndex
                                          : request.startVertex;
    std::uint64_t count = request.indexed ? request.numVertices : request.vertexCount;
    auto* stream = static_cast<MemoryVertexBuffer*>(state_.stream.get());
    // With stride 32, a 24-byte vertex, first vertex 2 and count 3, the copy runs from byte 64 to
    // (2 + 3 - 1) * 32 + 24 = 152.
    std::uint64_t begin = first * state_.stride;
    std::uint64_t end = (first + count - 1) * state_.stride + FvfVertexSize(state_.fvf);
    draw.vertices.assign(stream->bytes().begin() + std::ptrdiff_t(begin),
                         stream->bytes().begin() + std::ptrdiff_t(end));
    if (request.indexed) {
      auto* indices = static_cast<MemoryIndexBuffer*>(state_.indices.get());
      // For an indexed draw vertexCount is the number of indices read. They are stored as they
      // stand in the buffer, without baseVertexIndex added.
      for (std::uint32_t i = 0; i < request.vertexCount; ++i)
        draw.indices.push_back(indices->IndexAt(std::uint64_t{request.startIndex} + i));
    }
    draws_.push_back(std::move(draw));
    return S_OK;
  }

  HRESULT DoPresent() override { return S_OK; }

  // Writes the defaults back into p, since the caller hands the same object to Start. A refusal
  // comes before the old back buffer is touched.
  HRESULT DoReset(PresentParameters& p) override {
    if (p.backBufferFormat == D3DFMT_UNKNOWN) p.backBufferFormat = D3DFMT_X8R8G8B8;
    if (p.backBufferWidth == 0) p.backBufferWidth = 640;
    if (p.backBufferHeight == 0) p.backBufferHeight = 480;
    bool displayFormat =
        p.backBufferFormat != D3DFMT_A4R4G4B4 && FormatBytesPerPixel(p.backBufferFormat) != 0;
    if (!displayFormat || p.backBufferWidth > caps_.maxTextureWidth ||
        p.backBufferHeight > caps_.maxTextureHeight ||
        (p.enableAutoDepthStencil && p.autoDepthStencilFormat != D3DFMT_D16))
      return D3DERR_INVALIDCALL;
    // Holds one 32-bit ARGB value per pixel whatever the format, so 640 by 480 gives 307200 zeroed
    // elements.
    backBuffer_.assign(std::size_t(p.backBufferWidth) * p.backBufferHeight, 0);
    return S_OK;
  }

  std::shared_ptr<MemoryTexture> MakeTexture(std::uint32_t id, std::uint32_t pool,
                                             std::uint32_t usage, std::uint32_t format,
                                             std::uint32_t width, std::uint32_t height,
                                             std::uint32_t levels) override {
    return std::make_shared<MemoryTexture>(id, serial(), pool, usage, format, width, height,
                                           levels);
  }

  std::shared_ptr<MemoryVertexBuffer> MakeVertexBuffer(std::uint32_t id, std::uint32_t pool,
                                                       std::uint32_t usage, std::uint32_t length,
                                                       std::uint32_t fvf) override {
    return std::make_shared<MemoryVertexBuffer>(id, serial(), pool, usage, length, fvf);
  }

  std::shared_ptr<MemoryIndexBuffer> MakeIndexBuffer(std::uint32_t id, std::uint32_t pool,
                                                     std::uint32_t usage, std::uint32_t length,
                                                     std::uint32_t format) override {
    return std::make_shared<MemoryIndexBuffer>(id, serial(), pool, usage, length, format);
  }

  // The rectangle comes from CopyRects, already checked against the surface. The output rows are
  // packed: a rectangle 16 wide puts its second row at argb + 16.
  HRESULT ReadBackBuffer(const SurfaceRect& r, std::uint32_t* argb) override {
    int w = r.right - r.left;
    for (int y = r.top; y < r.bottom; ++y)
      std::copy_n(backBuffer_.begin() + std::ptrdiff_t(y) * parameters_.backBufferWidth + r.left, w,
                  argb + std::ptrdiff_t(y - r.top) * w);
    return S_OK;
  }

  HRESULT WriteBackBuffer(const SurfaceRect& r, const std::uint32_t* argb) override {
    int w = r.right - r.left;
    for (int y = r.top; y < r.bottom; ++y)
      std::copy_n(argb + std::ptrdiff_t(y - r.top) * w, w,
                  backBuffer_.begin() + std::ptrdiff_t(y) * parameters_.backBufferWidth + r.left);
    return S_OK;
  }

 private:
  std::vector<Call> calls_;
  std::vector<Draw> draws_;
  std::map<std::string, HRESULT> failures_;
  std::vector<std::uint32_t> backBuffer_;
  bool lost_ = false;
};

}  // namespace

// Returns null when the parameters are refused, for example a back buffer wider than 4096.
std::unique_ptr<RecordingDevice> CreateRecordingDevice(const PresentParameters& parameters) {
  auto device = std::make_unique<Recorder>();
  if (FAILED(device->Init(parameters))) return nullptr;
  return device;
}
