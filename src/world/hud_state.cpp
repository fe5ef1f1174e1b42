/*
 * Holds the HUD's two hooks, both null until ConnectHudState fills them.
 */
#include "world/hud_state.h"

HudHooks g_HudHooks;
