// The game's own lettering for the art (title, logo, badges): a bold geometric stroke
// face of capitals, digits, '-' and '.', measured as a distance field so that it can be
// filled, outlined, bevelled or made to glow at any size.
#pragma once
#include <string_view>

#include "canvas.h"

// Text units: the capital height is 1, the baseline is y = 1 and the top y = 0 (y grows
// downwards like image rows); the text starts at x = 0.
float TextWidth(std::string_view text);
// Distance from p to the nearest stroke centre line, minus the stroke's half width.
float SdText(P2 p, std::string_view text, float halfStroke);
