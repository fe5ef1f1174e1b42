// The menu tree as data: every menu, its items, their commands and positions. BuildMenus
// turns it into MenuNode trees and writes the labels the settings decide.
#include <span>

#include "frontend/menu_local.h"

namespace {

// One item as compile-time data. The children span refers to a constexpr array of this namespace,
// so a submenu's array has to be defined before the array that names it. Rows of a list can leave
// x and y at 0, as MenuHitBox places them by the parent's layout; items under a parent of kind 1
// are placed by their own x and y.
struct MenuData {
  std::string_view label;
  std::int32_t command = 0;
  std::int32_t kind = 0;
  float x = 0, y = 0;
  std::span<const MenuData> children = {};
};

constexpr MenuData kBack{"Back", MC_BACK};

// RunCommand turns MC_EPISODE_1 + n into episode n + 1, so Xmas Crazy Pack, at + 3, starts episode
// 4.
constexpr MenuData kNewGame[] = {
    {"Skill level: Pro", MC_SKILL},  {"Episode I", MC_EPISODE_1},
    {"Episode II", MC_EPISODE_1 + 1}, {"Episode III", MC_EPISODE_1 + 2},
    {"Xmas Crazy Pack", MC_EPISODE_1 + 3}, kBack};

// Rows are paired with save slots twice: RunCommand subtracts MC_SLOT_0 from the command, and
// OpenLoadGame rewrites the label of child n from slot n. Order and command offsets therefore have
// to agree, with Back after the slots.
constexpr MenuData kLoadGame[] = {
    {" 1. [Empty]", MC_SLOT_0},       {" 2. [Empty]", MC_SLOT_0 + 1},
    {" 3. [Empty]", MC_SLOT_0 + 2},   {" 4. [Empty]", MC_SLOT_0 + 3},
    {" 5. [Empty]", MC_SLOT_0 + 4},   {" 6. [Empty]", MC_SLOT_0 + 5},
    {" 7. [Empty]", MC_SLOT_0 + 6},   {" 8. [Empty]", MC_SLOT_0 + 7},
    {" 9. [Empty]", MC_SLOT_0 + 8},   {"10. [Empty]", MC_SLOT_0 + 9},
    {"11. [Empty]", MC_SLOT_0 + 10},  {"12. [Empty]", MC_SLOT_0 + 11},
    {"13. [Empty]", MC_SLOT_0 + 12},  {"14. [Empty]", MC_SLOT_0 + 13},
    {"15. [Empty]", MC_SLOT_0 + 14},  {"16. [Empty]", MC_SLOT_0 + 15},
    {"17. [Empty]", MC_SLOT_0 + 16},  {"18. [Empty]", MC_SLOT_0 + 17},
    {"19. [Empty]", MC_SLOT_0 + 18},  {"20. [Empty]", MC_SLOT_0 + 19},
    kBack};

// The rows share one command and are told apart by position; they stand in the same order as the
// records of kEnemyInfo.
constexpr MenuData kEnemies[] = {
    {" 1. A6M5 Zero", MC_ENEMY_ROW},
    {" 2. Ki.48II Lilly", MC_ENEMY_ROW},
    {" 3. Messerschmitt Bf109 (1)", MC_ENEMY_ROW},
    {" 4. Messerschmitt Bf109 (2)", MC_ENEMY_ROW},
    {" 5. Dornier Do217", MC_ENEMY_ROW},
    {" 6. Focke-Wulf\t Fw200", MC_ENEMY_ROW},
    {" 7. AH-64A Apache", MC_ENEMY_ROW},
    {" 8. AH-64D Apache", MC_ENEMY_ROW},
    {" 9. Eurocopter Tiger UHT (1)", MC_ENEMY_ROW},
    {"10. Eurocopter Tiger UHT (2)", MC_ENEMY_ROW},
    {"11. KA-50 Black Shark (1)", MC_ENEMY_ROW},
    {"12. KA-50 Black Shark (2)", MC_ENEMY_ROW},
    {"13. Mi-24D Hind-D", MC_ENEMY_ROW},
    {"14. Su25 Frogfoot", MC_ENEMY_ROW},
    {"15. UFO #1 Hellwitch(Attack craft)", MC_ENEMY_ROW},
    {"16. UFO #2 Meat Grinder (Attack craft)", MC_ENEMY_ROW},
    {"17. UFO #3 Predator (Bomber)", MC_ENEMY_ROW},
    {"18. UFO #4 Crusher (Attack craft)", MC_ENEMY_ROW},
    {"19. UFO #5 Napalm Death (Mega bomber)", MC_ENEMY_ROW},
    kBack};

constexpr MenuData kWeapons[] = {
    {" 1. Simple Machine Gun", MC_WEAPON_ROW},
    {" 2. Advanced Machine Gun", MC_WEAPON_ROW},
    {" 3. B17's Machine Gun", MC_WEAPON_ROW},
    {" 4. Machine Gun", MC_WEAPON_ROW},
    {" 5. Heavy Machine Gun", MC_WEAPON_ROW},
    {" 6. Super Machine Gun", MC_WEAPON_ROW},
    {" 7. Heavy Super Machine Gun", MC_WEAPON_ROW},
    {" 8. Rapid Small Missile Launcher", MC_WEAPON_ROW},
    {" 9. Rocket Launcher", MC_WEAPON_ROW},
    kBack};

// The offset from MC_MODE_0 is the mode slot SwitchMode passes on: 1024x768 is slot 2.
constexpr MenuData kVideo[] = {
    {"Color depth: 32bpp", MC_COLOR_DEPTH}, {"Windowed", MC_WINDOWED},
    {"640x480", MC_MODE_0},                 {"800x600", MC_MODE_0 + 1},
    {"1024x768", MC_MODE_0 + 2},            {"1152x864", MC_MODE_0 + 3},
    {"1280x1024", MC_MODE_0 + 4},           {"1600x1200", MC_MODE_0 + 5},
    kBack};

constexpr MenuData kSound[] = {
    {"Sound: On", MC_SOUND},
    {"Sound volume: [-]||||||||||[+]", MC_SOUND_VOLUME},
    {"CD Music: On", MC_CD_MUSIC},
    {"Music volume: [-]||||||||||[+]", MC_MUSIC_VOLUME},
    {"Track order: Random", MC_TRACK_ORDER},
    kBack};

constexpr MenuData kInput[] = {
    {"View Devices", MC_VIEW_DEVICES, 0, -0.3f, 1.1f},
    {"Config Devices", MC_CONFIG_DEVICES, 0, -0.3f, 1.1f},
    {"Invert mouse: On", MC_INVERT_MOUSE},
    {"Mouse sensitive: [-]||||||||||||[+]", MC_MOUSE_SENSITIVITY},
    {"Joystick sensitive: [-]||||||||||[+]", MC_JOYSTICK_SENSITIVITY},
    {"Force Feedback: On", MC_FORCE_FEEDBACK},
    {"Invert joystick: On", MC_INVERT_JOYSTICK},
    kBack};

constexpr MenuData kOptions[] = {
    {"Video Menu", MC_VIDEO_MENU, 0, -0.2f, 1.1f, kVideo},
    {"Sound Menu", MC_SOUND_MENU, 0, -0.2f, 1.1f, kSound},
    {"Input Menu", MC_INPUT_MENU, 0, -0.2f, 1.1f, kInput},
    kBack};

// ShowHiScoreRows rewrites these rows by child index, so the ten places come first and Back last.
constexpr MenuData kHighScores[] = {
    {" 1. [Empty]", MC_SCORE_ROW}, {" 2. [Empty]", MC_SCORE_ROW}, {" 3. [Empty]", MC_SCORE_ROW},
    {" 4. [Empty]", MC_SCORE_ROW}, {" 5. [Empty]", MC_SCORE_ROW}, {" 6. [Empty]", MC_SCORE_ROW},
    {" 7. [Empty]", MC_SCORE_ROW}, {" 8. [Empty]", MC_SCORE_ROW}, {" 9. [Empty]", MC_SCORE_ROW},
    {"10. [Empty]", MC_SCORE_ROW}, kBack};

constexpr MenuData kExit[] = {{"Yes", MC_EXIT_NOW, 0, -0.35f, 2.0f}, {"No", MC_BACK, 0, 0.24f, 2.0f}};

// Both ends matter. Continue Game has to be child 0, the one that is skipped while no game runs,
// and Exit has to be last, since GoBack opens the last item when the player backs out of a root
// menu.
constexpr MenuData kMain[] = {
    {"Continue Game", MC_CONTINUE},
    {"New Game", MC_NEW_GAME, 0, -0.2f, 1.1f, kNewGame},
    {"Load Game", MC_LOAD_GAME, 0, -0.2f, 1.1f, kLoadGame},
    {"Enemies Info", MC_ENEMIES_INFO, 0, -0.3f, 1.1f, kEnemies},
    {"Weapons Info", MC_WEAPONS_INFO, 0, -0.3f, 1.1f, kWeapons},
    {"Options", MC_OPTIONS, 0, -0.2f, 1.1f, kOptions},
    {"High Scores", MC_HIGH_SCORES, 0, -0.55f, 1.1f, kHighScores},
    {"About", MC_ABOUT},
    {"Exit", MC_EXIT, 1, -0.08f, 1.67f, kExit}};

// The last item carries MC_BACK, which makes backing out of the pause menu close it instead of
// opening an item. Kind 1 in kPauseRoot means that these x and y values are used.
constexpr MenuData kPause[] = {{"Main Menu", MC_TO_MAIN_MENU, 0, -0.18f, 1.9f},
                               {"Exit to Windows", MC_EXIT_NOW, 0, -0.268f, 2.05f},
                               {"Continue game", MC_BACK, 0, -0.25f, 2.2f}};

constexpr MenuData kMainRoot{"Main Menu", MC_MAIN_MENU, 0, -0.2f, 1.1f, kMain};
constexpr MenuData kPauseRoot{"Game paused", MC_PAUSE_MENU, 1, -0.315f, 1.67f, kPause};

// The fixed tree keeps within the node's limits.
constexpr bool WithinLimits(const MenuData& data) {
  if (data.label.size() > kMenuMaxLabel || data.children.size() > kMenuMaxChildren) return false;
  for (const MenuData& child : data.children)
    if (!WithinLimits(child)) return false;
  return true;
}
// WithinLimits recurses through the submenus at compile time, so an overlong label or list
// anywhere in the two trees stops the build.
static_assert(WithinLimits(kMainRoot) && WithinLimits(kPauseRoot));

std::unique_ptr<MenuNode> Build(const MenuData& data, MenuNode* parent) {
  auto node = std::make_unique<MenuNode>();
  node->label = data.label;
  node->command = data.command;
  node->kind = data.kind;
  node->x = data.x;
  node->y = data.y;
  node->parent = parent;
  // The child gets a raw pointer to its parent. It stays valid when the unique_ptr is moved into
  // the parent's list, because the move leaves the heap node where it is.
  for (const MenuData& child : data.children) node->children.push_back(Build(child, node.get()));
  return node;
}

std::unique_ptr<MenuNode> g_MainTree;
std::unique_ptr<MenuNode> g_PauseTree;

}  // namespace

