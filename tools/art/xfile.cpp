/*
 * Turns a finished mesh into .x text by appending to one string from top to bottom. The helpers
 * keep the format's punctuation: a semicolon ends each value, a comma separates list items and one
 * more semicolon ends the list. WriteX relies on positions, normals and texture coordinates
 * sharing one vertex order, so a single set of triangle indices serves them all.
 */
#include "xfile.h"

#include <cstdio>

namespace {

// Every value written is snapped to four decimals or fewer (see Finish), so four decimals
// reproduce it; trailing zeros are dropped.
void Number(std::string& out, float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v));
  // The fixed format leaves a point before the zeros, so trimming stops there: 100 goes
  // "100.0000", "100.", "100", keeping its own zeros.
  std::string_view s(buf);
  while (s.back() == '0') s.remove_suffix(1);
  if (s.back() == '.') s.remove_suffix(1);
  // A tiny negative such as -0.00001 prints as "-0.0000" and trims to "-0", which is written as
  // plain 0.
  out += s == "-0" ? "0" : s;
}

// For example (1, 0.5, -2) becomes "1;0.5;-2;," or, as the last item, "1;0.5;-2;;".
void Line3(std::string& out, float a, float b, float c, bool last) {
  out += "    ";
  Number(out, a);
  out += ';';
  Number(out, b);
  out += ';';
  Number(out, c);
  out += last ? ";;\n" : ";,\n";
}

void Faces(std::string& out, const Mesh& mesh) {
  out += "    " + std::to_string(mesh.triangles.size()) + ";\n";
  for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
    const auto& t = mesh.triangles[i];
    out += "    3;" + std::to_string(t[0]) + ',' + std::to_string(t[1]) + ',' + std::to_string(t[2]);
    out += i + 1 == mesh.triangles.size() ? ";;\n" : ";,\n";
  }
}

// Reads n floats from c, so the array must hold at least that many.
void Colour(std::string& out, const float* c, int n) {
  out += "      ";
  for (int i = 0; i < n; ++i) {
    Number(out, c[i]);
    out += ';';
  }
  out += ";\n";
}

}  // namespace

std::string WriteX(const Mesh& mesh, std::string_view name) {
  std::string id;
  // "Stars.x" becomes "Stars_x", from which the mesh and material names are derived.
  for (char c : name)
    id += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
  std::string out = "xof 0303txt 0032\n\nFrame " + id + " {\n  FrameTransformMatrix {\n";
  out += "    1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n  }\n";
  out += "  Mesh " + id + "_mesh {\n    " + std::to_string(mesh.vertices.size()) + ";\n";
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vector3& p = mesh.vertices[i].p;
    Line3(out, p.x, p.y, p.z, i + 1 == mesh.vertices.size());
  }
  Faces(out, mesh);
  // Normals are indexed like the vertices, so readers that split vertices by normal index
  // keep the vertex set as written.
  out += "    MeshNormals {\n    " + std::to_string(mesh.vertices.size()) + ";\n";
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vector3& n = mesh.vertices[i].n;
    Line3(out, n.x, n.y, n.z, i + 1 == mesh.vertices.size());
  }
  Faces(out, mesh);
  out += "    }\n    MeshTextureCoords {\n    " + std::to_string(mesh.vertices.size()) + ";\n";
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    out += "    ";
    Number(out, mesh.vertices[i].uv.x);
    out += ';';
    Number(out, mesh.vertices[i].uv.y);
    out += i + 1 == mesh.vertices.size() ? ";;\n" : ";,\n";
  }
  out += "    }\n    MeshMaterialList {\n    1;\n    " + std::to_string(mesh.triangles.size()) + ";\n";
  for (std::size_t i = 0; i < mesh.triangles.size(); ++i)
    out += i + 1 == mesh.triangles.size() ? "    0;\n" : "    0,\n";
  // Material values carry no labels, so their order is fixed: diffuse, power, specular, emissive,
  // then the texture.
  const Material& m = mesh.material;
  out += "    Material " + id + "_skin {\n";
  Colour(out, m.diffuse, 4);
  out += "      ";
  Number(out, m.power);
  out += ";\n";
  Colour(out, m.specular, 3);
  Colour(out, m.emissive, 3);
  out += "      TextureFilename {\n        \"" + std::string(SkinOf(mesh.skin).file) + "\";\n      }\n";
  out += "    }\n    }\n  }\n}\n";
  return out;
}
