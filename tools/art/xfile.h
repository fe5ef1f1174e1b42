// DirectX .x text (xof 0303txt 0032): one frame holding one mesh with normals, texture
// coordinates and a one-material list naming the mesh's skin.
#pragma once
#include <string>
#include <string_view>

#include "mesh.h"

// `name` becomes the frame's and the mesh's identifier (letters, digits and '_' kept).
std::string WriteX(const Mesh& mesh, std::string_view name);
