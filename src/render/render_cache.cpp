/*
 * Keeps a copy of the device's state so that repeated settings cost no device call. SetDevice has
 * to come first, since every setter fails without a device, even for a value already held. After
 * that the setters share one path: check the arguments, return S_OK on a match, otherwise call the
 * device and store the value on success. Bound textures and buffers are held as an address with a
 * weak reference, so the cache never keeps them alive.
 */
#include "render/render_cache.h"

#include <cstring>

MeshRenderCache g_MeshRenderCache;

void ResetRenderStateCache() { g_MeshRenderCache.Reset(); }

bool MeshRenderCache::Held::Is(const DeviceObject* other) const {
  if (!object) return !other;
  return object == other && !alive.expired();
}

// The weak reference is empty for an object that no shared_ptr owns; such an object never matches
// in Is, and each setting of it reaches the device.
void MeshRenderCache::Held::Set(const DeviceObject* other) {
  object = other;
  alive = other ? other->weak_from_this() : std::weak_ptr<const DeviceObject>();
}

MeshRenderCache::MeshRenderCache() { Reset(); }

void MeshRenderCache::SetDevice(Device* device) {
  device_ = device;
  Reset();
}

// Touches only the copy and makes no device call. If the device still held other values, a later
// setting equal to a default would be taken as a match and skipped.
void MeshRenderCache::Reset() {
  renderStates_ = kDefaultRenderStates;
  stageStates_ = kDefaultStageStates;
  textures_.fill({});
  fvf_ = 0;
  stream_ = {};
  stride_ = 0;
  indices_ = {};
  indicesForced_ = false;
  material_ = {};
}

HRESULT MeshRenderCache::SetRenderState(std::uint32_t state, std::uint32_t value) {
  if (!device_ || state >= kRenderStateCount) return D3DERR_INVALIDCALL;
  if (renderStates_[state] == value) return S_OK;
  HRESULT hr = device_->SetRenderState(state, value);
  if (SUCCEEDED(hr)) renderStates_[state] = value;
  return hr;
}

HRESULT MeshRenderCache::SetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                              std::uint32_t value) {
  if (!device_ || stage >= kTextureStageCount || type >= kTextureStageStateCount)
    return D3DERR_INVALIDCALL;
  if (stageStates_[stage][type] == value) return S_OK;
  HRESULT hr = device_->SetTextureStageState(stage, type, value);
  if (SUCCEEDED(hr)) stageStates_[stage][type] = value;
  return hr;
}

HRESULT MeshRenderCache::SetTexture(std::uint32_t stage, Texture* texture) {
  if (!device_ || stage >= kTextureStageCount) return D3DERR_INVALIDCALL;
  if (textures_[stage].Is(texture)) return S_OK;
  HRESULT hr = device_->SetTexture(stage, texture);
  if (SUCCEEDED(hr)) textures_[stage].Set(texture);
  return hr;
}

HRESULT MeshRenderCache::SetVertexShader(std::uint32_t fvf) {
  if (!device_) return D3DERR_INVALIDCALL;
  if (fvf_ == fvf) return S_OK;
  HRESULT hr = device_->SetVertexShader(fvf);
  if (SUCCEEDED(hr)) fvf_ = fvf;
  return hr;
}

HRESULT MeshRenderCache::SetStreamSource(VertexBuffer* buffer, std::uint32_t stride) {
  if (!device_) return D3DERR_INVALIDCALL;
  if (stream_.Is(buffer) && stride_ == stride) return S_OK;
  HRESULT hr = device_->SetStreamSource(0, buffer, stride);
  if (SUCCEEDED(hr)) {
    stream_.Set(buffer);
    stride_ = stride;
  }
  return hr;
}

HRESULT MeshRenderCache::SetIndices(IndexBuffer* indices) {
  if (!device_) return D3DERR_INVALIDCALL;
  // The flag is cleared only after the device accepts the indices, so a failed call leaves the
  // next one forced as well.
  if (!indicesForced_ && indices_.Is(indices)) return S_OK;
  HRESULT hr = device_->SetIndices(indices, 0);
  if (SUCCEEDED(hr)) {
    indices_.Set(indices);
    indicesForced_ = false;
  }
  return hr;
}

HRESULT MeshRenderCache::SetMaterial(const D3DMATERIAL8& material) {
  if (!device_) return D3DERR_INVALIDCALL;
  // A comparison of bytes, not numbers: 0.0 and -0.0 count as different, which costs just one
  // extra device call.
  if (std::memcmp(&material_, &material, sizeof material) == 0) return S_OK;
  HRESULT hr = device_->SetMaterial(material);
  if (SUCCEEDED(hr)) material_ = material;
  return hr;
}

// An index out of range reads as 0, the same as a state whose value is 0.
std::uint32_t MeshRenderCache::RenderState(std::uint32_t state) const {
  return state < kRenderStateCount ? renderStates_[state] : 0;
}

std::uint32_t MeshRenderCache::TextureStageState(std::uint32_t stage, std::uint32_t type) const {
  return stage < kTextureStageCount && type < kTextureStageStateCount ? stageStates_[stage][type]
                                                                      : 0;
}
