/*
 * Keeps the Direct3D 8 style device state, checks each call's arguments against it, and holds
 * textures, buffers and surfaces in memory. A traced call runs through Traced, which brackets the
 * checks and the work with BeginCall and EndCall. A setter that passes writes either to state_,
 * marking a dirty group for the derived device, or to the open recording with a mask bit. Draws
 * are validated against state_ alone and then handed to DoDraw, a hook of the derived class, as
 * are clearing, presenting and resetting. A lost device must go through Reset, which drops the
 * states and bindings before it builds new ones.
 */
#include "platform/device_state_local.h"
#include "platform/timer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace device_internal {

namespace {

// Buffers and textures beyond this are refused rather than attempted.
constexpr std::uint64_t kMaxObjectBytes = 256u << 20;

// Starts at 1, so the 0 that DeviceOf returns for an unknown object matches no device. The atomic
// counter keeps serials distinct when devices are created on several threads.
std::uint64_t NextDeviceSerial() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

// Call arguments are logged as doubles, so the id is returned as one. A null object logs as 0.
double Id(const DeviceObject* object) { return object ? object->Id() : 0; }

// Finds the owner by trying each concrete class in turn. A new kind of device object needs a line
// here, or Owns will refuse it on the very device that made it.
std::uint64_t DeviceOf(const DeviceObject* object) {
  if (auto* t = dynamic_cast<const MemoryTexture*>(object)) return t->device();
  if (auto* v = dynamic_cast<const MemoryVertexBuffer*>(object)) return v->device();
  if (auto* i = dynamic_cast<const MemoryIndexBuffer*>(object)) return i->device();
  if (auto* s = dynamic_cast<const ImageSurface*>(object)) return s->device();
  if (auto* b = dynamic_cast<const BackBufferSurface*>(object)) return b->device();
  return 0;
}

// Refuses NaN and infinity only; negative components and components above 1 pass.
bool ValidColor(const D3DCOLORVALUE& c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

std::uint32_t Expand(std::uint32_t value, int bits) {
  // Repeats the high bits into the low ones, so full scale stays full scale.
  std::uint32_t v = value << (8 - bits);
  // For five bits, 16 becomes 128 after the shift, then 128 | 128 >> 5 = 132; 31 becomes 248 | 7 =
  // 255. For four bits, 0xA becomes 0xAA.
  for (int filled = bits; filled < 8; filled += bits) v |= v >> bits;
  return v & 0xFF;
}

}  // namespace

// Maps a transform state to its index in the transforms array. Callers must test for -1 before
// indexing; texture transforms past the last stage also end there.
int TransformSlot(std::uint32_t state) {
  if (state == D3DTS_WORLD) return kWorldSlot;
  if (state == D3DTS_VIEW) return kViewSlot;
  if (state == D3DTS_PROJECTION) return kProjectionSlot;
  if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + kTextureStageCount)
    return kTexture0Slot + int(state - D3DTS_TEXTURE0);
  return -1;
}

// The 64-bit result keeps large counts from wrapping: 0x60000000 listed triangles need 0x120000000
// vertices, which the draw calls can then refuse. An unknown type gives 0, which CheckDraw
// rejects. Zero primitives in a strip still give 1 or 2, so CheckDraw tests the primitive count
// separately.
std::uint64_t PrimitiveVertexCount(std::uint32_t type, std::uint32_t count) {
  std::uint64_t n = count;
  switch (type) {
    case D3DPT_POINTLIST:
      return n;
    case D3DPT_LINELIST:
      return 2 * n;
    case D3DPT_LINESTRIP:
      return n + 1;
    case D3DPT_TRIANGLELIST:
      return 3 * n;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
      return n + 2;
    default:
      return 0;
  }
}

// Walks the components in the fixed order in which an FVF vertex stores them, adding each size to
// a running offset. Position, normal, diffuse and one two-component texture set give a normal at
// 12, diffuse at 24, texture coordinates at 28 and a size of 36.
VertexLayout LayoutOf(std::uint32_t fvf) {
  VertexLayout layout;
  layout.pretransformed = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
  int offset = layout.pretransformed ? 16 : 12;
  if (fvf & D3DFVF_NORMAL) {
    layout.normal = offset;
    offset += 12;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    layout.diffuse = offset;
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    layout.specular = offset;
    offset += 4;
  }
  // The count field of an FVF is four bits wide and can hold more than the eight sets the format
  // allows, hence the cap.
  layout.texSets = std::min<std::uint32_t>(FvfTexCoordCount(fvf), 8);
  for (std::uint32_t set = 0; set < layout.texSets; ++set) {
    layout.texOffset[set] = offset;
    layout.texComponents[set] = int(FvfTexCoordComponents(fvf, int(set)));
    offset += 4 * layout.texComponents[set];
  }
  layout.size = std::uint32_t(offset);
  return layout;
}

// Returns the pixel as A8R8G8B8. The copy fills only the format's own bytes of a zeroed integer,
// so p needs no alignment and a two-byte pixel leaves the upper half zero. This depends on
// little-endian byte order.
std::uint32_t ReadPixel(const std::byte* p, std::uint32_t format) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, FormatBytesPerPixel(format));
  switch (format) {
    case D3DFMT_A8R8G8B8:
      return v;
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8:
      return v | 0xFF000000u;
    case D3DFMT_R5G6B5:
      // The pixel 0xF800 has red 31 and the rest 0, which gives 0xFFFF0000. The format has no
      // alpha, so the result is opaque.
      return 0xFF000000u | Expand(v >> 11 & 31, 5) << 16 | Expand(v >> 5 & 63, 6) << 8 |
             Expand(v & 31, 5);
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      // The conditional covers the whole || expression: X1R5G5B5 is opaque whatever its top bit
      // says, while A1R5G5B5 is opaque only with bit 15 set.
      std::uint32_t a = format == D3DFMT_X1R5G5B5 || (v & 0x8000) ? 0xFFu : 0u;
      return a << 24 | Expand(v >> 10 & 31, 5) << 16 | Expand(v >> 5 & 31, 5) << 8 |
             Expand(v & 31, 5);
    }
    case D3DFMT_A4R4G4B4:
      return Expand(v >> 12 & 15, 4) << 24 | Expand(v >> 8 & 15, 4) << 16 |
             Expand(v >> 4 & 15, 4) << 8 | Expand(v & 15, 4);
    default:
      return 0;
  }
}

