/*
 * Turns a compound file, a small file system of storages and streams kept in sectors, into a tree
 * of Entry objects and back. Reader loads the header, the FAT, the directory and the mini stream
 * in that order, as each step needs the one before, and then builds the tree; a broken rule
 * anywhere makes the whole parse return null. Writer numbers the entries, computes the size of
 * every region, and then fills one buffer in which the FAT comes right after the header. Streams
 * parsed on demand keep a sector list instead of bytes, and ReadInFile fetches ranges of them
 * later.
 */
#include "store/cfb_format_local.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace cfb {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Sector numbers with a meaning of their own.
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
// Marks, within the FAT, the sectors that hold the FAT itself; they form no chain.
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
// Same bits as kFreeSector, but used for directory links: no sibling or no child.
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

constexpr std::uint32_t kHeaderBytes = 512;
// The slots begin at offset 76, and 76 + 109 * 4 = 512, so they fill the header to its end.
// Further FAT sectors are listed in DIFAT sectors.
constexpr std::uint32_t kHeaderFatSlots = 109;
constexpr std::uint32_t kEntryBytes = 128;
constexpr std::uint32_t kMiniSectorBytes = 64;
// A stream of 4095 bytes lives in the mini stream, one of 4096 in sectors of its own. Reader and
// Writer must draw this line at the same place.
constexpr std::uint32_t kMiniStreamCutoff = 4096;
// Writer produces 512-byte sectors only, while Reader also accepts 4096-byte ones.
constexpr std::uint32_t kWriteSectorBytes = 512;

enum EntryType : std::uint8_t { kUnused = 0, kStorage = 1, kStream = 2, kRoot = 5 };
enum Colour : std::uint8_t { kRed = 0, kBlack = 1 };

// Header field offsets.
constexpr std::size_t kOffMinorVersion = 24, kOffMajorVersion = 26, kOffByteOrder = 28,
                      kOffSectorShift = 30, kOffMiniSectorShift = 32, kOffFatCount = 44,
                      kOffFirstDirectory = 48, kOffMiniCutoff = 56, kOffFirstMiniFat = 60,
                      kOffMiniFatCount = 64, kOffFirstDifat = 68, kOffDifatCount = 72,
                      kOffHeaderFat = 76;
// Directory entry field offsets.
constexpr std::size_t kOffNameLength = 64, kOffType = 66, kOffColour = 67, kOffLeft = 68,
                      kOffRight = 72, kOffChild = 76, kOffClsid = 80, kOffState = 96,
                      kOffCreated = 100, kOffModified = 108, kOffStart = 116, kOffSize = 120;

// Integers are assembled byte by byte, lowest first, so neither the host's byte order nor the
// alignment of p matters: the bytes FE FF give 0xFFFE.
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t Get64(const std::uint8_t* p) {
  return Get32(p) | static_cast<std::uint64_t>(Get32(p + 4)) << 32;
}
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put64(std::uint8_t* p, std::uint64_t v) {
  Put32(p, static_cast<std::uint32_t>(v));
  Put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// Rounds up without forming a + b - 1, which could overflow: 512 / 512 gives 1, 513 / 512 gives 2,
// and 0 gives 0.
std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0); }

// Upper case of the code units our 8-bit names can hold (Latin-1); other units compare
// as they are.
char16_t Upper(char16_t c) {
  // Capitals sit 0x20 below their small letters in both ranges; 0xF7 is the division sign and has
  // no case.
  if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  // The micro sign and, below it, y with diaeresis have capitals outside Latin-1, so the fixed
  // distance does not work for them.
  if (c == 0xB5) return 0x039C;
  if (c == 0xFF) return 0x0178;
  return c;
}

// A file held in memory.
class MemorySource final : public Source {
 public:
  // Keeps a view and no copy, so the bytes must outlive this object.
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool Read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    // Comparing with the remaining length, not with offset + size, keeps a huge offset from
    // wrapping round. An empty read at the very end succeeds.
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Parses one file per object. Sectors are marked as used while the structures are loaded, so a
// sector claimed by two of them makes the parse fail.
class Reader {
 public:
  Reader(const Source& source, bool streamsOnDemand) : source_(source), onDemand_(streamsOnDemand) {}

  std::unique_ptr<Entry> Read() {
    if (!ReadHeader() || !LoadFat() || !LoadDirectory() || !LoadMiniStream()) return nullptr;
    return BuildTree();
  }

