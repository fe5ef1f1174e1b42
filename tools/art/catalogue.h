// The generator's model families. Each Build* function makes every mesh of its family and
// hands it to the sink under the file name the game asks for.
#pragma once
#include <functional>
#include <string_view>

#include "mesh.h"
#include "shapes.h"

using MeshSink = std::function<void(std::string_view name, Mesh mesh)>;

void BuildFixedModels(const MeshSink& sink);  // rotors, ordnance, debris
void BuildAircraft(const MeshSink& sink);     // enemy aircraft and the aircraft-shaped targets
void BuildAlienCraft(const MeshSink& sink);
void BuildBuildings(const MeshSink& sink);    // the forty building kinds and their wrecks
void BuildGuns(const MeshSink& sink);
void BuildSky(const MeshSink& sink);
void BuildLand(const MeshSink& sink);
void BuildScenery(const MeshSink& sink);      // environment and alpha-transparent objects

// Models whose size the game takes from their bounding sphere are grown or shrunk about
// `pivot` until their radius is the wanted one; geometry placed at fixed points (propeller
// hubs, rotor heads, exhausts, muzzles) is left where it is.
struct Scale {
  float k = 1;
  Vector3 pivot;
  Vector3 operator()(Vector3 v) const { return pivot + (v - pivot) * k; }
  float operator()(float length) const { return length * k; }
};

// A wing panel at the scale; and the same panel on the other side (x → −x).
WingSpec Scaled(const Scale& s, WingSpec w);
WingSpec MirrorX(WingSpec w);

// Returns the mesh `build` makes at the scale whose radius is `wanted`; `k` receives it.
Mesh FitRadius(float wanted, Vector3 pivot, const std::function<Mesh(const Scale&)>& build, float* k = nullptr);

// x → −x, keeping faces outward.
Mesh Mirrored(const Mesh& m);
