// The player's bindings: the text file they live in, and capturing a new control.
#include <sys/stat.h>

#include <array>
#include <cstdlib>

#include "input/input_local.h"
#include "platform/file.h"
#include "platform/system.h"

// The bindings in force from program start; LoadBindings and ResetBindings replace them whole, and
// a completed capture changes them in place.
Bindings g_Bindings = DefaultBindings();
std::string g_BindingsPath = kBindingsFileName;

namespace {

// The order must follow ActionMapId: ReadLine casts the index found here to the enum, and
// WriteBindingsText indexes the array by map number. The next array is tied to InputDeviceKind in
// the same way.
constexpr std::array<std::string_view, ACTION_MAP_COUNT> kMapTokens = {"game", "menu"};
constexpr std::array<std::string_view, kInputDeviceKindCount> kKindTokens = {"keyboard", "mouse", "controller",
                                                                             "joystick"};

// A mouse axis must travel this far (pixels) and a stick this far from the middle before
// a capture takes it, so that a nudge does not bind anything.
constexpr int kCaptureMouseTravel = 40;
constexpr int kCaptureStickTravel = 7;

template <std::size_t N>
int IndexOf(const std::array<std::string_view, N>& tokens, std::string_view token) {
  for (std::size_t i = 0; i < N; ++i)
    if (tokens[i] == token) return static_cast<int>(i);
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Map, kind, action and the controls, plus one more to notice a line with too many.
constexpr std::size_t kMaxFields = 3 + kMaxControlsPerAction + 1;

// Cuts the line into views of its own text, so the fields are good only as long as the line is. It
// stops once the array is full, and the one spare field is enough for ReadLine to see that there
// are too many controls.
std::size_t SplitFields(std::string_view line, std::array<std::string_view, kMaxFields>& fields) {
  std::size_t count = 0, i = 0;
  while (i < line.size() && count < fields.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    // Blanks at the end of a line must not count as one more, empty field.
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    fields[count++] = line.substr(start, i - start);
  }
  return count;
}

// Three digits at most keep the sum within 999, so it cannot overflow. Signs and other characters
// give −1, while leading zeros pass: "011" reads as 11.
int ActionNumberOf(std::string_view field) {
  if (field.empty() || field.size() > 3) return -1;
  int n = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// One line read over the bindings; the reason it is damaged otherwise.
std::string_view ReadLine(std::string_view line, Bindings& bindings) {
  std::array<std::string_view, kMaxFields> fields;
  const std::size_t count = SplitFields(line, fields);
  if (count < 3) return "a line needs a map, a device and an action";
  const int map = IndexOf(kMapTokens, fields[0]);
  if (map < 0) return "unknown action map";
  const int kind = IndexOf(kKindTokens, fields[1]);
  if (kind < 0) return "unknown device";
  const ActionMapId mapId = ActionMapId(map);
  const InputDeviceKind kindId = InputDeviceKind(kind);
  const int index = FindAction(mapId, ActionNumberOf(fields[2]));
  if (index < 0) return "no such action in this map";
  if (IsActionFixed(mapId, index, kindId)) return "this action's controls cannot be changed";
  if (count > 3 + kMaxControlsPerAction) return "too many controls for one action";

  // The new list is built aside and bindings is written only after every check has passed, so a
  // damaged line changes nothing, even when its last control is the bad one.
  Binding fresh;
  for (std::size_t f = 3; f < count; ++f) {
    const std::optional<InputControl> control = ParseControlToken(kindId, fields[f]);
    if (!control) return "unknown control";
    if (!ControlFits(mapId, index, kindId, *control)) return "the control does not fit the action";
    if (fresh.Holds(*control)) return "a control is named twice";
    fresh.controls[fresh.count++] = *control;
  }
  const int actions = ActionCount(mapId);
  // Taking a control from a fixed action would leave that action without it, so the whole line is
  // refused before anything is removed.
  for (int other = 0; other < actions; ++other)
    for (const InputControl& c : fresh.Controls())
      if (other != index && IsActionFixed(mapId, other, kindId) && bindings.Of(mapId, kindId, other).Holds(c))
        return "a control belongs to an action that cannot be changed";
  // A control works one action per map and kind, so the new owner takes it from the others. When
  // two lines name the same control, the later line gets it.
  for (int other = 0; other < actions; ++other)
    for (const InputControl& c : fresh.Controls()) bindings.Of(mapId, kindId, other).Remove(c);
  bindings.Of(mapId, kindId, index) = fresh;
  // An empty reason tells ReadBindingsText that the line was accepted.
  return {};
}

struct Capture {
  CaptureResult result;
  ActionMapId map = ACTION_MAP_GAME;
  int index = -1;
  int slot = 0;
  std::array<int, 2> mouseTravel{};
};
Capture g_Capture;

// Whether the event is a clear use of a control of the action's shape.
bool CaptureWorthy(InputDeviceKind kind, const InputEvent& e, ActionShape shape) {
  // Only the press counts; the release of a key held since before the capture began is passed
  // over.
  if (shape == ActionShape::Button) return e.control.type != ControlType::Axis && e.value == kControlPressed;
  if (e.control.type != ControlType::Axis) return false;
  // A stick's single value is judged by its distance from the middle, so −7 and 7 both pass while
  // 6 does not.
  if (kind != InputDeviceKind::Mouse) return std::abs(e.value) >= kCaptureStickTravel;
  if (e.control.index == MOUSE_WHEEL) return e.value != 0;
  // Mouse motion arrives in small steps, so their sizes are added up per axis over the events of
  // one capture. Steps of 15, −15 and 12 make 42 and pass 40, although the pointer ended only 12
  // away. The wheel has returned above, since there is room for two axes only.
  int& travel = g_Capture.mouseTravel[e.control.index];
  travel += std::abs(e.value);
  return travel >= kCaptureMouseTravel;
}

}  // namespace

void ReadBindingsText(std::string_view text, Bindings& bindings, const BindingsProblem& problem) {
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline; adding 1 to npos would give 0, remove nothing and loop
    // forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (line.size() > kMaxBindingsLineLength) {
      problem(lineNumber, "the line is too long");
      continue;
    }
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line[first] == '#') continue;
    if (const std::string_view why = ReadLine(line, bindings); !why.empty()) problem(lineNumber, why);
  }
}

