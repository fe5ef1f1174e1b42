// Files as the game and its tools reach them, each concern written once: reading (never
// blocking on whatever stands under a name, regular files only, a size bound for each kind
// of file), writing (the atomic replace), and where the game's data files are looked up.
//
// Every failure comes with one line for people, naming the file and what is wrong with it
// ("Flakton.tpk is a directory, not a file"); callers print it or build on it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

// ---------------------------------------------------------------------------------------
// Reading.

// A regular file open for reading. Reads are positioned and checked, and nothing is
// mapped: a file that another program shortens while it is open, or a disk that fails,
// gives a failed read, never a fault.
class ReadableFile {
 public:
  ReadableFile() = default;
  ~ReadableFile() { Close(); }
  ReadableFile(ReadableFile&& other) noexcept;
  ReadableFile& operator=(ReadableFile&& other) noexcept;
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;

  // Opens without blocking (a pipe or a device under the name cannot hold the program
  // up) and keeps the file only when it is a regular file of at most maxBytes.
  // E_NOTFOUND when nothing has that name, E_ACCESSDENIED when it may not be read,
  // E_FAIL for anything else; problem gets the line.
  HRESULT Open(const std::string& path, std::uint64_t maxBytes, std::string* problem = nullptr);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The size when it was opened.
  std::uint64_t Size() const { return size_; }
  const std::string& Path() const { return path_; }

  // Exactly out.size() bytes from offset; false when the file no longer holds them or
  // the read fails (problem gets the line).
  bool ReadAt(std::uint64_t offset, std::span<std::byte> out, std::string* problem = nullptr) const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string path_;
};

// The whole file, through ReadableFile. The bytes are left empty on failure.
HRESULT ReadWholeFile(const std::string& path, std::uint64_t maxBytes, std::vector<std::byte>& bytes,
                      std::string* problem = nullptr);
HRESULT ReadWholeFile(const std::string& path, std::uint64_t maxBytes, std::string& text,
                      std::string* problem = nullptr);

// True when the file is a regular file holding exactly these bytes (the build's generators
// leave such a file, and its time stamp, alone).
bool FileHoldsExactly(const std::string& path, std::span<const std::byte> bytes);

// For descriptors opened elsewhere (the store opens and locks its own): the checks of
// ReadableFile::Open on an open descriptor, giving its size, and its positioned read.
HRESULT CheckReadable(int fd, const std::string& path, std::uint64_t maxBytes, std::uint64_t& size,
                      std::string* problem = nullptr);
bool ReadExactlyAt(int fd, const std::string& path, std::uint64_t offset, std::span<std::byte> out,
                   std::string* problem = nullptr);

// ---------------------------------------------------------------------------------------
// Writing.

struct ReplaceOptions {
  static constexpr std::uint64_t kNoTail = std::numeric_limits<std::uint64_t>::max();
  // The old file's bytes from this offset on are kept after the new ones (the settings
  // file keeps what a longer file holds beyond its values). The old file is read as
  // ReadableFile reads, with this bound.
  std::uint64_t keepTailFrom = kNoTail;
  std::uint64_t maxOldFileBytes = std::numeric_limits<std::uint64_t>::max();
  // Where no new file can be made beside the old one (a folder the program may not write
  // in), the old file is rewritten in place rather than left as it was.
  bool inPlaceWhenFolderIsReadOnly = false;
};

// Makes `bytes` the whole content of the file `path`.
// - A symbolic link is followed to its target, which takes the place of `path` below.
// - A name that does not exist or holds a regular file is replaced atomically: a new file
//   "NAME.new" is written beside it, synced, and renamed over it, so a reader sees the old
//   file or the new one, never a mixture. It keeps the old file's permissions and is
//   locked (flock) until it has taken the name. A "NAME.new" left by an interrupted write
//   is removed first; one that another writer holds makes this write fail.
// - Anything else (a device, a pipe) is written into, as any program writing to it does:
//   never renamed over. A directory and a pipe that no one reads are refused.
// E_ACCESSDENIED for an existing file the user may not write (it is left alone), E_FAIL
// for every other failure; problem gets the line. A failure leaves the old file whole.
HRESULT WriteFileReplacing(const std::string& path, std::span<const std::byte> bytes,
                           const ReplaceOptions& options = {}, std::string* problem = nullptr);

// Flushes standard output. False, with the line in problem, when anything written to it
// was lost (a full disk, a closed pipe): tools then fail instead of reporting success.
bool FinishStandardOutput(std::string* problem);

// ---------------------------------------------------------------------------------------
// Where the game's data files are.

// The folder the build or the installation put the game's packs and data in.
std::string DataDirectory();

// Where the data file `name` is looked for, in order: an absolute name as it stands; a
// relative one in the working directory, then in the data folder.
std::vector<std::string> DataFileCandidates(const std::string& name);

// Takes one candidate: S_OK when it took the file, E_NOTFOUND when there is no such file,
// any other failure (with the line in problem) when the file is there but unusable.
using DataFileOpener = std::function<HRESULT(const std::string& path, std::string& problem)>;

// Tries the candidates in order until one is taken. A file that is there but unusable is
// reported on standard error when there is another to try (each such line once per run).
// S_OK when one was taken; E_NOTFOUND when none was there; otherwise the last failure,
// with its line in problem, for the caller to report.
HRESULT OpenFirstUsable(std::span<const std::string> candidates, const DataFileOpener& open,
                        std::string* problem = nullptr);
// The same over DataFileCandidates(name); when none is there, problem says where it was
// looked for.
HRESULT OpenDataFile(const std::string& name, const DataFileOpener& open, std::string* problem = nullptr);
