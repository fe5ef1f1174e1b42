// Any bytes as a mission pack: the loader must not crash, hang or allocate without bound,
// and a script it returns fits in the pack it came from.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "mission/pack.h"
#include "store/compound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StoreStorage* root = StoreOpenBytes(std::as_bytes(std::span(data, size)));
  if (!root) return 0;
  std::vector<std::string> names = {"LEVEL103"};
  if (StoreStorage* levels = StoreOpenStorage(root, kLevelsStorage)) {
    for (const StoreElement& e : StoreList(levels)) names.push_back(e.name);
    StoreCloseStorage(levels);
  }
  for (const std::string& name : names) {
    std::string script;
    const HRESULT hr = ReadPackScript(root, name, script);
    if ((FAILED(hr) && !script.empty()) || script.size() > size) __builtin_trap();
  }
  StoreCloseStorage(root);
  return 0;
}
