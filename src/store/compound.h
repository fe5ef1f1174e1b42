// The compound-file store: files of storages and streams (the Compound File Binary
// format) through which the mesh pack, the mission pack and the high scores are read and
// written. Every failure is a null handle; the opens that read a file can also say why.
//
// A file is read whole into memory when opened and written back, replacing the old file
// in one rename, when its root storage is closed (a file opened on demand is the
// exception: it is read a stream at a time). A file opened for writing is exclusive:
// no second open succeeds, in this process or another, until its root is closed. A file
// opened read-only may be opened read-only any number of times at once.
//
// Names are 8-bit text, one character per byte. Element names compare without regard
// to case; stream names longer than 31 characters are refused, sub-storage names are cut
// to their first 31 characters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

struct StoreStorage;  // a root storage or a sub-storage
struct StoreStream;

// Creates the file, replacing one that exists, with an empty root storage.
StoreStorage* StoreCreateFile(const std::string& fileName);
// Opens an existing file for reading and writing. Null when the file is missing,
// damaged, not writable or already open.
StoreStorage* StoreOpenFile(const std::string& fileName);
// Why an open that reads a file failed: E_NOTFOUND when there is no such file,
// E_ACCESSDENIED when it is in use by a writer or may not be read, E_FAIL when it is not a
// regular file, is too large or is damaged; the problem line names the file.
struct StoreOpenError {
  HRESULT code = S_OK;
  std::string problem;
};

// Opens an existing file for reading only; writes and creations through it fail.
StoreStorage* StoreOpenFileReadOnly(const std::string& fileName, StoreOpenError* why = nullptr);
// For a big pack read a piece at a time (the mesh pack): opens an existing file for reading
// only, takes no lock, and keeps in memory only its directory, its allocation tables and
// its streams under 4096 bytes. Longer streams are read from the file when they are read,
// with positioned reads of checked sizes, so the file is never held whole; a file that
// shrinks while it is open makes those reads come up short, never a fault.
StoreStorage* StoreOpenFileOnDemand(const std::string& fileName, StoreOpenError* why = nullptr);
// Reads a compound file held in memory, read-only; the bytes are copied.
StoreStorage* StoreOpenBytes(std::span<const std::byte> bytes);

// Creates a sub-storage, replacing an element of that name.
StoreStorage* StoreCreateStorage(StoreStorage* parent, std::string_view name);
StoreStorage* StoreOpenStorage(StoreStorage* parent, std::string_view name);
StoreStream* StoreOpenStream(StoreStorage* storage, std::string_view name);
// Opens the stream, or creates it empty when there is none of that name.
StoreStream* StoreOpenOrCreateStream(StoreStorage* storage, std::string_view name);

// Reads or writes at the stream's position (0 when opened) and moves it on. Returns the
// number of bytes moved; a short read leaves the rest of the buffer untouched.
std::size_t StoreRead(StoreStream* stream, void* buffer, std::size_t count);
std::size_t StoreWrite(StoreStream* stream, const void* buffer, std::size_t count);
std::uint64_t StoreStreamSize(const StoreStream* stream);

// Release the handle and set it to null. Closing a root writes its file when anything
// in it changed; handles still open inside it fail from then on.
void StoreCloseStream(StoreStream*& stream);
void StoreCloseStorage(StoreStorage*& storage);

struct StoreElement {
  std::string name;  // characters beyond 8 bits read as '?'
  bool storage = false;
  std::uint64_t size = 0;  // bytes of a stream
};
// The elements of a storage in the format's name order.
std::vector<StoreElement> StoreList(const StoreStorage* storage);

// Holds the handles of one walk into a file and closes them when it goes: the stream
// first, then the storages inner to outer, so an early return leaks nothing.
class StoreHandles {
 public:
  StoreHandles() = default;
  StoreHandles(const StoreHandles&) = delete;
  StoreHandles& operator=(const StoreHandles&) = delete;
  ~StoreHandles();
  // Keeps the storage when it opened; returns it either way.
  StoreStorage* Add(StoreStorage* storage);
  // Opens the sub-storage of `root` and the stream in it into this holder. False when
  // either is missing.
  bool OpenStream(StoreStorage* root, std::string_view storageName, std::string_view streamName);

  StoreStream* stream = nullptr;

 private:
  std::vector<StoreStorage*> storages_;
};

// The packs (mesh pack, mission pack) keep their items as the streams of one sub-storage,
// each stream a byte count (4 bytes, little-endian) and then that many bytes.

// A name the packs accept for a stream: 1 to 31 printable ASCII characters other than
// / \ : !, so that letter case folds simply.
bool StorePlainStreamName(std::string_view name);
// The name with a-z made upper case: two plain names that give the same are one element.
std::string StoreUpperAscii(std::string_view name);
// The names of the streams (not sub-storages) of the storage `storageName` of the file,
// opened read-only. False when the file or the storage does not open.
bool StoreListStreams(const std::string& fileName, std::string_view storageName,
                      std::vector<std::string>& names);
// Reads the byte count at the stream's start. False when it is short or counts more than
// the stream holds after it.
bool StoreReadCount(StoreStream* stream, std::uint32_t& count);
bool StoreWriteCount(StoreStream* stream, std::uint32_t count);
