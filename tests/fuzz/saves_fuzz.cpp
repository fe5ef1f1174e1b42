// Any bytes as FlaktonSave.dat: every slot's record and row are read without a fault.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "store/saves.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  for (int slot = 0; slot < kSaveSlots; ++slot) {
    std::string label;
    FormatSlotLabel(file, slot, label);
    if (label.size() > 160) __builtin_trap();
    ParseSaveRecord(file, slot);
  }
  return 0;
}
