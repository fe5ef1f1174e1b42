// The texture pack Flakton.tpk: complete image files (TGA, DDS) byte for byte under their
// names, kept mapped read-only for the whole run. A lookup is a case-insensitive binary
// search over the sorted name table and hands out bytes inside the mapping, never a copy.
//
// Layout, little-endian: u32 N; N entries of 64 bytes (u32 offset of the image from the
// start of the pack, 60-byte NUL-terminated name); the image data in table order. An
// image runs from its offset to the next entry's offset; the last entry is the end mark,
// whose offset is the end of the data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

class MappedFile;

constexpr std::size_t kTexturePackEntrySize = 64;
constexpr std::size_t kTexturePackNameSize = 60;  // including the terminating NUL
constexpr std::size_t kTexturePackMaxName = kTexturePackNameSize - 1;

class TexturePack {
 public:
  TexturePack();
  ~TexturePack();
  TexturePack(const TexturePack&) = delete;
  TexturePack& operator=(const TexturePack&) = delete;

  // Closes what was open, then takes the RCDATA resource of this name when the executable
  // carries one (no file is opened then), else maps the first of DataFileCandidates (the
  // working directory, then the data folder) that maps. E_NOTFOUND when there is no such pack, E_FAIL
  // when the one found is damaged (it is then not used), E_INVALIDARG for an empty name.
  HRESULT Open(const std::string& packName);
  // Takes a pack that already lies in memory; the bytes must outlive the pack.
  HRESULT OpenBytes(std::span<const std::byte> bytes);
  // Safe to call when nothing is open.
  void Close();
  bool IsOpen() const { return !bytes_.empty(); }

  // The bytes of the image of this name, in any letter case. False (image untouched) when
  // no pack is open, the name is empty, longer than 59 characters, or not in the pack.
  // The bytes stay valid until Close.
  bool Find(std::string_view name, std::span<const std::byte>& image) const;

  // The images in table order; the end mark is not one of them.
  std::size_t ImageCount() const { return count_ > 0 ? count_ - 1 : 0; }
  std::string_view ImageName(std::size_t index) const;
  std::span<const std::byte> ImageBytes(std::size_t index) const;

 private:
  std::uint32_t Offset(std::size_t entry) const;

  std::unique_ptr<MappedFile> file_;  // absent when the pack came from memory
  std::span<const std::byte> bytes_;
  std::uint32_t count_ = 0;  // N, end mark included
};

struct TexturePackImage {
  std::string_view name;
  std::span<const std::byte> bytes;
};

// Lays out a pack of these images: names sorted case-insensitively, data in table order,
// end mark last. E_INVALIDARG for a name that is empty, longer than 59 characters or not
// printable ASCII, or the same as another ignoring case; E_FAIL when the pack would not
// fit in 32-bit offsets.
HRESULT BuildTexturePack(std::span<const TexturePackImage> images, std::vector<std::byte>& pack);
