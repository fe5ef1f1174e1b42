// Reading, the atomic replace, standard output and the data lookup.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

namespace {

// The text is copied into a string at once, because strerror may reuse its buffer on the next
// call.
std::string Reason(int error) { return std::strerror(error); }

// What stands under a name when it is not a regular file.
std::string NotAFile(const std::string& path, mode_t mode) {
  if (S_ISDIR(mode)) return path + " is a directory, not a file";
  if (S_ISFIFO(mode)) return path + " is a pipe, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return path + " is a device, not a file";
  if (S_ISSOCK(mode)) return path + " is a socket, not a file";
  return path + " is not a regular file";
}

// Callers pass a null problem when they want no text, so every message goes through here.
void Set(std::string* problem, std::string text) {
  if (problem) *problem = std::move(text);
}

// Takes the error as an argument because building strings and closing descriptors may change
// errno. ENOTDIR counts as absence too: for "a.txt/b" with a.txt a plain file, nothing can have
// that name. E_NOTFOUND matters to OpenFirstUsable, which passes over such a candidate without a
// word.
HRESULT OpenFailure(int error, const std::string& path, std::string* problem) {
  if (error == ENOENT || error == ENOTDIR) {
    Set(problem, path + " does not exist");
    return E_NOTFOUND;
  }
  Set(problem, "cannot open " + path + ": " + Reason(error));
  return error == EACCES || error == EPERM ? E_ACCESSDENIED : E_FAIL;
}

// A write may take fewer bytes than asked, so the loop goes on from where the last one stopped: of
// 10 bytes with 4 taken, the next call offers 6 from offset 4. On false, errno holds the reason,
// and callers read it straight away.
bool WriteAll(int fd, const std::byte* data, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, data + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write of 0 bytes sets no errno, so one is supplied; otherwise the loop would spin or the
    // message would give a stale reason.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// "dir/" of "dir/name", "" for a bare name.
std::string FolderOf(const std::string& path) {
  // The slash stays on, so a name can be appended directly: "a/b/c" gives "a/b/", "/c" gives "/",
  // and "c" gives an empty string.
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows symbolic links to the name that is finally written: the link itself is never
// replaced. A dangling link gives the name its target would have.
bool FollowLinks(std::string& path, std::string* problem) {
  // Each turn resolves one link in the last part of the path; the bound ends a ring of links. A
  // failing lstat also counts as done, since WriteFileReplacing then calls stat on the name and
  // reports what is wrong.
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    // One byte more than the link's stated length, so a full buffer shows that the target grew
    // after lstat and may be cut off. Where the length is given as 0, the buffer is 256 bytes.
    std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
      Set(problem, "cannot follow the link " + path);
      return false;
    }
    const std::string to(target.data(), static_cast<std::size_t>(n));
    // A relative target counts from the link's own folder, not the working directory: "cfg/a"
    // pointing to "b" becomes "cfg/b".
    path = to.front() == '/' ? to : FolderOf(path) + to;
  }
  Set(problem, "cannot write " + path + ": " + Reason(ELOOP));
  return false;
}

// Device and inode together identify a file, so this tells whether the name still leads to the
// open descriptor. lstat keeps a link put under the name from passing for the file it points to.
bool SameFile(int fd, const std::string& path) {
  struct stat byFd, byName;
  return ::fstat(fd, &byFd) == 0 && ::lstat(path.c_str(), &byName) == 0 && byFd.st_dev == byName.st_dev &&
         byFd.st_ino == byName.st_ino;
}

// Makes "NAME.new" afresh (so with the permissions of any new file) and locks it. A regular one that no writer holds is what an
// interrupted write left: it is removed first. Anything else under that name (a link, a
// pipe) is ours to clear as well. -1 with errno set when it cannot be made; EWOULDBLOCK
// when another writer holds it.
int CreateLockedTemporary(const std::string& temp) {
  // Other writers may make, remove or rename the same name between any two calls here. Each such
  // change costs one attempt and the loop starts over from what is there now.
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // Between open and flock another writer can take the new, still unlocked file for a leftover
      // and remove it. Only a file that is both locked and still under its name is handed out; the
      // lock lasts until the caller closes the descriptor.
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, temp)) return fd;
      ::close(fd);
      continue;
    }
    if (errno != EEXIST) return -1;
    struct stat info;
    if (::lstat(temp.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      errno = EISDIR;
      return -1;
    }
    if (!S_ISREG(info.st_mode)) {
      ::unlink(temp.c_str());
      continue;
    }
    // O_NONBLOCK and O_NOFOLLOW repeat the caution of the check above, as the name may have become
    // a pipe or a link since lstat.
    fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;
      return -1;
    }
    // A live writer keeps its lock until its file is renamed, so a refused lock means the file is
    // in use. errno is set after close, which could change it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      errno = EWOULDBLOCK;
      return -1;
    }
    // By the time the lock is granted, the former holder may have renamed its file into place and
    // another writer made a new one. Without the comparison, that writer's file would be removed.
    if (SameFile(fd, temp)) ::unlink(temp.c_str());
    ::close(fd);
  }
  // On Linux EAGAIN and EWOULDBLOCK are the same number, so WriteFileReplacing treats running out
  // of attempts like a name held by another writer.
  errno = EAGAIN;
  return -1;
}