// The inverse of ReadPixel. Channels lose their low bits without rounding, and since Expand keeps
// the high bits, a 16-bit colour that is read and written back in the same format keeps its
// channel values: 16 expands to 132, and 132 >> 3 is 16 again.
void WritePixel(std::byte* p, std::uint32_t format, std::uint32_t c) {
  std::uint32_t a = c >> 24, r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  std::uint32_t v = 0;
  switch (format) {
    case D3DFMT_A8R8G8B8:
      v = c;
      break;
    case D3DFMT_X8R8G8B8:
      v = c | 0xFF000000u;
      break;
    case D3DFMT_R8G8B8:
      v = c & 0xFFFFFF;
      break;
    case D3DFMT_R5G6B5:
      v = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
      break;
    case D3DFMT_X1R5G5B5:
      // The unused top bit is written as 1, in line with the opaque alpha that ReadPixel reports
      // for this format.
      v = 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
      break;
    case D3DFMT_A1R5G5B5:
      // One bit of alpha remains, so 128 and above become opaque and 127 and below transparent.
      v = (a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
      break;
    case D3DFMT_A4R4G4B4:
      v = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
      break;
    default:
      // An unknown format leaves the destination bytes as they were.
      return;
  }
  std::memcpy(p, &v, FormatBytesPerPixel(format));
}

// A transform that was never set therefore acts as the identity, also after Start or
// ReleaseBindings replaces the whole state.
DeviceState::DeviceState() { transforms.fill(MatrixIdentity()); }

// ---------------------------------------------------------------------------------------

MemoryTexture::MemoryTexture(std::uint32_t id, std::uint64_t device, std::uint32_t pool,
                             std::uint32_t usage, std::uint32_t format, std::uint32_t width,
                             std::uint32_t height, std::uint32_t levels)
    : Texture(id, pool), device_(device), usage_(usage), format_(format) {
  levels_.reserve(levels);
  // Each level halves both sides, rounding down and stopping at 1, so 8 by 2 is followed by 4 by
  // 1, 2 by 1 and 1 by 1. The loop makes exactly the number of levels asked for; CreateTexture
  // makes sure that number fits the chain.
  for (std::uint32_t i = 0; i < levels; ++i) {
    Level level{width, height, {}};
    level.bytes.resize(std::size_t(width) * height * FormatBytesPerPixel(format));
    levels_.push_back(std::move(level));
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
  }
}

HRESULT MemoryTexture::GetLevelDesc(std::uint32_t level, SurfaceDesc& desc) const {
  if (level >= levels_.size()) return D3DERR_INVALIDCALL;
  desc = {format_, Pool(), usage_, levels_[level].width, levels_[level].height};
  return S_OK;
}

// Hands out a pointer to the level's own bytes, with one lock per level at a time. Rows are
// packed, so a level 64 pixels wide in R5G6B5 has a pitch of 128.
HRESULT MemoryTexture::LockRect(std::uint32_t level, LockedRect& locked, std::uint32_t flags) {
  if (level >= levels_.size() || levels_[level].locked) return D3DERR_INVALIDCALL;
  Level& l = levels_[level];
  // The memory of a dropped level was freed, so it has to be sized and refilled before its address
  // is given out. The flag is cleared so that the next lock does not download again.
  if (l.dropped) {
    l.bytes.resize(std::size_t(l.width) * l.height * FormatBytesPerPixel(format_));
    Download(level, l.bytes);
    l.dropped = false;
  }
  l.locked = true;
  // Remembered for UnlockRect, which gets no flags of its own and must not upload a level that was
  // only read.
  l.readOnly = (flags & D3DLOCK_READONLY) != 0;
  locked.pitch = int(l.width * FormatBytesPerPixel(format_));
  locked.bits = l.bytes.data();
  return S_OK;
}

// Frees the memory copy of one level; the level must exist. A locked level keeps its bytes,
// because the caller still holds a pointer into them.
void MemoryTexture::DropLevelBytes(std::uint32_t level) {
  Level& l = levels_[level];
  if (l.locked) return;
  // Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
  std::vector<std::byte>().swap(l.bytes);
  l.dropped = true;
}

HRESULT MemoryTexture::UnlockRect(std::uint32_t level) {
  if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
  levels_[level].locked = false;
  // Runs after the lock is released and passes the whole level on, not just a changed part.
  if (!levels_[level].readOnly) Upload(level);
  return S_OK;
}

template <class Interface>
HRESULT MemoryBuffer<Interface>::Lock(std::uint32_t offset, std::uint32_t size, void** data,
                                      std::uint32_t flags) {
  if (!data || locked_) return D3DERR_INVALIDCALL;
  std::uint64_t length = length_;
  // A size of 0 means everything from the offset to the end: offset 40 in a 100-byte buffer gives
  // 60. An offset of 120 gives 0 here and then fails the next test, because 120 is beyond 100.
  if (size == 0) size = offset <= length ? std::uint32_t(length - offset) : 0;
  // The sum is taken in 64 bits, so a huge offset plus size cannot wrap round to a small number
  // and pass.
  if (std::uint64_t{offset} + size > length) return D3DERR_INVALIDCALL;
  if (dropped_) {
    // DropBytes left the vector empty; it needs its full length again before Download can fill it
    // or an offset into it makes sense. The new bytes start as zeros, which is what a discarding
    // lock sees.
    bytes_.resize(length_);
    // Discarded contents are dead: nothing to read back.
    if (!(flags & D3DLOCK_DISCARD)) Download(bytes_);
    dropped_ = false;
  }
  locked_ = true;
  // HighestIndex compares this count with the one it last saw, so a writable lock makes the maxima
  // it remembers invalid.
  if (!(flags & D3DLOCK_READONLY)) ++writes_;
  // Unlock takes no arguments, so the range and flags are kept for the upload it makes.
  lockOffset_ = offset;
  lockSize_ = size;
  lockFlags_ = flags;
  *data = bytes_.data() + offset;
  return S_OK;
}

// Passes on only the range that was locked, and tells Upload whether the old contents were
// discarded. A read-only lock uploads nothing.
template <class Interface>
HRESULT MemoryBuffer<Interface>::Unlock() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  if (!(lockFlags_ & D3DLOCK_READONLY))
    Upload(lockOffset_, lockSize_, (lockFlags_ & D3DLOCK_DISCARD) != 0);
  return S_OK;
}

// Releases the memory copy until the next Lock brings it back. While the buffer is locked it does
// nothing, since the caller's pointer must stay valid.
template <class Interface>
void MemoryBuffer<Interface>::DropBytes() {
  if (locked_) return;
  std::vector<std::byte>().swap(bytes_);
  dropped_ = true;
}

// The member functions are defined in this source file, so other sources can link only against the
// instantiations named here. A further interface type would need its own line.
template class MemoryBuffer<VertexBuffer>;
template class MemoryBuffer<IndexBuffer>;

