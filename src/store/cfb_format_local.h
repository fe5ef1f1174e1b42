// Inside the store: the Compound File Binary format as an in-memory tree. A file is read
// into a tree of storages and streams, changed there, and written back whole. A file read
// on demand keeps its large streams in the file: the tree holds their sectors, and their
// bytes are read when they are read.
// Not part of the store's public interface (that is compound.h).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cfb {

// Longest element name in UTF-16 code units, without the terminating zero.
constexpr std::size_t kMaxNameUnits = 31;
// Storages are nested at most this deep (the root's children are at depth 1): trees are
// built and torn down recursively.
constexpr int kMaxStorageDepth = 128;

// The format's order of names: the shorter name first, then code unit by code unit after
// upper-casing. Names equal under this order are the same element.
int CompareNames(std::u16string_view a, std::u16string_view b);

struct NameLess {
  bool operator()(const std::u16string& a, const std::u16string& b) const {
    return CompareNames(a, b) < 0;
  }
};

struct Entry {
  bool storage = false;  // a storage (or the root) holds children; a stream holds bytes
  std::u16string name;
  std::array<std::uint8_t, 16> clsid{};
  std::uint32_t stateBits = 0;
  std::uint64_t created = 0;  // FILETIME values, kept as they were read
  std::uint64_t modified = 0;
  std::vector<std::uint8_t> data;                                       // streams
  // A stream left in its file (read on demand): its size and the file's sectors holding
  // it, in order, each sectorBytes long and checked against the allocation table.
  bool inFile = false;
  std::uint64_t fileSize = 0;
  std::uint32_t sectorBytes = 0;
  std::vector<std::uint32_t> sectors;
  std::map<std::u16string, std::unique_ptr<Entry>, NameLess> children;  // storages
  bool open = false;  // an exclusive handle refers to this element
};

// The bytes of a stream, in memory or in its file.
inline std::uint64_t StreamSize(const Entry& stream) { return stream.inFile ? stream.fileSize : stream.data.size(); }

// The root of a new, empty file.
std::unique_ptr<Entry> NewRoot();

// Where a file is read from.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t Size() const = 0;
  // Exactly out.size() bytes at offset; false when they cannot be had.
  virtual bool Read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

// Reads a version 3 or 4 file. Null when anything in it is damaged or inconsistent;
// every count, sector number and chain is checked against the bytes actually present.
std::unique_ptr<Entry> Parse(std::span<const std::uint8_t> file);
// The same from a source. With streamsOnDemand, streams of the mini-stream cutoff and
// longer stay in the source (Entry::inFile); everything else is read at once.
std::unique_ptr<Entry> Parse(const Source& source, bool streamsOnDemand);
// Bytes of a stream that stayed in its source, from offset `at` (which with out.size()
// lies inside the stream). False when the source no longer holds them.
bool ReadInFile(const Source& source, const Entry& stream, std::uint64_t at, std::span<std::uint8_t> out);

// Writes a version 3 file (512-byte sectors): FAT with DIFAT as needed, the mini stream
// for streams under 4096 bytes, and each storage's children as a balanced red-black tree.
std::vector<std::uint8_t> Serialize(const Entry& root);

}  // namespace cfb
