// Inside the platform layer only: what both device backends share. The states, bindings,
// state blocks, argument checks, the scene bracket and the lost-device protocol live here;
// a backend adds how it clears, draws, presents and rebuilds its back buffer.
#pragma once
#include <bitset>
#include <initializer_list>
#include <span>

#include "platform/device.h"

namespace device_internal {

// Transform slots: world, view, projection, then the eight texture matrices.
constexpr int kWorldSlot = 0, kViewSlot = 1, kProjectionSlot = 2, kTexture0Slot = 3;
constexpr int kTransformSlots = kTexture0Slot + kTextureStageCount;
// -1 for a transform the device does not keep.
int TransformSlot(std::uint32_t state);

// Vertices a primitive count reaches; 0 for an unknown primitive type.
std::uint64_t PrimitiveVertexCount(std::uint32_t type, std::uint32_t primitiveCount);

// Byte offsets of the fields of a vertex format (-1: absent).
struct VertexLayout {
  bool pretransformed = false;
  int position = 0, normal = -1, diffuse = -1, specular = -1;
  std::uint32_t texSets = 0;
  std::array<int, 8> texOffset{};
  std::array<int, 8> texComponents{};
  std::uint32_t size = 0;
};
VertexLayout LayoutOf(std::uint32_t fvf);

// One pixel of a colour format to and from 32-bit ARGB; formats without alpha read as
// opaque.
std::uint32_t ReadPixel(const std::byte* pixel, std::uint32_t format);
void WritePixel(std::byte* pixel, std::uint32_t format, std::uint32_t argb);

struct DeviceState {
  DeviceState();
  std::array<std::uint32_t, kRenderStateCount> renderStates = kDefaultRenderStates;
  std::array<StageStates, kTextureStageCount> stageStates = kDefaultStageStates;
  std::array<std::shared_ptr<Texture>, kTextureStageCount> textures;
  std::array<Matrix, kTransformSlots> transforms;
  D3DMATERIAL8 material;
  std::array<D3DLIGHT8, kMaxLights> lights;
  std::bitset<kMaxLights> lightSet, lightEnabled;
  D3DVIEWPORT8 viewport;
  std::uint32_t fvf = 0;
  std::shared_ptr<VertexBuffer> stream;
  std::uint32_t stride = 0;
  std::shared_ptr<IndexBuffer> indices;
  std::uint32_t baseVertexIndex = 0;
};

// Which entries of a DeviceState a state block holds.
struct StateMask {
  std::bitset<kRenderStateCount> renderStates;
  std::array<std::bitset<kTextureStageStateCount>, kTextureStageCount> stageStates;
  std::bitset<kTextureStageCount> textures;
  std::bitset<kTransformSlots> transforms;
  std::bitset<kMaxLights> lights, lightEnables;
  bool material = false, viewport = false, fvf = false, stream = false, indices = false;
};

class RecordedStateBlock final : public StateBlock {
 public:
  explicit RecordedStateBlock(std::uint64_t device) : device(device) {}
  std::uint64_t device;
  DeviceState values;
  StateMask mask;
};

// The categories of state a backend has to look at again before the next draw.
enum Dirty : std::uint32_t {
  kDirtyRenderStates = 1 << 0,
  kDirtyStageStates = 1 << 1,
  kDirtyTextures = 1 << 2,
  kDirtyTransforms = 1 << 3,
  kDirtyLights = 1 << 4,
  kDirtyMaterial = 1 << 5,
  kDirtyViewport = 1 << 6,
  kDirtyVertexInput = 1 << 7,  // vertex format, stream 0, indices
  kDirtyAll = 0xFF,
};

// Device objects that keep their contents in memory; a backend mirrors them on Upload.
class MemoryTexture : public Texture {
 public:
  MemoryTexture(std::uint32_t id, std::uint64_t device, std::uint32_t pool, std::uint32_t usage,
                std::uint32_t format, std::uint32_t width, std::uint32_t height,
                std::uint32_t levels);
  std::uint32_t LevelCount() const override { return std::uint32_t(levels_.size()); }
  HRESULT GetLevelDesc(std::uint32_t level, SurfaceDesc& desc) const override;
  HRESULT LockRect(std::uint32_t level, LockedRect& locked, std::uint32_t flags) override;
  HRESULT UnlockRect(std::uint32_t level) override;

