// Any bytes as a bindings file: the reader must not crash or run past its limits, and the
// bindings it leaves must be ones the game can dispatch: counts within their arrays, every
// control fitting its action, no control working two actions of one map and kind, the
// fixed controls as they were. What it leaves must also write and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "input/input_local.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckSound(const Bindings& b) {
  const Bindings defaults = DefaultBindings();
  for (int map = 0; map < ACTION_MAP_COUNT; ++map) {
    const ActionMapId mapId = ActionMapId(map);
    const int actions = ActionCount(mapId);
    for (int kind = 0; kind < kInputDeviceKindCount; ++kind) {
      const InputDeviceKind kindId = InputDeviceKind(kind);
      for (int i = 0; i < kMaxActionsPerMap; ++i) {
        const Binding& binding = b.at[map][kind][i];
        Check(binding.count <= kMaxControlsPerAction);
        if (i >= actions) {
          Check(binding.count == 0);
          continue;
        }
        if (IsActionFixed(mapId, i, kindId))
          Check(binding.count == defaults.at[map][kind][i].count &&
                std::equal(binding.Controls().begin(), binding.Controls().end(),
                           defaults.at[map][kind][i].Controls().begin()));
        for (const InputControl& c : binding.Controls()) {
          Check(ControlFits(mapId, i, kindId, c));
          Check(ActionOfControl(b, mapId, kindId, c) == ActionAt(mapId, i).number);
          int holders = 0;
          for (int other = 0; other < actions; ++other) holders += b.at[map][kind][other].Holds(c);
          Check(holders == 1);
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxBindingsFileSize) return 0;  // the game does not read such a file
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  Bindings b = DefaultBindings();
  int lastProblem = 0;
  ReadBindingsText(text, b, [&](int line, std::string_view why) {
    Check(line > lastProblem && static_cast<std::size_t>(line) <= lines && !why.empty());
    lastProblem = line;
  });
  CheckSound(b);

  Bindings again = DefaultBindings();
  ReadBindingsText(WriteBindingsText(b), again, [](int, std::string_view) { Check(false); });
  for (int map = 0; map < ACTION_MAP_COUNT; ++map)
    for (int kind = 0; kind < kInputDeviceKindCount; ++kind)
      for (int i = 0; i < kMaxActionsPerMap; ++i) {
        const Binding &x = b.at[map][kind][i], &y = again.at[map][kind][i];
        Check(x.count == y.count && std::equal(x.Controls().begin(), x.Controls().end(), y.Controls().begin()));
      }
  return 0;
}