// Copies the bytes out rather than casting the pointer, and widens 16-bit indices to 32 bits. The
// position must lie inside the buffer; CheckDraw tests the range before any draw reads it.
std::uint32_t MemoryIndexBuffer::IndexAt(std::uint64_t i) const {
  const std::byte* p = bytes().data() + i * IndexSize();
  if (IndexSize() == 4) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Scans a range of indices for its largest value and remembers the answer, so that a mesh drawn
// repeatedly is scanned once per change of the buffer. For indices 0, 1, 2, 2, 1, 7 the range of
// three from 0 gives 2 and the range of three from 3 gives 7. An empty range gives 0.
std::uint32_t MemoryIndexBuffer::HighestIndex(std::uint64_t first, std::uint64_t count) const {
  // The buffer was locked for writing since the last scan, so no remembered range can be relied
  // on.
  if (knownWrites_ != Writes()) {
    known_.clear();
    knownWrites_ = Writes();
  }
  // Only an identical range is a hit; one lying inside a remembered range is scanned anew.
  for (const KnownRange& r : known_)
    if (r.first == first && r.count == count) return r.highest;
  std::uint32_t highest = 0;
  for (std::uint64_t i = 0; i < count; ++i) highest = std::max(highest, IndexAt(first + i));
  // A buffer drawn in ever new ranges starts the list again rather than growing it.
  if (known_.size() >= 64) known_.clear();
  known_.push_back({first, count, highest});
  return highest;
}

ImageSurface::ImageSurface(std::uint32_t id, std::uint64_t device, std::uint32_t width,
                           std::uint32_t height, std::uint32_t format)
    : Surface(id, D3DPOOL_SYSTEMMEM),
      device_(device),
      desc_{format, D3DPOOL_SYSTEMMEM, 0, width, height},
      bytes_(std::size_t(width) * height * FormatBytesPerPixel(format)) {}

// The flags have no effect here: the bytes live only in this surface, so there is nothing to
// upload or discard. A locked surface is refused by CopyRects until it is unlocked.
HRESULT ImageSurface::LockRect(LockedRect& locked, std::uint32_t) {
  if (locked_) return D3DERR_INVALIDCALL;
  locked_ = true;
  locked.pitch = int(pitch());
  locked.bits = bytes_.data();
  return S_OK;
}

HRESULT ImageSurface::UnlockRect() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return S_OK;
}

// ---------------------------------------------------------------------------------------

template <class I>
StateDevice<I>::StateDevice() : serial_(NextDeviceSerial()) {}

// Begins a fresh device life after creation or Reset. The parameters must already have their
// defaults filled in, because the initial viewport takes its size from them. With every group
// marked dirty, nothing applied earlier counts as current.
template <class I>
void StateDevice<I>::Start(const PresentParameters& parameters, const DeviceCaps& caps) {
  parameters_ = parameters;
  caps_ = caps;
  state_ = DeviceState();
  state_.viewport = {0, 0, parameters.backBufferWidth, parameters.backBufferHeight, 0.0f, 1.0f};
  dirty_ = kDirtyAll;
}

// Assigning a default state drops the shared pointers to bound textures and buffers. The open
// recording goes as well, because it can hold such pointers too.
template <class I>
void StateDevice<I>::ReleaseBindings() {
  state_ = DeviceState();
  recording_.reset();
}

template <class I>
template <class Body>
HRESULT StateDevice<I>::Traced(const char* name, std::initializer_list<double> args, Body&& body,
                               std::uint64_t* counter) {
  // BeginCall can return a failure of its own, in which case the body, with all its argument
  // checks, is skipped. EndCall gets the final result either way.
  HRESULT hr = BeginCall(name, args);
  if (hr == S_OK) hr = body();
  EndCall(hr);
  // Failed calls are not counted. A draw on a lost device returns S_OK and so does count.
  if (counter && SUCCEEDED(hr)) ++*counter;
  return hr;
}

// Null passes, since setters use it to unbind. Comparing serials rather than addresses keeps an
// object of a destroyed device from matching a new device at the same address.
template <class I>
bool StateDevice<I>::Owns(const DeviceObject* object) const {
  return !object || DeviceOf(object) == serial_;
}

// Remembers an object that must be gone before Reset can succeed. The pointers are weak, so the
// list keeps nothing alive, and expired entries are removed on each addition to stop it growing.
template <class I>
void StateDevice<I>::Track(const std::shared_ptr<DeviceObject>& object) {
  std::erase_if(resetBlockers_, [](const std::weak_ptr<DeviceObject>& w) { return w.expired(); });
  resetBlockers_.push_back(object);
}

// Narrower than the formats ReadPixel knows: R8G8B8 can be converted in a surface but is not
// accepted for a texture.
template <class I>
bool StateDevice<I>::SupportsTextureFormat(std::uint32_t format) const {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
      return true;
    default:
      return false;
  }
}

// Moves a lost device forward one step at a time. While the screen is away it reports
// D3DERR_DEVICELOST; the first call after its return gives D3DERR_DEVICENOTRESET, and later calls
// repeat that until Reset succeeds. It never restores S_OK itself.
template <class I>
HRESULT StateDevice<I>::TestCooperativeLevel() {
  return Traced("TestCooperativeLevel", {}, [&] {
    if (!ScreenAvailable())
      cooperative_ = D3DERR_DEVICELOST;
    else if (cooperative_ == D3DERR_DEVICELOST)
      cooperative_ = D3DERR_DEVICENOTRESET;
    return cooperative_;
  });
}

template <class I>
HRESULT StateDevice<I>::Reset(const PresentParameters& parameters) {
  return Traced("Reset",
                {double(parameters.backBufferWidth), double(parameters.backBufferHeight),
                 double(parameters.backBufferFormat), parameters.windowed ? 1.0 : 0.0},
                [&]() -> HRESULT {
                  if (!ScreenAvailable()) {
                    cooperative_ = D3DERR_DEVICELOST;
                    return D3DERR_DEVICELOST;
                  }
                  // Whatever happens next, the old states and bindings are gone, as they
                  // are when the device is lost.
                  inScene_ = false;
                  // Has to come before the blockers are examined, or a default-pool texture that
                  // only the device still holds would make Reset fail.
                  ReleaseBindings();
                  // Set ahead of the steps that can fail, so that an unsuccessful Reset leaves the
                  // device asking for another one.
                  cooperative_ = D3DERR_DEVICENOTRESET;
                  // Default-pool objects and the back-buffer surface block the reset for as long
                  // as anybody holds them, including a finished state block that has such a
                  // texture in it.
                  for (const auto& blocker : resetBlockers_)
                    if (!blocker.expired()) return D3DERR_INVALIDCALL;
                  resetBlockers_.clear();
                  // DoReset may fill in defaults, so it gets a copy; Start then sees the completed
                  // values while the caller's parameters stay unchanged.
                  PresentParameters resolved = parameters;
                  if (HRESULT hr = DoReset(resolved); FAILED(hr)) return hr;
                  Start(resolved, caps_);
                  cooperative_ = S_OK;
                  return S_OK;
                });
}

// Scenes do not nest. Draws need an open scene and Present needs a closed one.
template <class I>
HRESULT StateDevice<I>::BeginScene() {
  return Traced("BeginScene", {}, [&] {
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return S_OK;
  });
}