  std::uint64_t device() const { return device_; }
  std::uint32_t format() const { return format_; }
  std::uint32_t LevelWidth(std::uint32_t level) const { return levels_[level].width; }
  std::uint32_t LevelHeight(std::uint32_t level) const { return levels_[level].height; }
  std::span<const std::byte> LevelBytes(std::uint32_t level) const { return levels_[level].bytes; }

 protected:
  // The level's texels changed.
  virtual void Upload(std::uint32_t) {}
  // A backend that holds the texels itself lets the memory copy of a level go
  // (DropLevelBytes) and gives the texels back here when the level is locked again.
  virtual void Download(std::uint32_t, std::span<std::byte>) {}
  void DropLevelBytes(std::uint32_t level);

 private:
  struct Level {
    std::uint32_t width, height;
    std::vector<std::byte> bytes;
    bool locked = false;
    bool readOnly = false;
    bool dropped = false;  // the bytes are the backend's only
  };
  std::uint64_t device_;
  std::uint32_t usage_, format_;
  std::vector<Level> levels_;
};

template <class Interface>
class MemoryBuffer : public Interface {
 public:
  MemoryBuffer(std::uint32_t id, std::uint64_t device, std::uint32_t pool, std::uint32_t usage,
               std::uint32_t length)
      : Interface(id, pool), device_(device), usage_(usage), length_(length), bytes_(length) {}
  HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) override;
  HRESULT Unlock() override;
  std::uint32_t Length() const override { return length_; }
  std::uint32_t Usage() const override { return usage_; }

  std::uint64_t device() const { return device_; }
  // Empty while the memory copy is dropped (the backend holds the only copy).
  std::span<const std::byte> bytes() const { return bytes_; }
  // Counts the locks that may have written the bytes.
  std::uint64_t Writes() const { return writes_; }

 protected:
  // Bytes offset .. offset + size changed; with discard everything else is dead too.
  virtual void Upload(std::uint32_t, std::uint32_t, bool) {}
  // A backend that holds the bytes itself lets the memory copy go (DropBytes) and gives
  // the bytes back here when the buffer is locked again.
  virtual void Download(std::span<std::byte>) {}
  void DropBytes();

 private:
  std::uint64_t device_;
  std::uint32_t usage_;
  std::uint32_t length_;
  std::vector<std::byte> bytes_;
  bool dropped_ = false;
  bool locked_ = false;
  std::uint64_t writes_ = 0;
  std::uint32_t lockOffset_ = 0, lockSize_ = 0, lockFlags_ = 0;
};

class MemoryVertexBuffer : public MemoryBuffer<VertexBuffer> {
 public:
  MemoryVertexBuffer(std::uint32_t id, std::uint64_t device, std::uint32_t pool,
                     std::uint32_t usage, std::uint32_t length, std::uint32_t fvf)
      : MemoryBuffer(id, device, pool, usage, length), fvf_(fvf) {}
  std::uint32_t Fvf() const override { return fvf_; }

 private:
  std::uint32_t fvf_;
};

class MemoryIndexBuffer : public MemoryBuffer<IndexBuffer> {
 public:
  MemoryIndexBuffer(std::uint32_t id, std::uint64_t device, std::uint32_t pool, std::uint32_t usage,
                    std::uint32_t length, std::uint32_t format)
      : MemoryBuffer(id, device, pool, usage, length), format_(format) {}
  std::uint32_t Format() const override { return format_; }
  std::uint32_t IndexSize() const { return format_ == D3DFMT_INDEX32 ? 4 : 2; }
  std::uint32_t IndexAt(std::uint64_t i) const;
  // The highest of `count` indices from `first` (in range). The answer for a range is kept
  // until the buffer is written again: the meshes draw the same ranges every frame.
  std::uint32_t HighestIndex(std::uint64_t first, std::uint64_t count) const;

 private:
  struct KnownRange {
    std::uint64_t first, count;
    std::uint32_t highest;
  };
  std::uint32_t format_;
  mutable std::vector<KnownRange> known_;  // found since the write counted in knownWrites_
  mutable std::uint64_t knownWrites_ = 0;
};

class ImageSurface final : public Surface {
 public:
  ImageSurface(std::uint32_t id, std::uint64_t device, std::uint32_t width, std::uint32_t height,
               std::uint32_t format);
  SurfaceDesc GetDesc() const override { return desc_; }
  HRESULT LockRect(LockedRect& locked, std::uint32_t flags) override;
  HRESULT UnlockRect() override;

