// The value readers and the single keys, one short script per case.
#include <functional>
#include <string>

#include "mission_fixture.h"

namespace {

// One land layer, a view height of 43 and the buildings given; the layer colour line has
// seven numbers as in the episode scripts.
std::string Land(const std::string& buildings, int count) {
  // The count is written with one blank before it, which the reader needs: with two blanks it
  // reads zero, as BuildingCountTwoBlanksIsZero shows. Count and entries are passed separately, so
  // the caller must keep them in step.
  return "land\n land_layers 1\n land file \"Land1.x\"\n landtype GROUND\n landmove 0 0\n"
         " landlayerblend OFF\n layer argb    0 90 134 189  80 136 221\n layer_y 0 0 0\n"
         " viewheight 43.0\n building count " +
         std::to_string(count) + "\n" + buildings;
}

// Position and life go into the script as text, not as numbers, so that a case can write odd
// spacing or a value such as "12.5" exactly as a script would.
std::string Building(const std::string& pos, const std::string& life) {
  return " building RADAR1\n  pos " + pos + "\n  size 20\n  scale 1 1 1\n  rotation 0 0 0\n  life " + life + "\n";
}

// Makes n identical buildings with a count that matches, for cases that care only about how many
// there are.
std::string Buildings(int n) {
  std::string all;
  for (int i = 0; i < n; ++i) all += Building("0 0 0", "100");
  return Land(all, n);
}

// Writes the texture and sky colours ahead of the body, because the fog keys are read only when
// those lines are present. Cases about missing colours write out their own script.
std::string Sky(const std::string& body) { return "sky\n texture argb 1 2 3 4\n sky argb 5 6 7 8\n" + body; }

// The count need not match the layers given, so a case can ask for fewer layers than are written.
std::string SkyLayers(int count, const std::string& layers) {
  return "sky\n clouds_layers " + std::to_string(count) + "\n" + layers;
}

// The movement values carry trailing letters on purpose: "0.5abc" must read as 0.5 and "-1x" as
// -1. An empty draw argument leaves out the layerdraw line, which is different from giving it an
// unknown word.
std::string SkyLayer(const std::string& file, const std::string& blend, const std::string& draw) {
  std::string s = " layerfile " + file + "\n layerblend " + blend + "\n layermove 0.5abc -1x\n layer argb 1 2 3 4\n";
  if (!draw.empty()) s += " layerdraw " + draw + "\n";
  return s;
}

// The total line carries two numbers, and the first is the one that counts. The number of entries
// written is independent of it, so the reader can be shown to stop at the total.
std::string Intruders(int total, int written) {
  std::string s = "aircrafts {\n total on level  " + std::to_string(total) + "  14\n";
  for (int i = 0; i < written; ++i)
    s += " intruder type ZERO\n pos 0 100 0\n vel 1 2 3\n orient 0 0 0\n paths 1\n birth WHEN LIST EMPTY\n";
  return s + "}\n";
}

// Each path has a single point whose x is the path's own index, so a check can tell which path
// ended up at which place.
std::string Paths(int count, int written) {
  std::string s = "path {\n pathcount " + std::to_string(count) + "\n";
  for (int i = 0; i < written; ++i) s += " pathpointcount 1\n  " + std::to_string(i) + " 0 0\n";
  return s + "}\n";
}

// One script and what must hold after it is parsed. The name becomes part of the GoogleTest name,
// so it has to be unique and made of letters, digits or underscores.
struct ValueCase {
  const char* name;
  std::string script;
  std::function<void(const MissionInfo&)> check;
};

// The expected numbers follow from the script text by the reader's rules. A colour, for example,
// is four numbers, each taken modulo 256: 256 511 1 2 gives 00 FF 01 02, and further numbers on
// the line are ignored. In a decimal the longest valid start counts: 1.2.3 is 1.2, --5 is 0, and
// 7- is 7.
const ValueCase kValueCases[] = {
    {"ColourAlphaFirst", "messages {\n  messagecolor  255 255 0 0\n}\n",
     [](const MissionInfo& m) {
       // The four numbers are alpha, red, green and blue, so 255 255 0 0 is opaque red. The other
       // two colours have no key here and take their defaults, which differ only in alpha.
       EXPECT_EQ(m.messageColor, 0xFFFF0000u);
       EXPECT_EQ(m.scoreColor, 0x80FF0000u);
       EXPECT_EQ(m.bonusColor, 0xF0FF0000u);
     }},
    {"ColourOnlyFourNumbersEachModulo256", "messages {\n messagecolor 256 511 1 2 99 99\n}\n",
     [](const MissionInfo& m) { EXPECT_EQ(m.messageColor, 0x00FF0102u); }},
    {"SevenNumberLayerColour", Land("", 0),
     [](const MissionInfo& m) { EXPECT_EQ(m.landLayers[0].color, 0x005A86BDu); }},
    {"ScoreAndBonusColoursSearchedFromMessageColour",
     "messages {\n scorecolor 1 2 3 4\n messagecolor 255 0 0 0\n bonuscolor 5 6 7 8\n}\n",
     [](const MissionInfo& m) {
       // The search for scorecolor begins at messagecolor, so a line that stands before it is not
       // seen and the default remains. bonuscolor stands after it and is read.
       EXPECT_EQ(m.scoreColor, 0x80FF0000u);
       EXPECT_EQ(m.bonusColor, 0x05060708u);
     }},
    {"OneGun", "guns {\n available guns 4\n default gun    4\n}\n",
     [](const MissionInfo& m) {
       // Guns are numbered from 1 in the script. The available ones become a bit mask, gun n being
       // bit n - 1, so gun 4 is 8 and the list 1 2 4 is 1 + 2 + 8 = 0xB. The default gun is an
       // index from 0, so 4 becomes 3.
       EXPECT_EQ(m.availableGuns, 8u);
       EXPECT_EQ(m.defaultGun, 3);
     }},
    {"GunList", "guns {\n available guns 1 2 4\n}\n", [](const MissionInfo& m) { EXPECT_EQ(m.availableGuns, 0xBu); }},
    {"GunListEndsAtLineEnd", "guns {\n available guns 1 2\n 3\n}\n",
     [](const MissionInfo& m) { EXPECT_EQ(m.availableGuns, 0x3u); }},
    {"GunListEndsAtNonDigit", "guns {\n available guns 1 2, 3\n}\n",
     [](const MissionInfo& m) { EXPECT_EQ(m.availableGuns, 0x3u); }},
    {"GlobalMovement", "globalmovement { 1.5 -2 .25 }\n",
     [](const MissionInfo& m) {
       // The presence of the block switches the movement on; there is no separate on key. A number
       // may begin with its decimal point, as .25 does.
       EXPECT_EQ(m.globalMovementOn, 1);
       EXPECT_EQ(m.globalMovement, (Vector3{1.5f, -2.0f, 0.25f}));
     }},
    {"DecimalTakesTheValidPrefix", "globalmovement {1.2.3 --5 7-}\n",
     [](const MissionInfo& m) { EXPECT_EQ(m.globalMovement, (Vector3{1.2f, 0.0f, 7.0f})); }},
    {"BonusScore", "bonusscores {  1500 }\n", [](const MissionInfo& m) { EXPECT_EQ(m.bonusScore, 1500); }},
    {"MissionNameEndsAtCarriageReturn", "missionname {   Night Raid\r\n}\n",
     [](const MissionInfo& m) { EXPECT_EQ(m.name, "Night Raid"); }},
    {"MissionNameCutAt128", "missionname { " + std::string(200, 'x') + "\n",
     [](const MissionInfo& m) { EXPECT_EQ(m.name, std::string(128, 'x')); }},
    {"ObjectiveKeepsLineBreaks", "objective {\n  Line one\r\nLine two\n}\n",
     [](const MissionInfo& m) { EXPECT_EQ(m.objective, "Line one\r\nLine two\n"); }},
    {"ObjectiveCutAt4094", "objective { " + std::string(5000, 'o') + "}",
     [](const MissionInfo& m) { EXPECT_EQ(m.objective.size(), 4094u); }},
    {"KeywordsAreCaseSensitive", "MissionName { Loud\n", [](const MissionInfo& m) { EXPECT_EQ(m.name, ""); }},
    {"SurviveForATime", "mission end {\n success TIME 00:02:00\n}\n",
     [](const MissionInfo& m) {
       // Kind 3 is survival for a time. The time is given as hours, minutes and seconds and kept
       // in seconds, so 00:02:00 is 120.
       EXPECT_EQ(m.successKind, 3);
       EXPECT_EQ(m.successTime, 120.0f);
     }},
    {"DestroyAll", "mission end {\n success DESTROYED ALL\n}\n",
     [](const MissionInfo& m) { EXPECT_EQ(m.successKind, 1); }},
    {"DestroyOneIntruder", "mission end {\n success DESTROYED 3\n}\n",
     [](const MissionInfo& m) {
       // Kind 2 asks for one particular intruder. Its number is kept as written, without the shift
       // to a zero base that the default gun gets.
       EXPECT_EQ(m.successKind, 2);
       EXPECT_EQ(m.successTarget, 3);
     }},
    {"FailAllCountsTheBuildings", "mission end {\n success DESTROYED ALL\n fail    DESTROYED ALL\n}\n" + Buildings(5),
     [](const MissionInfo& m) {
       // The script says only ALL, so the number comes from the buildings. They stand later in the
       // text than the mission end block, and the count must still be right when parsing is over.
       EXPECT_EQ(m.failKind, 1);
       EXPECT_EQ(m.failCount, 5);
     }},
    {"FailOneBuilding", "mission end {\n success DESTROYED ALL\n fail    DESTROYED 1\n}\n",
     [](const MissionInfo& m) {
       // A number after DESTROYED gives kind 2, and here the 1 can't come from the buildings, as
       // the script has none. The word ANY gives kind 3, even when it stands on the next line.
       EXPECT_EQ(m.failKind, 2);
       EXPECT_EQ(m.failCount, 1);
     }},
    {"FailAnyBuilding", "mission end {\n success DESTROYED ALL\n fail DESTROYED\n   ANY\n}\n",
     [](const MissionInfo& m) { EXPECT_EQ(m.failKind, 3); }},
    {"FailNeedsSuccess", "mission end {\n fail DESTROYED ANY\n}\n",
     [](const MissionInfo& m) { EXPECT_EQ(m.failKind, 0); }},
    {"BuildingCountOneBlank", Buildings(2), [](const MissionInfo& m) { EXPECT_EQ(m.buildingCount, 2u); }},
    {"BuildingCountTwoBlanksIsZero",
     "land\n viewheight 1\n building count  2\n" + Building("0 0 0", "1") + Building("0 0 0", "1"),
     [](const MissionInfo& m) { EXPECT_EQ(m.buildingCount, 0u); }},
    {"LifeIsDigitsOnly", Land(Building("0 0 0", "1000") + Building("0 0 0", "12.5"), 2),
     [](const MissionInfo& m) {
       // ASSERT is used because the next lines index the vector. Life stops at the first character
       // that is not a digit, so 12.5 is 12. The damaged limit is 70 % of life: 700 for 1000, and
       // 8.4 for 12.
       ASSERT_EQ(m.buildings.size(), 2u);
       EXPECT_EQ(m.buildings[0].life, 1000.0f);
       EXPECT_EQ(m.buildings[0].damagedLife, 700.0f);
       EXPECT_EQ(m.buildings[1].life, 12.0f);
       EXPECT_FLOAT_EQ(m.buildings[1].damagedLife, 8.4f);
     }},
    {"ViewHeightLowersY", Land(Building("0 -3000  -125", "1"), 1),
     [](const MissionInfo& m) {
       // The view height of 43 is taken off y only: -3000 becomes -3043, while x and z stay. The
       // result must still lie below ON_TERRAIN_Y, the limit that the last check compares it with.
       ASSERT_EQ(m.buildings.size(), 1u);
       EXPECT_EQ(m.buildings[0].pos, (Vector3{0, -3043, -125}));
       EXPECT_LT(m.buildings[0].pos.y, ON_TERRAIN_Y);
     }},
    {"UnknownBuildingTypeIsType0", Land(" building CASTLE\n pos 1 2 3\n", 1),
     [](const MissionInfo& m) {
       // An unknown type name doesn't drop the building. The entry stays in the table with type 0,
       // so the indexes of the buildings after it do not shift.
       ASSERT_EQ(m.buildings.size(), 1u);
       EXPECT_EQ(m.buildings[0].type, 0);
     }},
    {"SecondValueOfEachWeatherPairLowered",
     "land\n viewheight 2.0\n" + Sky(" snowcount 10\n snowx         -15.0 15.0\n snowy 0 10\n snowz -1 1\n"),
     [](const MissionInfo& m) {
       // The view height of 2 is subtracted from the second number of each pair, for x and z as
       // well as y: -15 15 becomes -15 13, and -1 1 becomes -1 -1. The first number is never
       // changed.
       EXPECT_EQ(m.snowCount, 10);
       EXPECT_EQ(m.snowX, (FloatPair{-15, 13}));
       EXPECT_EQ(m.snowY, (FloatPair{0, 8}));
       EXPECT_EQ(m.snowZ, (FloatPair{-1, -1}));
     }},
    {"RainTableMade", Sky(" raincount 7\n rainx 0 1\n"),
     [](const MissionInfo& m) {
       // The table has one position for each drop in raincount, and it is made even though the
       // script gives only the x range.
       EXPECT_EQ(m.rainCount, 7);
       EXPECT_EQ(m.rainPositions.size(), 7u);
     }},
    {"FogPercentages", Sky(" fog           on\n fogstart      20\n fogend        80\n fogcolor 255 1 2 3\n"),
     [](const MissionInfo& m) {
       EXPECT_EQ(m.textureColor, 0x01020304u);
       EXPECT_EQ(m.skyColor, 0x05060708u);
       EXPECT_EQ(m.fogOn, 1);
       // The percentages are mapped onto distances from 1 to 3000, that is 1 + 29.99 times the
       // percentage: 20 gives 600.8 and 80 gives 2400.2. The comparison allows for float rounding.
       EXPECT_NEAR(m.fogStart, 600.8, 1e-3);
       EXPECT_NEAR(m.fogEnd, 2400.2, 1e-3);
       EXPECT_EQ(m.fogColor, 0xFF010203u);
     }},
    {"FogNeedsTheSkyColour", "sky\n sky argb 5 6 7 8\n fog on\n fogstart 20\n",
     [](const MissionInfo& m) {
       // This script has a sky colour but no texture colour line. The chain of keys breaks there,
       // so neither the fog switch nor its start is read and both stay zero.
       EXPECT_EQ(m.fogOn, 0);
       EXPECT_EQ(m.fogStart, 0.0f);
     }},
    {"Ambient", "sky\n ambient 1 2 3 4 5 6 7\n", [](const MissionInfo& m) { EXPECT_EQ(m.ambientColor, 0x01020304u); }},
    {"OneSunWithoutSunCount",
     "sky\n sunpos 1 2 3\n sunsize 4\n suntype moon\n flare on\n sunpos 5 6 7\n sunsize 8\n",
     [](const MissionInfo& m) {
       // Without suncount exactly one sun is read. The second sunpos and sunsize lines are
       // ignored, which the untouched position of suns[1] shows.
       EXPECT_EQ(m.sunCount, 1);
       EXPECT_EQ(m.suns[0].pos, (Vector3{1, 2, 3}));
       EXPECT_EQ(m.suns[0].size, 4.0f);
       EXPECT_EQ(m.suns[0].sunType, 1);
       EXPECT_EQ(m.suns[0].flare, 1);
       EXPECT_EQ(m.suns[1].pos, (Vector3{}));
     }},
    {"MissingSunTypeSilencesTheFlare", "sky\n suncount 1\n sunpos 1 2 3\n sunsize 4\n flare          on\n",
     [](const MissionInfo& m) {
       // A sun without a suntype line gets SUN_NONE, and its flare stays off although the script
       // says on. Type and flare have to be looked at together.
       EXPECT_EQ(m.suns[0].sunType, SUN_NONE);
       EXPECT_EQ(m.suns[0].flare, 0);
     }},
    {"SunTypeNames",
     "sky\n suncount 5\n"
     " sunpos 0 0 0 sunsize 1 suntype SUN flare ON\n"
     " sunpos 0 0 0 sunsize 1 suntype planet2 flare off\n"
     " sunpos 0 0 0 sunsize 1 suntype STAR1 flare on\n"
     " sunpos 0 0 0 sunsize 1 suntype none flare on\n"
     " sunpos 0 0 0 sunsize 1 suntype Sun flare on\n",
     [](const MissionInfo& m) {
       // Names are accepted in capitals or in small letters, but not mixed: SUN is type 0, while
       // Sun is unknown and becomes SUN_NONE, the same as the word none.
       EXPECT_EQ(m.suns[0].sunType, 0);
       EXPECT_EQ(m.suns[0].flare, 1);
       EXPECT_EQ(m.suns[1].sunType, 3);
       EXPECT_EQ(m.suns[1].flare, 0);
       EXPECT_EQ(m.suns[2].sunType, 5);
       EXPECT_EQ(m.suns[3].sunType, SUN_NONE);
       EXPECT_EQ(m.suns[4].sunType, SUN_NONE);
     }},
    {"SkyMeshNames", SkyLayers(3, SkyLayer("STARS", "OFF", "x") + SkyLayer("CLOUDS_L1_4", "OFF", "x") +
                                      SkyLayer("CLOUDY", "OFF", "x")),
     [](const MissionInfo& m) {
       // A mesh name becomes a mesh number. CLOUDY is no known name, yet its layer still counts
       // towards the three and takes mesh 0.
       EXPECT_EQ(m.skyLayerCount, 3u);
       EXPECT_EQ(m.skyLayers[0].skyMesh, 4);
       EXPECT_EQ(m.skyLayers[1].skyMesh, 5);
       EXPECT_EQ(m.skyLayers[2].skyMesh, 0);  // unknown: kept
     }},
    {"SkyLayerWords",
     SkyLayers(3, SkyLayer("STARS", "off", "BEFORE") + SkyLayer("STARS", "ADD", "before2") +
                      " layerfile STARS\n layerblend OFF\n layermove 1 2\n"),
     [](const MissionInfo& m) {
       // For the blend, off in small letters means 0 and ADD means 1. For the draw order the whole
       // word has to match: BEFORE gives 1, but before2 does not.
       EXPECT_EQ(m.skyLayers[0].blend, 0);
       EXPECT_EQ(m.skyLayers[0].drawBefore, 1);
       EXPECT_EQ(m.skyLayers[0].moveU, 0.5f);
       EXPECT_EQ(m.skyLayers[0].moveV, -1.0f);
       EXPECT_EQ(m.skyLayers[1].blend, 1);
       EXPECT_EQ(m.skyLayers[1].drawBefore, 0);
       // No colour and no draw key: the colour stays, an opaque layer is drawn first.
       EXPECT_EQ(m.skyLayers[2].color, 0u);
       EXPECT_EQ(m.skyLayers[2].drawBefore, 1);
     }},
    {"SkyYMoveLastLayerDecides",
     SkyLayers(2, SkyLayer("STARS", "OFF", "x") + " layer_y_move 3\n" + SkyLayer("STARS", "ON", "")),
     [](const MissionInfo& m) {
       EXPECT_EQ(m.skyLayers[1].drawBefore, 0);  // blended, no draw key: after the scene
       // The first layer sets a movement of 3 and the second has no layer_y_move line. The value
       // is one for the whole sky, so the second layer brings it back to zero.
       EXPECT_EQ(m.skyYMove, 0.0f);
     }},
    {"OneCloudLayerOfTwoWritten", SkyLayers(1, SkyLayer("STARS", "OFF", "x") + SkyLayer("NEBULA1", "ON", "x")),
     [](const MissionInfo& m) {
       // The count limits the reading, not the layers found in the text. The second layer is
       // written in full with blend ON, but its entry keeps the zero values.
       EXPECT_EQ(m.skyLayerCount, 1u);
       EXPECT_EQ(m.skyLayers[1].skyMesh, 0);
       EXPECT_EQ(m.skyLayers[1].blend, 0);
     }},
    {"LandWords",
     "land\n land_layers 3\n"
     " land file \"A.x\" landtype WATER landmove 0.5 -1 landlayerblend off layer argb 0 0 0 0 layer_y 1 2 3\n"
     " land file \"B.x\" landtype AIR landmove 0 0 landlayerblend ON layer argb 0 0 0 0 layer_y 0 0 0\n"
     " land file \"C.x\nlandtype WATER\tX landmove 0 0 landlayerblend OFF layer argb 0 0 0 0 layer_y 0 0 0\n",
     [](const MissionInfo& m) {
       EXPECT_EQ(m.landLayerCount, 3u);
       EXPECT_EQ(m.landLayers[0].fileName, "A.x");
       EXPECT_EQ(m.landLayers[0].landType, LAND_WATER);
       EXPECT_EQ(m.landLayers[0].moveU, 0.5f);
       EXPECT_EQ(m.landLayers[0].moveV, -1.0f);
       EXPECT_EQ(m.landLayers[0].blend, 0);
       // The three numbers of layer_y are low, speed and high, in that order. The speed stands in
       // the middle, so 1 2 3 must not be read as low, high and speed.
       EXPECT_EQ(m.landLayers[0].waveLow, 1.0f);
       EXPECT_EQ(m.landLayers[0].waveSpeed, 2.0f);
       EXPECT_EQ(m.landLayers[0].waveHigh, 3.0f);
       EXPECT_EQ(m.landLayers[1].landType, LAND_AIR);
       EXPECT_EQ(m.landLayers[1].blend, 1);
       EXPECT_EQ(m.landLayers[2].fileName, "C.x");  // no closing quote: the line ends it
       EXPECT_EQ(m.landLayers[2].landType, LAND_GROUND);  // a tab belongs to the word
     }},
    {"Paths", "path {\n pathcount 2\n pathpointcount 2\n  1 2 3  4 5 6\n pathpointcount 0\n}\n",
     [](const MissionInfo& m) {
       // A path with no points still takes its place in the table, so the numbers of the paths
       // after it stay right. The points are read as triples, whatever the blanks between them.
       ASSERT_EQ(m.pathCount, 2);
       EXPECT_EQ(m.paths[0].count, 2);
       EXPECT_EQ(m.paths[0].points, (std::vector<Vector3>{{1, 2, 3}, {4, 5, 6}}));
       EXPECT_EQ(m.paths[1].count, 0);
       EXPECT_TRUE(m.paths[1].points.empty());
     }},
    {"FivePathsOfSeven", Paths(5, 7),
     [](const MissionInfo& m) {
       // Seven paths are written and five are asked for. The x of 4 in the last entry shows that
       // the first five were taken, in the order of the script.
       ASSERT_EQ(m.pathCount, 5);
       EXPECT_EQ(m.paths[4].points[0].x, 4.0f);
     }},
    {"ElevenEntriesOfFourteen", Intruders(11, 14),
     [](const MissionInfo& m) {
       // The line reads 11 and then 14, and 14 entries follow. Both counts must be 11, so neither
       // the second number nor the further entries have any effect.
       EXPECT_EQ(m.enemyTotal, 11);
       EXPECT_EQ(m.intruderCount, 11);
     }},
    {"NoTotalNoIntruders", "aircrafts {\n intruder type ZERO pos 0 0 0 vel 0 0 0 orient 0 0 0 paths 1 birth STARTUP\n}",
     [](const MissionInfo& m) {
       // Without the total line the entries are not read at all, even when one is complete.
       EXPECT_EQ(m.enemyTotal, 0);
       EXPECT_EQ(m.intruderCount, 0);
     }},
};

class ValueReaders : public MissionTest, public ::testing::WithParamInterface<ValueCase> {};

// Runs once for each entry of the table. The script is parsed first, and the entry's own check
// then looks at the mission data that results.
TEST_P(ValueReaders, ReadAsScriptsWriteThem) {
  Parse(GetParam().script);
  GetParam().check(mi());
}

// The name generator replaces the default numbering with the names from the table, so a failure
// names the case directly.
INSTANTIATE_TEST_SUITE_P(Script, ValueReaders, ::testing::ValuesIn(kValueCases),
                         [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

using Reader = MissionTest;

TEST_F(Reader, UnsetFieldsKeepThePreviousMission) {
  Parse("messages {\n messagecolor 1 2 3 4\n}\nland\n viewheight 7\n"
        "sky\n texture argb 1 1 1 1\n sky argb 2 2 2 2\n fog on\n fogstart 10\n fogend 20\n fogcolor 3 3 3 3\n"
        "globalmovement { 1 1 1 }\nbonusscores { 5 }\n");
  NextMission();
  // The data is not cleared between the two missions. The second script repeats both sky colours
  // so that its fog line is reached; the fog is off, so the start of 90 after it is not taken.
  Parse("sky\n texture argb 1 1 1 1\n sky argb 2 2 2 2\n fog           off\n fogstart 90\n");
  EXPECT_EQ(mi().messageColor, 0x01020304u);
  EXPECT_EQ(mi().viewHeight, 7.0f);
  EXPECT_EQ(mi().fogOn, 0);
  EXPECT_NEAR(mi().fogStart, 300.9, 1e-3);  // from the first mission, not 90 %
  EXPECT_EQ(mi().fogColor, 0x03030303u);
  // These two fall back when missing.
  EXPECT_EQ(mi().globalMovementOn, 0);
  EXPECT_EQ(mi().globalMovement, Vector3{});
  EXPECT_EQ(mi().bonusScore, 0);
}

TEST_F(Reader, LandIsFirstFoundInTheNoteLine) {
  Parse(SampleScript());
  EXPECT_EQ(mi().landLayerCount, 2u);
  EXPECT_EQ(mi().landLayers[1].fileName, "Water1.x");
  EXPECT_EQ(mi().buildingCount, 2u);
  EXPECT_EQ(mi().viewHeight, 43.0f);
}

TEST_F(Reader, TextEndsAtItsLengthOrAtANulByte) {
  // The NUL is added as a single char, so it becomes part of the string. Inside one literal it
  // would end the text when the std::string is made, and the objective behind it would never reach
  // the parser.
  const std::string withNul = std::string("missionname { A\n") + '\0' + "objective { B }";
  Parse(withNul);
  EXPECT_EQ(mi().name, "A");
  EXPECT_EQ(mi().objective, "");

  // The data is cleared so that the empty objective below is the result of the short parse and not
  // something left over.
  Clear();
  const std::string script = "objective { Secret }";
  ParseMission(script.data(), 8, SKILL_PRO, maker);  // "objectiv": the keyword does not fit
  EXPECT_EQ(mi().objective, "");
  // Fifteen characters reach up to "objective { Sec". The parser must stop at the given length
  // even though the string goes on in memory, and an objective without a closing brace takes what
  // there is.
  ParseMission(script.data(), 15, SKILL_PRO, maker);  // no closing brace: up to the end
  EXPECT_EQ(mi().objective, "Sec");
}

TEST_F(Reader, FreeMissionReleasesTheTablesOnly) {
  Parse(SampleScript());
  ClearDisplayLists();
  FreeMission();
  // The counts have to drop to zero together with their tables. A count left standing would send a
  // loop past the end of an empty vector.
  EXPECT_EQ(mi().buildingCount, 0u);
  EXPECT_EQ(mi().envCount, 0);
  EXPECT_EQ(mi().alphaCount, 0);
  EXPECT_EQ(mi().pathCount, 0);
  EXPECT_EQ(mi().rainCount, 0);
  EXPECT_TRUE(mi().buildings.empty() && mi().envObjects.empty() && mi().alphaObjects.empty());
  EXPECT_TRUE(mi().paths.empty() && mi().rainPositions.empty());
  // Names, layers, suns and the enemy total are not held in the released tables and stay readable
  // after FreeMission.
  EXPECT_EQ(mi().name, "Harbour Watch");
  EXPECT_EQ(mi().landLayerCount, 2u);
  EXPECT_EQ(mi().sunCount, 2);
  EXPECT_EQ(mi().enemyTotal, 4);
}

TEST_F(Reader, LookupsAreBoundsChecked) {
  Parse(SampleScript());
  // The lookups return addresses inside the mission's own tables, not copies, so a result is good
  // only while those tables stay as they are. One past the last entry and -1 both give a null
  // pointer.
  EXPECT_EQ(MissionBuildingWorld(1), &mi().buildings[1].world);
  EXPECT_EQ(MissionBuildingWorld(2), nullptr);
  EXPECT_EQ(MissionBuildingWorld(-1), nullptr);
  EXPECT_EQ(MissionEnvironmentWorld(0), &mi().envObjects[0].world);
  EXPECT_EQ(MissionEnvironmentWorld(1), nullptr);
  EXPECT_EQ(MissionPath(1), &mi().paths[1]);
  EXPECT_EQ(MissionPath(2), nullptr);
  EXPECT_EQ(MissionPath(-1), nullptr);
  EXPECT_EQ(IntruderState(0), INTRUDER_IN_AIR);
  EXPECT_EQ(IntruderState(-1), INTRUDER_WAITING);
  // A number past the aircraft made is waiting, whatever the previous mission left there.
  g_MissionInfo.intruderState[50] = INTRUDER_DESTROYED;
  // Index 50 lies inside the array but past the aircraft of this mission, so checking the array
  // size alone is not enough. MAX_INTRUDERS is the first index outside the array.
  EXPECT_EQ(IntruderState(50), INTRUDER_WAITING);
  EXPECT_EQ(IntruderState(MAX_INTRUDERS), INTRUDER_WAITING);
}

}  // namespace