template <class I>
HRESULT StateDevice<I>::EndScene() {
  return Traced("EndScene", {}, [&] {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return S_OK;
  });
}

template <class I>
HRESULT StateDevice<I>::Clear(std::uint32_t flags, std::uint32_t color, float z) {
  return Traced("Clear", {double(flags), double(color), z}, [&] {
    bool depth = (flags & D3DCLEAR_ZBUFFER) != 0;
    // At least one flag is required and no others are known. A depth clear needs a depth buffer
    // and a z from 0 to 1; the negated comparison also refuses NaN, which would slip through a
    // test for z < 0 or z > 1.
    if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) ||
        (depth && (!parameters_.enableAutoDepthStencil || !(z >= 0.0f && z <= 1.0f))))
      return D3DERR_INVALIDCALL;
    // A lost device takes drawing calls and does nothing with them.
    if (cooperative_ != S_OK) return S_OK;
    return DoClear(flags, color, z);
  });
}

template <class I>
HRESULT StateDevice<I>::Present() {
  return Traced("Present", {}, [&] {
    if (inScene_) return D3DERR_INVALIDCALL;
    // A screen lost since the last call is noticed here, and TestCooperativeLevel then continues
    // from that state.
    if (!ScreenAvailable()) cooperative_ = D3DERR_DEVICELOST;
    if (cooperative_ != S_OK) return D3DERR_DEVICELOST;
    const double start = SystemClock().Now();
    // A negative value means that no wait was measured. If DoPresent leaves zero or more there,
    // that figure is reported; otherwise the time spent in the whole call is.
    presentWait_ = -1;
    const HRESULT hr = DoPresent();
    counters_.lastPresentSeconds = presentWait_ >= 0 ? presentWait_ : SystemClock().Now() - start;
    return hr;
  }, &counters_.frames);
}

template <class I>
HRESULT StateDevice<I>::SetViewport(const D3DVIEWPORT8& v) {
  return Traced("SetViewport",
                {double(v.X), double(v.Y), double(v.Width), double(v.Height), v.MinZ, v.MaxZ}, [&] {
                  // Adding in 64 bits stops X 0xFFFFFFFF with width 1 from wrapping to 0. The
                  // depth limits must each lie in 0 to 1, but MinZ may be larger than MaxZ.
                  if (v.Width == 0 || v.Height == 0 ||
                      std::uint64_t{v.X} + v.Width > parameters_.backBufferWidth ||
                      std::uint64_t{v.Y} + v.Height > parameters_.backBufferHeight ||
                      !(v.MinZ >= 0.0f && v.MinZ <= 1.0f) || !(v.MaxZ >= 0.0f && v.MaxZ <= 1.0f))
                    return D3DERR_INVALIDCALL;
                  // While a block is being recorded, the value goes into the block and its mask
                  // bit says that it was set. The device's own state and dirty bits stay untouched
                  // until the block is applied. The other setters follow the same pattern.
                  if (recording_) {
                    recording_->values.viewport = v;
                    recording_->mask.viewport = true;
                  } else {
                    state_.viewport = v;
                    dirty_ |= kDirtyViewport;
                  }
                  return S_OK;
                });
}

// Like the other state getters, this reads state_ even during a recording, so it does not show
// values set since BeginStateBlock. These getters are not traced.
template <class I>
HRESULT StateDevice<I>::GetViewport(D3DVIEWPORT8& viewport) const {
  viewport = state_.viewport;
  return S_OK;
}

// The stateChanges counter rises for each successful call, including recorded ones and ones that
// repeat the current value.
template <class I>
HRESULT StateDevice<I>::SetTransform(std::uint32_t state, const Matrix& matrix) {
  return Traced("SetTransform", {double(state)}, [&] {
    int slot = TransformSlot(state);
    if (slot < 0) return D3DERR_INVALIDCALL;
    if (recording_) {
      recording_->values.transforms[slot] = matrix;
      recording_->mask.transforms.set(slot);
    } else {
      state_.transforms[slot] = matrix;
      dirty_ |= kDirtyTransforms;
    }
    return S_OK;
  }, &counters_.stateChanges);
}

template <class I>
HRESULT StateDevice<I>::GetTransform(std::uint32_t state, Matrix& matrix) const {
  int slot = TransformSlot(state);
  if (slot < 0) return D3DERR_INVALIDCALL;
  matrix = state_.transforms[slot];
  return S_OK;
}

// Only the state number is checked, since it indexes the array; the value is stored as given.
template <class I>
HRESULT StateDevice<I>::SetRenderState(std::uint32_t state, std::uint32_t value) {
  return Traced("SetRenderState", {double(state), double(value)}, [&] {
    if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
    if (recording_) {
      recording_->values.renderStates[state] = value;
      recording_->mask.renderStates.set(state);
    } else {
      state_.renderStates[state] = value;
      dirty_ |= kDirtyRenderStates;
    }
    return S_OK;
  }, &counters_.stateChanges);
}

template <class I>
HRESULT StateDevice<I>::GetRenderState(std::uint32_t state, std::uint32_t& value) const {
  if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
  value = state_.renderStates[state];
  return S_OK;
}

template <class I>
HRESULT StateDevice<I>::SetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                             std::uint32_t value) {
  return Traced("SetTextureStageState", {double(stage), double(type), double(value)}, [&] {
    // Both numbers index fixed arrays, so both are tested before either path uses them.
    if (stage >= kTextureStageCount || type >= kTextureStageStateCount) return D3DERR_INVALIDCALL;
    if (recording_) {
      recording_->values.stageStates[stage][type] = value;
      recording_->mask.stageStates[stage].set(type);
    } else {
      state_.stageStates[stage][type] = value;
      dirty_ |= kDirtyStageStates;
    }
    return S_OK;
  }, &counters_.stateChanges);
}

template <class I>
HRESULT StateDevice<I>::GetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                             std::uint32_t& value) const {
  if (stage >= kTextureStageCount || type >= kTextureStageStateCount) return D3DERR_INVALIDCALL;
  value = state_.stageStates[stage][type];
  return S_OK;
}

