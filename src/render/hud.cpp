// The texts over the world (message lines, countdown, score, the briefing, mission end and
// episode end texts, the pause), the darkening, the pointer and the frame rates, and the
// ties of the HUD passes to the world frame.
#include "render/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "mission/mission.h"
#include "render/display.h"
#include "render/hud_local.h"
#include "render/render_cache.h"

namespace hud {

// Draws the layer over the world frame. ConnectHud installs the passes as hooks; the HUD hook
// gathers the scene, the game state and, at the mission end, the statistics, and hands them to
// DrawHud, which paints in a fixed order. Texts go through Text or ShadowedText to a Font, while
// quads are copied into vertex buffers and drawn with states set through g_MeshRenderCache.
// FlushText is called ahead of the quads and the menu, to keep earlier texts beneath them. States
// are not restored afterwards, so a pass must set those it depends on.
float ScreenW() { return float(g_ScreenWidth); }
float ScreenH() { return float(g_ScreenHeight); }

void SetBlend(std::uint32_t source, std::uint32_t destination) {
  g_MeshRenderCache.SetRenderState(D3DRS_SRCBLEND, source);
  g_MeshRenderCache.SetRenderState(D3DRS_DESTBLEND, destination);
}

bool FillScreenBuffer(std::span<const ScreenVertex> vertices) {
  // Too many vertices are refused, not cut. After true, the vertex format and stream are set, and
  // the caller adds texture and blending before it draws.
  if (!g_pScreenVB || vertices.size() > kScreenBufferVertices) return false;
  void* data = nullptr;
  // Discarding hands out fresh memory, so quads the device still has to draw are not overwritten.
  // The previous contents are lost, so a fill must be drawn before the next one.
  if (FAILED(g_pScreenVB->Lock(0, std::uint32_t(vertices.size_bytes()), &data, D3DLOCK_DISCARD)))
    return false;
  std::memcpy(data, vertices.data(), vertices.size_bytes());
  g_pScreenVB->Unlock();
  g_MeshRenderCache.SetVertexShader(ScreenVertex::kFvf);
  g_MeshRenderCache.SetStreamSource(g_pScreenVB.get(), sizeof(ScreenVertex));
  return true;
}

void StripQuad(ScreenVertex (&quad)[4], float left, float top, float right, float bottom,
               std::uint32_t colour, float u0, float u1, float vTop, float vBottom) {
  // Bottom left, top left, bottom right, top right: the order in which four vertices form a quad
  // as a strip of two triangles.
  quad[0] = {left, bottom, 0, 1, colour, u0, vBottom};
  quad[1] = {left, top, 0, 1, colour, u0, vTop};
  quad[2] = {right, bottom, 0, 1, colour, u1, vBottom};
  quad[3] = {right, top, 0, 1, colour, u1, vTop};
}

void Text(Font* font, float x, float y, float sx, float sy, std::uint32_t colour, std::string_view text) {
  // A missing font draws nothing, so callers need a check of their own only where they use the
  // font directly.
  if (font) font->DrawTextAt(x, y, kTextDepth, sx, sy, colour, text);
}

void ShadowedText(Font* font, float x, float y, float sx, float sy, std::uint32_t colour,
                  std::string_view text) {
  // Keeps only the alpha, so the shadow is black and fades with its text: 0x80FF0000 gives
  // 0x80000000. It is drawn first, to lie underneath.
  Text(font, x + kShadowOffset, y + kShadowOffset, sx, sy, colour & 0xFF000000u, text);
  Text(font, x, y, sx, sy, colour, text);
}

}  // namespace hud

using namespace hud;

