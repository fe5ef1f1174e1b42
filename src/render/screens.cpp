// The screens of their own: the intro's captions and logo, the mission title card and the
// about scroller.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "render/display.h"
#include "render/hud.h"
#include "render/hud_local.h"
#include "render/render_cache.h"

using namespace hud;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kHeadingColour = 0xFFF9FC12u;
constexpr std::uint32_t kLogoColour = 0xF0FFFFFFu;
// At exactly 9 DrawTitle still picks the captions, whose tests are all strict, so that frame is
// plain black.
constexpr double kCaptionsEnd = 9;
constexpr float kBandSlide = 5;  // per second: a band is in place 0.2 s after it starts

// Our credits, rolled by the about screen and shown in the intro.
constexpr char kIntroCredit[] = "Flakton Team";
constexpr char kDesignCredit[] = "The Flakton Team";
constexpr char kTestingCredits[] = "Ada Brandt\nMilo Sarkis\nJune Okafor";
constexpr char kThanksCredits[] = "Our families\nOur friends\nThe Mesa developers\nThe SDL developers\n"
                                  "The FreeType developers\nThe OpenAL Soft developers";
constexpr char kMusicCredits[] = "The Rivets\nLow Orbit\nSand & Static";

// Starts a black frame with added blending. On false no scene is open, so the caller returns
// without EndScreen.
bool BeginScreen(Device& device) {
  if (FAILED(device.BeginScene())) return false;
  device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f);
  SetBlend(D3DBLEND_ONE, D3DBLEND_ONE);
  return true;
}

// Pending text is flushed before EndScene because drawing has to happen while the scene is open.
void EndScreen(Device& device) {
  FlushText();
  device.EndScene();
}

// 1 at angle 0, down to 0 at a quarter turn and back to 1 at a half turn, so one formula serves
// both the fade in and the fade out.
float Fade(double angle) { return float(1 - std::sin(angle)); }

void DrawCaptions(Device& device, double t) {
  Font* font = g_pFontCaption.get();
  if (t < 3) {
    Text(font, -0.42f, 1.8f, 0.07f, 0.07f, kWhite, "K o r v e l   S t u d i o");
    // Full fade at 0 s, none at 1.5 s, full again at 3 s.
    DrawFade(device, Fade(t * kPi / 3));
  } else if (t < 6) {
    Text(font, -0.29f, 1.8f, 0.08f, 0.08f, kWhite, "p r e s e n t s");
    DrawFade(device, Fade((t - 3) * kPi / 2));
  } else if (t < kCaptionsEnd) {
    Text(font, -0.55f, 1.8f, 0.08f, 0.08f, kWhite, "a                            game");
    Text(font, -0.46f, 1.76f, 0.09f, 0.11f, kWhite, kIntroCredit);
    // Counted from second 5, not 6, so this caption starts at a fade of about 0.29, is clear at 7
    // s and gone at 9 s.
    DrawFade(device, Fade((t - 5) * kPi / 4));
  }
}

// How far a band that starts at start has slid in: 0 at its start, 1 from 0.2 s after.
float Slide(double t, double start) { return std::min(1.0f, float(kBandSlide * (t - start))); }

// The logo's three bands slide in from the screen's corners and edges, one per second.
void DrawLogo(Device& device, double t) {
  const float w = ScreenW(), h = ScreenH(), cx = w / 2, cy = h / 2;
  std::array<ScreenVertex, 12> vertices;
  std::uint32_t bands = 0;
  // Appends one band as four strip corners and counts it; the array has room for exactly three.
  const auto quad = [&](float left, float top, float right, float bottom, float u0, float u1, float v0, float v1) {
    ScreenVertex corners[4];
    StripQuad(corners, left, top, right, bottom, kLogoColour, u0, u1, v0, v1);
    std::copy(std::begin(corners), std::end(corners), vertices.begin() + 4 * bands++);
  };
  // The time test must come before Slide, which has no lower limit and would go negative earlier.
  // This band's right and bottom edges stand still while its top-left corner moves in from the
  // screen's: at 800 by 600 the left edge is at 95 after 0.1 s and at 190 from 0.2 s on.
  if (t >= 9) {
    const float f = Slide(t, 9);
    quad(f * (cx - 210), f * (cy - 210), cx + 210, cy + 150, 0, 1, 0, 0.70588f);
  }
  // The mirror case: the top-left corner is fixed and the opposite one comes in from the screen's
  // bottom-right corner.
  if (t >= 10) {
    const float f = Slide(t, 10);
    quad(cx - 70, cy, w + f * (cx + 70 - w), h + f * (cy + 100 - h), 0, 0.27451f, 0.80784f, 1.0f);
  }
  // Keeps its height of 80 while rising from the bottom edge, and narrows from the full screen
  // width to 420. At 800 by 600 the top is at 510 halfway through.
  if (t >= 11) {
    const float f = Slide(t, 11), top = h + f * (cy + 120 - h);
    quad(f * (cx - 210), top, w + f * (cx + 210 - w), top + 80, 0, 1, 0.70588f, 0.80392f);
  }
  if (bands == 0 || !FillScreenBuffer(std::span(vertices).first(4 * bands))) return;
  MeshRenderCache& cache = g_MeshRenderCache;
  cache.SetTexture(0, g_pGameTextures[TEX_LOGO].get());
  cache.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  cache.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
  cache.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  SetBlend(D3DBLEND_ONE, D3DBLEND_ONE);
  // A strip per band, since a single strip would join the bands with extra triangles.
  for (std::uint32_t band = 0; band < bands; ++band) device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 4 * band, 2);
}

