// The three shared tables: meshes, materials, textures.
#include <cstring>

#include "assets/mesh.h"
#include "assets/texture_pack.h"
#include "store/compound.h"

// Keeps meshes, materials and textures in fixed-size tables whose entries are shared by reference
// count and addressed by index. Loading a mesh hands the material and texture tables to
// LoadFromPack along with the pack. An entry with no references is free for reuse, so an index is
// good only while its holder keeps a reference.
MaterialTable g_MaterialTable;
TextureTable g_TextureTable;
// Built from the two tables above, so it must stay below them: globals in one file are constructed
// top to bottom and destroyed in reverse.
MeshRegistry g_MeshRegistry(g_MaterialTable, g_TextureTable);

namespace {

// Changes ASCII letters only and ignores the locale; other bytes pass through as they are.
std::string UpperCase(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------

MaterialTable::MaterialTable() = default;

// Materials match byte for byte, so 0.0 and -0.0 make two entries. A released entry still matches
// until it is overwritten, and its count then goes from 0 back to 1.
HRESULT MaterialTable::Add(const D3DMATERIAL8& material, int& index) {
  for (int i = 0; i < count_; ++i)
    if (std::memcmp(&materials_[i], &material, sizeof material) == 0) {
      ++references_[i];
      index = i;
      return S_OK;
    }
  index = -1;
  // Unused entries go first and released ones are overwritten only when the table is full, which
  // keeps old materials matchable for longer.
  if (count_ < kMaterialCount) {
    index = count_++;
  } else {
    for (int i = 0; i < kMaterialCount && index < 0; ++i)
      if (references_[i] == 0) index = i;
    if (index < 0) return E_OUTOFMEMORY;
  }
  materials_[index] = material;
  references_[index] = 1;
  return S_OK;
}

void MaterialTable::Release(int index) {
  if (index >= 0 && index < count_ && references_[index] > 0) --references_[index];
}

const D3DMATERIAL8* MaterialTable::Get(int index) const {
  return index >= 0 && index < count_ ? &materials_[index] : nullptr;
}

int MaterialTable::References(int index) const { return index >= 0 && index < count_ ? references_[index] : 0; }

// ---------------------------------------------------------------------------------------

TextureTable::TextureTable() {
  slots_[0].references = 1;  // "no texture", never released
  count_ = 1;
}

// An empty name gives index 0 and takes no reference. Only the upper-cased name is matched, so the
// device and parameters of the first caller decide how a shared texture is made.
HRESULT TextureTable::Acquire(std::string_view textureName, Device* device, const TextureParameters& parameters,
                              int& index) {
  index = 0;
  if (textureName.empty()) return S_OK;
  const std::string upper = UpperCase(textureName);
  for (int i = 1; i < count_; ++i)
    if (slots_[i].references > 0 && slots_[i].name == upper) {
      ++slots_[i].references;
      index = i;
      return S_OK;
    }

  // Slot 0 is not a candidate, so 0 can stand for "nothing found". With count_ at 4 and slot 2
  // released, slot 2 is taken and count_ stays 4.
  int chosen = 0;
  for (int i = 1; i < count_ && chosen == 0; ++i)
    if (slots_[i].references == 0) chosen = i;
  if (chosen == 0) {
    if (count_ >= kTextureSlotCount) return E_OUTOFMEMORY;
    chosen = count_++;
  }
  Slot& slot = slots_[chosen];
  slot.name = upper;
  slot.texture.reset();
  std::vector<std::byte> image;
  // A missing image or a failed creation is not an error: the slot is held with no texture, Get
  // returns null for it, and later callers share it without another try.
  if (device && pack_ && pack_->Find(upper, image))
    CreateTextureFromFileInMemory(*device, image, parameters, slot.texture);
  slot.references = 1;
  index = chosen;
  return S_OK;
}

void TextureTable::Release(int index) {
  // Index 0 is turned away here, so callers can release whatever Acquire gave them without
  // checking for "no texture".
  if (index <= 0 || index >= count_ || slots_[index].references == 0) return;
  if (--slots_[index].references == 0) {
    slots_[index].texture.reset();
    slots_[index].name.clear();
  }
}

Texture* TextureTable::Get(int index) const {
  return index > 0 && index < count_ ? slots_[index].texture.get() : nullptr;
}

const std::string& TextureTable::Name(int index) const {
  static const std::string none;
  return index >= 0 && index < count_ ? slots_[index].name : none;
}

int TextureTable::References(int index) const {
  return index >= 0 && index < count_ ? slots_[index].references : 0;
}

// ---------------------------------------------------------------------------------------

MeshRegistry::MeshRegistry(MaterialTable& materials, TextureTable& textures)
    : materials_(materials), textures_(textures) {}

MeshRegistry::~MeshRegistry() { StoreCloseStorage(pack_); }

StoreStorage* MeshRegistry::Pack(const std::string& packName) {
  // One pack is held open at a time; asking for another name closes the current one. The name is
  // compared exactly, case included.
  if (pack_ && packName_ == packName) return pack_;
  // A pack that is missing is looked for again next time.
  StoreCloseStorage(pack_);
  pack_ = OpenMeshPack(packName);
  packName_ = packName;
  return pack_;
}

void MeshRegistry::SetDevice(Device* device, const TextureParameters& parameters) {
  device_ = device;
  parameters_ = parameters;
}

// Shares a loaded mesh when name, vertex format and stride all agree; the pack name is not
// compared. A private copy gets its own slot and is not offered to later callers, so its holder
// can alter the vertices. On failure slot is -1.
int MeshRegistry::Acquire(std::string_view meshName, const std::string& packName, std::uint32_t fvf,
                          std::uint32_t stride, bool privateCopy, int& slot) {
  slot = -1;
  // Cut before both the search and the load, so names that differ only beyond the limit are the
  // same mesh.
  const std::string upper = UpperCase(meshName.substr(0, kMaxMeshNameLength));
  if (!privateCopy)
    for (int i = 0; i < count_; ++i)
      if (references_[i] > 0 && !private_[i] && slots_[i].name == upper && slots_[i].fvf == fvf &&
          slots_[i].stride == stride) {
        ++references_[i];
        slot = i;
        return MESH_ACQUIRE_SHARED;
      }

  int chosen = -1;
  for (int i = 0; i < count_ && chosen < 0; ++i)
    if (references_[i] == 0) chosen = i;
  if (chosen < 0) {
    if (count_ >= kMeshSlotCount) return MESH_ACQUIRE_FAILED;
    chosen = count_++;
  }
  KorvelD3DMesh& mesh = slots_[chosen];
  mesh.Clear();
  // On failure the reference count is still 0, so the chosen slot, even one just added to count_,
  // is free for the next call.
  if (FAILED(mesh.LoadFromPack(device_, upper, Pack(packName), parameters_, fvf, stride, materials_, textures_))) {
    mesh.Clear();
    return MESH_ACQUIRE_FAILED;
  }
  // An invisible mesh still answers to its name and format, so it is shared as well.
  mesh.name = upper;
  mesh.fvf = fvf;
  mesh.stride = stride;
  references_[chosen] = 1;
  private_[chosen] = privateCopy;
  slot = chosen;
  return MESH_ACQUIRE_LOADED;
}

void MeshRegistry::Release(int slot) {
  if (slot < 0 || slot >= count_ || references_[slot] == 0) return;
  if (--references_[slot] == 0) slots_[slot].Clear();
}

// Slots, names and counts survive, so holders keep their indices across InvalidateAll and
// RestoreAll.
void MeshRegistry::InvalidateAll() {
  for (int i = 0; i < count_; ++i)
    if (references_[i] > 0) slots_[i].ReleaseDrawingCopy();
}

void MeshRegistry::RestoreAll(Device* device) {
  // Kept for later loads too, since Acquire passes device_ to LoadFromPack.
  device_ = device;
  for (int i = 0; i < count_; ++i)
    if (references_[i] > 0) slots_[i].RestoreDrawingCopy(device);
}

// Drops every mesh whatever its count. Holders must forget their slots: a late Release is ignored
// while the slot is empty, but once it is reused it would take away the new holder's reference.
void MeshRegistry::DestroyAll() {
  for (int i = 0; i < count_; ++i) {
    slots_[i].Clear();
    references_[i] = 0;
    private_[i] = false;
  }
  StoreCloseStorage(pack_);
  packName_.clear();
}

int MeshRegistry::References(int slot) const {
  return slot >= 0 && slot < count_ ? references_[slot] : 0;
}
