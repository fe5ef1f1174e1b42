// Cell numbers of the atlas skins, in reading order (row by row from the top left). The
// README gives each cell's colour and look for the image generator.
#pragma once
#include "shapes.h"

namespace craft {  // skin_craft.tga, 4 × 4
enum : Cell {
  kJapanGreen, kPaleGrey, kOliveDrab, kGreyGreen,
  kSkyBlue, kSandTan, kDarkGrey, kBlack,
  kGlass, kYellow, kRed, kAluminium,
  kCamoGreen, kCamoGrey, kCamoDesert, kWhite,
};
}

namespace alien {  // skin_alien.tga, 4 × 4
enum : Cell {
  kCarapace, kTeal, kChrome, kBone,
  kFlesh, kSlime, kGlowCyan, kGlowOrange,
  kGlowMagenta, kBlackGlass, kGold, kDarkMetal,
  kHexPlate, kRibs, kCrystal, kLava,
};
}

namespace build {  // skin_build.tga, 8 × 4
enum : Cell {
  kBrick, kPlaster, kWhitewash, kRoofTile, kSlate, kPlanks, kWindow, kDoor,
  kConcrete, kAdobe, kSnow, kCorrugated, kArmyGreen, kDesertTan, kNavyGrey, kDeck,
  kHullRed, kRubber, kSilver, kRust, kWagonRed, kHazard, kDishWhite, kGunmetal,
  kCamoNet, kSandbag, kLitWindow, kRockGrey, kRockTan, kAsphalt, kGiftRed, kGiftGreen,
};
}

namespace wreck {  // skin_wreck.tga, 4 × 4
enum : Cell {
  kCharred, kSoot, kBurntRust, kEmbers,
  kAsh, kScorchedBrick, kScorchedConcrete, kScorchedWood,
  kBurntGreen, kBurntTan, kBurntGrey, kScorchedAlien,
  kBareSteel, kRubble, kBurntGlass, kMoltenGlow,
};
}

namespace tree {  // tree_leaf.tga, 4 × 2 cells of 64 × 128
enum : Cell {
  kBroadleaf, kPine, kPalmFrond, kAlienFrond,
  kBark, kPalmTrunk, kSnowPine, kXmasPine,
};
}
