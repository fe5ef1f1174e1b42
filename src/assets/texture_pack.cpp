#include "assets/texture_pack.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>

#include "platform/file.h"
#include "platform/system.h"

namespace {

constexpr std::size_t kTableStart = 4;
// The end mark's name: above every printable ASCII name, so the whole table stays sorted.
constexpr char kEndMarkName[] = "\xFF";

std::uint32_t ReadU32(std::span<const std::byte> b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= std::to_integer<std::uint32_t>(b[at + i]) << (8 * i);
  return v;
}

void WriteU32(std::byte* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::byte>(v >> (8 * i));
}

unsigned char Fold(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// Byte by byte with A-Z folded to a-z, as unsigned bytes; a name that ends first is the
// smaller. So "_" sorts before the letters.
int CompareNames(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char ca = Fold(a[i]), cb = Fold(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The name field of an entry up to its NUL (already known to be there).
std::string_view EntryName(std::span<const std::byte> bytes, std::size_t entry) {
  const char* field =
      reinterpret_cast<const char*>(bytes.data() + kTableStart + entry * kTexturePackEntrySize + 4);
  return {field, strnlen(field, kTexturePackNameSize)};
}

bool IsPackName(std::string_view name) {
  return !name.empty() && name.size() <= kTexturePackMaxName &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

TexturePack::TexturePack() = default;
TexturePack::~TexturePack() { Close(); }

HRESULT TexturePack::Open(const std::string& packName, std::string* problem) {
  Close();
  if (packName.empty()) return E_INVALIDARG;
  if (std::span<const std::byte> resource = FindResource("RCDATA", packName); !resource.empty())
    return OpenBytes(resource);
  return OpenDataFile(
      packName, [this](const std::string& path, std::string& why) { return OpenFile(path, &why); }, problem);
}

HRESULT TexturePack::OpenFile(const std::string& path, std::string* problem) {
  Close();
  ReadableFile file;
  if (const HRESULT hr = file.Open(path, kMaxTexturePackBytes, problem); FAILED(hr)) return hr;
  std::vector<std::byte> bytes(static_cast<std::size_t>(file.Size()));
  if (!file.ReadAt(0, bytes, problem)) return E_FAIL;
  if (FAILED(OpenBytes(bytes))) {
    if (problem) *problem = path + " is damaged (not a texture pack the game can read)";
    return E_FAIL;
  }
  // The checked view stays valid: moving a vector keeps its elements where they are.
  owned_ = std::move(bytes);
  file_ = std::move(file);
  return S_OK;
}

void TexturePack::ReleaseImages() {
  if (!file_.IsOpen() || released_) return;
  const std::size_t tableEnd = kTableStart + std::size_t{count_} * kTexturePackEntrySize;
  owned_ = std::vector<std::byte>(owned_.begin(), owned_.begin() + std::ptrdiff_t(tableEnd));
  bytes_ = owned_;
  released_ = true;
}

// Everything a lookup relies on is checked here, once, so Find never leaves the bytes
// (or, once the images are released, the file as it was when it was read).
HRESULT TexturePack::OpenBytes(std::span<const std::byte> bytes) {
  Close();
  if (bytes.size() < kTableStart) return E_FAIL;
  const std::uint32_t count = ReadU32(bytes, 0);
  const std::uint64_t tableEnd = kTableStart + std::uint64_t{count} * kTexturePackEntrySize;
  if (count == 0 || tableEnd > bytes.size()) return E_FAIL;

  std::uint64_t previous = tableEnd;  // the first image starts after the table
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t entry = kTableStart + k * kTexturePackEntrySize;
    if (!std::memchr(bytes.data() + entry + 4, 0, kTexturePackNameSize)) return E_FAIL;
    const std::uint32_t offset = ReadU32(bytes, entry);
    if (offset < previous || offset > bytes.size()) return E_FAIL;
    previous = offset;
    // Lookups bisect the images, so they must be strictly ascending.
    if (k > 0 && k + 1 < count && CompareNames(EntryName(bytes, k - 1), EntryName(bytes, k)) >= 0)
      return E_FAIL;
  }
  bytes_ = bytes;
  count_ = count;
  return S_OK;
}

void TexturePack::Close() {
  file_.Close();
  owned_.clear();
  owned_.shrink_to_fit();
  bytes_ = {};
  released_ = false;
  count_ = 0;
}

std::uint32_t TexturePack::Offset(std::size_t entry) const {
  return ReadU32(bytes_, kTableStart + entry * kTexturePackEntrySize);
}

bool TexturePack::Find(std::string_view name, std::vector<std::byte>& image) const {
  if (!IsOpen() || name.empty() || name.size() > kTexturePackMaxName ||
      name.find('\0') != std::string_view::npos)
    return false;
  // The end mark is left out of the search: its offset is where data ends, not an image.
  std::size_t low = 0, high = ImageCount();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const int order = CompareNames(name, EntryName(bytes_, mid));
    if (order == 0) return ReadImage(mid, image);
    if (order < 0)
      high = mid;
    else
      low = mid + 1;
  }
  return false;
}

std::string_view TexturePack::ImageName(std::size_t index) const {
  return index < ImageCount() ? EntryName(bytes_, index) : std::string_view{};
}

std::uint32_t TexturePack::ImageOffset(std::size_t index) const {
  return index < ImageCount() ? Offset(index) : 0;
}

std::uint32_t TexturePack::ImageSize(std::size_t index) const {
  return index < ImageCount() ? Offset(index + 1) - Offset(index) : 0;
}

bool TexturePack::ReadImage(std::size_t index, std::vector<std::byte>& image) const {
  if (index >= ImageCount()) return false;
  const std::uint32_t begin = Offset(index), size = ImageSize(index);
  if (!released_) {
    const std::span<const std::byte> bytes = bytes_.subspan(begin, size);
    image.assign(bytes.begin(), bytes.end());
    return true;
  }
  std::vector<std::byte> read(size);
  if (!file_.ReadAt(begin, read)) return false;
  image = std::move(read);
  return true;
}

HRESULT BuildTexturePack(std::span<const TexturePackImage> images, std::vector<std::byte>& pack) {
  std::vector<std::size_t> order(images.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return CompareNames(images[a].name, images[b].name) < 0;
  });
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (!IsPackName(images[order[i]].name)) return E_INVALIDARG;
    if (i > 0 && CompareNames(images[order[i - 1]].name, images[order[i]].name) == 0)
      return E_INVALIDARG;
  }

  const std::uint64_t count = images.size() + 1;
  std::uint64_t total = kTableStart + count * kTexturePackEntrySize;
  for (const TexturePackImage& image : images) total += image.bytes.size();
  if (total > UINT32_MAX) return E_FAIL;

  std::vector<std::byte> out;
  try {
    out.resize(total);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  WriteU32(out.data(), static_cast<std::uint32_t>(count));
  std::size_t data = kTableStart + count * kTexturePackEntrySize;
  const auto writeEntry = [&](std::size_t k, std::string_view name) {
    std::byte* entry = out.data() + kTableStart + k * kTexturePackEntrySize;
    WriteU32(entry, static_cast<std::uint32_t>(data));
    std::memcpy(entry + 4, name.data(), name.size());  // the rest of the field stays NUL
  };
  for (std::size_t k = 0; k < order.size(); ++k) {
    const TexturePackImage& image = images[order[k]];
    writeEntry(k, image.name);
    if (!image.bytes.empty()) std::memcpy(out.data() + data, image.bytes.data(), image.bytes.size());
    data += image.bytes.size();
  }
  writeEntry(order.size(), kEndMarkName);
  pack = std::move(out);
  return S_OK;
}
