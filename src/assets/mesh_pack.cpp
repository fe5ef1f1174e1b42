// The mesh pack: reading one mesh's .x bytes, listing and writing packs.
#include <set>

#include "assets/mesh.h"
#include "platform/system.h"
#include "store/compound.h"

namespace {

// Closes the store handles it holds when it goes, streams first, then storages inner to
// outer.
class Handles {
 public:
  ~Handles() {
    StoreCloseStream(stream);
    for (auto it = storages.rbegin(); it != storages.rend(); ++it) StoreCloseStorage(*it);
  }
  StoreStorage* Add(StoreStorage* s) {
    if (s) storages.push_back(s);
    return s;
  }
  std::vector<StoreStorage*> storages;
  StoreStream* stream = nullptr;
};

bool ValidStreamName(std::string_view name) {
  if (name.empty() || name.size() > 31) return false;
  for (char c : name)
    if (c < 0x20 || c > 0x7E || c == '/' || c == '\\' || c == ':' || c == '!') return false;
  return true;
}

std::string UpperAscii(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

HRESULT ReadMeshPackFile(StoreStorage* root, std::string_view name, std::vector<std::byte>& file) {
  file.clear();
  Handles h;
  StoreStorage* xdata = h.Add(StoreOpenStorage(root, kMeshStorage));
  if (!xdata) return E_NOTFOUND;
  h.stream = StoreOpenStream(xdata, name);
  if (!h.stream) return E_NOTFOUND;

  std::uint8_t header[4];
  if (StoreRead(h.stream, header, sizeof header) != sizeof header) return E_FAIL;
  const std::uint32_t length = std::uint32_t(header[0]) | std::uint32_t(header[1]) << 8 |
                               std::uint32_t(header[2]) << 16 | std::uint32_t(header[3]) << 24;
  // The count must fit in what the stream holds after it.
  if (length > StoreStreamSize(h.stream) - sizeof header) return E_FAIL;
  file.resize(length);
  if (StoreRead(h.stream, file.data(), length) != length) {
    file.clear();
    return E_FAIL;
  }
  return S_OK;
}

StoreStorage* OpenMeshPack(const std::string& packName) {
  for (const std::string& path : {packName, DataDirectory() + "/" + packName})
    if (const std::unique_ptr<MappedFile> file = MappedFile::Open(path)) return StoreOpenBytes(file->Bytes());
  return nullptr;
}

HRESULT ListMeshPack(const std::string& packPath, std::vector<std::string>& names) {
  names.clear();
  Handles h;
  StoreStorage* root = h.Add(StoreOpenFileReadOnly(packPath));
  if (!root) return E_NOTFOUND;
  StoreStorage* xdata = h.Add(StoreOpenStorage(root, kMeshStorage));
  if (!xdata) return E_NOTFOUND;
  for (const StoreElement& e : StoreList(xdata))
    if (!e.storage) names.push_back(e.name);
  return S_OK;
}

HRESULT BuildMeshPack(const std::string& packPath, std::span<const MeshPackFile> files) {
  std::set<std::string> seen;
  for (const MeshPackFile& f : files)
    if (!ValidStreamName(f.name) || f.bytes.size() > 0xFFFFFFFFu || !seen.insert(UpperAscii(f.name)).second)
      return E_INVALIDARG;

  {
    Handles h;
    StoreStorage* root = h.Add(StoreCreateFile(packPath));
    if (!root) return E_FAIL;
    StoreStorage* xdata = h.Add(StoreCreateStorage(root, kMeshStorage));
    if (!xdata) return E_FAIL;
    for (const MeshPackFile& f : files) {
      const auto length = static_cast<std::uint32_t>(f.bytes.size());
      const std::uint8_t header[4] = {std::uint8_t(length), std::uint8_t(length >> 8), std::uint8_t(length >> 16),
                                      std::uint8_t(length >> 24)};
      h.stream = StoreOpenOrCreateStream(xdata, f.name);
      const bool written = h.stream && StoreWrite(h.stream, header, sizeof header) == sizeof header &&
                           StoreWrite(h.stream, f.bytes.data(), f.bytes.size()) == f.bytes.size();
      StoreCloseStream(h.stream);
      if (!written) return E_FAIL;
    }
  }
  // Closing the root wrote the file, and that cannot report failure: read it back.
  Handles h;
  StoreStorage* root = h.Add(StoreOpenFileReadOnly(packPath));
  if (!root) return E_FAIL;
  std::vector<std::byte> back;
  for (const MeshPackFile& f : files)
    if (FAILED(ReadMeshPackFile(root, f.name, back)) || back.size() != f.bytes.size() ||
        !std::equal(back.begin(), back.end(), f.bytes.begin()))
      return E_FAIL;
  return S_OK;
}
