// Writers of small DirectX .x files for the mesh tests, laid out by hand from the file
// format (text, binary, and both compressed), so the loader is checked against files it
// did not make.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "assets/mesh.h"
#include "core/math.h"

namespace mesh_files {

using Bytes = std::vector<std::byte>;

struct Colour {
  float r = 0, g = 0, b = 0, a = 1;
};

struct Material {
  Colour face;  // the diffuse colour and alpha
  float power = 0;
  Colour specular, emissive;  // alpha unused
  std::string texture;        // empty: no TextureFilename
};

// One mesh inside a chain of frames (outermost first; none: a top-level mesh). Normals,
// texture coordinates and colours are per position when given.
struct Model {
  std::vector<Matrix> frames;
  std::vector<Vector3> positions;
  std::vector<std::vector<std::uint32_t>> faces;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<Colour> colours;
  std::vector<Material> materials;
  std::vector<std::uint32_t> faceMaterials;  // one per face when there are materials
};

inline Bytes ToBytes(const std::string& s) {
  Bytes b(s.size());
  std::memcpy(b.data(), s.data(), s.size());
  return b;
}

// ---------------------------------------------------------------------------------------
// Text form.

// Always with a decimal point, as exporters write them: the importer would read "1,0"
// between two numbers as the one number 1.0.
inline std::string Number(float f) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", double(f));
  std::string s = buffer;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

inline std::string TextX(const Model& m) {
  std::string s = "xof 0303txt 0032\n";
  auto list = [&](std::size_t n, auto item) {
    for (std::size_t i = 0; i < n; ++i) s += item(i) + (i + 1 < n ? ",\n" : ";\n");
  };
  auto vec3 = [](const Vector3& v) { return Number(v.x) + ";" + Number(v.y) + ";" + Number(v.z) + ";"; };
  auto rgb = [](const Colour& c) { return Number(c.r) + ";" + Number(c.g) + ";" + Number(c.b) + ";;\n"; };
  auto faces = [&] {
    s += std::to_string(m.faces.size()) + ";\n";
    list(m.faces.size(), [&](std::size_t f) {
      std::string t = std::to_string(m.faces[f].size()) + ";";
      for (std::size_t k = 0; k < m.faces[f].size(); ++k)
        t += std::to_string(m.faces[f][k]) + (k + 1 < m.faces[f].size() ? "," : ";");
      return t;
    });
  };

  for (const Matrix& frame : m.frames) {
    s += "Frame {\n FrameTransformMatrix {\n";
    for (int i = 0; i < 16; ++i) s += Number(frame.m[i / 4][i % 4]) + (i < 15 ? "," : ";;\n");
    s += " }\n";
  }
  s += "Mesh {\n" + std::to_string(m.positions.size()) + ";\n";
  list(m.positions.size(), [&](std::size_t i) { return vec3(m.positions[i]); });
  faces();
  if (!m.normals.empty()) {
    s += "MeshNormals {\n" + std::to_string(m.normals.size()) + ";\n";
    list(m.normals.size(), [&](std::size_t i) { return vec3(m.normals[i]); });
    faces();
    s += "}\n";
  }
  if (!m.uvs.empty()) {
    s += "MeshTextureCoords {\n" + std::to_string(m.uvs.size()) + ";\n";
    list(m.uvs.size(), [&](std::size_t i) { return Number(m.uvs[i].x) + ";" + Number(m.uvs[i].y) + ";"; });
    s += "}\n";
  }
  if (!m.colours.empty()) {
    s += "MeshVertexColors {\n" + std::to_string(m.colours.size()) + ";\n";
    list(m.colours.size(), [&](std::size_t i) {
      const Colour& c = m.colours[i];
      return std::to_string(i) + ";" + Number(c.r) + ";" + Number(c.g) + ";" + Number(c.b) + ";" + Number(c.a) + ";;";
    });
    s += "}\n";
  }
  if (!m.materials.empty()) {
    s += "MeshMaterialList {\n" + std::to_string(m.materials.size()) + ";\n" +
         std::to_string(m.faceMaterials.size()) + ";\n";
    list(m.faceMaterials.size(), [&](std::size_t i) { return std::to_string(m.faceMaterials[i]); });
    for (const Material& mat : m.materials) {
      const Colour& f = mat.face;
      s += "Material {\n" + Number(f.r) + ";" + Number(f.g) + ";" + Number(f.b) + ";" + Number(f.a) + ";;\n" +
           Number(mat.power) + ";\n" + rgb(mat.specular) + rgb(mat.emissive);
      if (!mat.texture.empty()) s += "TextureFilename { \"" + mat.texture + "\"; }\n";
      s += "}\n";
    }
    s += "}\n";
  }
  s += "}\n";
  for (std::size_t i = 0; i < m.frames.size(); ++i) s += "}\n";
  return s;
}

// ---------------------------------------------------------------------------------------
// Binary form: a stream of 16-bit tokens, numbers in integer and float lists.

class BinaryWriter {
 public:
  BinaryWriter() { Raw("xof 0303bin 0032"); }
  void Name(const std::string& n) { Token(1), U32(std::uint32_t(n.size())), Raw(n); }
  void String(const std::string& text) { Token(2), U32(std::uint32_t(text.size())), Raw(text), Token(20); }
  void Ints(const std::vector<std::uint32_t>& v) {
    Token(6), U32(std::uint32_t(v.size()));
    for (std::uint32_t x : v) U32(x);
  }
  void Floats(const std::vector<float>& v) {
    Token(7), U32(std::uint32_t(v.size()));
    for (float f : v) {
      std::uint32_t bits;
      std::memcpy(&bits, &f, 4);
      U32(bits);
    }
  }
  void Open() { Token(10); }
  void Close() { Token(11); }
  const Bytes& bytes() const { return out_; }

