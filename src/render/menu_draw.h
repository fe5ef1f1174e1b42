// The menu pages: every menu but the pause menu is drawn on a page of its own (background,
// drifting smoke, panel, picture or the information page's data) with the menu overlay
// over it; the pause menu is the overlay alone over the world. The menus own the tree; the
// page draws the view of the current menu they hand it.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/result.h"
#include "platform/device.h"

class Font;
class TexturePack;

struct MenuItemView {
  std::string_view label;
  std::int32_t command = 0;
  float x = 0, y = 0;
  std::string_view detail;  // drawn in the list's second column when there is one
};

// The record an information page shows: the name, then five values.
struct MenuInfoView {
  std::string_view name;
  std::array<std::string_view, 5> values;
};

struct MenuView {
  std::string_view title;
  std::int32_t command = 0;  // of the menu: 1 the main menu, 64 the pause menu, ...
  std::int32_t kind = 0;     // 0 a list, 1 placed items
  float x = 0, y = 0;
  std::span<const MenuItemView> items;
  std::int32_t selected = 0;
  bool skipFirst = false;    // the main menu's "Continue Game" while no game runs
  // On the information pages: the records by entry; the page shows the one of its shown
  // entry, nothing past their end.
  std::span<const MenuInfoView> info;
};

// The item styles of a menu: colours, scale and the list's step.
struct MenuItemStyle {
  bool pulse = false;
  std::uint32_t selectedColor = 0, otherColor = 0;
  float selectedSx = 0, selectedSy = 0, otherSx = 0, otherSy = 0, step = 0;
};
MenuItemStyle MenuStyleOf(std::int32_t command);
// Where the list starts, and where its second column (the controls page's) starts.
struct MenuListStart {
  float x = -0.9f, y = 1.5f;
  float detailX = 0.0f;
};
MenuListStart MenuListStartOf(std::int32_t command);
// The last child of these menus ("Back") stands apart at (−0.1, 2.83).
bool MenuBackApart(std::int32_t command);
// The pages of long lists (Load Game, High Scores, the controls page): one wide panel and
// no picture.
bool MenuWidePage(std::int32_t command);

// The menu pointer at the display's pointer position, its top-left corner the tip.
void DrawMenuPointer(Device& device);
// A whole frame of the page between BeginScene and EndScene; the caller presents.
// pointer draws the pointer (and the menus' hover) after the overlay.
HRESULT DrawMenuPage(const MenuView& menu, double appTime, void (*pointer)(Device&));
// The title and items of the menu; E_INVALIDARG without device or title font.
HRESULT DrawMenuOverlay(Device* device, Font* titleFont, Font* bodyFont, const MenuView& menu,
                        double appTime);
// The weapon icon and the enemy preview of the information pages go; the page makes the
// ones of the shown entry again on its next frame. Also at device clean-up.
// The pack the weapon icons come from; it stays open while the display exists.
void SetMenuTexturePack(const TexturePack* pack);
void ReleaseMenuWeaponIcon();
void ReleaseMenuEnemyPreview();
// The entry the information page shows (the highlighted one when it last made its preview).
std::int32_t MenuShownEntry();
