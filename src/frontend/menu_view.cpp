// The information records of the two info pages and the view of a menu the page draws.
#include "frontend/menu_local.h"

namespace {

// One record per enemy, in the order of the rows of kEnemies: 19 of each. ViewOfMenu passes the
// records on beside the menu's items without comparing the two, so a row added or moved there
// needs the same change here.
constexpr MenuInfoView kEnemyInfo[] = {
    {"A6M5 Zero", {"45 points", "370 Mile/hr (595 km/h)", "Machinegun", "4 points", "Episode's #1 craft"}},
    {"Ki.48 II Lilly", {"85 points", "302 Mile/hr (486 km/h)", "Machinegun, Bombs", "4 points, 200 points", "Episode's #1 craft"}},
    {"Messerschmitt Bf109 (1)", {"50 points", "370 Mile/hr (595 km/h)", "Machinegun", "4 points", "Episode's #1 craft"}},
    {"Messerschmitt Bf109 (2)", {"50 points", "370 Mile/hr (595 km/h)", "Machinegun", "4 points", "Episode's #1 craft"}},
    {"Dornier Do217", {"100 points", "302 Mile/hr (486 km/h)", "Machinegun, Bombs", "4 points, 200 points", "Episode's #1 craft"}},
    {"Focke-Wulf\t Fw200", {"150 points", "302 Mile/hr (486 km/h)", "Machinegun, Bombs", "4 points, 200 points", "Episode's #1 craft"}},
    {"AH-64A Apache", {"200 points", "179 Mile/hr (288 km/h)", "Machinegun, Missiles", "6 points, 150 points", "Episode's #2 craft"}},
    {"AH-64D Apache", {"288 points", "179 Mile/hr (288 km/h)", "Machinegun, Missiles", "6 points, 150 points", "Episode's #2 craft"}},
    {"Eurocopter Tiger UHT (1)", {"250 points", "179 Mile/hr (288 km/h)", "Machinegun, Missiles", "6 points, 200 points", "Episode's #2 craft"}},
    {"Eurocopter Tiger UHT (2)", {"250 points", "179 Mile/hr (288 km/h)", "Machinegun, Missiles", "6 points, 200 points", "Episode's #2 craft"}},
    {"KA-50 Black Shark (1)", {"325 points", "224 Mile/hr (360 km/h)", "Machinegun, Missiles", "6 points, 210 points", "Episode's #2 craft"}},
    {"KA-50 Black Shark (2)", {"325 points", "224 Mile/hr (360 km/h)", "Machinegun, Missiles", "6 points, 210 points", "Episode's #2 craft"}},
    {"Mi-24D Hind-D", {"310 points", "193 Mile/hr (320 km/h)", "Machinegun, Missiles", "6 points, 210 points", "Episode's #2 craft"}},
    {"SU25 Frogfoot", {"200 points", "560 Mile/hr (900 km/h)", "Machinegun, Missiles", "6 points, 220 points", "Episode's #2 craft"}},
    {"Unknown Alien Craft 1", {"450 points", "448 Mile/hr (720 km/h)", "Mass Gun", "200 points", "Episode's #3 craft"}},
    {"Unknown Alien Craft 2", {"400 points", "516 Mile/hr (830 km/h)", "Mass Gun", "200 points", "Episode's #3 craft"}},
    {"Unknown Alien Craft 3", {"2500 points", "336 Mile/hr (540 km/h)", "Napalm", "400 points", "Episode's #3 craft"}},
    {"Unknown Alien Craft 4", {"450 points", "560 Mile/hr (900 km/h)", "Mass Gun", "200 points", "Episode's #3 craft"}},
    {"Unknown Alien Craft 5", {"15000 points", "292 Mile/hr (470 km/h)", "Napalm", "400 points", "Episode's #3 craft"}},
};

// Nine records in the order of the rows of kWeapons. The menu adds Back as one more row, so its
// last position has no record.
constexpr MenuInfoView kWeaponInfo[] = {
    {"Simple Machine Gun", {"1312 ft/s (400 m/s)", "620 /min", "0.5 mile (800 m)", "2.1 points", "Episode's #1 weapon."}},
    {"Advanced Machine Gun", {"1640 ft/s (500 m/s)", "700 /min", "0.62 mile (1000 m)", "4 points", "Episode's #1 weapon."}},
    {"B17's Machine Gun", {"1640 ft/s (500 m/s)", "720 /min", "0.62 mile (1000 m)", "4 points", "Episode's #1 weapon."}},
    {"Machine Gun", {"2132 ft/s (650 m/s)", "600 /min", "0.75 mile (1200 m)", "6 points", "Episode's #2 weapon"}},
    {"Heavy Machine Gun", {"2460 ft/s (750 m/s)", "650 /min", "0.81 mile (1300 m)", "6.5 points", "Episode's #2 weapon"}},
    {"Super Machine Gun", {"3402 ft/s (1037 m/s)", "6000 /min", "1.12 mile (1800 m)", "4 points", "Episode's #2,#3 weapon"}},
    {"Heavy Super Machine Gun", {"3241 ft/s (988 m/s)", "4200 /min", "0.99 mile (1600 m)", "8 points", "Episode's #2,#3 weapon"}},
    {"Rapid Small Missile Launcher", {"2296 ft/s (700 m/s)", "350 /min", "0.99 mile (1600 m)", "120 points", "Episode's #3 weapon"}},
    {"Rocket Launcher", {"328 ft/s (100 m/s)", "150 /min", "0.93 mile (1500 m)", "1500 points", "Episode's #3 weapon"}},
};

// Each record field fits the fixed size it has in the records: 32 bytes, the note 256.
constexpr bool FieldsFit(std::span<const MenuInfoView> records) {
  for (const MenuInfoView& record : records) {
    // Strictly less than 32, so 31 characters is the longest that passes; Rapid Small Missile
    // Launcher has 28. The same limit holds for the first four values.
    if (record.name.size() >= 32) return false;
    for (std::size_t i = 0; i < 4; ++i)
      if (record.values[i].size() >= 32) return false;
    // The fifth value is the note, which may have up to 255 characters.
    if (record.values[4].size() >= 256) return false;
  }
  return true;
}
// Checked while compiling, so an overlong text stops the build instead of reaching the page.
static_assert(FieldsFit(kEnemyInfo) && FieldsFit(kWeaponInfo));

}  // namespace