 private:
  static constexpr std::uint64_t kUntilEnd = ~std::uint64_t{0};

  bool ReadHeader() {
    if (source_.Size() < kHeaderBytes || !source_.Read(0, header_)) return false;
    const std::uint8_t* h = header_.data();
    if (!std::equal(kSignature.begin(), kSignature.end(), h)) return false;
    if (Get16(h + kOffByteOrder) != 0xFFFE) return false;
    const std::uint16_t major = Get16(h + kOffMajorVersion);
    const std::uint16_t shift = Get16(h + kOffSectorShift);
    // The version fixes the sector size: 1 << 9 = 512 bytes for version 3 and 1 << 12 = 4096 for
    // version 4. Other pairs are refused.
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) return false;
    if (Get16(h + kOffMiniSectorShift) != 6) return false;
    if (Get32(h + kOffMiniCutoff) != kMiniStreamCutoff) return false;
    version4_ = major == 4;
    sectorBytes_ = 1u << shift;
    // In version 4 the header takes up a full 4096-byte sector, so the file must be at least that
    // long. This also keeps the subtraction below from going under zero: 2100 bytes with 512-byte
    // sectors give (2100 - 512) / 512 = 3 sectors.
    if (source_.Size() < sectorBytes_) return false;
    // Sector 0 follows the header sector; a partial sector at the end holds nothing.
    sectorCount_ = (source_.Size() - sectorBytes_) / sectorBytes_;
    used_.assign(sectorCount_, false);
    sector_.resize(sectorBytes_);
    return true;
  }

  // The header sector comes first, so sector 2 of a 512-byte file starts at 512 + 2 * 512 = 1536.
  // The product is formed in 64 bits because it can exceed 32.
  std::uint64_t SectorOffset(std::uint32_t s) const {
    return sectorBytes_ + static_cast<std::uint64_t>(s) * sectorBytes_;
  }

  // Sector s (already claimed) in the one-sector buffer; null when it cannot be read.
  const std::uint8_t* LoadSector(std::uint32_t s) {
    // The buffer is shared, so the pointer is good only until the next call.
    return source_.Read(SectorOffset(s), sector_) ? sector_.data() : nullptr;
  }

  // Makes the caller the one owner of sector s; fails if s lies past the end of the file or is
  // already owned.
  bool Claim(std::uint32_t s) {
    if (s >= sectorCount_ || used_[s]) return false;
    used_[s] = true;
    return true;
  }

  bool LoadFat() {
    const std::uint8_t* h = header_.data();
    const std::uint32_t fatCount = Get32(h + kOffFatCount);
    const std::uint32_t difatCount = Get32(h + kOffDifatCount);
    // Neither table can have more sectors than the file. Checking this before reserve keeps a
    // corrupt count from asking for a huge allocation.
    if (fatCount > sectorCount_ || difatCount > sectorCount_) return false;

    std::vector<std::uint32_t> fatSectors;
    fatSectors.reserve(fatCount);
    for (std::uint32_t i = 0; i < std::min(fatCount, kHeaderFatSlots); ++i)
      fatSectors.push_back(Get32(h + kOffHeaderFat + 4 * i));
    // The last slot of a DIFAT sector links to the next one, which leaves 127 of 128 slots in a
    // 512-byte sector. With 200 FAT sectors, 109 come from the header and 91 from one DIFAT
    // sector.
    const std::uint32_t slotsPerDifat = sectorBytes_ / 4 - 1;
    std::uint32_t difat = Get32(h + kOffFirstDifat);
    for (std::uint32_t d = 0; d < difatCount && fatSectors.size() < fatCount; ++d) {
      if (!Claim(difat)) return false;
      const std::uint8_t* p = LoadSector(difat);
      if (!p) return false;
      for (std::uint32_t j = 0; j < slotsPerDifat && fatSectors.size() < fatCount; ++j)
        fatSectors.push_back(Get32(p + 4 * j));
      // Must be read while the buffer still holds this sector, as the next LoadSector overwrites
      // it.
      difat = Get32(p + 4 * slotsPerDifat);
    }
    if (fatSectors.size() < fatCount) return false;

    const std::uint32_t perSector = sectorBytes_ / 4;
    // fat_[s] will hold the sector that follows s in its chain, so the tables are joined in the
    // order listed.
    fat_.resize(static_cast<std::size_t>(fatCount) * perSector);
    for (std::uint32_t i = 0; i < fatCount; ++i) {
      if (!Claim(fatSectors[i])) return false;
      const std::uint8_t* p = LoadSector(fatSectors[i]);
      if (!p) return false;
      for (std::uint32_t j = 0; j < perSector; ++j) fat_[i * perSector + j] = Get32(p + 4 * j);
    }
    return true;
  }