namespace {

constexpr float kLineScale = 0.045f;       // the message lines
constexpr float kNumberScale = 0.05f;      // score and countdown
constexpr float kStatisticsScale = 0.025f;
constexpr std::uint32_t kBriefingColour = 0xFF21FF18u;
constexpr std::uint32_t kContinueColour = 0xFF00FF0Au;
constexpr std::uint32_t kEpisodeEndColour = 0xFFF0F0FFu;
constexpr float kTypeRate = 14.285714f;  // characters per second: one per 0.07 s
constexpr float kPointerSize = 38;

std::uint32_t WithAlpha(std::uint32_t colour, long alpha) {
  // Clamped before the shift, so timers that run past their end stay valid: -20 gives 0 and 300
  // gives 255.
  return std::uint32_t(std::clamp(alpha, 0L, 255L)) << 24 | (colour & 0x00FFFFFFu);
}

template <class... Values>
std::string Format(const char* format, Values... values) {
  // Longer results are cut to 255 characters, still terminated. The values must match the format's
  // types, so a std::string has to be passed as c_str().
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

void DrawContinue() { ShadowedText(g_pFontBody.get(), -0.2f, 2.8f, kStatisticsScale, kStatisticsScale, kContinueColour, kPressAnyKey); }

// The first radio message, typed one character per 0.07 s with a cursor until complete,
// fading out over its fourth second.
void DrawRadioLine(const HudState& state) {
  const std::string_view text = state.radioText;
  const float age = state.radioAge;
  // At an age of 1 second 14 characters are shown. A negative age gives none, instead of a huge
  // count after the conversion to an unsigned type.
  const auto typed = std::size_t(std::max(0L, std::lround(age * kTypeRate)));
  std::string shown(text.substr(0, std::min(typed, text.size())));
  if (typed < text.size()) shown += '|';
  const std::uint32_t colour = g_MissionInfo.messageColor;
  // From 3 seconds on the colour's own alpha is replaced: 3.5 gives 128, and past 4 the negative
  // value is clamped to 0.
  const std::uint32_t drawn = age >= 3 ? WithAlpha(colour, std::lround((4 - age) * 255)) : colour;
  ShadowedText(g_pFontBody.get(), state.radioX, 1.2f, kLineScale, kLineScale, drawn, shown);
}

void DrawBriefing(Device& device) {
  // The darkening comes first, so that it dims the world and not the briefing's own texts.
  DrawFade(device, 0.4f);
  if (g_pFontTitle) {
    const std::string title = Format("Mission: %s", g_MissionInfo.name.c_str());
    // The reason for the check above: the font is used directly here, without the null test in
    // Text.
    const float w = float(g_pFontTitle->MeasureText(title).width);
    // The start works out as -0.42 × w / 640, so a longer title begins further left: a width of
    // 400 gives -0.2625, 800 gives -0.525.
    ShadowedText(g_pFontTitle.get(), (640 - w * 0.42f) / 640 - 1, 1.11f, 0.06f, 0.06f, kBriefingColour, title);
  }
  ShadowedText(g_pFontBody.get(), -0.9f, 1.3f, 0.04f, 0.038f, kBriefingColour, g_MissionInfo.objective);
  DrawContinue();
}

void DrawMissionEnd(Device& device, const HudScene& scene, const HudStatistics& s) {
  DrawFade(device, 0.5f);
  ShadowedText(g_pFontTitle.get(), -0.55f, 1.1f, 0.112f, 0.112f, scene.resultColor,
               scene.missionWon ? kMissionCompleted : kMissionFailed);
  const auto line = [](float y, const std::string& text) {
    ShadowedText(g_pFontBody.get(), -0.35f, y, kStatisticsScale, kStatisticsScale, kContinueColour, text);
  };
  line(1.4f, Format("Emenies on the level Destroyed/Total...: %d / %d", s.destroyed, s.enemiesAtStart));
  line(1.45f, Format("Objects on the level Saved/Total...........: %d / %d", s.buildingsLeft, s.buildingsAtStart));
  line(1.51f, Format("Shots/Hits.............................................: %d / %d", s.shots, s.hits));
  line(1.56f, Format("Shooting accuracy.................................: %.2f%%", double(s.accuracy)));
  // Only the lines from here on move: a bonus of zero takes no room, so the totals stand at 1.61
  // without bonuses and at 1.71 with both.
  float y = 1.61f;
  if (s.accuracyBonus != 0) {
    line(y, Format("Bonus for shooting accuracy.................: %d", s.accuracyBonus));
    y += 0.05f;
  }
  if (s.levelBonus != 0) {
    line(y, Format("Bonus for the level completion..............: %d", s.levelBonus));
    y += 0.05f;
  }
  line(y, Format("Scores for the level/Total.......................: %d / %d", s.levelScore, s.totalScore));
  DrawContinue();
}

void DrawEpisodeEnd(Device& device) {
  DrawFade(device, 0.5f);
  ShadowedText(g_pFontTitle.get(), -0.8f, 1.5f, 0.05f, 0.05f, kEpisodeEndColour, kEpisodeEndText);
  DrawContinue();
}

HudState ReadHudState() {
  HudState state;
  // With no reader connected, the passes work on a default HudState.
  if (g_HudHooks.read) g_HudHooks.read(state);
  return state;
}

}  // namespace

std::uint32_t FadeColour(std::uint32_t colour, float t) {
  if (t > 1) return colour;
  // Only the top four bits of the old alpha count: 0xFF at t = 0.5 gives 0.5 × 16 × 15 = 120. At t
  // = 1 that is 240, while above 1 the colour keeps its full alpha.
  return WithAlpha(colour, std::lround(t * 16 * float(colour >> 28)));
}

void DrawFade(Device& device, float a) {
  // Texts issued before the darkening go out now and are dimmed with the world; this happens even
  // when there is no quad to draw.
  FlushText();
  if (!g_pFullScreenQuadVB) return;
  // Black with the strength as alpha: 0.5 gives 127, truncated. Both limits matter, since callers
  // pass timers, and a float outside the integer's range must not be converted.
  const std::uint32_t colour = a >= 1 ? 0xFF000000u : std::uint32_t(std::max(a, 0.0f) * 255) << 24;
  const float w = ScreenW(), h = ScreenH();
  // A border of 20 pixels stays undarkened: at 640 × 480 the quad covers 20 to 620 across and 20
  // to 460 down.
  const ScreenColorVertex corners[4] = {
      {20, h - 20, 0, 1, colour}, {20, 20, 0, 1, colour}, {w - 20, h - 20, 0, 1, colour}, {w - 20, 20, 0, 1, colour}};
  void* data = nullptr;
  // Size 0 locks the whole buffer. On failure the darkening is skipped before any state has
  // changed.
  if (FAILED(g_pFullScreenQuadVB->Lock(0, 0, &data, 0))) return;
  std::memcpy(data, corners, sizeof corners);
  g_pFullScreenQuadVB->Unlock();
  MeshRenderCache& c = g_MeshRenderCache;
  c.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  // Without this the depth left by the world could hide parts of the quad.
  c.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  c.SetTexture(0, nullptr);
  c.SetVertexShader(ScreenColorVertex::kFvf);
  c.SetStreamSource(g_pFullScreenQuadVB.get(), sizeof(ScreenColorVertex));
  // Texture times diffuse in colour and alpha: the untextured quad takes its vertex alpha
  // (on a screen of its own the device's first-stage alpha would be the missing texture's
  // opaque white), and texts drawn after a darkening multiply their texture alpha by it.
  c.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  c.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  c.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  c.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  c.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  c.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void DrawPaused(Device&) {
  // Sets the blend factors only. Blending itself is switched on by the DrawFade that DrawHud calls
  // just before.
  SetBlend(D3DBLEND_ONE, D3DBLEND_ONE);
  Text(g_pFontTitle.get(), -0.2f, 1.8f, 0.13f, 0.25f, 0xFFFFFFFFu, "Paused");
}

void DrawMenuPointer(Device& device, float px, float py, bool hover) {
  ScreenVertex quad[4];
  // The texture holds two pointers side by side: the left half is the normal one, the right half
  // the one for hovering.
  const float u0 = hover ? 0.5f : 0.0f;
  StripQuad(quad, px, py, px + kPointerSize, py + kPointerSize, 0xFFFFFFFFu, u0, u0 + 0.5f, 0, 1);
  // Earlier texts go out first, so the pointer lies on top. It must stay ahead of
  // FillScreenBuffer, which sets the format and stream for the draw below.
  FlushText();
  if (!FillScreenBuffer(quad)) return;
  MeshRenderCache& c = g_MeshRenderCache;
  c.SetTexture(0, g_pPointerTexture.get());
  c.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  c.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
  c.SetRenderState(D3DRS_FOGENABLE, 0);
  // Adds the texture to the picture: black texels leave it unchanged, and alpha plays no part.
  SetBlend(D3DBLEND_ONE, D3DBLEND_ONE);
  c.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

// The numbered steps are the painting order, and each darkening dims what came before it. The
// pause dims a briefing's texts, the fade-in also dims the pause text, and the score and the menu
// come last and stay at full strength.
void DrawHud(Device& device, const HudScene& scene, const HudState& state, const HudStatistics& statistics) {
  const MissionInfo& mission = g_MissionInfo;
  Font* body = g_pFontBody.get();
  // 1. The crush bonus.
  if (state.crushMessage >= 1 && state.crushMessage <= 6 && state.crushTimer > 0 && state.crushText)
    ShadowedText(body, -0.45f, 2.8f, kLineScale, kLineScale, FadeColour(mission.bonusColor, state.crushTimer),
                 state.crushText);
  // 2. The radio.
  if (state.radioText) DrawRadioLine(state);
  // 3. Friendly losses.
  if (state.friendlyLossTimer > 0)
    ShadowedText(body, -0.45f, 1.3f, kLineScale, kLineScale, FadeColour(mission.messageColor, state.friendlyLossTimer),
                 Format("Friendly Objects Crushed/Total: %d / %d", state.buildingsAtStart - state.buildingsLeft,
                        state.buildingsAtStart));
  // 4. The hint, at its own alpha until its last second.
  if (state.hintTimer > 0) {
    // Both cases replace the colour's alpha: a fixed 180 before the last second, then a value
    // taken from messageColor itself, not from the 180.
    const std::uint32_t colour = state.hintTimer > 1 ? WithAlpha(mission.messageColor, 0xB4)
                                                     : FadeColour(mission.messageColor, state.hintTimer);
    ShadowedText(body, -0.55f, 1.3f, kLineScale, kLineScale, colour, kHintText);
  }
  // 5. The countdown.
  const bool over = scene.phase == HudPhase::MissionEnd || scene.phase == HudPhase::EpisodeEnd;
  if (state.countdownShown && !over) {
    // Rounded to whole seconds before it is split, so the parts agree: 3725 shows as 01:02:05.
    const long s = std::lround(state.timeLeft);
    ShadowedText(g_pFontSmall.get(), -0.6f, 1.0f, kNumberScale, kNumberScale, mission.scoreColor,
                 Format("Time left: %02ld:%02ld:%02ld", s / 3600, s % 3600 / 60, s % 3600 % 60));
  }
  // 6. The state texts.
  switch (scene.phase) {
    case HudPhase::Briefing: DrawBriefing(device); break;
    case HudPhase::MissionEnd: DrawMissionEnd(device, scene, statistics); break;
    case HudPhase::EpisodeEnd: DrawEpisodeEnd(device); break;
    case HudPhase::Play: break;
  }
  // 7. The pause.
  if (scene.paused && g_pFontSmall) {
    DrawFade(device, 0.1f);
    DrawPaused(device);
  }
  // 8. The world fades in as the mission starts.
  if (state.hiddenTimer > 0) DrawFade(device, state.hiddenTimer * 0.5f);
  // 9. The menu over the world, or the score.
  if (scene.menuOverlay) {
    // Sends the HUD's texts out before the menu draws, so they lie beneath it. The menu takes the
    // place of the score.
    FlushText();
    scene.menuOverlay(device);
  } else if (scene.phase == HudPhase::Play) {
    ShadowedText(g_pFontSmall.get(), 0.0f, 1.0f, kNumberScale, kNumberScale, mission.scoreColor,
                 Format("Score: %08ld", long(state.score)));
  }
}

void DrawFrameRates(Device&, float lastRenderRate, float lastLoopRate, float averageRate) {
  constexpr float kScale = 0.025f;
  Font* font = g_pFontSmall.get();
  // The two momentary rates wait for a positive average; the average itself is shown even at 0.
  if (averageRate > 0) {
    Text(font, -1.0f, 1.09f, kScale, kScale, 0xFFFF0000u, Format("Last render FPS: %0.02f", double(lastRenderRate)));
    Text(font, -1.0f, 1.045f, kScale, kScale, 0xFFFF0000u, Format("Last FPS: %0.02f", double(lastLoopRate)));
  }
  Text(font, -1.0f, 1.0f, kScale, kScale, 0xFFFFFFFFu, Format("Avr FPS: %0.02f", double(averageRate)));
}

// Replaces four hooks of the world frame. The hooks that need the scene hold their own copy of the
// function and call it at each pass, so they see the current scene; an empty function gives a
// default HudScene.
void ConnectHud(std::function<HudScene()> scene) {
  WorldFrameHooks& hooks = g_WorldFrameHooks;
  hooks.radar = [](Device& device) {
    const WorldFrameState& frame = g_WorldFrame;
    // The count is clamped before the conversion: a negative one would become huge, and one above
    // the maximum would reach past the contacts.
    DrawRadar(device, std::span(frame.contacts).first(std::size_t(std::clamp(frame.contactCount, 0, kMaxRadarContacts))), frame.gunYaw,
              ReadHudState().crushMessage);
  };
  hooks.crosshair = [](Device& device) {
    if (g_WorldFrame.gunVisible) DrawCrosshair(device, g_WorldFrame.gun);
  };
  hooks.hud = [scene](Device& device) {
    const HudScene now = scene ? scene() : HudScene{};
    HudStatistics statistics;
    // Statistics are asked for only in the one phase that shows them; in the others DrawHud gets
    // default values and does not read them.
    if (now.phase == HudPhase::MissionEnd && g_HudHooks.statistics) g_HudHooks.statistics(statistics);
    DrawHud(device, now, ReadHudState(), statistics);
  };
  hooks.menuPointer = [scene](Device& device) {
    // Asks for the scene separately from the HUD hook, so the function must bear being called more
    // than once in a frame.
    const HudScene now = scene ? scene() : HudScene{};
    if (now.pointerShown) DrawMenuPointer(device, g_PointerX, g_PointerY, now.pointerHover);
  };
}
