// The compound-file store: files of storages and streams (the Compound File Binary
// format) through which the mesh pack, the mission pack and the high scores are read and
// written. Every failure is a null handle; nothing is reported.
//
// A file is read whole into memory when opened and written back, replacing the old file
// in one rename, when its root storage is closed. A file opened for writing is exclusive:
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

struct StoreStorage;  // a root storage or a sub-storage
struct StoreStream;

// Creates the file, replacing one that exists, with an empty root storage.
StoreStorage* StoreCreateFile(const std::string& fileName);
// Opens an existing file for reading and writing. Null when the file is missing,
// damaged, not writable or already open.
StoreStorage* StoreOpenFile(const std::string& fileName);
// Opens an existing file for reading only; writes and creations through it fail.
StoreStorage* StoreOpenFileReadOnly(const std::string& fileName);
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
