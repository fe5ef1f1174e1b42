// The mode table and the choice of the mode the game runs in.
#include <algorithm>

#include "render/display.h"

ModeTable g_ModeTable;

namespace {

// The row of a screen format; -1 for formats the game does not run in.
int RowOf(std::uint32_t format) {
  switch (format) {
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      return 0;
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return 1;
    default:
      return -1;
  }
}

int SlotOf(const DisplayMode& mode) {
  for (std::size_t slot = 0; slot < kResolutions.size(); ++slot)
    if (mode.width == kResolutions[slot].width && mode.height == kResolutions[slot].height)
      return int(slot);
  return -1;
}

bool Available(const ModeTable& table, int row, int slot) {
  return row >= 0 && row < kModeRows && slot >= 0 && slot < kModeSlots &&
         table[row][slot].width != 0;
}

}  // namespace

void BuildModeTable(std::span<const DisplayMode> modes, ModeTable& table) {
  table = {};
  for (const DisplayMode& mode : modes) {
    const int slot = SlotOf(mode), row = RowOf(mode.format);
    if (slot < 0 || row < 0) continue;
    ModeSlot& entry = table[row][slot];
    entry.width = mode.width;
    entry.height = mode.height;
    if (mode.format > entry.format) {
      entry.format = mode.format;
      entry.refreshRate = mode.refreshRate;
    } else if (mode.format == entry.format) {
      entry.refreshRate = std::max(entry.refreshRate, mode.refreshRate);
    }
  }
}

bool ChooseDisplayMode(const ModeTable& table, std::int32_t& row, std::int32_t& slot) {
  // The m switch of the command line can ask for slots up to 9, and the settings file is
  // taken as it is; the walk down starts inside the table.
  slot = std::clamp<std::int32_t>(slot, 0, kModeSlots - 1);
  if (Available(table, row, slot)) return true;
  row = 0;
  while (slot > 0 && !Available(table, row, slot)) --slot;
  if (Available(table, row, slot)) return true;
  row = slot = 0;
  return false;
}
