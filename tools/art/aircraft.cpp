// Propeller aircraft, helicopters and the jet, all from one assembly description. Every
// model faces −z with y up; its left wing is on +x. The four part meshes (wings, tail,
// front) are cut from the body in the body's own frame, so together they make the body.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "catalogue.h"
#include "cells.h"

namespace {

// Turns tables of rings, panels and tubes into aircraft meshes and hands them to a sink. An
// Aircraft entry gathers the tables of one model; Assembler scales them, builds the pieces and
// sorts them into four part meshes, which Craft::Union joins into the whole body. BuildAircraft
// first has FitRadius find the scale that gives the wanted radius, then assembles once more at
// that scale to get the parts, so body and parts share their geometry. Propeller and rotor hubs
// stay out of the scaling, because the game places its spinning discs there.
enum Part { kWingL, kWingR, kTail, kFront };
// Indexed by Part, as Craft::part is, so the order here must follow the enum or a mesh goes out
// under another part's name.
constexpr std::string_view kPartSuffix[4] = {"_wing_l", "_wing_r", "_tail", "_front"};

struct Fuselage {
  std::span<const Ring> rings;  // ascending z
  // Must not lie behind split: Build cuts the front part into rings up to noseEnd and rings from
  // noseEnd to split, and the two would overlap otherwise. It need not match a ring. The Bf 109
  // has -3.2 between its rings at -3.9 and -2.5, and Clip makes the ring halfway, with radii 0.84
  // and 1.0.
  float noseEnd;                // rings ahead of this take the nose cells
  float split;                  // front part ahead of it, tail behind
  Cell noseTop, noseBottom, top, bottom;
};

// An ellipsoid: canopies, turrets, domes. `fixed` ones sit at a rotor head and do not
// follow the fitting scale.
struct Blister {
  Vector3 centre, radii;
  Cell cell = craft::kGlass;
  bool fixed = false;
};

// A tube along a→b: weapons, pods, wheels; mirrored to the right when a.x > 0.
struct Store {
  Vector3 a, b;
  float ra, rb;
  Cell cell;
};

// A loft of absolute rings (engine pods, fairings); mirrored when its x > 0.
struct Pod {
  std::span<const Ring> rings;
  Cell top, bottom;
};

// A propeller station: the spinner's tip is ahead of the hub, where the game spins the
// propeller disc; the nacelle rings are relative to the hub. Hubs with x > 0 are mirrored.
struct Prop {
  Vector3 hub;
  float spinnerBack, spinnerRadius, spinnerLength;
  std::span<const Ring> nacelle;
  bool blades;  // stationary blades, for aircraft the game gives no spinning propeller
};

// A rotor mast from a point of the body to the rotor head the game spins there.
struct Mast {
  // The two ends are treated differently: base is scaled with the body and hub is taken as it
  // stands, so the mast stretches or shrinks to bridge them.
  Vector3 base, hub;
  float radius;
};

struct Aircraft {
  std::string_view name;
  float radius;  // wanted bounding radius of the body
  // The point the fitting scale is given. Hubs do not scale, so a pivot on or between them keeps
  // the scaled body in line with them. The Zero's is its hub; the Fw 200's z of -15.75 is the
  // middle of its hubs at -17 and -14.5.
  Vector3 pivot;
  Fuselage body;
  std::span<const WingSpec> wings;  // left panels, mirrored
  std::span<const WingSpec> tail;   // fins on x = 0 single, the others mirrored
  std::span<const Pod> pods;
  std::span<const Store> stores;
  std::span<const Blister> blisters;
  std::span<const Prop> props;
  std::span<const Mast> masts;
  // Compared with finished positions and not scaled itself, unlike split, which Assembler scales
  // before it compares.
  float wingZone;  // pods and stores further out than this belong to a wing part
  Cell spinner = craft::kBlack;
  Cell nacelleTop = craft::kBlack, nacelleBottom = craft::kBlack;
  bool breaks = true;  // has the four part meshes (the enemies do; protected bombers sink whole)
};

using namespace craft;

// ---- A6M5 Zero --------------------------------------------------------------------
constexpr Ring kZeroBody[] = {
    {-7.5f, 1.15f, 1.15f, 0}, {-7.0f, 1.42f, 1.42f, 0}, {-5.2f, 1.42f, 1.45f, 0.05f},
    {-3.0f, 1.25f, 1.42f, 0.12f}, {0.0f, 1.08f, 1.3f, 0.18f}, {3.0f, 0.85f, 1.05f, 0.25f},
    {6.0f, 0.55f, 0.72f, 0.35f}, {8.6f, 0.26f, 0.38f, 0.5f}, {9.3f, 0.02f, 0.05f, 0.55f}};
// The outer panel starts exactly where the inner one ends, at x = 9.6, and repeats its end values
// 2.2 and 0.25. Change one without the other and the wing gets a gap or a step. The two-panel
// wings further down follow the same pattern.
constexpr WingSpec kZeroWings[] = {
    {{1.0f, -0.85f, -3.4f}, {9.6f, -0.05f, -1.5f}, 4.4f, 2.2f, 0.6f, 0.25f, {0, 1, 0}, kJapanGreen, kPaleGrey},
    {{9.6f, -0.05f, -1.5f}, {10.5f, 0.05f, -0.9f}, 2.2f, 1.1f, 0.25f, 0.12f, {0, 1, 0}, kJapanGreen, kPaleGrey}};
// Panels that lie flat carry {0, 1, 0} and upright ones {1, 0, 0}. The second panel starts at x =
// 0, which makes it the single fin; the first starts at x = 0.25 and is mirrored to the other
// side.
constexpr WingSpec kZeroTail[] = {
    {{0.25f, 0.5f, 6.8f}, {3.5f, 0.55f, 7.7f}, 2.0f, 1.0f, 0.22f, 0.1f, {0, 1, 0}, kJapanGreen, kPaleGrey},
    {{0, 0.75f, 6.6f}, {0, 2.7f, 8.1f}, 2.5f, 1.1f, 0.22f, 0.1f, {1, 0, 0}, kJapanGreen, kJapanGreen}};
constexpr Blister kZeroGlass[] = {{{0, 1.2f, -0.9f}, {0.62f, 0.68f, 2.5f}}};
constexpr Prop kZeroProp[] = {{{0, 0, -8.1f}, 0.6f, 0.55f, 1.35f, {}, false}};

// ---- Ki-48-II ---------------------------------------------------------------------
constexpr Ring kKi48Body[] = {
    {-15.8f, 0.25f, 0.25f, 0.1f}, {-15.1f, 0.95f, 1.0f, 0.1f}, {-13.2f, 1.4f, 1.5f, 0.15f},
    {-8.0f, 1.6f, 1.85f, 0.25f},  {-2.0f, 1.5f, 1.8f, 0.3f},   {5.0f, 1.05f, 1.25f, 0.5f},
    {12.0f, 0.55f, 0.65f, 0.8f},  {15.2f, 0.2f, 0.25f, 0.95f}, {15.9f, 0.02f, 0.04f, 1.0f}};
constexpr WingSpec kKi48Wings[] = {
    {{1.3f, 0, -7.6f}, {19.0f, 0.9f, -4.8f}, 6.0f, 2.5f, 0.85f, 0.3f, {0, 1, 0}, kCamoGreen, kPaleGrey},
    {{19.0f, 0.9f, -4.8f}, {20.2f, 1.0f, -4.0f}, 2.5f, 1.2f, 0.3f, 0.15f, {0, 1, 0}, kCamoGreen, kPaleGrey}};
constexpr WingSpec kKi48Tail[] = {
    {{0, 1.0f, 11.4f}, {0, 4.6f, 14.2f}, 3.9f, 1.7f, 0.32f, 0.15f, {1, 0, 0}, kCamoGreen, kCamoGreen},
    {{0.4f, 0.85f, 12.0f}, {5.9f, 0.95f, 13.6f}, 2.9f, 1.4f, 0.3f, 0.14f, {0, 1, 0}, kCamoGreen, kPaleGrey}};
constexpr Blister kKi48Glass[] = {{{0, 1.75f, -9.0f}, {0.95f, 0.85f, 3.4f}}, {{0, 1.6f, -4.2f}, {0.8f, 0.7f, 1.4f}}};
// The z values count from the hub, and positive is behind it. With the hub at z = -11 and a scale
// of 1, this nacelle runs from -10.55 to 0.5.
constexpr Ring kKi48Nacelle[] = {
    {0.45f, 0.95f, 0.95f, 0}, {1.2f, 1.22f, 1.22f, 0}, {4.0f, 1.2f, 1.2f, 0},
    {7.5f, 0.85f, 0.9f, 0.1f}, {11.5f, 0.2f, 0.25f, 0.2f}};
constexpr Prop kKi48Props[] = {{{5.1f, 0, -11.0f}, 0.45f, 0.5f, 1.0f, kKi48Nacelle, true}};

// ---- Bf 109 -----------------------------------------------------------------------
constexpr Ring kMe109Body[] = {
    {-4.45f, 0.62f, 0.66f, -0.02f}, {-3.9f, 0.8f, 0.9f, 0}, {-2.5f, 0.88f, 1.1f, 0.05f},
    {0.0f, 0.88f, 1.18f, 0.1f},     {2.5f, 0.74f, 1.0f, 0.18f}, {5.5f, 0.5f, 0.7f, 0.3f},
    {8.6f, 0.22f, 0.34f, 0.45f},    {9.3f, 0.02f, 0.05f, 0.5f}};
// A panel carries its own cells, so a second colour scheme needs a second table. The grey and sand
// tables have the same numbers, and a change of shape has to be made in both. The body rings are
// shared, because their cells stand in the Aircraft entry.
constexpr WingSpec kMe109GreyWings[] = {
    {{0.75f, -0.8f, -1.6f}, {8.2f, -0.3f, -0.7f}, 3.4f, 1.6f, 0.5f, 0.18f, {0, 1, 0}, kCamoGrey, kSkyBlue},
    {{8.2f, -0.3f, -0.7f}, {8.9f, -0.25f, -0.35f}, 1.6f, 0.9f, 0.18f, 0.1f, {0, 1, 0}, kCamoGrey, kSkyBlue}};
constexpr WingSpec kMe109GreyTail[] = {
    {{0.22f, 0.7f, 7.6f}, {2.8f, 0.72f, 8.3f}, 1.7f, 0.9f, 0.2f, 0.1f, {0, 1, 0}, kCamoGrey, kSkyBlue},
    {{0, 0.6f, 7.3f}, {0, 2.2f, 8.4f}, 2.1f, 1.0f, 0.2f, 0.1f, {1, 0, 0}, kCamoGrey, kCamoGrey}};
constexpr WingSpec kMe109SandWings[] = {
    {{0.75f, -0.8f, -1.6f}, {8.2f, -0.3f, -0.7f}, 3.4f, 1.6f, 0.5f, 0.18f, {0, 1, 0}, kSandTan, kSkyBlue},
    {{8.2f, -0.3f, -0.7f}, {8.9f, -0.25f, -0.35f}, 1.6f, 0.9f, 0.18f, 0.1f, {0, 1, 0}, kSandTan, kSkyBlue}};
constexpr WingSpec kMe109SandTail[] = {
    {{0.22f, 0.7f, 7.6f}, {2.8f, 0.72f, 8.3f}, 1.7f, 0.9f, 0.2f, 0.1f, {0, 1, 0}, kSandTan, kSkyBlue},
    {{0, 0.6f, 7.3f}, {0, 2.2f, 8.4f}, 2.1f, 1.0f, 0.2f, 0.1f, {1, 0, 0}, kSandTan, kSandTan}};
constexpr Blister kMe109Glass[] = {{{0, 1.0f, 0.2f}, {0.5f, 0.55f, 1.4f}}};
constexpr Prop kMe109Prop[] = {{{0, 0, -5.0f}, 0.55f, 0.62f, 1.3f, {}, false}};
// The desert aircraft carries its sand filter under the left of the nose.
constexpr Store kMe109Filter[] = {{{0.75f, -0.45f, -3.6f}, {0.75f, -0.45f, -1.7f}, 0.22f, 0.25f, kSandTan}};

// ---- Do 217 -----------------------------------------------------------------------
constexpr Ring kDo217Body[] = {
    {-24.6f, 0.4f, 0.4f, 0.35f},  {-23.6f, 1.6f, 1.8f, 0.35f},  {-20.5f, 2.1f, 2.4f, 0.45f},
    {-12.0f, 2.05f, 2.35f, 0.55f}, {0.0f, 1.75f, 1.95f, 0.65f}, {12.0f, 1.25f, 1.35f, 0.8f},
    {24.0f, 0.7f, 0.8f, 1.0f},    {27.0f, 0.45f, 0.5f, 1.05f},  {28.0f, 0.05f, 0.05f, 1.05f}};
constexpr WingSpec kDo217Wings[] = {
    {{1.6f, 1.7f, -8.6f}, {27.5f, 2.3f, -4.6f}, 7.6f, 3.0f, 1.0f, 0.35f, {0, 1, 0}, kCamoGreen, kSkyBlue},
    {{27.5f, 2.3f, -4.6f}, {28.6f, 2.35f, -4.0f}, 3.0f, 1.6f, 0.35f, 0.2f, {0, 1, 0}, kCamoGreen, kSkyBlue}};
// The second panel is upright but starts at x = 6.6, not 0, so Build mirrors it and the aircraft
// gets twin fins, just outside the ends of the flat panel at 6.5.
constexpr WingSpec kDo217Tail[] = {
    {{0.6f, 1.2f, 22.4f}, {6.5f, 1.3f, 23.2f}, 3.6f, 2.7f, 0.4f, 0.3f, {0, 1, 0}, kCamoGreen, kSkyBlue},
    {{6.6f, -0.7f, 21.9f}, {6.6f, 3.8f, 22.4f}, 3.4f, 2.8f, 0.35f, 0.25f, {1, 0, 0}, kCamoGreen, kCamoGreen}};
constexpr Blister kDo217Glass[] = {{{0, 2.3f, -17.5f}, {1.4f, 1.0f, 3.0f}}};
constexpr Ring kDo217Nacelle[] = {
    {0.7f, 1.1f, 1.1f, 0},       {1.6f, 1.45f, 1.45f, 0},    {5.0f, 1.45f, 1.5f, 0.05f},
    {9.0f, 1.2f, 1.25f, 0.15f},  {13.5f, 0.5f, 0.5f, 0.25f}, {14.5f, 0.05f, 0.05f, 0.3f}};
constexpr Prop kDo217Props[] = {{{9.1f, 1.0f, -11.0f}, 0.7f, 1.1f, 1.8f, kDo217Nacelle, false}};

// ---- Fw 200 -----------------------------------------------------------------------
constexpr Ring kFw200Body[] = {
    {-27.2f, 0.3f, 0.3f, 0.6f},   {-26.3f, 1.5f, 1.6f, 0.5f},   {-23.0f, 2.1f, 2.45f, 0.35f},
    {-15.0f, 2.25f, 2.65f, 0.25f}, {0.0f, 2.2f, 2.5f, 0.35f},   {10.0f, 1.55f, 1.8f, 0.7f},
    {19.0f, 0.75f, 0.95f, 1.15f}, {21.8f, 0.35f, 0.45f, 1.3f},  {22.5f, 0.05f, 0.05f, 1.35f}};
constexpr WingSpec kFw200Wings[] = {
    {{1.8f, -1.25f, -12.6f}, {30.0f, -0.2f, -7.6f}, 7.6f, 2.9f, 1.05f, 0.35f, {0, 1, 0}, kGreyGreen, kSkyBlue},
    {{30.0f, -0.2f, -7.6f}, {31.2f, -0.15f, -6.9f}, 2.9f, 1.5f, 0.35f, 0.2f, {0, 1, 0}, kGreyGreen, kSkyBlue}};
constexpr WingSpec kFw200Tail[] = {
    {{0, 1.8f, 15.8f}, {0, 8.2f, 20.3f}, 5.6f, 2.8f, 0.5f, 0.22f, {1, 0, 0}, kGreyGreen, kGreyGreen},
    {{0.5f, 1.1f, 16.9f}, {9.2f, 1.3f, 19.3f}, 4.1f, 1.8f, 0.45f, 0.2f, {0, 1, 0}, kGreyGreen, kSkyBlue}};
// The second entry names its own cell, so it is painted like the underside; the other two keep the
// default glass.
constexpr Blister kFw200Glass[] = {{{0, 1.9f, -22.3f}, {1.4f, 0.95f, 2.8f}},
                                   {{0, -2.5f, -11.0f}, {1.1f, 1.0f, 5.6f}, kSkyBlue},
                                   {{0, 2.5f, -14.0f}, {0.8f, 0.8f, 1.2f}}};
constexpr Ring kFw200Nacelle[] = {
    {0.7f, 0.95f, 0.95f, 0},     {1.5f, 1.3f, 1.35f, 0},     {5.0f, 1.25f, 1.35f, 0.2f},
    {9.5f, 0.9f, 1.0f, 0.45f},   {12.0f, 0.3f, 0.3f, 0.6f},  {12.5f, 0.05f, 0.05f, 0.6f}};
constexpr Prop kFw200Props[] = {{{5.0f, -2.0f, -17.0f}, 0.7f, 0.95f, 1.6f, kFw200Nacelle, false},
                                {{13.5f, -2.0f, -14.5f}, 0.7f, 0.95f, 1.6f, kFw200Nacelle, false}};

// ---- A-20G (the protected bomber, and the scenery one with a glazed nose) --------
constexpr Ring kA20Body[] = {
    {-13.6f, 0.45f, 0.45f, 0.2f}, {-12.8f, 1.3f, 1.4f, 0.25f}, {-8.0f, 1.5f, 1.9f, 0.35f},
    {0.0f, 1.4f, 1.8f, 0.45f},    {7.0f, 0.95f, 1.15f, 0.6f},  {14.0f, 0.42f, 0.52f, 0.9f},
    {16.0f, 0.05f, 0.05f, 1.0f}};
constexpr WingSpec kA20Wings[] = {
    {{1.4f, 0.9f, -4.6f}, {20.8f, 1.7f, -2.3f}, 5.0f, 2.0f, 0.8f, 0.28f, {0, 1, 0}, kOliveDrab, kPaleGrey},
    {{20.8f, 1.7f, -2.3f}, {21.8f, 1.75f, -1.7f}, 2.0f, 1.0f, 0.28f, 0.14f, {0, 1, 0}, kOliveDrab, kPaleGrey}};
constexpr WingSpec kA20Tail[] = {
    {{0, 1.2f, 12.4f}, {0, 5.0f, 15.0f}, 3.3f, 1.6f, 0.3f, 0.15f, {1, 0, 0}, kOliveDrab, kOliveDrab},
    {{0.4f, 1.0f, 12.8f}, {6.2f, 1.7f, 14.4f}, 2.4f, 1.2f, 0.28f, 0.12f, {0, 1, 0}, kOliveDrab, kPaleGrey}};
constexpr Blister kA20Glass[] = {{{0, 1.95f, -6.5f}, {0.8f, 0.75f, 2.2f}}, {{0, 1.7f, 4.0f}, {0.7f, 0.6f, 1.3f}}};
constexpr Ring kA20Nacelle[] = {
    {0.7f, 1.05f, 1.05f, 0},     {1.5f, 1.35f, 1.4f, 0.1f},  {5.0f, 1.3f, 1.4f, 0.35f},
    {8.5f, 0.85f, 0.95f, 0.6f},  {11.0f, 0.2f, 0.25f, 0.75f}};
constexpr Prop kA20Props[] = {{{8.2f, -0.5f, -5.5f}, 0.7f, 1.05f, 1.7f, kA20Nacelle, false}};
// The scenery version has its own wings and hubs but shares the body, tail and glass tables. It
// can share the nacelle too, since those rings are relative to the hub: they follow it from x =
// 8.2 to 9.1.
constexpr WingSpec kA20SceneryWings[] = {
    {{1.5f, 1.4f, -4.7f}, {22.6f, 2.3f, -2.4f}, 5.3f, 2.1f, 0.85f, 0.3f, {0, 1, 0}, kOliveDrab, kPaleGrey},
    {{22.6f, 2.3f, -2.4f}, {23.7f, 2.35f, -1.8f}, 2.1f, 1.0f, 0.3f, 0.15f, {0, 1, 0}, kOliveDrab, kPaleGrey}};
constexpr Prop kA20SceneryProps[] = {{{9.1f, 0, -5.5f}, 0.7f, 1.05f, 1.7f, kA20Nacelle, false}};

// ---- B-17 (the protected bomber and the larger scenery one) -----------------------
constexpr Ring kB17Body[] = {
    {-16.4f, 0.5f, 0.5f, 0.2f},  {-15.6f, 1.3f, 1.4f, 0.25f}, {-12.0f, 1.7f, 2.0f, 0.35f},
    {-3.0f, 1.9f, 2.3f, 0.45f},  {6.0f, 1.75f, 2.15f, 0.55f}, {14.0f, 1.15f, 1.45f, 0.85f},
    {19.0f, 0.6f, 0.8f, 1.15f},  {20.5f, 0.1f, 0.1f, 1.25f}};
constexpr WingSpec kB17Wings[] = {
    {{1.8f, -0.4f, -3.5f}, {24.3f, 1.3f, 1.0f}, 7.6f, 2.7f, 1.1f, 0.35f, {0, 1, 0}, kOliveDrab, kPaleGrey},
    {{24.3f, 1.3f, 1.0f}, {25.2f, 1.35f, 1.7f}, 2.7f, 1.4f, 0.35f, 0.2f, {0, 1, 0}, kOliveDrab, kPaleGrey}};
constexpr WingSpec kB17Tail[] = {
    {{0, 1.9f, 10.8f}, {0, 8.2f, 18.3f}, 8.8f, 2.4f, 0.6f, 0.22f, {1, 0, 0}, kOliveDrab, kOliveDrab},
    {{0.4f, 1.05f, 16.4f}, {8.6f, 1.25f, 19.2f}, 3.6f, 1.5f, 0.4f, 0.18f, {0, 1, 0}, kOliveDrab, kPaleGrey}};
constexpr Blister kB17Glass[] = {{{0, 2.1f, -10.5f}, {1.1f, 0.8f, 2.0f}},
                                 {{0, 2.55f, -7.6f}, {0.85f, 0.85f, 0.85f}},
                                 {{0, -2.2f, 1.5f}, {0.95f, 0.95f, 0.95f}},
                                 {{0, 1.25f, 20.3f}, {0.5f, 0.6f, 0.8f}}};
constexpr Ring kB17Nacelle[] = {
    {0.7f, 0.95f, 0.95f, 0},    {1.4f, 1.2f, 1.25f, 0},    {4.0f, 1.15f, 1.25f, 0.1f},
    {7.5f, 0.8f, 0.9f, 0.25f},  {9.0f, 0.3f, 0.3f, 0.3f}};
constexpr Prop kB17Props[] = {{{6.8f, 0, -5.0f}, 0.7f, 0.95f, 1.6f, kB17Nacelle, false},
                              {{14.5f, 0.55f, -3.8f}, 0.7f, 0.95f, 1.6f, kB17Nacelle, false}};

// These are the kB17Body rings times 1.25, then moved by 0.7 in y and -11.75 in z, and rounded.
// The ring at z = -12 goes to -15 - 11.75 = -26.75, and its y of 0.35 to 0.4375 + 0.7, about 1.14.
// The tail and glass tables below follow the same rule; the wings do not.
constexpr Ring kB17SceneryBody[] = {
    {-32.25f, 0.63f, 0.63f, 0.95f}, {-31.25f, 1.63f, 1.75f, 1.01f}, {-26.75f, 2.13f, 2.5f, 1.14f},
    {-15.5f, 2.38f, 2.88f, 1.26f},  {-4.25f, 2.19f, 2.69f, 1.39f},  {5.75f, 1.44f, 1.81f, 1.76f},
    {12.0f, 0.75f, 1.0f, 2.14f},    {13.9f, 0.13f, 0.13f, 2.26f}};
constexpr WingSpec kB17SceneryWings[] = {
    {{2.25f, -0.15f, -17.3f}, {31.0f, 3.04f, -7.07f}, 9.5f, 3.4f, 1.4f, 0.45f, {0, 1, 0}, kAluminium, kAluminium},
    {{31.0f, 3.04f, -7.07f}, {32.2f, 3.1f, -6.2f}, 3.4f, 1.7f, 0.45f, 0.25f, {0, 1, 0}, kAluminium, kAluminium}};
constexpr WingSpec kB17SceneryTail[] = {
    {{0, 3.1f, 1.75f}, {0, 11.0f, 11.1f}, 11.0f, 3.0f, 0.75f, 0.28f, {1, 0, 0}, kAluminium, kAluminium},
    {{0.5f, 2.0f, 8.75f}, {10.75f, 2.26f, 12.25f}, 4.5f, 1.9f, 0.5f, 0.22f, {0, 1, 0}, kAluminium, kAluminium}};
constexpr Blister kB17SceneryGlass[] = {{{0, 3.3f, -24.9f}, {1.4f, 1.0f, 2.5f}},
                                        {{0, 3.9f, -21.25f}, {1.06f, 1.06f, 1.06f}},
                                        {{0, -2.05f, -9.9f}, {1.19f, 1.19f, 1.19f}},
                                        {{0, 2.26f, 13.6f}, {0.63f, 0.75f, 1.0f}}};
constexpr Ring kB17SceneryNacelle[] = {
    {0.8f, 1.2f, 1.2f, 0},     {1.75f, 1.5f, 1.56f, 0},  {5.0f, 1.44f, 1.56f, 0.12f},
    {9.4f, 1.0f, 1.12f, 0.3f}, {11.2f, 0.38f, 0.38f, 0.38f}};
constexpr Prop kB17SceneryProps[] = {{{9.0f, 0.7f, -18.0f}, 0.8f, 1.2f, 2.0f, kB17SceneryNacelle, false},
                                     {{18.0f, 1.7f, -15.2f}, 0.8f, 1.2f, 2.0f, kB17SceneryNacelle, false}};

// ---- AH-64 Apache -----------------------------------------------------------------
constexpr Ring kAh64Body[] = {
    {-12.9f, 0.36f, 0.42f, -0.75f}, {-12.2f, 1.02f, 1.14f, -0.55f}, {-9.5f, 1.176f, 1.56f, -0.3f},
    {-5.5f, 1.38f, 1.8f, -0.2f},   {-1.0f, 1.62f, 1.74f, -0.15f},  {2.8f, 1.38f, 1.44f, -0.05f},
    {4.6f, 0.62f, 0.72f, 0.3f},    {12.0f, 0.42f, 0.5f, 0.5f},     {14.9f, 0.3f, 0.34f, 0.6f}};
// The fifth value is the ring's x. At 1.5 it is above 0, so Pods adds a mirrored copy and one
// table makes both engines.
constexpr Ring kAh64Engine[] = {
    {-2.0f, 0.35f, 0.35f, 0.55f, 1.5f}, {-1.4f, 0.6f, 0.62f, 0.55f, 1.5f},
    {2.0f, 0.6f, 0.62f, 0.6f, 1.5f},    {3.6f, 0.3f, 0.3f, 0.65f, 1.5f}};
constexpr WingSpec kAh64AStubs[] = {
    {{1.1f, -0.1f, -1.7f}, {4.5f, -0.25f, -1.45f}, 1.7f, 1.3f, 0.3f, 0.22f, {0, 1, 0}, kOliveDrab, kOliveDrab}};
constexpr WingSpec kAh64ATail[] = {
    {{0, 0.7f, 12.3f}, {0, 3.7f, 14.0f}, 1.9f, 1.2f, 0.28f, 0.2f, {1, 0, 0}, kOliveDrab, kOliveDrab},
    {{0.2f, 0.45f, 13.1f}, {2.3f, 0.45f, 13.4f}, 1.2f, 0.9f, 0.18f, 0.14f, {0, 1, 0}, kOliveDrab, kOliveDrab}};
constexpr Pod kAh64APods[] = {{kAh64Engine, kOliveDrab, kOliveDrab}};
// The same shape as kAh64AStubs in other cells; the tail tables pair up in the same way. Keep the
// numbers of both in step.
constexpr WingSpec kAh64DStubs[] = {
    {{1.1f, -0.1f, -1.7f}, {4.5f, -0.25f, -1.45f}, 1.7f, 1.3f, 0.3f, 0.22f, {0, 1, 0}, kGreyGreen, kGreyGreen}};
constexpr WingSpec kAh64DTail[] = {
    {{0, 0.7f, 12.3f}, {0, 3.7f, 14.0f}, 1.9f, 1.2f, 0.28f, 0.2f, {1, 0, 0}, kGreyGreen, kGreyGreen},
    {{0.2f, 0.45f, 13.1f}, {2.3f, 0.45f, 13.4f}, 1.2f, 0.9f, 0.18f, 0.14f, {0, 1, 0}, kGreyGreen, kGreyGreen}};
constexpr Pod kAh64DPods[] = {{kAh64Engine, kGreyGreen, kGreyGreen}};
// The first three entries hang under the stub wing and the fifth and sixth make a wheel and its
// leg; all have x above 0 and are mirrored. The fourth lies on x = 0 and stays single. The wheel
// is a tube along x just 0.28 long with radius 0.5, which makes it a disc.
constexpr Store kAh64Stores[] = {
    {{3.6f, -0.72f, -2.6f}, {3.6f, -0.72f, -0.2f}, 0.2f, 0.2f, kDarkGrey},
    {{4.3f, -0.72f, -2.6f}, {4.3f, -0.72f, -0.2f}, 0.2f, 0.2f, kDarkGrey},
    {{2.3f, -0.85f, -2.8f}, {2.3f, -0.85f, -0.4f}, 0.45f, 0.45f, kDarkGrey},
    {{0, -1.2f, -8.0f}, {0, -1.15f, -10.2f}, 0.12f, 0.08f, kBlack},
    {{1.5f, -2.2f, -5.6f}, {1.78f, -2.2f, -5.6f}, 0.5f, 0.5f, kBlack},
    {{1.2f, -1.0f, -5.4f}, {1.5f, -2.1f, -5.6f}, 0.12f, 0.12f, kDarkGrey}};
constexpr Blister kAh64AGlass[] = {{{0, 0.75f, -6.8f}, {0.85f, 0.85f, 3.5f}}};
// The D model's radar dome sits on the rotor head.
constexpr Blister kAh64DGlass[] = {{{0, 0.75f, -6.8f}, {0.85f, 0.85f, 3.5f}},
                                   {{0, 2.9f, 0}, {0.95f, 0.55f, 0.95f}, kDarkGrey, true}};
// The second mast runs sideways, from x = 0.1 to 0.6, and carries the tail rotor. Masts are not
// mirrored, so it appears on the left side alone.
constexpr Mast kAh64Masts[] = {{{0, 1.2f, 0}, {0, 2.2f, 0}, 0.3f}, {{0.1f, 2.4f, 14.2f}, {0.6f, 2.4f, 14.2f}, 0.16f}};

// ---- Eurocopter Tiger -------------------------------------------------------------
constexpr Ring kTigerBody[] = {
    {-12.2f, 0.336f, 0.36f, -0.35f}, {-10.9f, 0.9f, 1.02f, -0.25f}, {-8.0f, 1.104f, 1.56f, -0.05f},
    {-3.0f, 1.344f, 1.8f, 0.1f},    {1.0f, 1.296f, 1.68f, 0.2f},      {3.6f, 0.7f, 0.9f, 0.5f},
    {10.0f, 0.42f, 0.52f, 0.95f},  {13.8f, 0.28f, 0.32f, 1.15f}};
// No ring gives an x here, so this is a single fairing on the centre line, which Pods does not
// mirror.
constexpr Ring kTigerFairing[] = {
    {-3.0f, 0.5f, 0.3f, 1.5f}, {-2.2f, 0.95f, 0.6f, 1.55f}, {2.2f, 0.9f, 0.55f, 1.55f}, {3.6f, 0.4f, 0.25f, 1.4f}};
constexpr WingSpec kTigerGreyStubs[] = {
    {{0.9f, 0, -1.5f}, {3.5f, -0.2f, -1.3f}, 1.5f, 1.2f, 0.28f, 0.2f, {0, 1, 0}, kCamoGrey, kCamoGrey}};
// The third panel is upright at x = 1.9, where the flat one ends, and becomes a pair of end plates
// through the mirroring. The green table repeats these numbers.
constexpr WingSpec kTigerGreyTail[] = {
    {{0, 1.0f, 11.6f}, {0, 3.7f, 13.3f}, 1.8f, 1.0f, 0.26f, 0.18f, {1, 0, 0}, kCamoGrey, kCamoGrey},
    {{0.2f, 1.0f, 11.9f}, {1.9f, 1.0f, 12.1f}, 1.0f, 0.8f, 0.16f, 0.12f, {0, 1, 0}, kCamoGrey, kCamoGrey},
    {{1.9f, 0.5f, 11.8f}, {1.9f, 1.6f, 12.1f}, 1.0f, 0.7f, 0.14f, 0.1f, {1, 0, 0}, kCamoGrey, kCamoGrey}};
constexpr Pod kTigerGreyPods[] = {{kTigerFairing, kCamoGrey, kCamoGrey}};
constexpr WingSpec kTigerGreenStubs[] = {
    {{0.9f, 0, -1.5f}, {3.5f, -0.2f, -1.3f}, 1.5f, 1.2f, 0.28f, 0.2f, {0, 1, 0}, kCamoGreen, kCamoGreen}};
constexpr WingSpec kTigerGreenTail[] = {
    {{0, 1.0f, 11.6f}, {0, 3.7f, 13.3f}, 1.8f, 1.0f, 0.26f, 0.18f, {1, 0, 0}, kCamoGreen, kCamoGreen},
    {{0.2f, 1.0f, 11.9f}, {1.9f, 1.0f, 12.1f}, 1.0f, 0.8f, 0.16f, 0.12f, {0, 1, 0}, kCamoGreen, kCamoGreen},
    {{1.9f, 0.5f, 11.8f}, {1.9f, 1.6f, 12.1f}, 1.0f, 0.7f, 0.14f, 0.1f, {1, 0, 0}, kCamoGreen, kCamoGreen}};
constexpr Pod kTigerGreenPods[] = {{kTigerFairing, kCamoGreen, kCamoGreen}};
constexpr Store kTigerStores[] = {
    {{2.75f, -0.55f, -2.6f}, {2.75f, -0.55f, -0.3f}, 0.26f, 0.26f, kDarkGrey},
    {{3.35f, -0.55f, -2.6f}, {3.35f, -0.55f, -0.3f}, 0.26f, 0.26f, kDarkGrey},
    {{1.9f, -0.7f, -2.4f}, {1.9f, -0.7f, -0.6f}, 0.38f, 0.38f, kDarkGrey},
    {{0, -1.1f, -7.0f}, {0, -1.05f, -8.6f}, 0.1f, 0.07f, kBlack}};
constexpr Blister kTigerGlass[] = {{{0, 1.0f, -6.3f}, {0.78f, 0.92f, 3.3f}}};
// The second Tiger carries its sight ball above the rotor.
constexpr Blister kTigerSightGlass[] = {{{0, 1.0f, -6.3f}, {0.78f, 0.92f, 3.3f}},
                                        {{0, 4.55f, -1.0f}, {0.45f, 0.45f, 0.45f}, kDarkGrey, true}};
constexpr Mast kTigerMasts[] = {{{0, 2.0f, -1.0f}, {0, 4.0f, -1.0f}, 0.28f}, {{0.08f, 3.0f, 13.4f}, {0.3f, 3.0f, 13.4f}, 0.14f}};

// ---- Ka-50 ------------------------------------------------------------------------
constexpr Ring kKa50Body[] = {
    {-12.9f, 0.368f, 0.402f, -0.45f}, {-12.1f, 0.977f, 1.092f, -0.35f}, {-9.0f, 1.242f, 1.495f, -0.1f},
    {-4.0f, 1.472f, 1.725f, 0},        {0.0f, 1.472f, 1.667f, 0},        {3.0f, 1.0f, 1.15f, 0.2f},
    {6.0f, 0.6f, 0.75f, 0.4f},      {12.5f, 0.45f, 0.5f, 0.5f},     {14.3f, 0.3f, 0.32f, 0.55f}};
constexpr Ring kKa50Engine[] = {
    {-1.6f, 0.3f, 0.3f, 0.9f, 1.35f}, {-1.0f, 0.55f, 0.55f, 0.9f, 1.35f},
    {2.6f, 0.55f, 0.55f, 0.95f, 1.35f}, {3.8f, 0.28f, 0.28f, 1.0f, 1.35f}};
constexpr WingSpec kKa50GreyStubs[] = {
    {{1.1f, -0.35f, -1.7f}, {4.8f, -0.55f, -1.45f}, 1.7f, 1.4f, 0.3f, 0.22f, {0, 1, 0}, kCamoGrey, kCamoGrey}};
constexpr WingSpec kKa50GreyTail[] = {
    {{0, 0.9f, 12.3f}, {0, 3.0f, 13.9f}, 1.6f, 1.0f, 0.26f, 0.18f, {1, 0, 0}, kCamoGrey, kCamoGrey},
    {{0.3f, 0.6f, 11.5f}, {2.6f, 0.6f, 11.9f}, 1.3f, 1.0f, 0.18f, 0.14f, {0, 1, 0}, kCamoGrey, kCamoGrey},
    {{2.6f, -0.4f, 11.3f}, {2.6f, 1.8f, 11.8f}, 1.4f, 1.0f, 0.16f, 0.12f, {1, 0, 0}, kCamoGrey, kCamoGrey}};
constexpr Pod kKa50GreyPods[] = {{kKa50Engine, kCamoGrey, kCamoGrey}};
constexpr WingSpec kKa50BlackStubs[] = {
    {{1.1f, -0.35f, -1.7f}, {4.8f, -0.55f, -1.45f}, 1.7f, 1.4f, 0.3f, 0.22f, {0, 1, 0}, kBlack, kBlack}};
constexpr WingSpec kKa50BlackTail[] = {
    {{0, 0.9f, 12.3f}, {0, 3.0f, 13.9f}, 1.6f, 1.0f, 0.26f, 0.18f, {1, 0, 0}, kBlack, kBlack},
    {{0.3f, 0.6f, 11.5f}, {2.6f, 0.6f, 11.9f}, 1.3f, 1.0f, 0.18f, 0.14f, {0, 1, 0}, kBlack, kBlack},
    {{2.6f, -0.4f, 11.3f}, {2.6f, 1.8f, 11.8f}, 1.4f, 1.0f, 0.16f, 0.12f, {1, 0, 0}, kBlack, kBlack}};
constexpr Pod kKa50BlackPods[] = {{kKa50Engine, kBlack, kBlack}};
constexpr Store kKa50Stores[] = {
    {{4.0f, -1.0f, -2.8f}, {4.0f, -1.0f, -0.3f}, 0.2f, 0.2f, kDarkGrey},
    {{4.6f, -1.0f, -2.8f}, {4.6f, -1.0f, -0.3f}, 0.2f, 0.2f, kDarkGrey},
    {{2.6f, -1.05f, -2.7f}, {2.6f, -1.05f, -0.5f}, 0.45f, 0.45f, kDarkGrey}};
constexpr Blister kKa50Glass[] = {{{0, 0.95f, -8.2f}, {0.85f, 0.85f, 2.2f}}};
// Two heads stand one above the other, at y = 3.0 and 4.6; the second mast's base has the same
// coordinates as the first one's hub.
constexpr Mast kKa50Masts[] = {{{0, 1.3f, 0}, {0, 3.0f, 0}, 0.3f}, {{0, 3.0f, 0}, {0, 4.6f, 0}, 0.26f}};

// ---- Mi-24 ------------------------------------------------------------------------
constexpr Ring kMi24Body[] = {
    {-15.0f, 0.4f, 0.45f, -0.9f}, {-14.1f, 1.05f, 1.15f, -0.7f}, {-11.5f, 1.28f, 1.6f, -0.35f},
    {-7.0f, 1.62f, 2.05f, 0.1f},  {-2.0f, 1.78f, 2.25f, 0.35f},  {3.0f, 1.7f, 2.1f, 0.45f},
    {6.2f, 1.2f, 1.5f, 0.95f},    {9.0f, 0.82f, 0.92f, 1.6f},    {16.0f, 0.55f, 0.6f, 2.2f},
    {17.9f, 0.4f, 0.42f, 2.4f}};
constexpr Ring kMi24Engine[] = {
    {-5.5f, 0.35f, 0.3f, 2.3f, 0.75f}, {-4.8f, 0.62f, 0.55f, 2.35f, 0.75f},
    {2.5f, 0.62f, 0.55f, 2.35f, 0.75f}, {4.2f, 0.35f, 0.3f, 2.3f, 0.75f}};
constexpr WingSpec kMi24Stubs[] = {
    {{1.6f, 0.3f, -2.2f}, {6.6f, -1.0f, -1.5f}, 2.9f, 1.9f, 0.35f, 0.25f, {0, 1, 0}, kCamoDesert, kSkyBlue}};
constexpr WingSpec kMi24Tail[] = {
    {{0, 2.1f, 15.3f}, {0, 6.6f, 17.2f}, 2.3f, 1.1f, 0.32f, 0.22f, {1, 0, 0}, kCamoDesert, kCamoDesert},
    {{0.3f, 1.9f, 14.5f}, {2.9f, 1.9f, 14.9f}, 1.4f, 1.0f, 0.2f, 0.14f, {0, 1, 0}, kCamoDesert, kSkyBlue}};
constexpr Pod kMi24Pods[] = {{kMi24Engine, kCamoDesert, kCamoDesert}};
constexpr Store kMi24Stores[] = {
    {{3.4f, -0.9f, -3.4f}, {3.4f, -0.9f, -0.8f}, 0.5f, 0.5f, kDarkGrey},
    {{5.2f, -1.45f, -3.0f}, {5.2f, -1.45f, -0.6f}, 0.45f, 0.45f, kDarkGrey},
    {{6.5f, -1.3f, -2.4f}, {6.5f, -1.3f, -0.4f}, 0.15f, 0.15f, kDarkGrey},
    {{0, -1.7f, -12.4f}, {0, -1.7f, -13.8f}, 0.12f, 0.09f, kBlack}};
constexpr Blister kMi24Glass[] = {{{0, -0.1f, -12.5f}, {0.85f, 0.8f, 1.6f}}, {{0, 1.25f, -9.4f}, {0.9f, 0.85f, 1.8f}}};
constexpr Mast kMi24Masts[] = {{{0, 2.9f, 0}, {0, 5.0f, 0}, 0.38f}, {{0.08f, 6.0f, 17.0f}, {0.3f, 6.0f, 17.0f}, 0.15f}};

// ---- Su-25 ------------------------------------------------------------------------
constexpr Ring kSu25Body[] = {
    {-15.6f, 0.05f, 0.05f, 0},   {-14.6f, 0.42f, 0.45f, 0.05f}, {-11.0f, 0.78f, 0.92f, 0.12f},
    {-7.0f, 0.98f, 1.25f, 0.18f}, {-2.0f, 1.02f, 1.2f, 0.18f},  {4.0f, 0.88f, 1.0f, 0.22f},
    {10.0f, 0.58f, 0.72f, 0.32f}, {13.6f, 0.32f, 0.42f, 0.38f}, {14.3f, 0.05f, 0.05f, 0.4f}};
constexpr Ring kSu25Engine[] = {
    {-4.6f, 0.55f, 0.62f, -0.25f, 1.35f}, {-3.8f, 0.75f, 0.82f, -0.25f, 1.35f},
    {6.0f, 0.72f, 0.78f, -0.2f, 1.35f},   {10.4f, 0.52f, 0.55f, -0.1f, 1.35f},
    {10.9f, 0.45f, 0.48f, -0.1f, 1.35f}};
constexpr WingSpec kSu25Wings[] = {
    {{1.2f, 0.45f, -3.6f}, {13.6f, 0.25f, 0.2f}, 5.3f, 1.9f, 0.55f, 0.2f, {0, 1, 0}, kCamoGreen, kSkyBlue}};
constexpr WingSpec kSu25Tail[] = {
    {{0, 0.9f, 9.5f}, {0, 4.7f, 12.6f}, 3.7f, 1.6f, 0.35f, 0.18f, {1, 0, 0}, kCamoGreen, kCamoGreen},
    {{0.4f, 0.6f, 10.5f}, {4.7f, 0.95f, 12.0f}, 2.5f, 1.0f, 0.28f, 0.12f, {0, 1, 0}, kCamoGreen, kSkyBlue}};
constexpr Pod kSu25Pods[] = {{kSu25Engine, kDarkGrey, kDarkGrey}};
// The first entry sits at x = 13.9, just past the wing's end at 13.6, and closes the wing tip. The
// rest hang below the wing, each with its mirrored twin.
constexpr Store kSu25Stores[] = {
    {{13.9f, 0.25f, -0.3f}, {13.9f, 0.25f, 2.9f}, 0.25f, 0.2f, kCamoGreen},
    {{3.5f, -0.5f, -3.0f}, {3.5f, -0.5f, 0.5f}, 0.3f, 0.25f, kDarkGrey},
    {{6.0f, -0.4f, -2.4f}, {6.0f, -0.4f, 0.8f}, 0.35f, 0.3f, kDarkGrey},
    {{8.5f, -0.3f, -1.7f}, {8.5f, -0.3f, 1.2f}, 0.28f, 0.22f, kDarkGrey},
    {{10.8f, -0.25f, -1.0f}, {10.8f, -0.25f, 1.5f}, 0.18f, 0.14f, kDarkGrey}};
constexpr Blister kSu25Glass[] = {{{0, 1.0f, -8.3f}, {0.6f, 0.62f, 1.9f}}};

// Values are given by position, so their order must match the struct. The Zero's row stops after
// wingZone, 1.5, and keeps the black spinner and nacelle cells and breaks = true. A row that sets
// breaks to false has to write out the three cells before it, as the bombers do. An empty {}
// stands for a table the aircraft does not have, and its loop in Build does nothing.
constexpr Aircraft kAircraft[] = {
    // Enemy aircraft: the wanted radius is the type's hit radius.
    {"a6m5.x", 11.0f, {0, 0, -8.1f}, {kZeroBody, -5.2f, 1.0f, kBlack, kBlack, kJapanGreen, kPaleGrey},
     kZeroWings, kZeroTail, {}, {}, kZeroGlass, kZeroProp, {}, 1.5f},
    {"ki48ii.x", 21.0f, {0, 0, -11.0f}, {kKi48Body, -13.2f, -3.0f, kGlass, kGlass, kCamoGreen, kPaleGrey},
     kKi48Wings, kKi48Tail, {}, {}, kKi48Glass, kKi48Props, {}, 2.5f, kBlack, kCamoGreen, kPaleGrey},
    {"me109_1.x", 9.5f, {0, 0, -5.0f}, {kMe109Body, -3.2f, 1.0f, kYellow, kYellow, kCamoGrey, kSkyBlue},
     kMe109GreyWings, kMe109GreyTail, {}, {}, kMe109Glass, kMe109Prop, {}, 1.5f, kYellow},
    {"me109_2.x", 9.5f, {0, 0, -5.0f}, {kMe109Body, -3.2f, 1.0f, kSandTan, kSkyBlue, kSandTan, kSkyBlue},
     kMe109SandWings, kMe109SandTail, {}, kMe109Filter, kMe109Glass, kMe109Prop, {}, 1.5f, kWhite},
    {"do217.x", 29.5f, {0, 1.0f, -11.0f}, {kDo217Body, -20.5f, -4.0f, kGlass, kGlass, kCamoGreen, kSkyBlue},
     kDo217Wings, kDo217Tail, {}, {}, kDo217Glass, kDo217Props, {}, 3.0f, kBlack, kCamoGreen, kSkyBlue},
    {"fw200.x", 32.0f, {0, -2.0f, -15.75f}, {kFw200Body, -26.3f, -9.0f, kGlass, kGlass, kGreyGreen, kSkyBlue},
     kFw200Wings, kFw200Tail, {}, {}, kFw200Glass, kFw200Props, {}, 3.0f, kBlack, kGreyGreen, kSkyBlue},
    {"ah64.x", 15.5f, {0, 2.3f, 7.1f}, {kAh64Body, -12.2f, -3.5f, kDarkGrey, kDarkGrey, kOliveDrab, kOliveDrab},
     kAh64AStubs, kAh64ATail, kAh64APods, kAh64Stores, kAh64AGlass, {}, kAh64Masts, 1.4f},
    {"ah64d.x", 15.5f, {0, 2.3f, 7.1f}, {kAh64Body, -12.2f, -3.5f, kDarkGrey, kDarkGrey, kGreyGreen, kGreyGreen},
     kAh64DStubs, kAh64DTail, kAh64DPods, kAh64Stores, kAh64DGlass, {}, kAh64Masts, 1.4f},
    {"Eurocopter.x", 14.0f, {0, 3.5f, 6.2f}, {kTigerBody, -10.9f, -3.0f, kDarkGrey, kDarkGrey, kCamoGrey, kCamoGrey},
     kTigerGreyStubs, kTigerGreyTail, kTigerGreyPods, kTigerStores, kTigerGlass, {}, kTigerMasts, 1.4f},
    {"Eurocopter_2.x", 14.0f, {0, 3.5f, 6.2f}, {kTigerBody, -10.9f, -3.0f, kDarkGrey, kDarkGrey, kCamoGreen, kCamoGreen},
     kTigerGreenStubs, kTigerGreenTail, kTigerGreenPods, kTigerStores, kTigerSightGlass, {}, kTigerMasts, 1.4f},
    {"ka50.x", 14.5f, {0, 2.0f, 0}, {kKa50Body, -12.1f, -3.5f, kDarkGrey, kDarkGrey, kCamoGrey, kCamoGrey},
     kKa50GreyStubs, kKa50GreyTail, kKa50GreyPods, kKa50Stores, kKa50Glass, {}, kKa50Masts, 1.2f},
    {"ka50_2.x", 14.5f, {0, 2.0f, 0}, {kKa50Body, -12.1f, -3.5f, kDarkGrey, kDarkGrey, kBlack, kBlack},
     kKa50BlackStubs, kKa50BlackTail, kKa50BlackPods, kKa50Stores, kKa50Glass, {}, kKa50Masts, 1.2f},
    {"mi24.x", 18.5f, {0, 4.5f, 8.0f}, {kMi24Body, -14.1f, -4.0f, kGlass, kGlass, kCamoDesert, kSkyBlue},
     kMi24Stubs, kMi24Tail, kMi24Pods, kMi24Stores, kMi24Glass, {}, kMi24Masts, 2.0f},
    {"su25.x", 15.5f, {0, 0, 0}, {kSu25Body, -14.6f, -3.0f, kDarkGrey, kDarkGrey, kCamoGreen, kSkyBlue},
     kSu25Wings, kSu25Tail, kSu25Pods, kSu25Stores, kSu25Glass, {}, {}, 2.2f},
    // The bombers the player protects in air missions (buildings BOMBER1 and BOMBER2) and
    // their scenery versions: their size in a script must be this radius so that the
    // propellers the game adds land on the spinners.
    {"a20g.x", 22.0f, {0, -0.5f, -5.5f}, {kA20Body, -12.8f, -2.0f, kOliveDrab, kPaleGrey, kOliveDrab, kPaleGrey},
     kA20Wings, kA20Tail, {}, {}, kA20Glass, kA20Props, {}, 3.0f, kBlack, kOliveDrab, kPaleGrey, false},
    {"a20g_e.x", 24.0f, {0, 0, -5.5f}, {kA20Body, -12.8f, -2.0f, kGlass, kGlass, kOliveDrab, kPaleGrey},
     kA20SceneryWings, kA20Tail, {}, {}, kA20Glass, kA20SceneryProps, {}, 3.0f, kBlack, kOliveDrab, kPaleGrey, false},
    {"b17.x", 26.0f, {0, 0.3f, -4.4f}, {kB17Body, -15.6f, -1.0f, kGlass, kGlass, kOliveDrab, kPaleGrey},
     kB17Wings, kB17Tail, {}, {}, kB17Glass, kB17Props, {}, 3.0f, kBlack, kOliveDrab, kPaleGrey, false},
    {"b17_e.x", 32.0f, {0, 1.2f, -16.6f}, {kB17SceneryBody, -31.25f, -13.0f, kGlass, kGlass, kAluminium, kAluminium},
     kB17SceneryWings, kB17SceneryTail, {}, {}, kB17SceneryGlass, kB17SceneryProps, {}, 3.5f, kBlack, kAluminium, kAluminium, false},
};

// Holds one mesh for each Part. The constructor sets the skin at once, so a part that gets no
// geometry still has the right one.
struct Craft {
  std::array<Mesh, 4> part;
  Craft() {
    for (Mesh& m : part) m.skin = Skin::Craft;
  }
  // Copies the parts into a new mesh and leaves them as they are. Since it only joins them, the
  // body holds exactly the geometry that the parts hold.
  Mesh Union() const {
    Mesh body;
    body.skin = Skin::Craft;
    for (const Mesh& m : part) body.Append(m);
    return body;
  }
};

// A Ring is written as z, the two radii, y and x. The centre goes through the scale as a point and
// the radii as plain lengths; mixing the two would shift the radii along with the pivot.
Ring Scaled(const Scale& s, const Ring& r) {
  const Vector3 c = s(Vector3{r.x, r.y, r.z});
  return {c.z, s(r.rx), s(r.ry), c.y, c.x};
}

// The rings (ascending z) cut to z0..z1, the cut ends interpolated.
std::vector<Ring> Clip(std::span<const Ring> rings, float z0, float z1) {
  // Mixes every value of two neighbouring rings at height z. It is called solely when z lies
  // strictly between them, so b.z - a.z is above zero. For the Zero's split at 1.0, between the
  // rings at 0 and 3, t is 1/3 and the radii become about 1.003 and 1.217.
  auto lerp = [](const Ring& a, const Ring& b, float z) {
    const float t = (z - a.z) / (b.z - a.z);
    return Ring{z, a.rx + (b.rx - a.rx) * t, a.ry + (b.ry - a.ry) * t, a.y + (b.y - a.y) * t, a.x + (b.x - a.x) * t};
  };
  std::vector<Ring> out;
  // Writing i + 1 on the left keeps an empty span out of the loop, where size() - 1 would wrap
  // round to a huge number.
  for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
    const Ring& a = rings[i];
    const Ring& b = rings[i + 1];
    // A pair of rings that merely touches a cut is skipped. So when a cut falls on a ring, as at
    // the Zero's noseEnd of -5.2, the ring ends one section and starts the next, but appears once
    // in each.
    if (b.z <= z0 || a.z >= z1) continue;
    // The first kept pair adds its front ring too, moved to z0 if it lies ahead of the cut; later
    // pairs add their rear ring alone. Two sections that meet at a cut compute the same ring
    // there, so no gap opens between them.
    if (out.empty()) out.push_back(a.z < z0 ? lerp(a, b, z0) : a);
    out.push_back(b.z > z1 ? lerp(a, b, z1) : b);
  }
  return out;
}

