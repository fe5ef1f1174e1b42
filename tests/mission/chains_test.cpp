// Broken chains, counted lists that announce more than the text holds, capacities and
// hostile counts; and what the reader tells the script writer about each.
#include <cfloat>
#include <string>

#include "mission_fixture.h"

namespace {

using Chains = MissionTest;

// Changes only the first match, so the search text must be long enough to hit the intended place,
// with the sample's exact spacing. If the text is absent the test fails but goes on with the
// script unchanged, and the message names what was not found.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  const std::size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// The baseline for the tests that edit the sample: since it reports nothing by itself, a problem
// they find comes from their edit.
TEST_F(Chains, TheSampleScriptIsClean) {
  Parse(SampleScript());
  EXPECT_TRUE(problems.lines.empty()) << problems.All();
}

TEST_F(Chains, AMissingHeadSilencesItsChain) {
  // "mission end" and "messages" are written without their brace, so these heads do not match, and
  // the keys below them are skipped although they are well formed. In the guns section the head is
  // right, but the first key is missing.
  Parse("mission end\n success DESTROYED ALL\n fail DESTROYED ANY\n"
        "messages\n messagecolor 1 2 3 4\n"
        "guns {\n default gun 3\n");
  EXPECT_EQ(mi().successKind, 0);
  EXPECT_EQ(mi().failKind, 0);
  // Not the 1 2 3 4 of the script: a skipped key leaves the field at its value from the
  // program-start record.
  EXPECT_EQ(mi().messageColor, 0xFFFFFFFFu);
  EXPECT_EQ(mi().defaultGun, 0);  // "available guns" missing silences "default gun"
  EXPECT_TRUE(problems.Has("1: \"mission end {\" not found; skipped: \"success\", \"fail\"")) << problems.All();
  EXPECT_TRUE(problems.Has("\"messages {\" not found; skipped: \"messagecolor\"")) << problems.All();
  EXPECT_TRUE(problems.Has("\"available guns\" not found; skipped: \"default gun\"")) << problems.All();
}

TEST_F(Chains, AMissingViewHeightSilencesTheBuildings) {
  // The added space makes the key unfindable in the whole text. Buildings, environment objects and
  // alpha objects all hang behind it and stay at zero, while the grass count is still read.
  Parse(Replace(SampleScript(), "viewheight 43.0", "view height 43.0"));
  EXPECT_EQ(mi().viewHeight, 0.0f);
  EXPECT_EQ(mi().buildingCount, 0u);
  EXPECT_EQ(mi().envCount, 0);
  EXPECT_EQ(mi().alphaCount, 0);
  EXPECT_EQ(mi().grassCount, 300);  // its own branch of the chain
  EXPECT_TRUE(problems.Has("\"viewheight\" not found; skipped: \"building count\", \"environment count\", "
                           "\"alphatransparent count\""))
      << problems.All();
}

// A key is searched anywhere further on, so a chain only breaks when the key is missing
// from all the text after it.
TEST_F(Chains, AMissingLayerKeySilencesTheLaterLayers) {
  Parse("land\n land_layers 2\n land file \"A.x\" landtype GROUND landmove 0 0 landlayerblend OFF"
        " layer argb 1 1 1 1\n land file \"B.x\" landtype WATER\n grasscount 5\n viewheight 3\n"
        " building count 1\n building DOT1\n");
  // The first layer is kept although its "layer_y" is missing; the break takes effect after it.
  // The second layer is written in the text but never reached, so its file name stays empty, and
  // the grass and view height behind the layers are lost too.
  EXPECT_EQ(mi().landLayerCount, 1u);
  EXPECT_EQ(mi().landLayers[0].fileName, "A.x");
  EXPECT_EQ(mi().landLayers[1].fileName, "");
  EXPECT_EQ(mi().grassCount, 0);
  EXPECT_EQ(mi().buildingCount, 0u);
  EXPECT_EQ(mi().viewHeight, 0.0f);
  EXPECT_TRUE(problems.Has("\"layer_y\" not found for land layer 1; skipped: \"land file\", \"grasscount\", "
                           "\"viewheight\", \"building count\""))
      << problems.All();
  EXPECT_TRUE(problems.Has("\"land_layers\" announces 2 layers, 1 read")) << problems.All();
}

TEST_F(Chains, AMissingDrawKeyEndsTheCloudLayers) {
  Parse("sky\n clouds_layers 2\n layerfile STARS\n layerblend OFF\n layermove 0 0\n layer argb 1 1 1 1\n"
        " layerfile NEBULA1\n layerblend ON\n layermove 0 0\n layer argb 2 2 2 2\n layer_y_move 4\n"
        " texture argb 1 1 1 1\n sky argb 1 1 1 1\n fog on\n");
  // As with the land layers, the layer with the missing key still counts, and the count of 2 is
  // lowered to 1.
  EXPECT_EQ(mi().skyLayerCount, 1u);
  EXPECT_EQ(mi().skyLayers[0].drawBefore, 1);  // opaque layer without the key
  EXPECT_EQ(mi().skyYMove, 0.0f);
  EXPECT_EQ(mi().fogOn, 1);  // the sky's other chains start afresh
  EXPECT_TRUE(problems.Has("\"layerdraw\" not found for sky layer 1; skipped: \"layer_y_move\", \"layerfile\""))
      << problems.All();
  EXPECT_TRUE(problems.Has("\"clouds_layers\" announces 2 layers, 1 read")) << problems.All();
}

TEST_F(Chains, AMissingBirthSilencesTheLaterEntries) {
  // Entries 2 and 3 both lack "birth". If the third had one, the search for the second entry's
  // rule would run on and take it, and the chain would not break.
  Parse("aircrafts {\n total on level 3\n"
        " intruder type ZERO pos 0 0 0 vel 1 1 1 orient 0 0 0 paths 1 birth STARTUP\n"
        " intruder type ME109 pos 0 0 0 vel 1 1 1 orient 0 0 0 paths 1\n"
        " intruder type KI48 pos 0 0 0 vel 1 1 1 orient 0 0 0 paths 1\n}\n");
  // The two counts differ on purpose: intruderCount is the number of aircraft made, 1, while
  // enemyTotal is the number of entries read, 2. The KI48 in entry 3 is never reached, so its type
  // is not counted.
  EXPECT_EQ(mi().intruderCount, 1);
  EXPECT_EQ(mi().enemyTotal, 2);
  EXPECT_EQ(mi().typesUsed[1], 0);
  EXPECT_TRUE(problems.Has("intruder entry 2 makes no aircraft")) << problems.All();
  EXPECT_TRUE(problems.Has("\"birth \" not found for intruder entry 2; skipped: \"intruder type\"")) << problems.All();
  EXPECT_TRUE(problems.Has("\"total on level\" announces 3 entries, 2 read")) << problems.All();
}

// Lists whose count is larger than the items written stop at the last item, and the
// keys after the list are read from there.
TEST_F(Chains, ShortListsAreLoweredToWhatIsWritten) {
  // Every list of the sample gets a count above what it holds, all in one script, so a list that
  // read past its last item would also disturb the sections after it.
  std::string script = SampleScript();
  script = Replace(script, "land_layers 2", "land_layers 3");
  script = Replace(script, "building count 2", "building count 4");
  script = Replace(script, "environment count 1", "environment count 3");
  script = Replace(script, "alphatransparent count 1", "alphatransparent count 2");
  script = Replace(script, "clouds_layers 2", "clouds_layers 3");
  script = Replace(script, "pathcount 2", "pathcount 6");
  script = Replace(script, "total on level  4", "total on level  9");
  Parse(script);
  EXPECT_EQ(mi().landLayerCount, 2u);
  // The grass count stands behind the land layers; reading it correctly shows that the search for
  // a third layer did not use up the text that follows.
  EXPECT_EQ(mi().grassCount, 300);
  EXPECT_EQ(mi().buildingCount, 2u);
  EXPECT_EQ(mi().envCount, 1);
  EXPECT_EQ(mi().envObjects.size(), 1u);
  EXPECT_EQ(mi().alphaCount, 1);
  EXPECT_EQ(mi().skyLayerCount, 2u);
  EXPECT_EQ(mi().pathCount, 2);
  EXPECT_EQ(mi().enemyTotal, 4);
  EXPECT_EQ(mi().intruderCount, 4);
  for (const char* line :
       {"\"land_layers\" announces 3 layers, 2 read: count lowered to 2",
        "\"building count\" announces 4 buildings, 2 read", "\"environment count\" announces 3 objects, 1 read",
        "\"alphatransparent count\" announces 2 objects, 1 read", "\"clouds_layers\" announces 3 layers, 2 read",
        "\"pathcount\" announces 6 paths, 2 read", "\"total on level\" announces 9 entries, 4 read"})
    EXPECT_TRUE(problems.Has(line)) << line << "\n" << problems.All();
}

TEST_F(Chains, NamesOutsideTheTablesAreReported) {
  std::string script = SampleScript();
  script = Replace(script, "building HOUSE1", "building HOUSE99");
  script = Replace(script, "layerfile     STARS", "layerfile     STARZ");
  script = Replace(script, "suntype moon", "suntype comet");
  script = Replace(script, "landtype      WATER", "landtype      SEA");
  script = Replace(script, "intruder type DO217", "intruder type DO-217");
  Parse(script);
  // An unknown name does not end its chain. Buildings and sky layers fall back to entry 0 of their
  // table, the sun to SUN_NONE and the land to LAND_GROUND, and each bad name is reported as
  // written.
  EXPECT_EQ(mi().buildings[1].type, 0);
  EXPECT_EQ(mi().skyLayers[1].skyMesh, 0);
  EXPECT_EQ(mi().suns[1].sunType, SUN_NONE);
  EXPECT_EQ(mi().landLayers[1].landType, LAND_GROUND);
  EXPECT_EQ(mi().typesUsed[4], 0);
  for (const char* line : {"unknown building type \"HOUSE99\"", "unknown sky layer \"STARZ\"",
                           "unknown sun type \"comet\"", "unknown land type \"SEA\"", "unknown intruder type \"DO-217\""})
    EXPECT_TRUE(problems.Has(line)) << line << "\n" << problems.All();
}

TEST_F(Chains, ReferencesTheGameCannotFollowAreReported) {
  // The sample has two paths, four intruder entries and two buildings, and each edit points
  // outside one of them. Script numbers start at 1, so path 0 and gun 0 are as wrong as path 3.
  // The problems name aircraft and paths by these script numbers.
  std::string script = SampleScript();
  script = Replace(script, "paths  1,2", "paths  1,3,0");
  script = Replace(script, "birth   WHEN 1 DEAD", "birth   WHEN 7 DEAD");
  script = Replace(script, "success DESTROYED ALL", "success DESTROYED 9");
  script = Replace(script, "fail    DESTROYED 1", "fail    DESTROYED 4");
  script = Replace(script, "default gun    2", "default gun    0");
  Parse(script);
  EXPECT_EQ(mi().defaultGun, 0);
  for (const char* line :
       {"aircraft 1 flies path 3, which the script does not define",
        "aircraft 1 flies path 0, which the script does not define",
        "aircraft 3 waits for intruder 7, which is never made", "success target 9 is no intruder entry",
        "fail building 4 does not exist (2 buildings)", "default gun 0 does not exist: gun 1 used"})
    EXPECT_TRUE(problems.Has(line)) << line << "\n" << problems.All();
}

TEST_F(Chains, CapacitiesClampTheScript) {
  // Each edit goes over one limit: a layer, sun or rain count, the length of a path list or the
  // length of a file name. The reader cuts the value, reports it and carries on with the next key.
  std::string script = SampleScript();
  script = Replace(script, "land_layers 2", "land_layers 5");
  script = Replace(script, "clouds_layers 2", "clouds_layers 4");
  script = Replace(script, "suncount 2", "suncount 9");
  script = Replace(script, "raincount 500", "raincount 99999999");
  script = Replace(script, "paths  2,1", "paths  1,2,1,2,1,2,1,2,1,2,1,2");
  script = Replace(script, "land file \"Water1.x\"", "land file \"Water_of_the_bay.x\"");
  script = Replace(script, "environment \"Stone2.x\"", "environment \"" + std::string(80, 's') + ".x\"");
  Parse(script);
  EXPECT_EQ(mi().landLayerCount, 2u);  // 3 kept, 2 written
  EXPECT_EQ(mi().skyLayerCount, 2u);
  EXPECT_EQ(mi().sunCount, MAX_SUNS);
  EXPECT_EQ(mi().rainCount, MAX_WEATHER_COUNT);
  // The positions are allocated for the clamped count, not for the 99999999 in the script.
  EXPECT_EQ(mi().rainPositions.size(), static_cast<std::size_t>(MAX_WEATHER_COUNT));
  // The name is cut after 15 characters, which also drops its ".x" ending.
  EXPECT_EQ(mi().landLayers[1].fileName, "Water_of_the_ba");
  EXPECT_EQ(mi().envObjects[0].fileName, std::string(63, 's'));
  EXPECT_EQ(mi().envObjects[0].pos.x, 300.0f);  // the name's end still decides where "pos " is read
  const std::vector<CEnemyShip*> waiting = AircraftIn(g_pWaitObjects);
  ASSERT_EQ(waiting.size(), 2u);
  EXPECT_EQ(waiting[0]->pathListLen, MAX_PATH_NUMBERS);
  EXPECT_EQ(waiting[0]->birthMode, BIRTH_WHEN_DEAD);  // the birth rule after the long list is found
  for (const char* line :
       {"land_layers 5 is more than 3", "clouds_layers 4 is more than 3", "suncount 9 is more than 5",
        "raincount 99999999 is more than 16384", "\"paths \" lists 12 numbers", "is longer than 15 characters",
        "is longer than 63 characters"})
    EXPECT_TRUE(problems.Has(line)) << line << "\n" << problems.All();
}

TEST_F(Chains, AtMostOneHundredAircraft) {
  std::string script = "aircrafts {\n total on level 1000\n";
  // The script really holds 150 entries, so the limit of aircraft is what stops the reader here,
  // and not the end of the text. The total of 1000 is then lowered to that limit too, not to 150.
  for (int i = 0; i < 150; ++i)
    script += " intruder type ME109 pos 0 0 0 vel 1 1 1 orient 0 0 0 paths 1 birth TIME 00:00:01\n";
  Parse(script);
  EXPECT_EQ(mi().intruderCount, MAX_INTRUDERS);
  EXPECT_EQ(mi().enemyTotal, MAX_INTRUDERS);
  EXPECT_EQ(AircraftIn(g_pTimeObjects).size(), static_cast<std::size_t>(MAX_INTRUDERS));
  EXPECT_TRUE(problems.Has("more than 100 aircraft: entries from 101 on are skipped")) << problems.All();
}

// Counts are only believed as far as the text backs them: nothing is allocated for
// items that are not written, and oversized numbers saturate.
TEST_F(Chains, HostileCountsAllocateOnlyWhatIsWritten) {
  // Points are read one after the other up to the end of the text, so the path comes last.
  Parse("land\n viewheight 0\n building count 4294967295 building DOT1\n"
        " environment count 2147483647 environment \"a.x\"\n"
        "aircrafts {\n total on level 2147483647\n}\n"
        "bonusscores { 99999999999999999999 }\n"
        "globalmovement { 1" +
        std::string(400, '0') + " -1" + std::string(400, '0') + " 0." + std::string(400, '0') + "1 }\n" +
        "path {\n pathcount 99999999999999999999\n pathpointcount 4000000000\n 1 2 3 4 5 6\n");
  // The announced 4294967295 shrinks to the one building the text holds.
  EXPECT_EQ(mi().buildingCount, 1u);
  EXPECT_EQ(mi().envCount, 0);  // the building broke its chain
  // An ASSERT, because the next lines index paths[0].
  ASSERT_EQ(mi().pathCount, 1);
  // Six numbers follow the count, which makes two points of three, whatever the 4000000000
  // promises.
  EXPECT_EQ(mi().paths[0].count, 2);
  EXPECT_EQ(mi().paths[0].points[1], (Vector3{4, 5, 6}));
  EXPECT_EQ(mi().enemyTotal, 0);
  // Twenty nines don't fit the field, so the score stops at the largest 32-bit signed value
  // instead of wrapping round.
  EXPECT_EQ(mi().bonusScore, 2147483647);
  // The components are 1 followed by 400 zeros, its negative, and a fraction with 400 zeros before
  // its first digit. The first two stop at the largest finite float instead of becoming infinite,
  // and the last becomes 0.
  EXPECT_EQ(mi().globalMovement, (Vector3{FLT_MAX, -FLT_MAX, 0.0f}));
  // The message shows 2147483647 and not the 4000000000 of the script, because the count has
  // already been limited when it is reported.
  EXPECT_TRUE(problems.Has("\"pathpointcount\" announces 2147483647 points, 2 read")) << problems.All();
}

TEST_F(Chains, GarbageInPathPointsIsReported) {
  // The second point holds words where numbers belong. It is left at zero and reported, and the
  // path itself is kept.
  Parse("path {\n pathcount 1\n pathpointcount 2\n 1 2 3 x y z\n}\n");
  ASSERT_EQ(mi().pathCount, 1);
  EXPECT_EQ(mi().paths[0].points[1], (Vector3{0, 0, 0}));
  EXPECT_TRUE(problems.Has("path 1 point 2 is not three numbers")) << problems.All();
}

TEST_F(Chains, MissingSectionsWithWrittenKeysAreReported) {
  // The keys are there but the words "land" and "sky" are not, so nothing below them is read. The
  // report names the missing section together with the keys it cost.
  Parse("viewheight 10\n building count 1\n fog on\n ambient 1 1 1 1\n");
  EXPECT_EQ(mi().viewHeight, 0.0f);
  // The value of the program-start record that the fixture sets, not the ambient colour from the
  // script.
  EXPECT_EQ(mi().ambientColor, 0x33333333u);
  EXPECT_TRUE(problems.Has("\"land\" not found; skipped: \"viewheight\", \"building count\"")) << problems.All();
  EXPECT_TRUE(problems.Has("\"sky\" not found; skipped: \"ambient\"")) << problems.All();
}

TEST_F(Chains, ProblemsCarryTheirLine) {
  Parse("line one\nline two\nmissionname {\n\nmessages {\n scorecolor 1 1 1 1\n");
  EXPECT_TRUE(problems.Has("5: \"messagecolor\" not found; skipped: \"scorecolor\"")) << problems.All();
}

}  // namespace
