// The texture pack Flakton.tpk: complete image files (TGA, DDS) byte for byte under their
// names. A lookup is a case-insensitive binary search over the sorted name table and hands
// out bytes inside the pack, never a copy.
//
// A pack file is read whole, with checked positioned reads, into memory the pack owns,
// and nothing is mapped: a file another program cuts short, or a failing disk, gives a
// damaged pack when it is opened and can never fault a lookup later. It costs what a
// mapping would once its pages were touched (the game's pack is some ten megabytes, and
// start-up and mission starts turn most of its images into textures); a pack from the
// executable's resources is used where it lies.
//
// Layout, little-endian: u32 N; N entries of 64 bytes (u32 offset of the image from the
// start of the pack, 60-byte NUL-terminated name); the image data in table order. An
// image runs from its offset to the next entry's offset; the last entry is the end mark,
// whose offset is the end of the data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

constexpr std::size_t kTexturePackEntrySize = 64;
constexpr std::size_t kTexturePackNameSize = 60;  // including the terminating NUL
constexpr std::size_t kTexturePackMaxName = kTexturePackNameSize - 1;
// Packs are read whole; a file past this is not one of ours.
constexpr std::uint64_t kMaxTexturePackBytes = std::uint64_t{256} << 20;

class TexturePack {
 public:
  TexturePack();
  ~TexturePack();
  TexturePack(const TexturePack&) = delete;
  TexturePack& operator=(const TexturePack&) = delete;

  // Closes what was open, then takes the RCDATA resource of this name when the executable
  // carries one (no file is opened then), else reads the file from the working directory
  // or the data folder (OpenDataFile: a damaged one in the working directory is reported
  // and passed over). E_NOTFOUND when there is no such pack, E_FAIL when none found can be
  // used (problem names the file and what is wrong), E_INVALIDARG for an empty name.
  HRESULT Open(const std::string& packName, std::string* problem = nullptr);
  // Reads exactly this file: no resource, no lookup. Codes as Open.
  HRESULT OpenFile(const std::string& path, std::string* problem = nullptr);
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
  // Where the image starts in the pack; 0 outside the images.
  std::uint32_t ImageOffset(std::size_t index) const;

 private:
  std::uint32_t Offset(std::size_t entry) const;

  std::vector<std::byte> owned_;  // the bytes of a pack read from a file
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
