#include "store/compound.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/file.h"
#include "store/cfb_format_local.h"

namespace {

// The game's compound files are a few megabytes; anything past this is not one of ours.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;
// A version 3 file records stream sizes in 32 bits.
constexpr std::uint64_t kMaxStreamBytes = 0xFFFFFFFF;

struct FileKey {
  dev_t device;
  ino_t inode;
  auto operator<=>(const FileKey&) const = default;
};

// Files open in this process: -1 for a writer, otherwise the number of readers. The
// flock() on each file keeps other processes out; this keeps out a second open in this
// one also where the file system has no such locks.
std::mutex g_registryMutex;

std::map<FileKey, int>& OpenFiles() {
  static std::map<FileKey, int> files;  // built on first use, whatever the start-up order
  return files;
}

bool Register(FileKey key, bool write) {
  std::lock_guard lock(g_registryMutex);
  auto [it, added] = OpenFiles().try_emplace(key, 0);
  if (!added && (write || it->second < 0)) return false;
  it->second = write ? -1 : it->second + 1;
  return true;
}

void Unregister(FileKey key) {
  std::lock_guard lock(g_registryMutex);
  auto it = OpenFiles().find(key);
  if (it == OpenFiles().end()) return;
  if (it->second > 1) {
    --it->second;
  } else {
    OpenFiles().erase(it);
  }
}

void Fail(StoreOpenError* why, HRESULT code, std::string problem) {
  if (why) *why = {code, std::move(problem)};
}

bool ReadAll(int fd, const std::string& path, std::vector<std::uint8_t>& bytes, StoreOpenError* why) {
  std::uint64_t size = 0;
  std::string problem;
  if (const HRESULT hr = CheckReadable(fd, path, kMaxFileBytes, size, &problem); FAILED(hr)) {
    Fail(why, hr, problem);
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  if (!ReadExactlyAt(fd, path, 0, std::as_writable_bytes(std::span(bytes)), &problem)) {
    Fail(why, E_FAIL, problem);
    return false;
  }
  return true;
}

// A file whose large streams are read when they are read.
class FileSource final : public cfb::Source {
 public:
  explicit FileSource(ReadableFile file) : file_(std::move(file)) {}
  std::uint64_t Size() const override { return file_.Size(); }
  bool Read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    return file_.ReadAt(offset, std::as_writable_bytes(out));
  }

 private:
  ReadableFile file_;
};

// Replaces `path` with `bytes` in one rename, so a crash leaves the old file or the new
// one, never a mixture. The new file is locked before it takes the name, so no other
// process can open it before this one is done; where no new file can be made beside the
// old one (a folder we may not write in), the open file itself is rewritten: better than
// losing the changes.
bool ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  ReplaceOptions options;
  options.inPlaceWhenFolderIsReadOnly = true;
  return SUCCEEDED(WriteFileReplacing(path, std::as_bytes(std::span(bytes)), options));
}

struct OpenFile {
  std::unique_ptr<cfb::Entry> root;
  bool readOnly = true;
  bool dirty = false;
  bool closed = false;
  int fd = -1;  // holds the lock
  bool registered = false;
  FileKey key{};
  std::string path;  // where the file is written back (symbolic links resolved)
  std::unique_ptr<FileSource> source;  // where streams left in the file are read from

  void Close() {
    if (closed) return;
    closed = true;
    // A failed write leaves the previous file whole; there is no one to tell.
    if (!readOnly && dirty) ReplaceFile(path, cfb::Serialize(*root));
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (registered) Unregister(key);
    registered = false;
  }
  ~OpenFile() { Close(); }
};