  // Follows a FAT chain for `needed` sectors (or to its end), handing each to `take`.
  // A sector may belong to one chain only, which also catches loops.
  template <typename Take>
  bool WalkChain(std::uint32_t start, std::uint64_t needed, Take take) {
    // A chain longer than the file is refused before any sector is claimed.
    if (needed != kUntilEnd && needed > sectorCount_) return false;
    std::uint32_t s = start;
    for (std::uint64_t n = 0; n < needed; ++n) {
      // The end mark is accepted only when walking to the end. With a fixed count it fails the
      // range test below, so a chain that is too short is an error, while links beyond the count
      // are not looked at. A count of 0 succeeds without using start.
      if (s == kEndOfChain && needed == kUntilEnd) return true;
      if (s >= fat_.size() || !Claim(s) || !take(s)) return false;
      s = fat_[s];
    }
    return true;
  }

  // The chain's bytes, appended to out.
  bool ReadChain(std::uint32_t start, std::uint64_t needed, std::vector<std::uint8_t>& out) {
    // Reserves only for counts the file can hold; WalkChain refuses the others.
    if (needed != kUntilEnd && needed <= sectorCount_) out.reserve(out.size() + needed * sectorBytes_);
    return WalkChain(start, needed, [&](std::uint32_t s) {
      // Whole sectors are appended, so out can end in padding, which ReadStream cuts off.
      const std::size_t at = out.size();
      out.resize(at + sectorBytes_);
      return source_.Read(SectorOffset(s), std::span(out).subspan(at));
    });
  }

  bool LoadDirectory() {
    // The directory's length comes from its chain alone, so the chain is followed to its end mark.
    if (!ReadChain(Get32(header_.data() + kOffFirstDirectory), kUntilEnd, directory_)) return false;
    entryCount_ = directory_.size() / kEntryBytes;
    // Entry 0 must be the root, as its fields locate the mini stream and the top of the tree.
    return entryCount_ > 0 && EntryAt(0)[kOffType] == kRoot;
  }

  const std::uint8_t* EntryAt(std::uint64_t id) const {
    return directory_.data() + id * kEntryBytes;
  }

  std::uint64_t SizeOf(const std::uint8_t* e) const {
    // Version 3 writers may leave garbage in the high half.
    return version4_ ? Get64(e + kOffSize) : Get32(e + kOffSize);
  }

  bool LoadMiniStream() {
    const std::uint8_t* root = EntryAt(0);
    const std::uint64_t size = SizeOf(root);
    // No mini stream: miniSectorCount_ stays 0, so a small stream that has bytes fails later,
    // while an empty one still reads.
    if (size == 0) return true;
    if (!ReadChain(Get32(root + kOffStart), CeilDiv(size, sectorBytes_), miniStream_)) return false;
    // 100 bytes make 2 mini sectors. Sectors are multiples of 64 bytes and the chain was read
    // whole, so each counted mini sector lies fully inside miniStream_.
    miniSectorCount_ = CeilDiv(size, kMiniSectorBytes);
    miniUsed_.assign(miniSectorCount_, false);

    const std::uint8_t* h = header_.data();
    std::vector<std::uint8_t> bytes;
    if (!ReadChain(Get32(h + kOffFirstMiniFat), Get32(h + kOffMiniFatCount), bytes)) return false;
    miniFat_.resize(bytes.size() / 4);
    for (std::size_t i = 0; i < miniFat_.size(); ++i) miniFat_[i] = Get32(&bytes[4 * i]);
    return true;
  }

  // The counterpart of WalkChain for small streams: links come from miniFat_, bytes from
  // miniStream_, and miniUsed_ stops loops and sharing.
  bool ReadMiniChain(std::uint32_t start, std::uint64_t size, std::vector<std::uint8_t>& out) {
    const std::uint64_t needed = CeilDiv(size, kMiniSectorBytes);
    if (needed > miniSectorCount_) return false;
    out.reserve(needed * kMiniSectorBytes);
    std::uint32_t s = start;
    for (std::uint64_t n = 0; n < needed; ++n) {
      // A mini sector must exist in the stream and also have a link in the mini FAT, which can be
      // shorter.
      if (s >= miniSectorCount_ || s >= miniFat_.size() || miniUsed_[s]) return false;
      miniUsed_[s] = true;
      const std::uint8_t* p = miniStream_.data() + static_cast<std::size_t>(s) * kMiniSectorBytes;
      out.insert(out.end(), p, p + kMiniSectorBytes);
      s = miniFat_[s];
    }
    return true;
  }