void Section(Mesh& m, const Scale& s, std::span<const Ring> rings, float z0, float z1, Cell top, Cell bottom) {
  // Cuts first and scales afterwards, because z0 and z1 are in the units of the tables. Fewer than
  // two rings span no surface, so the mesh then stays as it was.
  std::vector<Ring> cut = Clip(rings, z0, z1);
  if (cut.size() < 2) return;
  for (Ring& r : cut) r = Scaled(s, r);
  Loft(m, cut, 12, top, bottom);
}

// Keeps references to the Aircraft and the Scale, so both must outlive it. BuildAircraft passes a
// temporary Scale, which is fine as long as Build is called in the same expression. The split is
// scaled once here, because Where compares it with scaled positions.
class Assembler {
 public:
  Assembler(const Aircraft& a, const Scale& s) : a_(a), s_(s), split_(s(Vector3{0, 0, a.body.split}).z) {}

  // Fuselage sections, wing panels and tail panels go straight to their part; the loose pieces are
  // placed by their centre through Where. The result is moved out of craft_, so call Build once
  // per Assembler.
  Craft Build() {
    const Fuselage& f = a_.body;
    // Far beyond any ring of the tables, so the outer ends of the fuselage are not cut.
    constexpr float kFar = 1e9f;
    Section(craft_.part[kFront], s_, f.rings, -kFar, f.noseEnd, f.noseTop, f.noseBottom);
    Section(craft_.part[kFront], s_, f.rings, f.noseEnd, f.split, f.top, f.bottom);
    Section(craft_.part[kTail], s_, f.rings, f.split, kFar, f.top, f.bottom);
    for (const WingSpec& w : a_.wings) {
      Wing(craft_.part[kWingL], Scaled(s_, w));
      Wing(craft_.part[kWingR], Scaled(s_, MirrorX(w)));
    }
    for (const WingSpec& w : a_.tail) {
      Wing(craft_.part[kTail], Scaled(s_, w));
      // A fin at x = 0 mirrors onto itself, and a second copy would lie exactly on the first.
      if (w.root.x != 0) Wing(craft_.part[kTail], Scaled(s_, MirrorX(w)));
    }
    for (const Pod& p : a_.pods) Pods(p);
    for (const Store& st : a_.stores) {
      Mesh m = Piece();
      Tube(m, s_(st.a), s_(st.b), s_(st.ra), s_(st.rb), 8, st.cell);
      // The middle of the tube decides which part it joins, and the unscaled x of its first end
      // decides on the mirrored copy.
      Put(s_((st.a + st.b) * 0.5f), std::move(m), st.a.x > 0);
    }
    for (const Blister& b : a_.blisters) {
      Mesh m = Piece();
      const Vector3 centre = b.fixed ? b.centre : s_(b.centre);
      // Radii are sizes, not a point, so they are multiplied by the factor alone. Passing them to
      // s_ as a vector would treat them as a position.
      const Vector3 radii = b.fixed ? b.radii : b.radii * s_.k;
      Ellipsoid(m, centre, radii, 12, 6, b.cell);
      // Blisters are not mirrored, so one placed off the centre line would appear on one side
      // only; those in the tables have x = 0.
      Put(centre, std::move(m), false);
    }
    for (const Prop& p : a_.props) Props(p);
    for (const Mast& mast : a_.masts) Masts(mast);
    return std::move(craft_);
  }