// Opens `path` and locks it, making sure the lock is on the file the name refers to now
// (a writer may have renamed a new file over it in between).
int OpenLocked(const std::string& path, bool write, bool create, FileKey& key) {
  // Non-blocking, so that a named pipe in the file's place cannot hold us up.
  const int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT : 0);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return -1;
    if (::flock(fd, (write ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      ::close(fd);
      errno = EWOULDBLOCK;
      return -1;
    }
    struct stat byFd {
    }, byName{};
    if (::fstat(fd, &byFd) == 0 && ::stat(path.c_str(), &byName) == 0 &&
        byFd.st_dev == byName.st_dev && byFd.st_ino == byName.st_ino) {
      if (S_ISREG(byFd.st_mode)) {
        key = {byFd.st_dev, byFd.st_ino};
        return fd;
      }
      ::close(fd);
      return -1;
    }
    ::close(fd);
  }
  return -1;
}

// Why a file could not be opened: in use, or what the file layer finds wrong with it.
void ExplainOpenFailure(const std::string& path, int error, StoreOpenError* why) {
  if (!why) return;
  if (error == EWOULDBLOCK) return Fail(why, E_ACCESSDENIED, path + " is in use by another program");
  ReadableFile probe;
  std::string problem;
  const HRESULT hr = probe.Open(path, kMaxFileBytes, &problem);
  if (FAILED(hr)) return Fail(why, hr, problem);
  Fail(why, E_FAIL, "cannot open " + path);
}

void NotACompoundFile(const std::string& path, StoreOpenError* why) {
  Fail(why, E_FAIL, path + " is damaged (not a compound file the store can read)");
}

std::shared_ptr<OpenFile> OpenPath(const std::string& path, bool write, bool create, StoreOpenError* why = nullptr) {
  auto file = std::make_shared<OpenFile>();
  file->readOnly = !write;
  file->fd = OpenLocked(path, write, create, file->key);
  if (file->fd < 0) {
    ExplainOpenFailure(path, errno, why);
    return nullptr;
  }
  file->registered = Register(file->key, write);
  if (!file->registered) {
    Fail(why, E_ACCESSDENIED, path + " is in use");
    return nullptr;
  }
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) {
    Fail(why, E_FAIL, "cannot open " + path);
    return nullptr;
  }
  file->path = real;
  std::free(real);
  if (create) {
    file->root = cfb::NewRoot();
    file->dirty = true;
    return file;
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadAll(file->fd, path, bytes, why)) return nullptr;
  file->root = cfb::Parse(bytes);
  if (!file->root) NotACompoundFile(path, why);
  return file->root ? file : nullptr;
}

std::u16string ToUtf16(std::string_view name) {
  std::u16string out;
  out.reserve(name.size());
  for (char c : name) out.push_back(static_cast<unsigned char>(c));
  return out;
}

std::string ToText(const std::u16string& name) {
  std::string out;
  out.reserve(name.size());
  for (char16_t c : name) out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  return out;
}

bool ValidName(const std::u16string& name) {
  if (name.empty() || name.size() > cfb::kMaxNameUnits) return false;
  for (char16_t c : name)
    if (c == 0 || c == u'/' || c == u'\\' || c == u':' || c == u'!') return false;
  return true;
}

bool AnyOpen(const cfb::Entry& entry) {
  if (entry.open) return true;
  for (const auto& [name, child] : entry.children)
    if (AnyOpen(*child)) return true;
  return false;
}

}  // namespace

struct StoreStorage {
  std::shared_ptr<OpenFile> file;
  cfb::Entry* entry;
  int depth;  // 0 for the root
};

struct StoreStream {
  std::shared_ptr<OpenFile> file;
  cfb::Entry* entry;
  std::uint64_t position = 0;
};