  bool ReadStream(const std::uint8_t* e, Entry& stream) {
    const std::uint64_t size = SizeOf(e);
    const std::uint32_t start = Get32(e + kOffStart);
    if (size < kMiniStreamCutoff) {
      if (!ReadMiniChain(start, size, stream.data)) return false;
      // 100 bytes were read as two mini sectors, 128 bytes; the padding is cut off here.
      stream.data.resize(size);
      return true;
    }
    const std::uint64_t needed = CeilDiv(size, sectorBytes_);
    if (!onDemand_) {
      if (!ReadChain(start, needed, stream.data)) return false;
      stream.data.resize(size);
      return true;
    }
    // Only the chain is checked and kept; the bytes stay where they are.
    if (needed > sectorCount_) return false;
    stream.sectors.reserve(needed);
    if (!WalkChain(start, needed, [&](std::uint32_t s) {
          stream.sectors.push_back(s);
          return true;
        }))
      return false;
    // Tells ReadInFile to use the sector list; data stays empty.
    stream.inFile = true;
    stream.fileSize = size;
    stream.sectorBytes = sectorBytes_;
    return true;
  }

  static bool ReadName(const std::uint8_t* e, std::u16string& name) {
    // The length is in bytes and includes the terminating zero, so a two-letter name has 6. The
    // minimum of 4 excludes empty names, and an odd length cannot hold 16-bit units.
    const std::uint16_t bytes = Get16(e + kOffNameLength);
    if (bytes < 4 || bytes > 2 * (kMaxNameUnits + 1) || bytes % 2 != 0) return false;
    const std::size_t units = bytes / 2 - 1;
    for (std::size_t i = 0; i < units; ++i) {
      const char16_t c = Get16(e + 2 * i);
      // A zero inside the name would contradict its stated length.
      if (c == 0) return false;
      name.push_back(c);
    }
    return Get16(e + 2 * units) == 0;
  }

  static void ReadCommon(const std::uint8_t* e, Entry& entry) {
    std::memcpy(entry.clsid.data(), e + kOffClsid, entry.clsid.size());
    entry.stateBits = Get32(e + kOffState);
    entry.created = Get64(e + kOffCreated);
    entry.modified = Get64(e + kOffModified);
  }

  // Walks the sibling trees and child links from the root. Every entry is reached at most
  // once; a second visit means a cycle or a shared subtree.
  std::unique_ptr<Entry> BuildTree() {
    auto root = NewRoot();
    ReadCommon(EntryAt(0), *root);
    // One flag per directory entry, so the walk ends even if the links form a circle.
    std::vector<bool> visited(entryCount_, false);
    visited[0] = true;
    struct Pending {
      std::uint32_t id;
      Entry* parent;
      int depth;
    };
    // An explicit stack replaces recursion, so a long line of siblings cannot exhaust the call
    // stack. The root's children have depth 1.
    std::vector<Pending> pending{{Get32(EntryAt(0) + kOffChild), root.get(), 1}};
    while (!pending.empty()) {
      const Pending p = pending.back();
      pending.pop_back();
      if (p.id == kNoEntry) continue;
      if (p.id >= entryCount_ || visited[p.id]) return nullptr;
      visited[p.id] = true;
      const std::uint8_t* e = EntryAt(p.id);
      const std::uint8_t type = e[kOffType];
      if (type != kStorage && type != kStream) return nullptr;

      auto entry = std::make_unique<Entry>();
      entry->storage = type == kStorage;
      if (!ReadName(e, entry->name)) return nullptr;
      ReadCommon(e, *entry);
      if (entry->storage) {
        // The last permitted depth can hold streams but no storage.
        if (p.depth >= kMaxStorageDepth) return nullptr;
        // The raw pointer stays good when the entry moves into its parent's map below, as moving a
        // unique_ptr leaves the object where it is.
        pending.push_back({Get32(e + kOffChild), entry.get(), p.depth + 1});
      } else {
        // A stream must not have children, and its data is read or checked right away.
        if (Get32(e + kOffChild) != kNoEntry || !ReadStream(e, *entry)) return nullptr;
      }
      // Siblings share parent and depth; only a child link leads one level down.
      pending.push_back({Get32(e + kOffLeft), p.parent, p.depth});
      pending.push_back({Get32(e + kOffRight), p.parent, p.depth});
      // The key is copied before entry is moved away. If the parent's map already holds that name,
      // emplace inserts nothing and the file is refused.
      std::u16string key = entry->name;
      if (!p.parent->children.emplace(std::move(key), std::move(entry)).second) return nullptr;
    }
    return root;
  }