// The old file's bytes from `from` on, appended to out.
bool CopyTail(const std::string& oldPath, std::uint64_t from, std::uint64_t maxBytes, int out,
              std::string* problem) {
  ReadableFile old;
  const HRESULT hr = old.Open(oldPath, maxBytes, problem);
  // No old file means no tail to keep, which is a success.
  if (hr == E_NOTFOUND) return true;
  if (FAILED(hr)) return false;
  std::vector<std::byte> chunk(64 * 1024);
  // Copies in pieces of at most 65536 bytes. With from = 100 and an old file of 150000 bytes, the
  // pieces are 65536, 65536 and 18828. An old file that ends at or before from adds nothing.
  for (std::uint64_t at = from; at < old.Size();) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), old.Size() - at));
    if (!old.ReadAt(at, std::span(chunk).first(n), problem)) return false;
    if (!WriteAll(out, chunk.data(), n)) {
      Set(problem, "cannot write " + oldPath + ": " + Reason(errno));
      return false;
    }
    at += n;
  }
  return true;
}

// Where no new file can be made: the old file itself is rewritten.
HRESULT RewriteInPlace(const std::string& path, std::span<const std::byte> bytes, std::string* problem) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Called for its message alone: the caller gets E_FAIL whatever the reason.
    OpenFailure(errno, path, problem);
    return E_FAIL;
  }
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
  if (!ok) Set(problem, "cannot write " + path + ": " + Reason(errno));
  ::close(fd);
  return ok ? S_OK : E_FAIL;
}

// Devices and pipes take the bytes as they come; there is nothing to replace.
HRESULT WriteInto(const std::string& path, std::span<const std::byte> bytes, std::string* problem) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Opening a pipe for writing with O_NONBLOCK fails with ENXIO when it has no reader, where a
    // plain open would wait for one.
    if (errno == ENXIO) {
      Set(problem, "cannot write " + path + ": it is a pipe that no program reads from");
      return E_FAIL;
    }
    const HRESULT hr = OpenFailure(errno, path, problem);
    // E_NOTFOUND is turned into E_FAIL, since the name was there when WriteFileReplacing looked.
    return hr == E_ACCESSDENIED ? hr : E_FAIL;
  }
  // Opened without waiting for a reader; from here the writes wait as any writer's do.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const bool ok = WriteAll(fd, bytes.data(), bytes.size());
  if (!ok) Set(problem, "cannot write " + path + ": " + Reason(errno));
  ::close(fd);
  return ok ? S_OK : E_FAIL;
}

}  // namespace

// ---------------------------------------------------------------------------------------

ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), path_(std::move(other.path_)) {}

// The descriptor has one owner: the source is left with -1, so its destructor closes nothing. The
// self-check keeps Close from dropping the file being moved.
ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    path_ = std::move(other.path_);
  }
  return *this;
}

HRESULT ReadableFile::Open(const std::string& path, std::uint64_t maxBytes, std::string* problem) {
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return OpenFailure(errno, path, problem);
  // The descriptor stays local until the checks pass, so a failed Open leaves the object closed,
  // even if it held a file before.
  std::uint64_t size = 0;
  if (const HRESULT hr = CheckReadable(fd, path, maxBytes, size, problem); FAILED(hr)) {
    ::close(fd);
    return hr;
  }
  fd_ = fd;
  size_ = size;
  path_ = path;
  return S_OK;
}

void ReadableFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  path_.clear();
}

bool ReadableFile::ReadAt(std::uint64_t offset, std::span<std::byte> out, std::string* problem) const {
  if (fd_ < 0) {
    Set(problem, "no file is open");
    return false;
  }
  return ReadExactlyAt(fd_, path_, offset, out, problem);
}

HRESULT CheckReadable(int fd, const std::string& path, std::uint64_t maxBytes, std::uint64_t& size,
                      std::string* problem) {
  // Asks the descriptor rather than the path, so the answer concerns the very file that was
  // opened, even if the name has since gone to another.
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    Set(problem, "cannot read " + path + ": " + Reason(errno));
    return E_FAIL;
  }
  if (!S_ISREG(info.st_mode)) {
    Set(problem, NotAFile(path, info.st_mode));
    return E_FAIL;
  }
  size = static_cast<std::uint64_t>(info.st_size);
  if (size > maxBytes) {
    Set(problem, path + " is too large: " + std::to_string(size) + " bytes, at most " +
                     std::to_string(maxBytes) + " expected");
    return E_FAIL;
  }
  return S_OK;
}

bool ReadExactlyAt(int fd, const std::string& path, std::uint64_t offset, std::span<std::byte> out,
                   std::string* problem) {
  std::size_t done = 0;
  // pread leaves the descriptor's own position alone and may return less than asked, hence the
  // loop. An empty out succeeds without a read.
  while (done < out.size()) {
    const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Set(problem, "cannot read " + path + ": " + Reason(errno));
      return false;
    }
    if (n == 0) {
      Set(problem, path + " ends sooner than it did when it was opened (cut short while in use?)");
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

template <typename Bytes>
HRESULT ReadInto(const std::string& path, std::uint64_t maxBytes, Bytes& bytes, std::string* problem) {
  bytes.clear();
  ReadableFile file;
  if (const HRESULT hr = file.Open(path, maxBytes, problem); FAILED(hr)) return hr;
  // Open has already held the size to maxBytes, which bounds this allocation. The caller's buffer
  // is filled only after the full read, so it never shows part of a file.
  Bytes read(static_cast<std::size_t>(file.Size()), {});
  if (!file.ReadAt(0, std::as_writable_bytes(std::span(read)), problem)) return E_FAIL;
  bytes = std::move(read);
  return S_OK;
}

}  // namespace

HRESULT ReadWholeFile(const std::string& path, std::uint64_t maxBytes, std::vector<std::byte>& bytes,
                      std::string* problem) {
  return ReadInto(path, maxBytes, bytes, problem);
}

HRESULT ReadWholeFile(const std::string& path, std::uint64_t maxBytes, std::string& text, std::string* problem) {
  return ReadInto(path, maxBytes, text, problem);
}

bool FileHoldsExactly(const std::string& path, std::span<const std::byte> bytes) {
  std::vector<std::byte> old;
  // The expected length serves as the size limit, so a longer file is refused before its content
  // is read. A shorter one fails in the four-iterator equal, which compares lengths too.
  return SUCCEEDED(ReadWholeFile(path, bytes.size(), old)) && std::equal(old.begin(), old.end(), bytes.begin(), bytes.end());
}

// ---------------------------------------------------------------------------------------

HRESULT WriteFileReplacing(const std::string& path, std::span<const std::byte> bytes,
                           const ReplaceOptions& options, std::string* problem) {
  std::string target = path;
  if (!FollowLinks(target, problem)) return E_FAIL;

  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) {
    Set(problem, "cannot write " + target + ": " + Reason(errno));
    return E_FAIL;
  }
  if (exists && S_ISDIR(old.st_mode)) {
    Set(problem, "cannot write " + target + ": it is a directory");
    return E_FAIL;
  }
  if (exists && !S_ISREG(old.st_mode)) return WriteInto(target, bytes, problem);
  // rename needs write permission on the folder, not on the file, so without this check a
  // read-only file would be replaced.
  if (exists && ::access(target.c_str(), W_OK) != 0) {
    Set(problem, "cannot write " + target + ": " + Reason(errno));
    return E_ACCESSDENIED;
  }

  const std::string temp = target + ".new";
  const int fd = CreateLockedTemporary(temp);
  if (fd < 0) {
    const int error = errno;
    // A name held by another writer is excluded: that writer is about to rename its own file over
    // this one.
    if (exists && options.inPlaceWhenFolderIsReadOnly && error != EWOULDBLOCK)
      return RewriteInPlace(target, bytes, problem);
    Set(problem, error == EWOULDBLOCK ? "cannot write " + target + ": another program is writing it"
                                      : "cannot write " + target + ": " + Reason(error));
    return E_FAIL;
  }
  // The permissions are set while the new file is still empty, so its content is not exposed under
  // wider ones than the old file had.
  bool ok = (!exists || ::fchmod(fd, old.st_mode & 07777) == 0) && WriteAll(fd, bytes.data(), bytes.size());
  if (!ok) Set(problem, "cannot write " + target + ": " + Reason(errno));
  // The target still names the old file here, so its tail can be read and put straight after the
  // new bytes.
  if (ok && options.keepTailFrom != ReplaceOptions::kNoTail)
    ok = CopyTail(target, options.keepTailFrom, options.maxOldFileBytes, fd, problem);
  // The content is synced before the rename; the other way round, a crash could leave the name on
  // a file whose bytes never reached the disk.
  if (ok && (::fsync(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0)) {
    Set(problem, "cannot write " + target + ": " + Reason(errno));
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
  } else {
    // The rename itself is only on disk once the folder is.
    const std::string folder = FolderOf(target);
    const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      ::fsync(dirFd);
      ::close(dirFd);
    }
  }
  // Closing lets go of the lock the new file took its name with.
  ::close(fd);
  return ok ? S_OK : E_FAIL;
}