namespace {

bool Usable(const StoreStorage* s) { return s && !s->file->closed; }
bool Writable(const StoreStorage* s) { return Usable(s) && !s->file->readOnly; }

StoreStorage* RootOf(std::shared_ptr<OpenFile> file) {
  if (!file) return nullptr;
  cfb::Entry* root = file->root.get();
  return new StoreStorage{std::move(file), root, 0};
}

// The element of that name when it exists and may be opened now.
cfb::Entry* Find(StoreStorage* parent, const std::u16string& name, bool storage) {
  if (!Usable(parent) || !ValidName(name)) return nullptr;
  auto it = parent->entry->children.find(name);
  if (it == parent->entry->children.end()) return nullptr;
  cfb::Entry* entry = it->second.get();
  if (entry->storage != storage) return nullptr;
  if (!parent->file->readOnly) {
    if (entry->open) return nullptr;
    entry->open = true;
  }
  return entry;
}

// Puts a new element in place of any of the same name, unless something in that one is
// open.
cfb::Entry* Create(StoreStorage* parent, const std::u16string& name, bool storage) {
  if (!Writable(parent) || !ValidName(name)) return nullptr;
  auto& children = parent->entry->children;
  if (auto it = children.find(name); it != children.end()) {
    if (AnyOpen(*it->second)) return nullptr;
    children.erase(it);
  }
  auto entry = std::make_unique<cfb::Entry>();
  entry->storage = storage;
  entry->name = name;
  entry->open = true;
  cfb::Entry* raw = entry.get();
  children.emplace(name, std::move(entry));
  parent->file->dirty = true;
  return raw;
}

std::u16string StorageName(std::string_view name) {
  return ToUtf16(name.substr(0, cfb::kMaxNameUnits));
}

}  // namespace

StoreStorage* StoreCreateFile(const std::string& fileName) {
  return RootOf(OpenPath(fileName, true, true));
}

StoreStorage* StoreOpenFile(const std::string& fileName) {
  return RootOf(OpenPath(fileName, true, false));
}

StoreStorage* StoreOpenFileReadOnly(const std::string& fileName, StoreOpenError* why) {
  return RootOf(OpenPath(fileName, false, false, why));
}

StoreStorage* StoreOpenFileOnDemand(const std::string& fileName, StoreOpenError* why) {
  ReadableFile readable;
  std::string problem;
  if (const HRESULT hr = readable.Open(fileName, kMaxFileBytes, &problem); FAILED(hr)) {
    Fail(why, hr, problem);
    return nullptr;
  }
  auto file = std::make_shared<OpenFile>();
  file->source = std::make_unique<FileSource>(std::move(readable));
  file->root = cfb::Parse(*file->source, true);
  if (!file->root) {
    NotACompoundFile(fileName, why);
    return nullptr;
  }
  return RootOf(std::move(file));
}

StoreStorage* StoreOpenBytes(std::span<const std::byte> bytes) {
  auto file = std::make_shared<OpenFile>();
  file->root = cfb::Parse({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  return file->root ? RootOf(std::move(file)) : nullptr;
}

StoreStorage* StoreCreateStorage(StoreStorage* parent, std::string_view name) {
  if (!parent || parent->depth + 1 >= cfb::kMaxStorageDepth) return nullptr;
  cfb::Entry* entry = Create(parent, StorageName(name), true);
  return entry ? new StoreStorage{parent->file, entry, parent->depth + 1} : nullptr;
}

StoreStorage* StoreOpenStorage(StoreStorage* parent, std::string_view name) {
  cfb::Entry* entry = Find(parent, StorageName(name), true);
  return entry ? new StoreStorage{parent->file, entry, parent->depth + 1} : nullptr;
}

StoreStream* StoreOpenStream(StoreStorage* storage, std::string_view name) {
  cfb::Entry* entry = Find(storage, ToUtf16(name), false);
  return entry ? new StoreStream{storage->file, entry} : nullptr;
}

StoreStream* StoreOpenOrCreateStream(StoreStorage* storage, std::string_view name) {
  if (StoreStream* stream = StoreOpenStream(storage, name)) return stream;
  cfb::Entry* entry = Create(storage, ToUtf16(name), false);
  return entry ? new StoreStream{storage->file, entry} : nullptr;
}

std::size_t StoreRead(StoreStream* stream, void* buffer, std::size_t count) {
  if (!stream || !buffer || stream->file->closed) return 0;
  const cfb::Entry& entry = *stream->entry;
  const std::uint64_t size = cfb::StreamSize(entry);
  if (stream->position >= size) return 0;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size - stream->position));
  if (entry.inFile) {
    // A file cut short since it was opened gives nothing here, not a fault.
    if (!stream->file->source ||
        !cfb::ReadInFile(*stream->file->source, entry, stream->position, {static_cast<std::uint8_t*>(buffer), n}))
      return 0;
  } else {
    std::memcpy(buffer, entry.data.data() + stream->position, n);
  }
  stream->position += n;
  return n;
}