  // Held by reference, so the source must live until Read returns.
  const Source& source_;
  const bool onDemand_;
  std::array<std::uint8_t, kHeaderBytes> header_{};
  std::vector<std::uint8_t> sector_;
  bool version4_ = false;
  std::uint32_t sectorBytes_ = 0;
  std::uint64_t sectorCount_ = 0;
  // One flag per sector, shared by the DIFAT, the FAT, the directory, the mini stream, the mini
  // FAT and the large streams.
  std::vector<bool> used_;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint8_t> directory_;
  std::uint64_t entryCount_ = 0;
  std::vector<std::uint8_t> miniStream_;
  std::uint64_t miniSectorCount_ = 0;
  std::vector<bool> miniUsed_;
  std::vector<std::uint32_t> miniFat_;
};

// Builds one file per object. The entries are borrowed, so the tree must stay unchanged during
// Write.
class Writer {
 public:
  std::vector<std::uint8_t> Write(const Entry& root) {
    // The root takes number 0, where WriteDirectory expects it.
    records_.push_back({&root});
    AddChildren(0);
    PlaceStreams();
    Layout();
    // One more sector is needed for the header. The zero fill provides the padding of streams, the
    // terminators of names and the fields not written later.
    out_.assign(static_cast<std::size_t>(totalSectors_ + 1) * kWriteSectorBytes, 0);
    WriteHeader();
    // Has to come before WriteDirectory and WriteStreams, which use the first sectors assigned
    // here.
    WriteFat();
    WriteDirectory();
    WriteStreams();
    // out_ is a member, so without std::move it would be copied.
    return std::move(out_);
  }

 private:
  // The links are indexes into records_, which equal the entry numbers in the file.
  struct Record {
    const Entry* entry;
    std::uint32_t left = kNoEntry, right = kNoEntry, child = kNoEntry;
    Colour colour = kBlack;
    std::uint32_t start = kEndOfChain;  // first sector (or mini sector)
    bool mini = false;
  };

  // Children get consecutive entry numbers in name order; the balanced tree over them is
  // red-black with every node of an incomplete last level red, all others black, so all
  // paths hold the same number of black nodes and no red node has a red child.
  void AddChildren(std::uint32_t id) {
    // A reference to the Entry, not to the Record, since the push_back calls below can move the
    // records.
    const Entry& storage = *records_[id].entry;
    if (storage.children.empty()) return;
    const auto first = static_cast<std::uint32_t>(records_.size());
    for (const auto& [name, child] : storage.children) records_.push_back({child.get()});
    const auto count = static_cast<std::uint32_t>(storage.children.size());
    int lastLevel = 0;
    while ((std::uint64_t{2} << lastLevel) <= count) ++lastLevel;  // floor(log2(count))
    // True when count + 1 is a power of two, as with 7 (8 & 7 = 0); the last level is then
    // complete and all nodes are black. With 5 children lastLevel is 2, so the nodes at depth 2
    // are red.
    const bool full = ((count + 1) & count) == 0;
    records_[id].child = Link(first, first + count, 0, full ? -1 : lastLevel);
    // Runs after all children are numbered, so that siblings stay consecutive.
    for (std::uint32_t c = first; c < first + count; ++c)
      if (records_[c].entry->storage) AddChildren(c);
  }

  std::uint32_t Link(std::uint32_t lo, std::uint32_t hi, int depth, int redLevel) {
    if (lo >= hi) return kNoEntry;
    // The middle becomes the parent, so name order is kept left and right. For entries 0 to 4 the
    // top is 2, its children are 1 and 4, and below them hang 0 and 3, both red.
    const std::uint32_t mid = lo + (hi - lo) / 2;
    records_[mid].colour = depth == redLevel ? kRed : kBlack;
    records_[mid].left = Link(lo, mid, depth + 1, redLevel);
    records_[mid].right = Link(mid + 1, hi, depth + 1, redLevel);
    return mid;
  }

