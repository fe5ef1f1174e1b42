// The texture pack Flakton.tpk: complete image files (TGA, DDS) byte for byte under their
// names. A lookup is a case-insensitive binary search over the sorted name table and copies
// the image's bytes out for the caller, who turns them into a texture and lets them go.
//
// A pack file is read whole when it is opened, with checked positioned reads, and nothing
// is mapped. Start-up makes its textures from those bytes; then the pack lets go of them
// (ReleaseImages) and later lookups read their image from the file, which stays open. The
// images are some ten megabytes that would otherwise be held for the whole run to make a
// few textures at each mission start. A file another program cuts short gives a damaged
// pack when it is opened and failed lookups afterwards, never a fault. A pack from the
// executable's resources is read where it lies.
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
#include "platform/file.h"

constexpr std::size_t kTexturePackEntrySize = 64;
constexpr std::size_t kTexturePackNameSize = 60;  // including the terminating NUL
constexpr std::size_t kTexturePackMaxName = kTexturePackNameSize - 1;
// A file past this is not one of our packs.
constexpr std::uint64_t kMaxTexturePackBytes = std::uint64_t{256} << 20;

class TexturePack {
 public:
  TexturePack();
  ~TexturePack();
  TexturePack(const TexturePack&) = delete;
  TexturePack& operator=(const TexturePack&) = delete;

  // Closes what was open, then takes the RCDATA resource of this name when the executable
  // carries one (no file is opened then), else opens the file from the working directory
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
  // A pack read from a file drops the image bytes it read and keeps its name table; each
  // lookup from now on reads its image from the file. Nothing for a pack in memory.
  void ReleaseImages();
  bool IsOpen() const { return count_ > 0; }

  // The bytes of the image of this name, in any letter case, copied into image. False
  // (image untouched) when no pack is open, the name is empty, longer than 59 characters
  // or not in the pack, or the pack's file no longer holds the image.
  bool Find(std::string_view name, std::vector<std::byte>& image) const;

  // The images in table order; the end mark is not one of them.
  std::size_t ImageCount() const { return count_ > 0 ? count_ - 1 : 0; }
  std::string_view ImageName(std::size_t index) const;
  // Where the image starts in the pack, and its length; 0 outside the images.
  std::uint32_t ImageOffset(std::size_t index) const;
  std::uint32_t ImageSize(std::size_t index) const;
  // The image's bytes as Find gives them.
  bool ReadImage(std::size_t index, std::vector<std::byte>& image) const;

 private:
  std::uint32_t Offset(std::size_t entry) const;

  ReadableFile file_;                 // the pack file, when the pack is one
  std::vector<std::byte> owned_;      // what was read of it: all of it, or its table
  std::span<const std::byte> bytes_;  // the whole pack, or only the table once released
  bool released_ = false;             // images are read from the file
  std::uint32_t count_ = 0;           // N, end mark included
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
