// What the HUD shows of the rules and the player's gun, read once per frame. The rules and
// the guns fill g_HudHooks when a mission is played; while an entry is empty the HUD shows
// nothing of it (no radio, no crush medal, no statistics), which is what the screens
// before the first mission and most tests want. The HUD never writes any of it.
#pragma once
#include <cstdint>

struct HudState {
  // The crush message: result 1..6 while shown (0: none), its timer, its text.
  std::int32_t crushMessage = 0;
  float crushTimer = 0;
  const char* crushText = nullptr;
  // The first radio message of the queue: its text, horizontal position and age.
  const char* radioText = nullptr;  // null: the queue is empty
  float radioX = 0;
  float radioAge = 0;
  // The friendly-loss line and the F1 hint, while their timers run.
  float friendlyLossTimer = 0;
  std::int32_t buildingsAtStart = 0, buildingsLeft = 0;
  float hintTimer = 0;
  // The countdown of a mission whose success is to survive a time.
  bool countdownShown = false;
  float timeLeft = 0;  // seconds
  std::int32_t score = 0;
  // The gun platform's entry darkening, in seconds left.
  float hiddenTimer = 0;
};

// The mission end screen's values, as the rules computed them.
struct HudStatistics {
  std::int32_t destroyed = 0, enemiesAtStart = 0;
  std::int32_t buildingsLeft = 0, buildingsAtStart = 0;
  std::int32_t shots = 0, hits = 0;
  float accuracy = 0;            // percent
  std::int32_t accuracyBonus = 0;  // 0: no accuracy bonus line
  std::int32_t levelBonus = 0;     // 0: no level bonus line
  std::int32_t levelScore = 0, totalScore = 0;
};

struct HudHooks {
  // This frame's values.
  void (*read)(HudState& state) = nullptr;
  // The end screen's values; asked every frame of the end screen.
  void (*statistics)(HudStatistics& statistics) = nullptr;
};
extern HudHooks g_HudHooks;