  void PlaceStreams() {
    for (Record& r : records_) {
      // Empty streams take no space and keep kEndOfChain as their start.
      if (r.entry->storage || r.entry->data.empty()) continue;
      const std::uint64_t size = r.entry->data.size();
      r.mini = size < kMiniStreamCutoff;
      if (r.mini) {
        // Small streams get their place at once: 100 and then 64 bytes start at mini sectors 0 and
        // 2 and bring the total to 3. Large ones are just counted, and WriteFat places them.
        r.start = static_cast<std::uint32_t>(miniSectors_);
        miniSectors_ += CeilDiv(size, kMiniSectorBytes);
      } else {
        streamSectors_ += CeilDiv(size, kWriteSectorBytes);
      }
    }
  }

  void Layout() {
    constexpr std::uint64_t perSector = kWriteSectorBytes / 4;
    directorySectors_ = CeilDiv(records_.size(), kWriteSectorBytes / kEntryBytes);
    miniFatSectors_ = CeilDiv(miniSectors_, perSector);
    miniStreamSectors_ = CeilDiv(miniSectors_ * kMiniSectorBytes, kWriteSectorBytes);
    const std::uint64_t data =
        directorySectors_ + miniFatSectors_ + miniStreamSectors_ + streamSectors_;
    // The FAT must also describe its own sectors and those of the DIFAT.
    for (;;) {
      // Starts from zero and repeats until the counts hold. With 128 data sectors the first round
      // gives 1 FAT sector, the second needs room for 129 entries and gives 2, and the third
      // confirms 2.
      const std::uint64_t fat = CeilDiv(data + fatSectors_ + difatSectors_, perSector);
      const std::uint64_t difat =
          fat > kHeaderFatSlots ? CeilDiv(fat - kHeaderFatSlots, perSector - 1) : 0;
      if (fat == fatSectors_ && difat == difatSectors_) break;
      fatSectors_ = fat;
      difatSectors_ = difat;
    }
    totalSectors_ = data + fatSectors_ + difatSectors_;
    fat_.assign(fatSectors_ * perSector, kFreeSector);
  }

  // Marks `count` sectors from `start` as one chain and returns its first sector.
  std::uint32_t Chain(std::uint64_t& next, std::uint64_t count, std::uint32_t mark = 0) {
    // next is the first unassigned sector and moves past the chain. With next 3 and count 3,
    // sectors 3 and 4 point to 4 and 5, sector 5 gets the end mark, 3 is returned and next is 6. A
    // nonzero mark is written to all the sectors in place of links.
    const auto start = static_cast<std::uint32_t>(next);
    for (std::uint64_t i = 0; i < count; ++i, ++next)
      fat_[next] =
          mark ? mark : (i + 1 == count ? kEndOfChain : static_cast<std::uint32_t>(next + 1));
    // An empty region has no first sector, so the end mark stands in for it.
    return count ? start : kEndOfChain;
  }

  // Skips the header sector, so sector 0 is at byte 512 of out_.
  std::uint8_t* SectorPtr(std::uint32_t s) {
    return out_.data() + (static_cast<std::size_t>(s) + 1) * kWriteSectorBytes;
  }

  void WriteHeader() {
    // The first sectors of the directory, mini FAT and DIFAT are not known yet; WriteFat fills
    // them in.
    std::uint8_t* h = out_.data();
    std::copy(kSignature.begin(), kSignature.end(), h);
    Put16(h + kOffMinorVersion, 0x003E);
    Put16(h + kOffMajorVersion, 3);
    Put16(h + kOffByteOrder, 0xFFFE);
    Put16(h + kOffSectorShift, 9);
    Put16(h + kOffMiniSectorShift, 6);
    Put32(h + kOffFatCount, static_cast<std::uint32_t>(fatSectors_));
    Put32(h + kOffMiniCutoff, kMiniStreamCutoff);
    Put32(h + kOffMiniFatCount, static_cast<std::uint32_t>(miniFatSectors_));
    Put32(h + kOffDifatCount, static_cast<std::uint32_t>(difatSectors_));
    for (std::uint32_t i = 0; i < kHeaderFatSlots; ++i)
      Put32(h + kOffHeaderFat + 4 * i, i < fatSectors_ ? i : kFreeSector);
  }