 private:
  Mesh Piece() const {
    Mesh m;
    m.skin = Skin::Craft;
    return m;
  }

  // The side is tested first, so a piece out on a wing joins the wing whatever its z. The Ki-48's
  // hub at x = 5.1 lies beyond its wingZone of 2.5 and goes to kWingL, its mirrored copy at -5.1
  // to kWingR. A value exactly on the limit still counts as fuselage.
  Part Where(Vector3 centre) const {
    if (centre.x > a_.wingZone) return kWingL;
    if (centre.x < -a_.wingZone) return kWingR;
    return centre.z < split_ ? kFront : kTail;
  }

  void Put(Vector3 centre, Mesh m, bool mirror) {
    // The copy is sorted by its own mirrored centre, so the two halves of a pair land in opposite
    // wings, or together in the front or tail when they sit close to the body.
    if (mirror) craft_.part[Where({-centre.x, centre.y, centre.z})].Append(Mirrored(m));
    craft_.part[Where(centre)].Append(m);
  }

  // Needs at least one ring, because it divides by their number and reads the first. The centre is
  // the plain mean of the ring centres, so closely spaced rings at one end pull it that way: the
  // AH-64 engine's z comes to (-2 - 1.4 + 2 + 3.6) / 4 = 0.55 before scaling.
  void Pods(const Pod& p) {
    std::vector<Ring> rings(p.rings.begin(), p.rings.end());
    Vector3 centre;
    for (Ring& r : rings) {
      r = Scaled(s_, r);
      centre += Vector3{r.x, r.y, r.z};
    }
    centre *= 1.0f / static_cast<float>(rings.size());
    Mesh m = Piece();
    Loft(m, rings, 10, p.top, p.bottom);
    Put(centre, std::move(m), p.rings.front().x > 0);
  }

