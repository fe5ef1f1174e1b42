// Any bytes as a compound file opened on demand (its large streams read from the file as
// they are read): it must accept exactly what the whole-file reader accepts and give the
// same elements and bytes; and with the file cut short underneath, reads must come up
// short, never fault.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "store/compound.h"

namespace {

// Every stream of the storage, by its path, with the bytes the store gave.
void ReadAll(StoreStorage* storage, const std::string& prefix, std::map<std::string, std::vector<std::uint8_t>>& out) {
  for (const StoreElement& element : StoreList(storage)) {
    const std::string path = prefix + "/" + element.name;
    if (element.storage) {
      StoreStorage* sub = StoreOpenStorage(storage, element.name);
      if (sub) ReadAll(sub, path, out);
      StoreCloseStorage(sub);
      continue;
    }
    StoreStream* stream = StoreOpenStream(storage, element.name);
    std::vector<std::uint8_t>& bytes = out[path];
    std::uint8_t buffer[1000];
    while (std::size_t n = StoreRead(stream, buffer, sizeof buffer)) bytes.insert(bytes.end(), buffer, buffer + n);
    StoreCloseStream(stream);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = memfd_create("store_file_fuzz", MFD_CLOEXEC);
  if (fd < 0) __builtin_trap();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) __builtin_trap();

  StoreStorage* whole = StoreOpenBytes(std::as_bytes(std::span(data, size)));
  StoreStorage* onDemand = StoreOpenFileOnDemand(path);
  if ((whole != nullptr) != (onDemand != nullptr)) __builtin_trap();
  if (whole) {
    std::map<std::string, std::vector<std::uint8_t>> a, b;
    ReadAll(whole, "", a);
    ReadAll(onDemand, "", b);
    if (a != b) __builtin_trap();
    if (ftruncate(fd, static_cast<off_t>(size / 2)) != 0) __builtin_trap();
    std::map<std::string, std::vector<std::uint8_t>> cut;
    ReadAll(onDemand, "", cut);
  }
  StoreCloseStorage(onDemand);
  StoreCloseStorage(whole);
  return 0;
}
