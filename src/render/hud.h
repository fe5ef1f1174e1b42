// What is drawn over the world while a mission runs (the radar with its target boxes,
// blips and crush medal, the crosshair, the message lines, the countdown, the score, the
// briefing, mission end and episode end texts, the pause, the frame rates, the pointer),
// and the screens of their own outside missions (the intro with its captions and logo,
// the mission title card, the about scroller).
//
// Positions follow the text placement of font.h: x -1..1 left to right, y 1..3 top to
// bottom; pixel positions are of the g_ScreenWidth × g_ScreenHeight viewport. The passes
// over the world queue their texts and the world frame flushes them once before it ends,
// so a frame costs one text draw per font; only what must cover queued text (a darkening,
// the menu overlay, the pointer) flushes first.
// The rule values come from world/hud_state.h; what the shell knows (the state, the
// pause, the result, the menu) comes in a HudScene.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/device.h"
#include "render/world_frame.h"
#include "world/hud_state.h"

// The state texts drawn over the world.
enum class HudPhase { Play, Briefing, MissionEnd, EpisodeEnd };

struct HudScene {
  HudPhase phase = HudPhase::Play;
  bool paused = false;
  bool missionWon = false;        // the result title of HudPhase::MissionEnd
  std::uint32_t resultColor = 0;  // its colour
  // While a menu is current over the world (the pause menu): drawn instead of the score.
  std::function<void(Device&)> menuOverlay;
  // The pointer, while a menu is current, at g_PointerX, g_PointerY.
  bool pointerShown = false;
  bool pointerHover = false;
};

inline constexpr char kPressAnyKey[] = "Press any key to continue...";
inline constexpr char kMissionCompleted[] = "Mission completed";
inline constexpr char kMissionFailed[] = "        Mission failed";
inline constexpr char kEpisodeEndText[] =
    "Congratulation!!!\nYou have successfully completed this episode.\nTry other, become the best!";
inline constexpr char kHintText[] = "Hint: Use F1 to switch game\\menu mode.";

// A line's colour with remaining time t: unchanged above 1 s, then its alpha runs down
// with t from the colour's own (to 16 steps of its top four bits).
std::uint32_t FadeColour(std::uint32_t colour, float t);

// Darkens the screen by a (0..1), leaving a 20-pixel frame at the edges; flushes the text
// queued so far first, so that text is darkened too.
void DrawFade(Device& device, float a);
void DrawPaused(Device& device);
// The pointer image's left half, or its right half while hovering over a menu item.
void DrawMenuPointer(Device& device, float px, float py, bool hover);

// The radar in the top right corner, the red boxes around the aircraft in view, the blips
// of those within 900 units turned by the gun's yaw, and the crush medal (1..6, 0: none).
void DrawRadar(Device& device, std::span<const RadarContact> contacts, float yaw,
               std::int32_t crushMessage);
// The crosshair of gun 0..8, its size by the gun.
void DrawCrosshair(Device& device, std::int32_t gun);
// The texts over the world, the state texts, the pause, the entry darkening, then the menu
// overlay or the score. statistics is read only at HudPhase::MissionEnd.
void DrawHud(Device& device, const HudScene& scene, const HudState& state,
             const HudStatistics& statistics);
// The F5 lines: the last render rate and the main loop's once a sample was taken (average
// above 0), always the average.
void DrawFrameRates(Device& device, float lastRenderRate, float lastLoopRate, float averageRate);

// The screens of their own: each clears, draws and ends its scene (no Present). t is the
// application time in seconds since the state began.
void DrawTitle(Device& device, double t);
// Mission m of episode (1..3; 4 and up the Xmas pack, numbered from 1) named name.
void DrawMissionTitle(Device& device, std::int32_t mission, std::int32_t episode,
                      std::string_view name, double t);
// The about scroller at application time now; its position moves 0.2 per second from 3
// up to -2 and starts over. ResetAboutScroll puts it back to 3 (as the screen opens).
void DrawAbout(Device& device, double now);
void ResetAboutScroll();
float AboutScrollPosition();

// Fills the HUD entries of g_WorldFrameHooks: the radar, the crosshair, the HUD (with the
// rule values of g_HudHooks) and the pointer, the scene asked of the shell once per frame.
// The frame rates stay the shell's, which knows the main loop's rate.
void ConnectHud(std::function<HudScene()> scene);