// Gathers what the page needs to draw one menu. items is storage the caller lends; it is emptied
// and refilled here, then handed over in the view. Item n is child n, so the selected index of the
// menu fits the list unchanged.
MenuView ViewOfMenu(const MenuNode& menu, std::vector<MenuItemView>& items) {
  // Rows of the previous menu would otherwise stay in front of the new ones.
  items.clear();
  for (const auto& child : menu.children)
    items.push_back({child->label, child->command, child->x, child->y, child->detail});
  RunningGame game;
  MenuView view;
  view.title = menu.label;
  view.command = menu.command;
  view.kind = menu.kind;
  view.x = menu.x;
  view.y = menu.y;
  // Has to follow the loop above, as the view takes the list as it stands.
  view.items = items;
  view.selected = menu.selected;
  // The same test as HidesContinue in the menus' frame. The two have to agree: if one skipped
  // Continue Game and the other did not, the drawn rows and the hit boxes would be one step apart.
  // An unset callback counts as no running game, and what is put into game is not used.
  view.skipFirst = menu.command == MC_MAIN_MENU &&
                   !(g_MenuShell.runningGame && g_MenuShell.runningGame(game));
  // Menus other than the two info pages keep the view's default info.
  if (menu.command == MC_ENEMIES_INFO) view.info = kEnemyInfo;
  if (menu.command == MC_WEAPONS_INFO) view.info = kWeaponInfo;
  return view;
}
