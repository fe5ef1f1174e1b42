/*
 * Gives every rule event a harmless default, so raisers can call them without null checks.
 */
#include "world/rules_hooks.h"

namespace {

const RuleEvents kDropped{
    [](std::int32_t, std::int32_t) {},
    [](std::int32_t, std::int32_t) {},
    [](std::int32_t) {},
    [] { return false; },
};

}  // namespace

RuleEvents g_RuleEvents = kDropped;

void DropRuleEvents() { g_RuleEvents = kDropped; }
