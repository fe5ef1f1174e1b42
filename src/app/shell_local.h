// Inside the shell only: the pieces its files share.
#pragma once
#include <cstdint>

#include "app/shell.h"
#include "assets/texture_pack.h"

class TexturePack;

// The about screen ignores the release of the click that opened it.
extern std::int32_t g_bAboutClickNoted;

// Key handling of the current state; click is a left-button release (key 0).
void HandleStateKey(WPARAM key, bool click);
// A typed character (after translation) for the current state.
void HandleStateCharacter(WPARAM character);
// One key of play fed to the cheat-code buffer.
void HandleCheatKey(WPARAM key);
// Activation reported by the window system.
void SetActive(Window& window, bool active);

// The sound system and the music (sounds.cpp).
void BringUpSound();
void ReleaseSound();
// The intro's booms: reset as the intro starts, then each plays once its time has come.
void StartIntroSounds();
void PlayIntroSounds(double appTime);
// After a mission was set up: the music goes on from the current track, when it is on.
void StartMissionMusic();
// The two continuous guns' firing loops stop, when they play.
void StopGunLoops();
void PlayAboutMusic();
void StopAboutMusic();
// Hands input the settings, the questions and the menu openings it needs, and the world
// its force-feedback function.
void ConnectShellInput();
// The devices read as the state needs at the start of a frame: as actions where the
// frame update or a menu runs, only for a press of any controller button on the screens
// that wait for any key (where it counts as one).
void ReadFrameInput();

// The game's drawing: the scenes through the world frame (drawing.cpp), unless a test has
// put a drawing of its own into g_ShellHooks.
// The menus: their settings and the shell's states (menu_link.cpp), built with the
// devices and destroyed with them; the menu page of the current menu, the pause menu over
// the world and the pointer.
void ConnectShellMenus();
void DisconnectShellMenus();
void DrawCurrentMenuPage();
void DrawPauseOverlay(Device& device);
void DrawMenuPointerOverWorld(Device& device);
// F1 or "Continue Game": back to the mission behind the menus.
void ReturnToGame();

void ConnectWorldFrame();
void DisconnectWorldFrame();

// The texture pack the shell opened at start-up (it stays open while the display exists).
// The world behind the shell's hooks (world_link.cpp); disconnecting ends the world.
void ConnectWorld();
void DisconnectWorld();

// The texture pack, open for the whole run (lifecycle.cpp).
extern TexturePack g_TexturePack;