bool FinishStandardOutput(std::string* problem) {
  // ferror may report a write that failed long ago, whose errno is lost. Clearing errno first
  // keeps an unrelated reason out of the message, and EIO stands in when fflush sets none.
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  Set(problem, std::string("cannot write to standard output: ") + Reason(errno ? errno : EIO));
  return false;
}

// ---------------------------------------------------------------------------------------

std::string DataDirectory() {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    // Two steps up from the program: /opt/x/bin/game gives /opt/x, and /opt/x/data is tried first.
    // If neither folder exists, or the link cannot be read, the path compiled in as FLAK_DATA_DIR
    // is used.
    fs::path prefix = exe.parent_path().parent_path();
    // The build tree puts programs in bin/ (tests in tests/) beside data/; an
    // installation puts the program in bin/ beside share/flakton/.
    for (const fs::path& candidate : {prefix / "data", prefix / "share" / "flakton"})
      if (fs::is_directory(candidate, error)) return candidate.string();
  }
  return FLAK_DATA_DIR;
}

std::vector<std::string> DataFileCandidates(const std::string& name) {
  if (!name.empty() && name.front() == '/') return {name};
  return {name, DataDirectory() + "/" + name};
}

HRESULT OpenFirstUsable(std::span<const std::string> candidates, const DataFileOpener& open, std::string* problem) {
  // Shared by all calls in the process, so a line is printed once however often the file is asked
  // for; the mutex covers both the set and the printing.
  static std::mutex reportedLock;
  static std::set<std::string> reported;
  HRESULT result = E_NOTFOUND;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    std::string why;
    const HRESULT hr = open(candidates[i], why);
    if (SUCCEEDED(hr)) return hr;
    // An absent candidate does not touch result, so a failure from an earlier, unusable file
    // survives it.
    if (hr == E_NOTFOUND) continue;
    result = hr;
    Set(problem, why);
    // After the last candidate there is nothing further to try, so its line is left to the caller
    // instead of being printed here.
    if (i + 1 == candidates.size()) break;
    const std::string line = why + "; trying " + candidates[i + 1];
    std::lock_guard guard(reportedLock);
    if (reported.insert(line).second) std::fprintf(stderr, "%s\n", line.c_str());
  }
  return result;
}

HRESULT OpenDataFile(const std::string& name, const DataFileOpener& open, std::string* problem) {
  const std::vector<std::string> candidates = DataFileCandidates(name);
  const HRESULT hr = OpenFirstUsable(candidates, open, problem);
  // A single candidate means the name was absolute, so the message names no folders.
  if (hr == E_NOTFOUND)
    Set(problem, candidates.size() == 1 ? name + " does not exist"
                                        : "no " + name + " in the working directory or in " + DataDirectory());
  return hr;
}
