// Any bytes as a compound file: the reader must not crash, hang or allocate without
// bound; whatever it accepts must survive being written back and read again, and every
// element it lists must open and read through the store's handles.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "store/cfb_format_local.h"
#include "store/compound.h"

namespace {

bool SameTree(const cfb::Entry& a, const cfb::Entry& b, bool root) {
  if (a.storage != b.storage || a.clsid != b.clsid || a.stateBits != b.stateBits ||
      a.data != b.data || a.children.size() != b.children.size())
    return false;
  // Only storages keep their times; the root's creation time belongs to the file.
  if (a.storage && (a.modified != b.modified || (!root && a.created != b.created))) return false;
  if (!root && a.name != b.name) return false;
  for (auto ia = a.children.begin(), ib = b.children.begin(); ia != a.children.end(); ++ia, ++ib)
    if (!SameTree(*ia->second, *ib->second, false)) return false;
  return true;
}

void ReadEverything(StoreStorage* storage) {
  for (const StoreElement& element : StoreList(storage)) {
    if (element.storage) {
      StoreStorage* sub = StoreOpenStorage(storage, element.name);
      if (sub) ReadEverything(sub);
      StoreCloseStorage(sub);
      continue;
    }
    StoreStream* stream = StoreOpenStream(storage, element.name);
    std::uint8_t buffer[512];
    std::uint64_t total = 0;
    while (std::size_t n = StoreRead(stream, buffer, sizeof buffer)) total += n;
    // A name with characters past 8 bits is listed with '?' and may find another element.
    if (stream && element.name.find('?') == std::string::npos && total != element.size)
      __builtin_trap();
    StoreCloseStream(stream);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::unique_ptr<cfb::Entry> root = cfb::Parse({data, size});
  if (root) {
    const std::vector<std::uint8_t> written = cfb::Serialize(*root);
    const std::unique_ptr<cfb::Entry> again = cfb::Parse(written);
    if (!again || !SameTree(*root, *again, true)) __builtin_trap();
  }
  StoreStorage* storage = StoreOpenBytes(std::as_bytes(std::span(data, size)));
  if ((storage != nullptr) != (root != nullptr)) __builtin_trap();
  if (storage) ReadEverything(storage);
  StoreCloseStorage(storage);
  return 0;
}
