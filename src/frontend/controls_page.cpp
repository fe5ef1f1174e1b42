// The controls page: the devices plugged in, and every action of the game's or the menus'
// map with its controls on the shown device's kind. "Config Devices" also lets the player
// pick an action and press its new control, and put the defaults back. The page is the
// item's own node, made current with rows that are made for it here: the device, the map,
// one row per action, "Reset to defaults" when changing, and "Back".
#include <algorithm>

#include "frontend/menu_local.h"

namespace {

constexpr int kDeviceRow = 0, kMapRow = 1, kFirstActionRow = 2;
constexpr int kMapCount = 2;

struct ControlsPage {
  MenuNode* node = nullptr;
  int map = 0;
  int device = 0;  // in devices
  std::vector<ControlsDevice> devices;
  int capturing = -1;  // the action whose new control is awaited
};
ControlsPage g_Controls;

const ControlsLink& Link() { return g_MenuShell.controls; }

bool Editing() { return g_Controls.node && g_Controls.node->command == MC_CONFIG_DEVICES; }

int ActionCount() { return Link().actionCount ? std::max(0, Link().actionCount(g_Controls.map)) : 0; }

int ShownKind() {
  const ControlsPage& page = g_Controls;
  if (page.device < 0 || page.device >= int(page.devices.size())) return 0;
  return page.devices[std::size_t(page.device)].kind;
}

std::unique_ptr<MenuNode> Row(MenuNode* parent, std::string_view label, int command) {
  auto row = std::make_unique<MenuNode>();
  row->label = label;
  row->command = command;
  row->parent = parent;
  return row;
}

// The rows after the map row follow the map: its actions, then the last rows.
void MakeRows() {
  MenuNode& page = *g_Controls.node;
  if (page.children.size() < kFirstActionRow) {
    page.children.clear();
    page.children.push_back(Row(&page, "Device", MC_CONTROLS_DEVICE));
    page.children.push_back(Row(&page, "Controls of", MC_CONTROLS_MAP));
  }
  page.children.resize(kFirstActionRow);
  const int actions = std::min(ActionCount(), kMenuMaxChildren - kFirstActionRow - 2);
  for (int action = 0; action < actions; ++action)
    page.children.push_back(Row(&page, "", MC_CONTROLS_ACTION));
  if (Editing()) page.children.push_back(Row(&page, "Reset to defaults", MC_CONTROLS_RESET));
  page.children.push_back(Row(&page, "Back", MC_BACK));
  page.selected = std::clamp(page.selected, 0, page.ChildCount() - 1);
}

std::string DeviceText() {
  const ControlsPage& page = g_Controls;
  if (page.devices.empty()) return "none";
  return page.devices[std::size_t(page.device)].name + "  (" + std::to_string(page.device + 1) +
         " of " + std::to_string(page.devices.size()) + ")";
}

void Relabel() {
  const ControlsPage& page = g_Controls;
  MenuNode& node = *page.node;
  const ControlsLink& link = Link();
  const int kind = ShownKind();
  node.Child(kDeviceRow)->detail = DeviceText();
  node.Child(kMapRow)->detail = page.map == 0 ? "the game" : "the menus";
  for (int row = kFirstActionRow; row < node.ChildCount(); ++row) {
    MenuNode& item = *node.Child(row);
    if (item.command != MC_CONTROLS_ACTION) continue;
    const int action = row - kFirstActionRow;
    item.label = link.actionName ? link.actionName(page.map, action) : std::string();
    if (action == page.capturing) {
      item.detail = "press a control  (Escape: keep)";
      continue;
    }
    std::string controls = link.actionControls ? link.actionControls(page.map, action, kind) : "";
    if (controls.empty()) controls = "-";
    if (link.actionFixed && link.actionFixed(page.map, action, kind)) controls += "  (fixed)";
    item.detail = std::move(controls);
  }
}

void ReadDevices() {
  ControlsPage& page = g_Controls;
  page.devices = Link().devices ? Link().devices() : std::vector<ControlsDevice>{};
  page.device = page.devices.empty() ? 0 : std::clamp(page.device, 0, int(page.devices.size()) - 1);
}

// The shown device moves to one of the kind the capture took its control from, so the
// player sees the new control.
void ShowKind(int kind) {
  ControlsPage& page = g_Controls;
  if (ShownKind() == kind) return;
  for (std::size_t i = 0; i < page.devices.size(); ++i)
    if (page.devices[i].kind == kind) {
      page.device = int(i);
      return;
    }
}

void StopCapture() {
  if (g_Controls.capturing >= 0 && Link().cancelCapture) Link().cancelCapture();
  g_Controls.capturing = -1;
}

int Cycle(int value, int count, bool up) {
  if (count <= 0) return 0;
  return (value + (up ? 1 : count - 1)) % count;
}

}  // namespace

bool IsControlsPage(const MenuNode& menu) {
  return menu.command == MC_VIEW_DEVICES || menu.command == MC_CONFIG_DEVICES;
}

void OpenControlsPage(MenuNode& page) {
  // The devices plugged in now, as the menus read them.
  if (g_MenuShell.setActionMap) g_MenuShell.setActionMap(false, true);
  g_Controls = ControlsPage{};
  g_Controls.node = &page;
  page.children.clear();
  page.selected = kFirstActionRow;
  ReadDevices();
  MakeRows();
  Relabel();
  g_pCurrentMenu = &page;
}

void RefreshControlsPage() {
  ControlsPage& page = g_Controls;
  if (!page.node || g_pCurrentMenu != page.node) return;
  ReadDevices();
  if (page.capturing >= 0) {
    int kind = 0;
    const ControlsCapture state = Link().captureStatus ? Link().captureStatus(kind) : ControlsCapture::Idle;
    if (state == ControlsCapture::Done) ShowKind(kind);
    if (state != ControlsCapture::Waiting) page.capturing = -1;
  }
  Relabel();
}

void RunControlsCommand(MenuNode& row, bool up) {
  ControlsPage& page = g_Controls;
  if (!page.node || row.parent != page.node) return;
  switch (row.command) {
    case MC_CONTROLS_DEVICE:
      page.device = Cycle(page.device, int(page.devices.size()), up);
      break;
    case MC_CONTROLS_MAP:
      StopCapture();
      page.map = Cycle(page.map, kMapCount, up);
      MakeRows();
      break;
    case MC_CONTROLS_ACTION: {
      if (!Editing() || page.capturing >= 0 || !Link().beginCapture) break;
      const int action = page.node->selected - kFirstActionRow;
      if (action < 0 || action >= ActionCount()) break;
      page.capturing = action;
      Link().beginCapture(page.map, action);
      break;
    }
    case MC_CONTROLS_RESET:
      if (!Editing()) break;
      StopCapture();
      if (Link().resetBindings) Link().resetBindings();
      break;
    default:
      return;
  }
  Relabel();
}

void LeaveControlsPage() {
  StopCapture();
  if (Editing() && Link().saveBindings) Link().saveBindings();
  g_Controls = ControlsPage{};
}