  void WriteFat() {
    // The order of the Chain calls is the layout of the file. The FAT must stay first, because the
    // header's slots and the loop that stores fat_ take FAT sector i to be sector i.
    std::uint64_t next = 0;
    Chain(next, fatSectors_, kFatSector);
    const std::uint32_t firstDifat = Chain(next, difatSectors_, kDifatSector);
    Put32(out_.data() + kOffFirstDifat, firstDifat);
    // DIFAT sectors list the FAT sectors past the header's 109, the last slot linking on.
    constexpr std::uint32_t slots = kWriteSectorBytes / 4 - 1;
    for (std::uint64_t d = 0; d < difatSectors_; ++d) {
      std::uint8_t* p = SectorPtr(static_cast<std::uint32_t>(firstDifat + d));
      for (std::uint32_t j = 0; j < slots; ++j) {
        // The first slot of the second DIFAT sector stands for FAT sector 109 + 127 = 236.
        const std::uint64_t fat = kHeaderFatSlots + d * slots + j;
        Put32(p + 4 * j, fat < fatSectors_ ? static_cast<std::uint32_t>(fat) : kFreeSector);
      }
      Put32(p + 4 * slots,
            d + 1 < difatSectors_ ? static_cast<std::uint32_t>(firstDifat + d + 1) : kEndOfChain);
    }

    firstDirectory_ = Chain(next, directorySectors_);
    firstMiniFat_ = Chain(next, miniFatSectors_);
    firstMiniStream_ = Chain(next, miniStreamSectors_);
    for (Record& r : records_) {
      if (r.entry->storage || r.entry->data.empty() || r.mini) continue;
      r.start = Chain(next, CeilDiv(r.entry->data.size(), kWriteSectorBytes));
    }
    Put32(out_.data() + kOffFirstDirectory, firstDirectory_);
    Put32(out_.data() + kOffFirstMiniFat, firstMiniFat_);

    // FAT sectors are the first ones of the file.
    for (std::size_t i = 0; i < fat_.size(); ++i)
      Put32(SectorPtr(static_cast<std::uint32_t>(i / 128)) + 4 * (i % 128), fat_[i]);
  }

  void WriteDirectory() {
    std::uint8_t* dir = SectorPtr(firstDirectory_);
    // Fills whole sectors, four entries each: 5 records give 8 slots, and the last 3 keep type 0
    // and empty links.
    const std::size_t slots = directorySectors_ * (kWriteSectorBytes / kEntryBytes);
    for (std::size_t id = 0; id < slots; ++id) {
      std::uint8_t* e = dir + id * kEntryBytes;
      Put32(e + kOffLeft, kNoEntry);
      Put32(e + kOffRight, kNoEntry);
      Put32(e + kOffChild, kNoEntry);
      if (id >= records_.size()) continue;
      const Record& r = records_[id];
      const Entry& entry = *r.entry;
      const std::u16string name = id == 0 ? std::u16string(u"Root Entry") : entry.name;
      for (std::size_t i = 0; i < name.size(); ++i) Put16(e + 2 * i, name[i]);
      // Counts bytes and includes the terminator, as ReadName expects: "ab" gives 6.
      Put16(e + kOffNameLength, static_cast<std::uint16_t>(2 * (name.size() + 1)));
      e[kOffType] = id == 0 ? kRoot : entry.storage ? kStorage : kStream;
      e[kOffColour] = r.colour;
      Put32(e + kOffLeft, r.left);
      Put32(e + kOffRight, r.right);
      Put32(e + kOffChild, r.child);
      std::copy(entry.clsid.begin(), entry.clsid.end(), e + kOffClsid);
      Put32(e + kOffState, entry.stateBits);
      if (id == 0) {
        // The root's creation time lives on the file itself; its start and size are
        // those of the mini stream.
        Put64(e + kOffModified, entry.modified);
        Put32(e + kOffStart, firstMiniStream_);
        // The size covers whole mini sectors, so small streams are counted with their padding.
        Put64(e + kOffSize, miniSectors_ * kMiniSectorBytes);
      } else if (entry.storage) {
        Put64(e + kOffCreated, entry.created);
        Put64(e + kOffModified, entry.modified);
      } else {
        // Streams get no times, so those fields stay zero.
        Put32(e + kOffStart, r.start);
        Put64(e + kOffSize, entry.data.size());
      }
    }
  }