  std::uint64_t device() const { return device_; }
  bool locked() const { return locked_; }
  std::uint32_t pitch() const { return desc_.width * FormatBytesPerPixel(desc_.format); }
  std::byte* Row(std::uint32_t y) { return bytes_.data() + std::size_t(y) * pitch(); }

 private:
  std::uint64_t device_;
  SurfaceDesc desc_;
  std::vector<std::byte> bytes_;
  bool locked_ = false;
};

class BackBufferSurface final : public Surface {
 public:
  BackBufferSurface(std::uint32_t id, std::uint64_t device, const SurfaceDesc& desc)
      : Surface(id, D3DPOOL_DEFAULT), device_(device), desc_(desc) {}
  SurfaceDesc GetDesc() const override { return desc_; }
  HRESULT LockRect(LockedRect&, std::uint32_t) override { return D3DERR_INVALIDCALL; }
  HRESULT UnlockRect() override { return D3DERR_INVALIDCALL; }
  std::uint64_t device() const { return device_; }

 private:
  std::uint64_t device_;
  SurfaceDesc desc_;
};

// What a draw call asks for, after the checks.
struct DrawRequest {
  bool indexed = false;
  std::uint32_t type = 0;
  std::uint32_t vertexCount = 0;  // vertices (plain draw) or indices (indexed draw) read
  std::uint32_t startVertex = 0;
  std::uint32_t minIndex = 0, numVertices = 0, startIndex = 0;
  std::uint32_t primitiveCount = 0;
};

// Interface is Device or RecordingDevice.
template <class Interface>
class StateDevice : public Interface {
 public:
  HRESULT TestCooperativeLevel() override;
  HRESULT Reset(const PresentParameters& parameters) override;
  const PresentParameters& GetPresentParameters() const override { return parameters_; }
  const DeviceCaps& GetDeviceCaps() const override { return caps_; }
  const DeviceCounters& Counters() const override { return counters_; }

  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(std::uint32_t flags, std::uint32_t color, float z) override;
  HRESULT Present() override;

  HRESULT SetViewport(const D3DVIEWPORT8& viewport) override;
  HRESULT GetViewport(D3DVIEWPORT8& viewport) const override;
  HRESULT SetTransform(std::uint32_t state, const Matrix& matrix) override;
  HRESULT GetTransform(std::uint32_t state, Matrix& matrix) const override;
  HRESULT SetRenderState(std::uint32_t state, std::uint32_t value) override;
  HRESULT GetRenderState(std::uint32_t state, std::uint32_t& value) const override;
  HRESULT SetTextureStageState(std::uint32_t stage, std::uint32_t type,
                               std::uint32_t value) override;
  HRESULT GetTextureStageState(std::uint32_t stage, std::uint32_t type,
                               std::uint32_t& value) const override;
  HRESULT SetLight(std::uint32_t index, const D3DLIGHT8& light) override;
  HRESULT GetLight(std::uint32_t index, D3DLIGHT8& light) const override;
  HRESULT LightEnable(std::uint32_t index, bool enable) override;
  HRESULT GetLightEnable(std::uint32_t index, bool& enabled) const override;
  HRESULT SetMaterial(const D3DMATERIAL8& material) override;
  HRESULT GetMaterial(D3DMATERIAL8& material) const override;

  HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                        std::uint32_t usage, std::uint32_t format, std::uint32_t pool,
                        std::shared_ptr<Texture>& texture) override;
  HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                             std::uint32_t pool, std::shared_ptr<VertexBuffer>& buffer) override;
  HRESULT CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t format,
                            std::uint32_t pool, std::shared_ptr<IndexBuffer>& buffer) override;
  HRESULT CreateImageSurface(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                             std::shared_ptr<Surface>& surface) override;
  HRESULT GetBackBuffer(std::shared_ptr<Surface>& surface) override;
  HRESULT CopyRects(Surface& source, const SurfaceRect* sourceRect, Surface& destination,
                    const SurfacePoint* destinationPoint) override;

  HRESULT SetTexture(std::uint32_t stage, Texture* texture) override;
  HRESULT GetTexture(std::uint32_t stage, Texture*& texture) const override;
  HRESULT SetVertexShader(std::uint32_t fvf) override;
  HRESULT GetVertexShader(std::uint32_t& fvf) const override;
  HRESULT SetStreamSource(std::uint32_t stream, VertexBuffer* buffer,
                          std::uint32_t stride) override;
  HRESULT SetIndices(IndexBuffer* indices, std::uint32_t baseVertexIndex) override;
  HRESULT DrawPrimitive(std::uint32_t type, std::uint32_t startVertex,
                        std::uint32_t primitiveCount) override;
  HRESULT DrawIndexedPrimitive(std::uint32_t type, std::uint32_t minIndex,
                               std::uint32_t numVertices, std::uint32_t startIndex,
                               std::uint32_t primitiveCount) override;

  HRESULT BeginStateBlock() override;
  HRESULT EndStateBlock(std::unique_ptr<StateBlock>& block) override;
  HRESULT CaptureStateBlock(StateBlock& block) override;
  HRESULT ApplyStateBlock(StateBlock& block) override;

 protected:
  StateDevice();
  // The backend calls this once its back buffer exists, with the parameters in effect.
  void Start(const PresentParameters& parameters, const DeviceCaps& caps);
  // Drops every binding, so the objects can go before the backend does.
  void ReleaseBindings();
  // The screen is gone from now on, whether or not anybody has asked yet.
  void MarkLost() { cooperative_ = D3DERR_DEVICELOST; }

  // A call starts (the recording device notes it; a non-success result stops the call)
  // and ends with its result.
  virtual HRESULT BeginCall(const char*, std::initializer_list<double>) { return S_OK; }
  virtual void EndCall(HRESULT) {}

  virtual bool ScreenAvailable() { return true; }
  virtual HRESULT DoClear(std::uint32_t flags, std::uint32_t color, float z) = 0;
  virtual HRESULT DoDraw(const DrawRequest& request) = 0;
  virtual HRESULT DoPresent() = 0;
  // The seconds the last DoPresent waited for the display, for a backend that can tell
  // that wait apart from finishing the frame's drawing; below 0: the whole call counts.
  double presentWait_ = -1;
  // Rebuilds the back buffer for the parameters, filling in a window's size.
  virtual HRESULT DoReset(PresentParameters& parameters) = 0;
  virtual std::shared_ptr<MemoryTexture> MakeTexture(std::uint32_t id, std::uint32_t pool,
                                                     std::uint32_t usage, std::uint32_t format,
                                                     std::uint32_t width, std::uint32_t height,
                                                     std::uint32_t levels) = 0;
  virtual std::shared_ptr<MemoryVertexBuffer> MakeVertexBuffer(std::uint32_t id, std::uint32_t pool,
                                                               std::uint32_t usage,
                                                               std::uint32_t length,
                                                               std::uint32_t fvf) = 0;
  virtual std::shared_ptr<MemoryIndexBuffer> MakeIndexBuffer(std::uint32_t id, std::uint32_t pool,
                                                             std::uint32_t usage,
                                                             std::uint32_t length,
                                                             std::uint32_t format) = 0;
  // Back-buffer pixels as ARGB rows, top row first.
  virtual HRESULT ReadBackBuffer(const SurfaceRect& rect, std::uint32_t* argb) = 0;
  virtual HRESULT WriteBackBuffer(const SurfaceRect& rect, const std::uint32_t* argb) = 0;

  bool SupportsTextureFormat(std::uint32_t format) const;
  std::uint64_t serial() const { return serial_; }

  DeviceState state_;
  std::uint32_t dirty_ = kDirtyAll;
  PresentParameters parameters_;
  DeviceCaps caps_;

 private:
  template <class Body>
  // A call that succeeds counts in counter, when given.
  HRESULT Traced(const char* name, std::initializer_list<double> args, Body&& body,
                 std::uint64_t* counter = nullptr);
  bool Owns(const DeviceObject* object) const;
  void Track(const std::shared_ptr<DeviceObject>& object);
  HRESULT CheckDraw(const DrawRequest& request);
  void ApplyBlock(const RecordedStateBlock& block);

  std::uint64_t serial_;
  DeviceCounters counters_;
  std::uint32_t nextId_ = 1;
  HRESULT cooperative_ = S_OK;
  bool inScene_ = false;
  std::unique_ptr<RecordedStateBlock> recording_;
  // Default-pool objects and back-buffer references, which must be gone before Reset.
  std::vector<std::weak_ptr<DeviceObject>> resetBlockers_;
  std::weak_ptr<Surface> backBuffer_;
};

}  // namespace device_internal