template <class I>
HRESULT StateDevice<I>::SetLight(std::uint32_t index, const D3DLIGHT8& l) {
  return Traced("SetLight", {double(index), double(l.Type)}, [&] {
    // A spot light counts as positional and directed and so has to pass both groups of tests. A
    // type that is neither is unknown and is refused.
    bool positional = l.Type == D3DLIGHT_POINT || l.Type == D3DLIGHT_SPOT;
    bool directed = l.Type == D3DLIGHT_SPOT || l.Type == D3DLIGHT_DIRECTIONAL;
    if (index >= kMaxLights || !(positional || directed) || !ValidColor(l.Diffuse) ||
        !ValidColor(l.Specular) || !ValidColor(l.Ambient))
      return D3DERR_INVALIDCALL;
    // A zero vector points nowhere and cannot be normalised.
    if (directed && Vec3Length(l.Direction) == 0.0f) return D3DERR_INVALIDCALL;
    // Written as negated comparisons so that NaN fails along with negative numbers.
    if (positional && (!(l.Range >= 0.0f) || !(l.Attenuation0 >= 0.0f) ||
                       !(l.Attenuation1 >= 0.0f) || !(l.Attenuation2 >= 0.0f)))
      return D3DERR_INVALIDCALL;
    if (recording_) {
      recording_->values.lights[index] = l;
      // Marks the light as defined. GetLight and GetLightEnable refuse an index without this mark.
      recording_->values.lightSet.set(index);
      recording_->mask.lights.set(index);
    } else {
      state_.lights[index] = l;
      state_.lightSet.set(index);
      dirty_ |= kDirtyLights;
    }
    return S_OK;
  }, &counters_.stateChanges);
}

template <class I>
HRESULT StateDevice<I>::GetLight(std::uint32_t index, D3DLIGHT8& light) const {
  if (index >= kMaxLights || !state_.lightSet[index]) return D3DERR_INVALIDCALL;
  light = state_.lights[index];
  return S_OK;
}

// Switching on or off a light that was never set first defines it as a default D3DLIGHT8, so that
// the index is valid from then on.
template <class I>
HRESULT StateDevice<I>::LightEnable(std::uint32_t index, bool enable) {
  return Traced("LightEnable", {double(index), enable ? 1.0 : 0.0}, [&] {
    if (index >= kMaxLights) return D3DERR_INVALIDCALL;
    DeviceState& target = recording_ ? recording_->values : state_;
    // During a recording, a light the device already has is not given defaults, as applying the
    // block would then overwrite it. If light 3 is set on the device and light 4 is not, recording
    // both enables stores only the switch for 3, but a default light and the switch for 4.
    if (!target.lightSet[index] && !(recording_ && state_.lightSet[index])) {
      target.lights[index] = D3DLIGHT8{};
      target.lightSet.set(index);
      if (recording_) recording_->mask.lights.set(index);
    }
    target.lightEnabled.set(index, enable);
    if (recording_)
      recording_->mask.lightEnables.set(index);
    else
      dirty_ |= kDirtyLights;
    return S_OK;
  }, &counters_.stateChanges);
}

template <class I>
HRESULT StateDevice<I>::GetLightEnable(std::uint32_t index, bool& enabled) const {
  if (index >= kMaxLights || !state_.lightSet[index]) return D3DERR_INVALIDCALL;
  enabled = state_.lightEnabled[index];
  return S_OK;
}

template <class I>
HRESULT StateDevice<I>::SetMaterial(const D3DMATERIAL8& m) {
  return Traced("SetMaterial", {m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a}, [&] {
    // Power only has to be finite; its sign and size are not restricted.
    if (!ValidColor(m.Diffuse) || !ValidColor(m.Ambient) || !ValidColor(m.Specular) ||
        !ValidColor(m.Emissive) || !std::isfinite(m.Power))
      return D3DERR_INVALIDCALL;
    if (recording_) {
      recording_->values.material = m;
      recording_->mask.material = true;
    } else {
      state_.material = m;
      dirty_ |= kDirtyMaterial;
    }
    return S_OK;
  }, &counters_.stateChanges);
}

template <class I>
HRESULT StateDevice<I>::GetMaterial(D3DMATERIAL8& material) const {
  material = state_.material;
  return S_OK;
}

template <class I>
HRESULT StateDevice<I>::CreateTexture(std::uint32_t width, std::uint32_t height,
                                      std::uint32_t levels, std::uint32_t usage,
                                      std::uint32_t format, std::uint32_t pool,
                                      std::shared_ptr<Texture>& texture) {
  return Traced(
      "CreateTexture",
      {double(width), double(height), double(levels), double(usage), double(format), double(pool)},
      [&]() -> HRESULT {
        if (width == 0 || height == 0 || width > caps_.maxTextureWidth ||
            height > caps_.maxTextureHeight || !SupportsTextureFormat(format) ||
            pool > D3DPOOL_SYSTEMMEM)
          return D3DERR_INVALIDCALL;
        // Counts the levels down to 1 by 1 from the longer side. For 256 by 64 the side is halved
        // eight times, which gives nine levels. Asking for 0 levels means the whole chain.
        std::uint32_t chain = 1;
        for (std::uint32_t side = std::max(width, height); side > 1; side /= 2) ++chain;
        if (levels == 0) levels = chain;
        if (levels > chain) return D3DERR_INVALIDCALL;
        // The limit applies to the top level alone; smaller levels come on top of it. Widening the
        // first factor keeps the product in 64 bits.
        if (std::uint64_t{width} * height * FormatBytesPerPixel(format) > kMaxObjectBytes)
          return D3DERR_OUTOFVIDEOMEMORY;
        // One id sequence serves every kind of object, and an id is used up even if the creation
        // fails.
        auto made = MakeTexture(nextId_++, pool, usage, format, width, height, levels);
        if (!made) return D3DERR_OUTOFVIDEOMEMORY;
        // Only default-pool objects have to be released before a Reset, so the other pools are not
        // tracked.
        if (pool == D3DPOOL_DEFAULT) Track(made);
        texture = std::move(made);
        return S_OK;
      });
}

template <class I>
HRESULT StateDevice<I>::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage,
                                           std::uint32_t fvf, std::uint32_t pool,
                                           std::shared_ptr<VertexBuffer>& buffer) {
  return Traced("CreateVertexBuffer", {double(length), double(usage), double(fvf), double(pool)},
                [&]() -> HRESULT {
                  // An fvf of 0 leaves the vertex format open. Any other value has to describe a
                  // valid vertex, and the buffer must hold at least one of them. Dynamic usage
                  // does not go with the managed pool.
                  if (length == 0 || pool > D3DPOOL_SYSTEMMEM ||
                      ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) ||
                      (fvf && (FvfVertexSize(fvf) == 0 || length < FvfVertexSize(fvf))))
                    return D3DERR_INVALIDCALL;
                  if (length > kMaxObjectBytes) return D3DERR_OUTOFVIDEOMEMORY;
                  auto made = MakeVertexBuffer(nextId_++, pool, usage, length, fvf);
                  if (!made) return D3DERR_OUTOFVIDEOMEMORY;
                  if (pool == D3DPOOL_DEFAULT) Track(made);
                  buffer = std::move(made);
                  return S_OK;
                });
}

