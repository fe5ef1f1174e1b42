// The device-state cache every drawing pass goes through: the last value set on the device
// for each render state, texture-stage state, stage texture, the vertex format, stream 0,
// the indices and the material. A setter calls the device only when the wanted value
// differs from the cached one, and remembers the value only when the device took it, so
// a call that failed is simply tried again the next time the value is wanted.
#pragma once
#include <array>
#include <memory>

#include "platform/device.h"

class MeshRenderCache {
 public:
  MeshRenderCache();

  // The device the setters talk to (null: every setter fails). The cache starts over
  // from the device defaults.
  void SetDevice(Device* device);
  Device* GetDevice() const { return device_; }

  // Every entry back to the value the device holds after creation or Reset, which must
  // follow every Reset: the device has forgotten all states then.
  void Reset();

  HRESULT SetRenderState(std::uint32_t state, std::uint32_t value);
  HRESULT SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value);
  HRESULT SetTexture(std::uint32_t stage, Texture* texture);
  HRESULT SetVertexShader(std::uint32_t fvf);
  HRESULT SetStreamSource(VertexBuffer* buffer, std::uint32_t stride);
  // Indices with base vertex 0; also set when they were forced.
  HRESULT SetIndices(IndexBuffer* indices);
  // Code that set the indices on the device itself raises this, so the next SetIndices
  // reaches the device whatever the cache holds.
  void ForceIndices() { indicesForced_ = true; }
  // Compared as the whole 68-byte record.
  HRESULT SetMaterial(const D3DMATERIAL8& material);

  std::uint32_t RenderState(std::uint32_t state) const;
  std::uint32_t TextureStageState(std::uint32_t stage, std::uint32_t type) const;
  std::uint32_t VertexShader() const { return fvf_; }

 private:
  // An object is known by its address while it is alive; one that has gone no longer
  // matches anything, so a new object at the same address still reaches the device.
  struct Held {
    const DeviceObject* object = nullptr;
    std::weak_ptr<const DeviceObject> alive;
    bool Is(const DeviceObject* other) const;
    void Set(const DeviceObject* other);
  };

  Device* device_ = nullptr;
  std::array<std::uint32_t, kRenderStateCount> renderStates_;
  std::array<StageStates, kTextureStageCount> stageStates_;
  std::array<Held, kTextureStageCount> textures_;
  std::uint32_t fvf_ = 0;
  Held stream_;
  std::uint32_t stride_ = 0;
  Held indices_;
  bool indicesForced_ = false;
  D3DMATERIAL8 material_;
};

// The one cache shared by all drawing.
extern MeshRenderCache g_MeshRenderCache;

// g_MeshRenderCache back to the device defaults; called after every device reset.
void ResetRenderStateCache();
