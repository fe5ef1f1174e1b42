// The mesh pack: reading one mesh's .x bytes, listing and writing packs.
#include <set>

#include "assets/mesh.h"
#include "platform/file.h"
#include "store/compound.h"

// Reads single meshes out of a compound-file pack, opens and lists packs, and writes new ones.
// Each stream under kMeshStorage holds a byte count followed by that many bytes, and reader and
// writer must keep to the same layout. BuildMeshPack reads its own output back through
// ReadMeshPackFile, so a change made to only one side makes the build fail.
HRESULT ReadMeshPackFile(StoreStorage* root, std::string_view name, std::vector<std::byte>& file) {
  file.clear();
  StoreHandles h;
  if (!h.OpenStream(root, kMeshStorage, name)) return E_NOTFOUND;
  std::uint32_t length = 0;
  if (!StoreReadCount(h.stream, length)) return E_FAIL;
  file.resize(length);
  // A stream shorter than its count leaves the output empty, so the caller gets no half-read mesh.
  if (StoreRead(h.stream, file.data(), length) != length) {
    file.clear();
    return E_FAIL;
  }
  return S_OK;
}

StoreStorage* OpenMeshPack(const std::string& packName, std::string* path) {
  StoreStorage* pack = nullptr;
  OpenDataFile(packName, [&](const std::string& candidate, std::string& problem) {
    StoreOpenError why;
    pack = StoreOpenFileOnDemand(candidate, &why);
    if (!pack) {
      problem = why.problem;
      return why.code;
    }
    // Written only on success: when the function returns null, the caller's path is untouched.
    if (path) *path = candidate;
    return S_OK;
  });
  return pack;
}

HRESULT ListMeshPack(const std::string& packPath, std::vector<std::string>& names) {
  return StoreListStreams(packPath, kMeshStorage, names) ? S_OK : E_NOTFOUND;
}

HRESULT BuildMeshPack(const std::string& packPath, std::span<const MeshPackFile> files) {
  std::set<std::string> seen;
  // The whole list is checked before the pack is created. Names are compared in upper case, so
  // "a.x" and "A.X" count as duplicates.
  for (const MeshPackFile& f : files)
    if (!StorePlainStreamName(f.name) || f.bytes.size() > 0xFFFFFFFFu || !seen.insert(StoreUpperAscii(f.name)).second)
      return E_INVALIDARG;

  {
    StoreHandles h;
    StoreStorage* root = h.Add(StoreCreateFile(packPath));
    if (!root) return E_FAIL;
    StoreStorage* xdata = h.Add(StoreCreateStorage(root, kMeshStorage));
    if (!xdata) return E_FAIL;
    for (const MeshPackFile& f : files) {
      h.stream = StoreOpenOrCreateStream(xdata, f.name);
      const bool written = h.stream && StoreWriteCount(h.stream, static_cast<std::uint32_t>(f.bytes.size())) &&
                           StoreWrite(h.stream, f.bytes.data(), f.bytes.size()) == f.bytes.size();
      // Closed on success and failure alike, because the next file reuses h.stream.
      StoreCloseStream(h.stream);
      if (!written) return E_FAIL;
    }
  }
  // Closing the root wrote the file, and that cannot report failure: read it back.
  StoreHandles h;
  StoreStorage* root = h.Add(StoreOpenFileReadOnly(packPath));
  if (!root) return E_FAIL;
  std::vector<std::byte> back;
  for (const MeshPackFile& f : files)
    if (FAILED(ReadMeshPackFile(root, f.name, back)) || back.size() != f.bytes.size() ||
        !std::equal(back.begin(), back.end(), f.bytes.begin()))
      return E_FAIL;
  return S_OK;
}
