/*
 * Holds the input values and hooks; a reset restores the member defaults, so mouseInvert returns
 * to -1, not 0.
 */
#include "world/input_values.h"

InputValues g_InputValues;
WorldInput g_WorldInput{[](int) {}};

void ResetWorldInput() {
  g_InputValues = InputValues{};
  g_WorldInput = WorldInput{[](int) {}};
}