std::size_t StoreWrite(StoreStream* stream, const void* buffer, std::size_t count) {
  if (!stream || !buffer || stream->file->closed || stream->file->readOnly) return 0;
  std::vector<std::uint8_t>& data = stream->entry->data;
  const std::size_t n =
      static_cast<std::size_t>(std::min<std::uint64_t>(count, kMaxStreamBytes - stream->position));
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  const std::size_t at = static_cast<std::size_t>(stream->position);
  const std::size_t overwrite = std::min(n, data.size() - at);
  std::copy(bytes, bytes + overwrite, data.begin() + static_cast<std::ptrdiff_t>(at));
  data.insert(data.end(), bytes + overwrite, bytes + n);
  stream->position += n;
  stream->file->dirty = true;
  return n;
}

std::uint64_t StoreStreamSize(const StoreStream* stream) {
  return stream && !stream->file->closed ? cfb::StreamSize(*stream->entry) : 0;
}

void StoreCloseStream(StoreStream*& stream) {
  if (!stream) return;
  stream->entry->open = false;
  delete stream;
  stream = nullptr;
}

void StoreCloseStorage(StoreStorage*& storage) {
  if (!storage) return;
  if (storage->depth == 0) {
    storage->file->Close();
  } else {
    storage->entry->open = false;
  }
  delete storage;
  storage = nullptr;
}

std::vector<StoreElement> StoreList(const StoreStorage* storage) {
  std::vector<StoreElement> list;
  if (!Usable(storage)) return list;
  for (const auto& [name, child] : storage->entry->children)
    list.push_back({ToText(child->name), child->storage, cfb::StreamSize(*child)});
  return list;
}

StoreHandles::~StoreHandles() {
  StoreCloseStream(stream);
  for (auto it = storages_.rbegin(); it != storages_.rend(); ++it) StoreCloseStorage(*it);
}

StoreStorage* StoreHandles::Add(StoreStorage* storage) {
  if (storage) storages_.push_back(storage);
  return storage;
}

bool StoreHandles::OpenStream(StoreStorage* root, std::string_view storageName, std::string_view streamName) {
  StoreStorage* storage = Add(StoreOpenStorage(root, storageName));
  if (!storage) return false;
  StoreCloseStream(stream);
  stream = StoreOpenStream(storage, streamName);
  return stream != nullptr;
}

bool StorePlainStreamName(std::string_view name) {
  if (name.empty() || name.size() > 31) return false;
  for (char c : name)
    if (c < 0x20 || c > 0x7E || c == '/' || c == '\\' || c == ':' || c == '!') return false;
  return true;
}

std::string StoreUpperAscii(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool StoreListStreams(const std::string& fileName, std::string_view storageName, std::vector<std::string>& names) {
  names.clear();
  StoreHandles h;
  StoreStorage* root = h.Add(StoreOpenFileReadOnly(fileName));
  if (!root) return false;
  StoreStorage* storage = h.Add(StoreOpenStorage(root, storageName));
  if (!storage) return false;
  for (const StoreElement& e : StoreList(storage))
    if (!e.storage) names.push_back(e.name);
  return true;
}

bool StoreReadCount(StoreStream* stream, std::uint32_t& count) {
  std::uint8_t bytes[4];
  if (StoreRead(stream, bytes, sizeof bytes) != sizeof bytes) return false;
  count = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
          std::uint32_t(bytes[3]) << 24;
  return count <= StoreStreamSize(stream) - sizeof bytes;
}

bool StoreWriteCount(StoreStream* stream, std::uint32_t count) {
  const std::uint8_t bytes[4] = {std::uint8_t(count), std::uint8_t(count >> 8), std::uint8_t(count >> 16),
                                 std::uint8_t(count >> 24)};
  return StoreWrite(stream, bytes, sizeof bytes) == sizeof bytes;
}