template <class I>
HRESULT StateDevice<I>::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage,
                                          std::uint32_t format, std::uint32_t pool,
                                          std::shared_ptr<IndexBuffer>& buffer) {
  return Traced("CreateIndexBuffer", {double(length), double(usage), double(format), double(pool)},
                [&]() -> HRESULT {
                  // The format is limited to the two index sizes IndexAt can read.
                  if (length == 0 || pool > D3DPOOL_SYSTEMMEM ||
                      (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) ||
                      ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
                    return D3DERR_INVALIDCALL;
                  if (length > kMaxObjectBytes) return D3DERR_OUTOFVIDEOMEMORY;
                  auto made = MakeIndexBuffer(nextId_++, pool, usage, length, format);
                  if (!made) return D3DERR_OUTOFVIDEOMEMORY;
                  if (pool == D3DPOOL_DEFAULT) Track(made);
                  buffer = std::move(made);
                  return S_OK;
                });
}

template <class I>
HRESULT StateDevice<I>::CreateImageSurface(std::uint32_t width, std::uint32_t height,
                                           std::uint32_t format,
                                           std::shared_ptr<Surface>& surface) {
  return Traced(
      "CreateImageSurface", {double(width), double(height), double(format)}, [&]() -> HRESULT {
        // Any format with a known pixel size will do, and the device's texture size limits do not
        // apply.
        if (width == 0 || height == 0 || FormatBytesPerPixel(format) == 0)
          return D3DERR_INVALIDCALL;
        if (std::uint64_t{width} * height * FormatBytesPerPixel(format) > kMaxObjectBytes)
          return E_OUTOFMEMORY;
        // The surface lives in system memory, so it is not tracked and may outlast a Reset.
        surface = std::make_shared<ImageSurface>(nextId_++, serial_, width, height, format);
        return S_OK;
      });
}

template <class I>
HRESULT StateDevice<I>::GetBackBuffer(std::shared_ptr<Surface>& surface) {
  return Traced("GetBackBuffer", {}, [&] {
    // Callers share one surface object while anyone holds it. The device keeps only a weak
    // pointer, since a strong one would block every Reset.
    std::shared_ptr<Surface> back = backBuffer_.lock();
    if (!back) {
      SurfaceDesc desc{parameters_.backBufferFormat, D3DPOOL_DEFAULT, 0,
                       parameters_.backBufferWidth, parameters_.backBufferHeight};
      back = std::make_shared<BackBufferSurface>(nextId_++, serial_, desc);
      backBuffer_ = back;
      Track(back);
    }
    surface = std::move(back);
    return S_OK;
  });
}

// Copies without scaling by way of a packed A8R8G8B8 array, which also converts between formats.
// Each side is either an image surface, accessed directly, or the back buffer, reached through the
// derived device's hooks.
template <class I>
HRESULT StateDevice<I>::CopyRects(Surface& source, const SurfaceRect* sourceRect,
                                  Surface& destination, const SurfacePoint* destinationPoint) {
  return Traced("CopyRects", {Id(&source), Id(&destination)}, [&]() -> HRESULT {
    if (&source == &destination || !Owns(&source) || !Owns(&destination)) return D3DERR_INVALIDCALL;
    auto* sourceImage = dynamic_cast<ImageSurface*>(&source);
    auto* destinationImage = dynamic_cast<ImageSurface*>(&destination);
    // At least one side must be an image surface, and neither may be locked, as a lock holder
    // could be changing the bytes.
    if ((!sourceImage && !destinationImage) || (sourceImage && sourceImage->locked()) ||
        (destinationImage && destinationImage->locked()))
      return D3DERR_INVALIDCALL;
    SurfaceDesc from = source.GetDesc(), to = destination.GetDesc();
    SurfaceRect r = sourceRect ? *sourceRect : SurfaceRect{0, 0, int(from.width), int(from.height)};
    // Without a destination point the rectangle keeps its place: one with its corner at 10, 20
    // lands at 10, 20, not at the origin.
    SurfacePoint p = destinationPoint ? *destinationPoint : SurfacePoint{r.left, r.top};
    // Empty and inverted rectangles are refused, so the width and height below are at least 1.
    if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top ||
        r.right > int(from.width) || r.bottom > int(from.height) || p.x < 0 || p.y < 0)
      return D3DERR_INVALIDCALL;
    int w = r.right - r.left, h = r.bottom - r.top;
    if (std::int64_t{p.x} + w > to.width || std::int64_t{p.y} + h > to.height)
      return D3DERR_INVALIDCALL;
    std::vector<std::uint32_t> argb(std::size_t(w) * h);
    if (sourceImage) {
      std::uint32_t bpp = FormatBytesPerPixel(from.format);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          argb[std::size_t(y) * w + x] =
              ReadPixel(sourceImage->Row(r.top + y) + std::size_t(r.left + x) * bpp, from.format);
    } else if (HRESULT hr = ReadBackBuffer(r, argb.data()); FAILED(hr)) {
      return hr;
    }
    if (destinationImage) {
      std::uint32_t bpp = FormatBytesPerPixel(to.format);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          WritePixel(destinationImage->Row(p.y + y) + std::size_t(p.x + x) * bpp, to.format,
                     argb[std::size_t(y) * w + x]);
      return S_OK;
    }
    return WriteBackBuffer({p.x, p.y, p.x + w, p.y + h}, argb.data());
  });
}

// Binds a texture and takes a share in its ownership, so it stays alive while bound even if the
// caller lets go. The texture must already be owned by a shared_ptr for shared_from_this to work.
template <class I>
HRESULT StateDevice<I>::SetTexture(std::uint32_t stage, Texture* texture) {
  return Traced("SetTexture", {double(stage), Id(texture)}, [&] {
    if (stage >= kTextureStageCount || !Owns(texture)) return D3DERR_INVALIDCALL;
    std::shared_ptr<Texture> held =
        texture ? std::static_pointer_cast<Texture>(texture->shared_from_this()) : nullptr;
    if (recording_) {
      recording_->values.textures[stage] = std::move(held);
      recording_->mask.textures.set(stage);
    } else {
      state_.textures[stage] = std::move(held);
      dirty_ |= kDirtyTextures;
    }
    return S_OK;
  }, &counters_.stateChanges);
}

// Gives out a plain pointer without a share in the ownership. It is null for an empty stage.
template <class I>
HRESULT StateDevice<I>::GetTexture(std::uint32_t stage, Texture*& texture) const {
  if (stage >= kTextureStageCount) return D3DERR_INVALIDCALL;
  texture = state_.textures[stage].get();
  return S_OK;
}

template <class I>
HRESULT StateDevice<I>::SetVertexShader(std::uint32_t fvf) {
  return Traced("SetVertexShader", {double(fvf)}, [&] {
    // The upper sixteen bits carry the component counts of the texture coordinate sets. Flags
    // outside this mask are refused, because LayoutOf would not allow room for them.
    constexpr std::uint32_t kKnown = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_DIFFUSE |
                                     D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK | 0xFFFF0000u;
    // Vertices that are already transformed cannot carry a normal.
    if ((fvf & ~kKnown) || FvfVertexSize(fvf) == 0 ||
        ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW && (fvf & D3DFVF_NORMAL)))
      return D3DERR_INVALIDCALL;
    if (recording_) {
      recording_->values.fvf = fvf;
      recording_->mask.fvf = true;
    } else {
      state_.fvf = fvf;
      dirty_ |= kDirtyVertexInput;
    }
    return S_OK;
  }, &counters_.stateChanges);
}

