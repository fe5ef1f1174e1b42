// Helpers shared by the store tests: building files through the store and reading raw
// file fields.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "store/compound.h"

namespace store_test {

// Bytes 0..n-1 of a stream that tells its own position and its seed.
inline std::vector<std::uint8_t> Pattern(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

// Writes a stream at `path` (storages separated by '/') into an open root.
inline bool PutStream(StoreStorage* root, const std::string& path,
                      const std::vector<std::uint8_t>& data) {
  std::vector<StoreStorage*> held;
  StoreStorage* at = root;
  std::size_t begin = 0;
  bool ok = true;
  for (std::size_t slash; ok && (slash = path.find('/', begin)) != std::string::npos;
       begin = slash + 1) {
    const std::string part = path.substr(begin, slash - begin);
    StoreStorage* next = StoreOpenStorage(at, part);
    if (!next) next = StoreCreateStorage(at, part);
    ok = next != nullptr;
    if (ok) held.push_back(at = next);
  }
  if (ok) {
    StoreStream* stream = StoreOpenOrCreateStream(at, path.substr(begin));
    ok = stream && StoreWrite(stream, data.data(), data.size()) == data.size();
    StoreCloseStream(stream);
  }
  for (auto it = held.rbegin(); it != held.rend(); ++it) StoreCloseStorage(*it);
  return ok;
}

// The whole content of a stream at `path`; false when any step is missing.
inline bool GetStream(StoreStorage* root, const std::string& path,
                      std::vector<std::uint8_t>& data) {
  std::vector<StoreStorage*> held;
  StoreStorage* at = root;
  std::size_t begin = 0;
  bool ok = true;
  for (std::size_t slash; ok && (slash = path.find('/', begin)) != std::string::npos;
       begin = slash + 1) {
    at = StoreOpenStorage(at, path.substr(begin, slash - begin));
    ok = at != nullptr;
    if (ok) held.push_back(at);
  }
  if (ok) {
    StoreStream* stream = StoreOpenStream(at, path.substr(begin));
    ok = stream != nullptr;
    if (ok) {
      data.assign(StoreStreamSize(stream), 0);
      ok = StoreRead(stream, data.data(), data.size()) == data.size();
    }
    StoreCloseStream(stream);
  }
  for (auto it = held.rbegin(); it != held.rend(); ++it) StoreCloseStorage(*it);
  return ok;
}

inline std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// One directory entry as stored in a version 3 file.
struct RawEntry {
  std::u16string name;
  std::uint8_t type = 0, colour = 0;
  std::uint32_t left = 0, right = 0, child = 0, start = 0, size = 0;
};
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

// Byte offset of sector s in a version 3 file.
inline std::size_t SectorOffset(std::uint32_t s) { return (std::size_t{s} + 1) * 512; }

// Byte offsets of the directory's sectors, found through the FAT sectors named in the
// header (enough for the files of these tests); empty when the chain leaves the file.
inline std::vector<std::size_t> DirectorySectorOffsets(const std::vector<std::uint8_t>& file) {
  std::vector<std::size_t> offsets;
  if (file.size() < 512) return offsets;
  const std::uint32_t fatCount = std::min<std::uint32_t>(Get32(file, 44), 109);
  std::vector<std::uint32_t> fat;
  for (std::uint32_t i = 0; i < fatCount; ++i) {
    const std::size_t at = SectorOffset(Get32(file, 76 + 4 * i));
    if (at + 512 > file.size()) return {};
    for (int j = 0; j < 128; ++j) fat.push_back(Get32(file, at + 4 * j));
  }
  for (std::uint32_t s = Get32(file, 48); s < fat.size() && offsets.size() < fat.size(); s = fat[s])
    offsets.push_back(SectorOffset(s));
  return offsets;
}

inline std::vector<RawEntry> RawDirectory(const std::vector<std::uint8_t>& file) {
  std::vector<RawEntry> entries;
  for (std::size_t sector : DirectorySectorOffsets(file)) {
    for (std::size_t at = sector; at < sector + 512 && at + 128 <= file.size(); at += 128) {
      RawEntry e;
      const std::uint32_t units =
          std::min<std::uint32_t>(file[at + 64] | file[at + 65] << 8, 64) / 2;
      for (std::uint32_t i = 0; i + 1 < units; ++i)
        e.name.push_back(static_cast<char16_t>(file[at + 2 * i] | file[at + 2 * i + 1] << 8));
      e.type = file[at + 66];
      e.colour = file[at + 67];
      e.left = Get32(file, at + 68);
      e.right = Get32(file, at + 72);
      e.child = Get32(file, at + 76);
      e.start = Get32(file, at + 116);
      e.size = Get32(file, at + 120);
      entries.push_back(e);
    }
  }
  return entries;
}

}  // namespace store_test