// y is an offset added to the scroll position, so the whole table moves as one block. Entries with
// an equal y form a row, with the heading on the left and its names on the right.
struct AboutLine {
  float y, x, sx, sy;
  bool heading;
  const char* text;
};
constexpr float kAboutSmall = 0.03f, kAboutSmallY = 0.05f;
constexpr std::array<AboutLine, 15> kAboutLines = {{
    {0, -0.1f, 0.06f, 0.1f, true, "About us:"},
    {0.18f, -0.6f, 0.042f, 0.07f, false, "Korvel Studio is small, independent company that is focused"},
    {0.28f, -0.48f, 0.042f, 0.07f, false, "on development of quality and fun games to you."},
    {0.38f, -0.58f, 0.042f, 0.07f, false, "Our main goal is making the best games at affordable prices."},
    {0.6f, -0.1f, 0.06f, 0.1f, true, "Credits:"},
    {0.8f, -0.355f, kAboutSmall, kAboutSmallY, true, "Design&Programming:"},
    {0.8f, 0, kAboutSmall, kAboutSmallY, false, kDesignCredit},
    {0.95f, -0.15f, kAboutSmall, kAboutSmallY, true, "Testing:"},
    {0.95f, 0, kAboutSmall, kAboutSmallY, false, kTestingCredits},
    {1.3f, -0.26f, kAboutSmall, kAboutSmallY, true, "Special Thanks:"},
    {1.3f, 0, kAboutSmall, kAboutSmallY, false, kThanksCredits},
    {1.9f, -0.23f, kAboutSmall, kAboutSmallY, true, "Other thanks:"},
    {1.9f, 0, kAboutSmall, kAboutSmallY, false, kMusicCredits},
    {2.7f, -0.4f, kAboutSmall, kAboutSmallY, false, "________________________________________"},
    {2.8f, -0.08f, kAboutSmall, kAboutSmallY, false, "The end."},
}};

// One round covers 5 units at 0.2 per second, 25 s in all. At the wrap the last line, offset 2.8,
// has reached 0.8.
constexpr float kAboutStart = 3, kAboutEnd = -2, kAboutSpeed = 0.2f;  // per second
// The least time a frame counts for, so the text creeps on even when the clock stands still or
// steps back.
constexpr double kShortestStep = 0.001;
float g_aboutScroll = kAboutStart;
double g_aboutLastTime = -1;  // below 0: no frame drawn since the reset

}  // namespace

void DrawTitle(Device& device, double t) {
  if (!BeginScreen(device)) return;
  if (t <= kCaptionsEnd)
    DrawCaptions(device, t);
  else
    DrawLogo(device, t);
  EndScreen(device);
}

void DrawMissionTitle(Device& device, std::int32_t mission, std::int32_t episode, std::string_view name,
                      double t) {
  if (!BeginScreen(device)) return;
  Font* font = g_pFontTitle.get();
  char text[160];
  std::snprintf(text, sizeof text, "Mission %ld", long(mission));
  Text(font, -0.28f, 1.8f, 0.13f, 0.25f, kWhite, text);
  // Episodes from 4 up are numbered afresh under the other heading: episode 4 shows as 1.
  if (episode <= 3) {
    std::snprintf(text, sizeof text, "E p i s o d e  %ld", long(episode));
    Text(font, -0.17f, 1.7f, 0.06f, 0.1f, kWhite, text);
  } else {
    std::snprintf(text, sizeof text, "X m a s  P a c k  %ld", long(episode - 3));
    Text(font, -0.21f, 1.7f, 0.06f, 0.1f, kWhite, text);
  }
  const std::string quoted = "'" + std::string(name) + "'";
  if (font) {
    const float w = float(font->MeasureText(quoted).width);
    // The start shifts left of 0 in proportion to the measured width, so names of different
    // lengths stay balanced: a width of 320 gives -0.145.
    Text(font, (640 - w * 0.29f) / 640 - 1, 2.3f, 0.05f, 0.06f, kWhite, quoted);
  }
  // Fully faded at 0 s, clear at 1 s and faded again at 2 s.
  DrawFade(device, Fade(t * kPi / 2));
  EndScreen(device);
}

void DrawAbout(Device& device, double now) {
  // The first frame after a reset only records the time and shows the start position. Later frames
  // move by elapsed time, before the scene is opened, so a frame that fails to begin still
  // advances the scroll.
  if (g_aboutLastTime >= 0) {
    g_aboutScroll -= kAboutSpeed * float(std::max(now - g_aboutLastTime, kShortestStep));
    if (g_aboutScroll < kAboutEnd) g_aboutScroll = kAboutStart;
  }
  g_aboutLastTime = now;
  if (!BeginScreen(device)) return;
  for (const AboutLine& line : kAboutLines)
    Text(g_pFontTitle.get(), line.x, g_aboutScroll + line.y, line.sx, line.sy, line.heading ? kHeadingColour : kWhite,
         line.text);
  EndScreen(device);
}

// Clearing the time matters as much as the position: with an old time kept, 10 s away from the
// screen would make the next frame jump 2 units.
void ResetAboutScroll() {
  g_aboutScroll = kAboutStart;
  g_aboutLastTime = -1;
}

float AboutScrollPosition() { return g_aboutScroll; }