std::string WriteBindingsText(const Bindings& bindings) {
  std::string text =
      "# FLAKTON controls, rewritten by the game whenever they change.\n"
      "# Each line: action map (game or menu), device (keyboard, mouse, controller or\n"
      "# joystick), action number, then the controls that work it, separated by blanks.\n"
      "# A line without controls leaves the action without one on that device; an action\n"
      "# without a line keeps its default controls.\n";
  for (int map = 0; map < ACTION_MAP_COUNT; ++map) {
    const ActionMapId mapId = ActionMapId(map);
    const std::span<const ActionDesc> table = ActionTable(mapId);
    for (std::size_t i = 0; i < table.size(); ++i) {
      std::string lines;
      for (int kind = 0; kind < kInputDeviceKindCount; ++kind) {
        const Binding& now = bindings.Of(mapId, InputDeviceKind(kind), static_cast<int>(i));
        // An action emptied by the player still gets a line without controls, because with no line
        // at all its defaults would come back at the next load. Only when the defaults are empty
        // too can the line be left out.
        if (table[i].fixed[kind] || (now.count == 0 && table[i].defaults[kind].count == 0)) continue;
        lines += std::string(kMapTokens[map]) + " " + std::string(kKindTokens[kind]) + " " +
                 std::to_string(table[i].number);
        for (const InputControl& c : now.Controls()) lines += " " + ControlToken(InputDeviceKind(kind), c);
        lines += "\n";
      }
      if (!lines.empty())
        text += "\n# " + std::string(kMapTokens[map]) + " " + std::to_string(table[i].number) + ": " +
                std::string(table[i].name) + "\n" + lines;
    }
  }
  return text;
}

void LoadBindings() {
  // Lines are read over the defaults, so these must be in place first; they also stand when the
  // file is missing, which is normal and not reported.
  g_Bindings = DefaultBindings();
  std::string text, problem;
  const HRESULT hr = ReadWholeFile(g_BindingsPath, kMaxBindingsFileSize, text, &problem);
  if (hr == E_NOTFOUND) return;
  if (FAILED(hr)) {
    DebugOutput(problem + "; the default controls stand\n");
    return;
  }
  ReadBindingsText(text, g_Bindings, [](int line, std::string_view why) {
    DebugOutput(g_BindingsPath + ":" + std::to_string(line) + ": " + std::string(why) +
                "; the defaults stand for it\n");
  });
}

HRESULT SaveBindings() {
  // A file the player made read-only stays as it is, whoever runs the game.
  struct stat info;
  if (stat(g_BindingsPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR))
    return E_ACCESSDENIED;
  const std::string text = WriteBindingsText(g_Bindings);
  return WriteFileReplacing(g_BindingsPath, std::as_bytes(std::span(text.data(), text.size())));
}

HRESULT ResetBindings() {
  // The defaults take effect even if writing them fails; the result tells only about the file.
  g_Bindings = DefaultBindings();
  return SaveBindings();
}

void BeginCapture(ActionMapId map, int index, int slot) {
  // A bad request returns before the reset, so a capture already waiting goes on.
  if (index < 0 || index >= ActionCount(map) || slot < 0) return;
  g_Capture = Capture{};
  g_Capture.result.state = CaptureState::Waiting;
  g_Capture.map = map;
  g_Capture.index = index;
  g_Capture.slot = slot;
}

void CancelCapture() {
  // A result already reached, done or cancelled, is kept for CaptureStatus.
  if (g_Capture.result.state == CaptureState::Waiting) g_Capture.result.state = CaptureState::Cancelled;
}

CaptureResult CaptureStatus() { return g_Capture.result; }

// True means the event is used up and must not act as an action. That holds for every event while
// waiting, including those too weak or unfit to be bound.
bool CaptureTakes(InputDeviceKind kind, const InputEvent& e) {
  if (g_Capture.result.state != CaptureState::Waiting) return false;
  if (kind == InputDeviceKind::Keyboard && e.control == InputControl{ControlType::Key, KEY_ESCAPE}) {
    // Escape's release is swallowed without cancelling, and neither half reaches BindControl, so
    // the key cannot be captured.
    if (e.value == kControlPressed) g_Capture.result.state = CaptureState::Cancelled;
    return true;
  }
  if (!CaptureWorthy(kind, e, ActionAt(g_Capture.map, g_Capture.index).shape)) return true;
  // A control of a fixed action, or one the action cannot take on that device, leaves the
  // capture waiting for another.
  if (!BindControl(g_Bindings, g_Capture.map, g_Capture.index, kind, g_Capture.slot, e.control)) return true;
  g_Capture.result = {CaptureState::Done, kind, e.control};
  // The result is ignored: if the file cannot be written, the new control still works until the
  // bindings are next loaded or reset.
  SaveBindings();
  return true;
}