  void WriteStreams() {
    // Mini sectors past the last stream stay marked as free.
    std::vector<std::uint32_t> miniFat(miniFatSectors_ * (kWriteSectorBytes / 4), kFreeSector);
    // Without small streams there is no mini stream, and the pointer is not used.
    std::uint8_t* miniStream = miniStreamSectors_ ? SectorPtr(firstMiniStream_) : nullptr;
    for (const Record& r : records_) {
      const std::vector<std::uint8_t>& data = r.entry->data;
      if (r.entry->storage || data.empty()) continue;
      if (r.mini) {
        const std::uint64_t count = CeilDiv(data.size(), kMiniSectorBytes);
        for (std::uint64_t i = 0; i < count; ++i)
          miniFat[r.start + i] =
              i + 1 == count ? kEndOfChain : static_cast<std::uint32_t>(r.start + i + 1);
        std::copy(data.begin(), data.end(), miniStream + std::size_t{r.start} * kMiniSectorBytes);
      } else {
        // Chain gave the stream consecutive sectors, so a single copy is enough.
        std::copy(data.begin(), data.end(), SectorPtr(r.start));
      }
    }
    for (std::size_t i = 0; i < miniFat.size(); ++i)
      Put32(SectorPtr(firstMiniFat_) + 4 * i, miniFat[i]);
  }

  std::vector<Record> records_;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint8_t> out_;
  std::uint64_t miniSectors_ = 0, streamSectors_ = 0;
  std::uint64_t directorySectors_ = 0, miniFatSectors_ = 0, miniStreamSectors_ = 0;
  std::uint64_t fatSectors_ = 0, difatSectors_ = 0, totalSectors_ = 0;
  std::uint32_t firstDirectory_ = kEndOfChain, firstMiniFat_ = kEndOfChain,
                firstMiniStream_ = kEndOfChain;
};

}  // namespace

// A shorter name sorts first whatever its letters, so "zz" comes before "abc"; names of equal
// length are compared unit by unit in upper case.
int CompareNames(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char16_t ua = Upper(a[i]), ub = Upper(b[i]);
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  return 0;
}

std::unique_ptr<Entry> NewRoot() {
  auto root = std::make_unique<Entry>();
  root->storage = true;
  root->name = u"Root Entry";
  return root;
}

// The temporary source lives until Parse returns. That is enough, as without streamsOnDemand all
// bytes are copied into the entries.
std::unique_ptr<Entry> Parse(std::span<const std::uint8_t> file) { return Parse(MemorySource(file), false); }

// With streamsOnDemand the entries keep no link to the source, so ReadInFile must be given one
// with the same contents.
std::unique_ptr<Entry> Parse(const Source& source, bool streamsOnDemand) {
  return Reader(source, streamsOnDemand).Read();
}

// Reads a byte range of a stream parsed on demand. If a later sector fails, out may already be
// partly filled.
bool ReadInFile(const Source& source, const Entry& stream, std::uint64_t at, std::span<std::uint8_t> out) {
  const std::uint64_t sectorBytes = stream.sectorBytes;
  if (!stream.inFile || sectorBytes == 0 || at > stream.fileSize || out.size() > stream.fileSize - at) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    const std::uint64_t position = at + done;
    std::size_t index = static_cast<std::size_t>(position / sectorBytes);
    // The 1 skips the header sector. Take 512-byte sectors {4, 5, 9}, at 500 and 600 bytes wanted:
    // the first read starts at 512 * 5 + 500 = 3060.
    const std::uint64_t offset = sectorBytes * (1 + std::uint64_t{stream.sectors[index]}) + position % sectorBytes;
    // The first run ends at the sector's edge, 12 bytes in that example. Sector 5 follows 4 and
    // adds 512, 9 does not follow, so 524 bytes are read together and the last 76 from offset
    // 5120.
    std::uint64_t run = std::min<std::uint64_t>(out.size() - done, sectorBytes - position % sectorBytes);
    // Sectors that follow each other in the file are read in one go.
    while (done + run < out.size() && index + 1 < stream.sectors.size() &&
           stream.sectors[index + 1] == stream.sectors[index] + 1) {
      ++index;
      run += std::min<std::uint64_t>(out.size() - done - run, sectorBytes);
    }
    if (!source.Read(offset, out.subspan(done, static_cast<std::size_t>(run)))) return false;
    done += static_cast<std::size_t>(run);
  }
  return true;
}

// Only the bytes in Entry::data are written; sectors and fileSize are not consulted.
std::vector<std::uint8_t> Serialize(const Entry& root) { return Writer().Write(root); }

}  // namespace cfb