// Null means that the menus are closed: UpdateMenu then switches to the game's action map.
MenuNode* g_pCurrentMenu = nullptr;
MenuNode* g_pMainMenu = nullptr;
MenuNode* g_pInGameMenu = nullptr;

void BuildMenus() {
  g_MainTree = Build(kMainRoot, nullptr);
  g_PauseTree = Build(kPauseRoot, nullptr);
  g_pMainMenu = g_MainTree.get();
  g_pInGameMenu = g_PauseTree.get();
  // Child 0, Continue Game, is hidden until a game runs, so the highlight starts on New Game.
  g_pMainMenu->selected = 1;
  // After a second call the old pointer would refer to a node of a freed tree.
  g_pCurrentMenu = nullptr;
  ResetMenuHover();
  RelabelFromSettings();
}

// The plain pointers are cleared before their nodes are freed, so none is left dangling.
void DestroyMenus() {
  g_pCurrentMenu = nullptr;
  g_pMainMenu = g_pInGameMenu = nullptr;
  g_MainTree.reset();
  g_PauseTree.reset();
}

// Searches depth first, the node itself before its children, and returns the first match. For a
// command that several items share, such as MC_BACK, that is the one met first: from the main
// root, the Back of New Game.
MenuNode* FindMenuNode(MenuNode* node, int command) {
  if (!node) return nullptr;
  if (node->command == command) return node;
  for (const auto& child : node->children)
    if (MenuNode* found = FindMenuNode(child.get(), command)) return found;
  return nullptr;
}

// The built tree, also while a test shows nodes of its own as the main menu.
MenuNode* MainMenuItem(int command) { return FindMenuNode(g_MainTree.get(), command); }