template <class I>
HRESULT StateDevice<I>::GetVertexShader(std::uint32_t& fvf) const {
  fvf = state_.fvf;
  return S_OK;
}

template <class I>
HRESULT StateDevice<I>::SetStreamSource(std::uint32_t stream, VertexBuffer* buffer,
                                        std::uint32_t stride) {
  return Traced("SetStreamSource", {double(stream), Id(buffer), double(stride)}, [&] {
    // Only stream 0 exists. A bound buffer needs a stride, while unbinding with null accepts any.
    if (stream != 0 || !Owns(buffer) || (buffer && stride == 0)) return D3DERR_INVALIDCALL;
    std::shared_ptr<VertexBuffer> held =
        buffer ? std::static_pointer_cast<VertexBuffer>(buffer->shared_from_this()) : nullptr;
    DeviceState& target = recording_ ? recording_->values : state_;
    target.stream = std::move(held);
    target.stride = stride;
    if (recording_)
      recording_->mask.stream = true;
    else
      dirty_ |= kDirtyVertexInput;
    return S_OK;
  }, &counters_.stateChanges);
}

// The base index is stored together with the buffer and added to the indices at draw time, so
// changing it takes another call even when the buffer stays.
template <class I>
HRESULT StateDevice<I>::SetIndices(IndexBuffer* indices, std::uint32_t baseVertexIndex) {
  return Traced("SetIndices", {Id(indices), double(baseVertexIndex)}, [&] {
    if (!Owns(indices)) return D3DERR_INVALIDCALL;
    std::shared_ptr<IndexBuffer> held =
        indices ? std::static_pointer_cast<IndexBuffer>(indices->shared_from_this()) : nullptr;
    DeviceState& target = recording_ ? recording_->values : state_;
    target.indices = std::move(held);
    target.baseVertexIndex = baseVertexIndex;
    if (recording_)
      recording_->mask.indices = true;
    else
      dirty_ |= kDirtyVertexInput;
    return S_OK;
  }, &counters_.stateChanges);
}

// Makes sure that a draw reads nothing outside the bound buffers, which DoDraw relies on. It looks
// at state_, so states being recorded do not count.
template <class I>
HRESULT StateDevice<I>::CheckDraw(const DrawRequest& request) {
  if (!inScene_ || request.primitiveCount == 0 || request.vertexCount == 0 || state_.fvf == 0 ||
      !state_.stream)
    return D3DERR_INVALIDCALL;
  // The last vertex needs only its own bytes, not a whole stride.
  auto fits = [&](std::uint64_t first, std::uint64_t count) {
    // With stride 32 and a 24-byte vertex, three vertices from number 2 end at (2 + 3 - 1) * 32 +
    // 24 = 152, so 152 bytes are enough. The subtraction can wrap when count is 0, which is why
    // the result also depends on count being above 0.
    std::uint64_t end = (first + count - 1) * state_.stride + FvfVertexSize(state_.fvf);
    return count > 0 && end <= state_.stream->Length();
  };
  if (!request.indexed)
    return fits(request.startVertex, request.vertexCount) ? S_OK : D3DERR_INVALIDCALL;
  // The plain cast holds because Owns lets only this device's buffers be bound and MakeIndexBuffer
  // returns this type.
  auto* indices = static_cast<MemoryIndexBuffer*>(state_.indices.get());
  if (!indices) return D3DERR_INVALIDCALL;
  // Must precede HighestIndex, which reads the indices without a check. Three 16-bit indices from
  // position 6 need (6 + 3) * 2 = 18 bytes.
  if ((std::uint64_t{request.startIndex} + request.vertexCount) * indices->IndexSize() >
      indices->Length())
    return D3DERR_INVALIDCALL;
  std::uint64_t base = state_.baseVertexIndex;
  // The vertex range the caller declares has to fit, but the indices can point beyond it. So the
  // largest index actually used is tested as well, counted from the base: a highest index of 7
  // needs eight vertices.
  if (!fits(base + request.minIndex, request.numVertices)) return D3DERR_INVALIDCALL;
  const std::uint32_t highest = indices->HighestIndex(request.startIndex, request.vertexCount);
  return fits(base, std::uint64_t{highest} + 1) ? S_OK : D3DERR_INVALIDCALL;
}

template <class I>
HRESULT StateDevice<I>::DrawPrimitive(std::uint32_t type, std::uint32_t startVertex,
                                      std::uint32_t primitiveCount) {
  return Traced("DrawPrimitive", {double(type), double(startVertex), double(primitiveCount)},
                [&]() -> HRESULT {
                  std::uint64_t count = PrimitiveVertexCount(type, primitiveCount);
                  // Tested before the count is narrowed to 32 bits, where a larger one would lose
                  // its upper part.
                  if (count > 0xFFFFFFFFu) return D3DERR_INVALIDCALL;
                  DrawRequest request;
                  request.type = type;
                  request.vertexCount = std::uint32_t(count);
                  request.startVertex = startVertex;
                  request.primitiveCount = primitiveCount;
                  if (HRESULT hr = CheckDraw(request); FAILED(hr)) return hr;
                  // Comes after the checks, so a lost device still reports bad arguments but draws
                  // nothing. Such a call adds to drawCalls and not to primitives.
                  if (cooperative_ != S_OK) return S_OK;
                  const HRESULT drawn = DoDraw(request);
                  if (SUCCEEDED(drawn)) counters_.primitives += primitiveCount;
                  return drawn;
                }, &counters_.drawCalls);
}

template <class I>
HRESULT StateDevice<I>::DrawIndexedPrimitive(std::uint32_t type, std::uint32_t minIndex,
                                             std::uint32_t numVertices, std::uint32_t startIndex,
                                             std::uint32_t primitiveCount) {
  return Traced("DrawIndexedPrimitive",
                {double(type), double(minIndex), double(numVertices), double(startIndex),
                 double(primitiveCount)},
                [&]() -> HRESULT {
                  std::uint64_t count = PrimitiveVertexCount(type, primitiveCount);
                  // An empty vertex range is refused here along with an index count that does not
                  // fit in 32 bits.
                  if (count > 0xFFFFFFFFu || numVertices == 0) return D3DERR_INVALIDCALL;
                  DrawRequest request;
                  request.indexed = true;
                  request.type = type;
                  // Here the count is the number of indices to read; numVertices says how many
                  // vertices they may refer to.
                  request.vertexCount = std::uint32_t(count);
                  request.minIndex = minIndex;
                  request.numVertices = numVertices;
                  request.startIndex = startIndex;
                  request.primitiveCount = primitiveCount;
                  if (HRESULT hr = CheckDraw(request); FAILED(hr)) return hr;
                  if (cooperative_ != S_OK) return S_OK;
                  const HRESULT drawn = DoDraw(request);
                  if (SUCCEEDED(drawn)) counters_.primitives += primitiveCount;
                  return drawn;
                }, &counters_.drawCalls);
}