 private:
  void Token(std::uint16_t t) { out_.push_back(std::byte(t & 0xFF)), out_.push_back(std::byte(t >> 8)); }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(std::byte(v >> (8 * i)));
  }
  void Raw(const std::string& s) {
    for (char c : s) out_.push_back(std::byte(c));
  }
  Bytes out_;
};

inline Bytes BinaryX(const Model& m) {
  BinaryWriter w;
  auto faces = [&] {
    std::vector<std::uint32_t> v = {std::uint32_t(m.faces.size())};
    for (const auto& f : m.faces) {
      v.push_back(std::uint32_t(f.size()));
      v.insert(v.end(), f.begin(), f.end());
    }
    w.Ints(v);
  };
  auto vec3s = [&](const std::vector<Vector3>& vs) {
    std::vector<float> f;
    for (const Vector3& v : vs) f.insert(f.end(), {v.x, v.y, v.z});
    w.Ints({std::uint32_t(vs.size())});
    w.Floats(f);
  };
  for (const Matrix& frame : m.frames) {
    w.Name("Frame"), w.Open();
    w.Name("FrameTransformMatrix"), w.Open();
    std::vector<float> f(&frame.m[0][0], &frame.m[0][0] + 16);
    w.Floats(f);
    w.Close();
  }
  w.Name("Mesh"), w.Open();
  vec3s(m.positions);
  faces();
  if (!m.normals.empty()) {
    w.Name("MeshNormals"), w.Open();
    vec3s(m.normals);
    faces();
    w.Close();
  }
  if (!m.uvs.empty()) {
    w.Name("MeshTextureCoords"), w.Open();
    std::vector<float> f;
    for (const Vector2& uv : m.uvs) f.insert(f.end(), {uv.x, uv.y});
    w.Ints({std::uint32_t(m.uvs.size())});
    w.Floats(f);
    w.Close();
  }
  if (!m.materials.empty()) {
    w.Name("MeshMaterialList"), w.Open();
    std::vector<std::uint32_t> v = {std::uint32_t(m.materials.size()), std::uint32_t(m.faceMaterials.size())};
    v.insert(v.end(), m.faceMaterials.begin(), m.faceMaterials.end());
    w.Ints(v);
    for (const Material& mat : m.materials) {
      w.Name("Material"), w.Open();
      const Colour &f = mat.face, &s = mat.specular, &e = mat.emissive;
      w.Floats({f.r, f.g, f.b, f.a, mat.power, s.r, s.g, s.b, e.r, e.g, e.b});
      if (!mat.texture.empty()) {
        w.Name("TextureFilename"), w.Open();
        w.String(mat.texture);
        w.Close();
      }
      w.Close();
    }
    w.Close();
  }
  w.Close();
  for (std::size_t i = 0; i < m.frames.size(); ++i) w.Close();
  return w.bytes();
}

// ---------------------------------------------------------------------------------------
// Compressed form: the header's format becomes "tzip" or "bzip", then the file's total
// size and MSZIP blocks of at most 32 KiB, each its uncompressed size, its compressed size
// counting the "CK" mark, "CK" and a deflate stream (here stored, uncompressed, blocks).

inline Bytes Compressed(const Bytes& plain) {
  Bytes out(plain.begin(), plain.begin() + 16);
  const bool text = std::memcmp(plain.data() + 8, "txt ", 4) == 0;
  std::memcpy(out.data() + 8, text ? "tzip" : "bzip", 4);
  auto put16 = [&](std::uint32_t v) { out.push_back(std::byte(v & 0xFF)), out.push_back(std::byte(v >> 8 & 0xFF)); };
  put16(std::uint32_t(plain.size()) & 0xFFFF), put16(std::uint32_t(plain.size()) >> 16);
  for (std::size_t at = 16; at < plain.size(); at += 32768) {
    const std::size_t n = std::min<std::size_t>(32768, plain.size() - at);
    put16(std::uint32_t(n));
    put16(std::uint32_t(n + 5 + 2));
    out.push_back(std::byte('C')), out.push_back(std::byte('K'));
    out.push_back(std::byte(1));  // the last deflate block of this stream, stored
    put16(std::uint32_t(n)), put16(~std::uint32_t(n) & 0xFFFF);
    out.insert(out.end(), plain.begin() + std::ptrdiff_t(at), plain.begin() + std::ptrdiff_t(at + n));
  }
  return out;
}

// A mesh pack at path holding each model as a text .x file under its name.
struct NamedModel {
  const char* name;
  Model model;
};
inline HRESULT WriteModelPack(const std::string& path, std::initializer_list<NamedModel> models) {
  std::vector<Bytes> bytes;
  for (const NamedModel& m : models) bytes.push_back(ToBytes(TextX(m.model)));
  std::vector<MeshPackFile> pack;
  std::size_t i = 0;
  for (const NamedModel& m : models) pack.push_back({m.name, bytes[i++]});
  return BuildMeshPack(path, pack);
}

}  // namespace mesh_files