  // Spinner, nacelle and blades are gathered in one mesh and placed by the hub, so a whole engine
  // stays together when the aircraft breaks up. For the Zero, with its hub at z = -8.1, the
  // spinner runs from -7.5 to its tip at -9.45. The tip has radius 0, so just the wide back end
  // needs a cap.
  void Props(const Prop& p) {
    Mesh m = Piece();
    // The spinner is not scaled: the game spins the propeller disc at exactly this point.
    Tube(m, p.hub + Vector3{0, 0, p.spinnerBack}, p.hub - Vector3{0, 0, p.spinnerLength}, p.spinnerRadius, 0, 12,
         a_.spinner, Caps::Start);
    if (!p.nacelle.empty()) {
      std::vector<Ring> rings(p.nacelle.begin(), p.nacelle.end());
      // The offsets from the hub are scaled as lengths and added to the unscaled hub. The nacelle
      // thus grows with the body while it stays centred on the point where the disc spins.
      for (Ring& r : rings)
        r = {p.hub.z + s_(r.z), s_(r.rx), s_(r.ry), p.hub.y + s_(r.y), p.hub.x + s_(r.x)};
      Loft(m, rings, 10, a_.nacelleTop, a_.nacelleBottom);
    }
    if (p.blades)
      for (int b = 0; b < 3; ++b) {
        // Three blades stand a third of a turn apart, at about 0.3, 2.39 and 4.49 radians. The
        // length follows the scale, but the 0.3 from the hub to the blade's root does not.
        const float len = s_(2.3f);
        Placed(m, MatrixRotationZ(0.3f + 2 * kPi * static_cast<float>(b) / 3) * At(p.hub),
               [&](Mesh& blade) { Box(blade, {0, 0.3f + len / 2, 0.05f}, {0.16f, len / 2, 0.05f}, kBlack); });
      }
    // Engines out on the wings break away with the wing; a nose engine goes with the front.
    Put(p.hub, std::move(m), p.hub.x > 0);
  }