template <class I>
HRESULT StateDevice<I>::BeginStateBlock() {
  return Traced("BeginStateBlock", {}, [&] {
    if (recording_) return D3DERR_INVALIDCALL;
    // From here until EndStateBlock the setters write to this object. The serial ties it to this
    // device, and other devices will refuse it.
    recording_ = std::make_unique<RecordedStateBlock>(serial_);
    return S_OK;
  });
}

template <class I>
HRESULT StateDevice<I>::EndStateBlock(std::unique_ptr<StateBlock>& block) {
  return Traced("EndStateBlock", {}, [&] {
    if (!recording_) return D3DERR_INVALIDCALL;
    // The move leaves recording_ null, and that alone sends the setters back to the device state.
    block = std::move(recording_);
    return S_OK;
  });
}

// Refreshes the values of a block from the current state. The mask stays as recorded, so a block
// that recorded only the material picks up only the material. Refused during a recording.
template <class I>
HRESULT StateDevice<I>::CaptureStateBlock(StateBlock& block) {
  return Traced("CaptureStateBlock", {}, [&] {
    auto* recorded = dynamic_cast<RecordedStateBlock*>(&block);
    if (!recorded || recorded->device != serial_ || recording_) return D3DERR_INVALIDCALL;
    const StateMask& m = recorded->mask;
    DeviceState& v = recorded->values;
    for (std::uint32_t s = 0; s < kRenderStateCount; ++s)
      if (m.renderStates[s]) v.renderStates[s] = state_.renderStates[s];
    for (std::uint32_t stage = 0; stage < kTextureStageCount; ++stage) {
      for (std::uint32_t t = 0; t < kTextureStageStateCount; ++t)
        if (m.stageStates[stage][t]) v.stageStates[stage][t] = state_.stageStates[stage][t];
      if (m.textures[stage]) v.textures[stage] = state_.textures[stage];
    }
    for (int slot = 0; slot < kTransformSlots; ++slot)
      if (m.transforms[slot]) v.transforms[slot] = state_.transforms[slot];
    for (std::uint32_t i = 0; i < kMaxLights; ++i) {
      if (m.lights[i]) {
        v.lights[i] = state_.lights[i];
        // The mark is copied along with the light, so a light the device has not set becomes unset
        // in the block too.
        v.lightSet.set(i, state_.lightSet[i]);
      }
      if (m.lightEnables[i]) v.lightEnabled.set(i, state_.lightEnabled[i]);
    }
    if (m.material) v.material = state_.material;
    if (m.viewport) v.viewport = state_.viewport;
    if (m.fvf) v.fvf = state_.fvf;
    if (m.stream) {
      v.stream = state_.stream;
      v.stride = state_.stride;
    }
    if (m.indices) {
      v.indices = state_.indices;
      v.baseVertexIndex = state_.baseVertexIndex;
    }
    return S_OK;
  });
}

// Copies the masked values into state_ and leaves the rest alone. The values were checked when
// they were recorded, so only the viewport is tested again, because the back buffer may have
// changed size since. A width of 1024 recorded earlier is skipped on a back buffer 640 wide.
template <class I>
void StateDevice<I>::ApplyBlock(const RecordedStateBlock& block) {
  const StateMask& m = block.mask;
  const DeviceState& v = block.values;
  for (std::uint32_t s = 0; s < kRenderStateCount; ++s)
    if (m.renderStates[s]) state_.renderStates[s] = v.renderStates[s];
  for (std::uint32_t stage = 0; stage < kTextureStageCount; ++stage) {
    for (std::uint32_t t = 0; t < kTextureStageStateCount; ++t)
      if (m.stageStates[stage][t]) state_.stageStates[stage][t] = v.stageStates[stage][t];
    if (m.textures[stage]) state_.textures[stage] = v.textures[stage];
  }
  for (int slot = 0; slot < kTransformSlots; ++slot)
    if (m.transforms[slot]) state_.transforms[slot] = v.transforms[slot];
  for (std::uint32_t i = 0; i < kMaxLights; ++i) {
    if (m.lights[i]) {
      state_.lights[i] = v.lights[i];
      state_.lightSet.set(i, v.lightSet[i]);
    }
    // Runs after the block's own light has been copied, so a default is filled in only if neither
    // the block nor the device has defined this light.
    if (m.lightEnables[i]) {
      if (!state_.lightSet[i]) {
        state_.lights[i] = D3DLIGHT8{};
        state_.lightSet.set(i);
      }
      state_.lightEnabled.set(i, v.lightEnabled[i]);
    }
  }
  if (m.material) state_.material = v.material;
  // A viewport recorded for another back-buffer size no longer fits; it is left out.
  if (m.viewport && std::uint64_t{v.viewport.X} + v.viewport.Width <= parameters_.backBufferWidth &&
      std::uint64_t{v.viewport.Y} + v.viewport.Height <= parameters_.backBufferHeight)
    state_.viewport = v.viewport;
  if (m.fvf) state_.fvf = v.fvf;
  if (m.stream) {
    state_.stream = v.stream;
    state_.stride = v.stride;
  }
  if (m.indices) {
    state_.indices = v.indices;
    state_.baseVertexIndex = v.baseVertexIndex;
  }
  // Marks every group instead of working out which ones the mask touched.
  dirty_ = kDirtyAll;
}

template <class I>
HRESULT StateDevice<I>::ApplyStateBlock(StateBlock& block) {
  return Traced("ApplyStateBlock", {}, [&] {
    auto* recorded = dynamic_cast<RecordedStateBlock*>(&block);
    // A block from another device could hold that device's textures and buffers, so the serial
    // must match.
    if (!recorded || recorded->device != serial_ || recording_) return D3DERR_INVALIDCALL;
    ApplyBlock(*recorded);
    return S_OK;
  });
}

// These are the two interfaces the template is built for. As its members are defined in this
// source file, another interface would need a line here to link.
template class StateDevice<Device>;
template class StateDevice<RecordingDevice>;

}  // namespace device_internal

// Looks for a known name anywhere in the renderer string, so extra text around the name does not
// matter. The comparison is case-sensitive, and an empty string gives false.
bool IsSoftwareRasteriser(std::string_view renderer) {
  static constexpr std::string_view kSoftware[] = {"llvmpipe", "softpipe", "swrast",
                                                   "SwiftShader", "Software Rasterizer",
                                                   "Microsoft Basic Render"};
  for (std::string_view name : kSoftware)
    if (renderer.find(name) != std::string_view::npos) return true;
  return false;
}
