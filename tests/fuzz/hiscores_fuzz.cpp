// Any bytes as a table's "Data" stream: the entries read are bounded by the stream, their
// names by 25 characters, and what was read survives being written and read again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/hiscores.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::vector<HiScore> table = ParseHiScoreTable(bytes);
  if (size >= 4 && table.size() > (size - 4) / kHiScoreEntryBytes) __builtin_trap();
  for (const HiScore& entry : table) {
    if (entry.name.size() > kHiScoreNameMax) __builtin_trap();
    HiScoreRow(1, &entry);
  }
  const std::vector<HiScore> again = ParseHiScoreTable(SerializeHiScoreTable(table));
  if (again.size() != table.size()) __builtin_trap();
  for (std::size_t i = 0; i < table.size(); ++i)
    if (again[i].score != table[i].score || again[i].name != table[i].name) __builtin_trap();
  return 0;
}