  void Masts(const Mast& mast) {
    Mesh m = Piece();
    const Vector3 base = s_(mast.base);
    // The base must not coincide with the hub, or there is no direction to normalise.
    const Vector3 axis = Vec3Normalize(mast.hub - base);
    const float r = s_(mast.radius);
    Tube(m, base, mast.hub, r, r, 8, kDarkGrey);
    // The rotor head is a short, thick tube centred on the hub along the mast's own axis, so it
    // also fits a tail rotor's sideways shaft. With r = 0.3 it is 0.36 long and 0.66 in radius.
    Tube(m, mast.hub - axis * (0.6f * r), mast.hub + axis * (0.6f * r), 2.2f * r, 2.2f * r, 10, kDarkGrey);
    // x is set to 0 so that a mast never counts as part of a wing, even when its hub lies off the
    // centre line; z alone chooses front or tail.
    Put({0, base.y, mast.hub.z}, std::move(m), false);
  }

  const Aircraft& a_;
  const Scale& s_;
  float split_;
  Craft craft_;
};

// Drops the last two characters, so the name must end in ".x": "a6m5.x" with "_wing_l" becomes
// "a6m5_wing_l.x".
std::string WithSuffix(std::string_view name, std::string_view suffix) {
  std::string out(name.substr(0, name.size() - 2));
  out += suffix;
  out += ".x";
  return out;
}

}  // namespace

void BuildAircraft(const MeshSink& sink) {
  for (const Aircraft& a : kAircraft) {
    float k = 1;
    // The fit gets a function that assembles the model for a given scale, since hubs and fixed
    // blisters do not scale and a finished mesh could not simply be multiplied. The factor comes
    // back in k.
    Mesh body = FitRadius(a.radius, a.pivot, [&](const Scale& s) { return Assembler(a, s).Build().Union(); }, &k);
    sink(a.name, std::move(body));
    if (!a.breaks) continue;
    // Assembled anew at the factor found, because the fit returns the joined body alone. It must
    // use the same k and pivot, or the pieces would not match the aircraft they replace.
    Craft parts = Assembler(a, Scale{k, a.pivot}).Build();
    for (int p = 0; p < 4; ++p) sink(WithSuffix(a.name, kPartSuffix[p]), std::move(parts.part[p]));
  }
}
