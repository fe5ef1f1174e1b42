#include "assets/xfile_check_local.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kHeaderSize = 16;
constexpr int kMaxFrameDepth = 64;        // frames within frames; the importer recurses
constexpr unsigned kMaxTexCoordSets = 8;  // what the importer keeps per mesh
constexpr unsigned kMaxColourSets = 8;
constexpr std::size_t kMszipBlock = 32786;  // the largest block the importer inflates
constexpr std::size_t kMaxInflated = 64u << 20;
constexpr int kMaxIntDigits = 9;     // ints beyond this wrap in the importer
constexpr int kMaxFloatDigits = 18;  // integer parts beyond this overflow its parser
constexpr int kMaxExponentDigits = 9;

// Binary tokens.
enum : std::uint16_t {
  TOKEN_NAME = 1,
  TOKEN_STRING = 2,
  TOKEN_INTEGER = 3,
  TOKEN_GUID = 5,
  TOKEN_INTEGER_LIST = 6,
  TOKEN_FLOAT_LIST = 7,
};

// The binary tokens that stand for one symbol or keyword, with the text the importer
// gives them.
struct SymbolToken {
  std::uint16_t token;
  const char* text;
};
constexpr SymbolToken kSymbolTokens[] = {
    {0x0a, "{"},      {0x0b, "}"},        {0x0c, "("},      {0x0d, ")"},       {0x0e, "["},
    {0x0f, "]"},      {0x10, "<"},        {0x11, ">"},      {0x12, "."},       {0x13, ","},
    {0x14, ";"},      {0x1f, "template"}, {0x28, "WORD"},   {0x29, "DWORD"},   {0x2a, "FLOAT"},
    {0x2b, "DOUBLE"}, {0x2c, "CHAR"},     {0x2d, "UCHAR"},  {0x2e, "SWORD"},   {0x2f, "SDWORD"},
    {0x30, "void"},   {0x31, "string"},   {0x32, "unicode"}, {0x33, "cstring"}, {0x34, "array"},
};

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsDelimiter(char c) { return c == ';' || c == '}' || c == '{' || c == ','; }

// One walk over the file in the importer's order. Any failed check clears ok_, and every
// step after that does nothing, so the loops driven by counts from the file end at once.
class Walker {
 public:
  Walker(const char* begin, const char* end, bool binary, unsigned floatBytes)
      : p_(begin), end_(end), binary_(binary), floatBytes_(floatBytes) {}

  bool File() {
    if (!binary_) SkipLine();  // the text form starts on the line after the header
    while (ok_) {
      const std::string name = Token();
      if (!ok_ || name.empty()) break;
      if (name == "template") Template();
      else if (name == "Frame") ++topFrames, Frame(1);
      else if (name == "Mesh") ++topMeshes, Mesh();
      else if (name == "AnimTicksPerSecond") AnimTicksPerSecond();
      else if (name == "AnimationSet") AnimationSet();
      else if (name == "Material") Material();
      else if (name != "}") Unknown();
    }
    return ok_;
  }

  int topFrames = 0, topMeshes = 0;

 private:
  void Fail() { ok_ = false; }
  bool Refuse() {
    Fail();
    return false;
  }
  std::size_t Left() const { return std::size_t(end_ - p_); }
  // The importer's buffer ends in a zero it may look at; so do we.
  char At(std::size_t k) const { return k < Left() ? p_[k] : '\0'; }

  // ---- text form -----------------------------------------------------------------------

  void SkipLine() {
    while (p_ < end_) {
      const char c = *p_++;
      if (c == '\n' || c == '\r') return;
    }
  }

  void SkipSpace() {
    if (binary_) return;
    for (;;) {
      while (p_ < end_ && IsSpace(*p_)) ++p_;
      if (p_ >= end_) return;
      if ((At(0) == '/' && At(1) == '/') || At(0) == '#')
        SkipLine();
      else
        return;
    }
  }

  std::string TextToken() {
    std::string s;
    SkipSpace();
    while (p_ < end_ && !IsSpace(*p_)) {
      if (IsDelimiter(*p_)) {
        if (s.empty()) s.push_back(*p_++);
        break;
      }
      s.push_back(*p_++);
    }
    return s;
  }

  // ---- binary form ---------------------------------------------------------------------

  std::uint32_t Word() {
    const std::uint32_t v = std::uint8_t(p_[0]) | std::uint32_t(std::uint8_t(p_[1])) << 8;
    p_ += 2;
    return v;
  }
  std::uint32_t Dword() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(std::uint8_t(p_[i])) << (8 * i);
    p_ += 4;
    return v;
  }

  // Lists are read value by value across calls; reading a token inside one, or a value of
  // the other kind from one, would make the importer take list data for something else.
  std::string BinaryToken() {
    if (listLeft_ > 0) {
      Fail();
      return {};
    }
    if (Left() < 2) return {};
    const std::uint32_t token = Word();
    switch (token) {
      case TOKEN_NAME: {
        if (Left() < 4) return {};
        const std::uint32_t length = Dword();
        if (length > Left()) return {};
        std::string s(p_, length);
        p_ += length;
        return s;
      }
      case TOKEN_STRING: {
        if (Left() < 4) return {};
        const std::uint32_t length = Dword();
        if (std::uint64_t(length) + 2 > Left()) {
          Fail();
          return {};
        }
        std::string s(p_, length);
        p_ += length + 2;  // and the separator token after it
        return s;
      }
      case TOKEN_INTEGER:
        if (Left() < 4) {
          Fail();
          return {};
        }
        p_ += 4;
        return "<integer>";
      case TOKEN_GUID:
        if (Left() < 16) {
          Fail();
          return {};
        }
        p_ += 16;
        return "<guid>";
      case TOKEN_INTEGER_LIST:
      case TOKEN_FLOAT_LIST: {
        if (Left() < 4) return {};
        const std::uint64_t bytes = std::uint64_t(Dword()) * (token == TOKEN_INTEGER_LIST ? 4 : floatBytes_);
        if (bytes > Left()) {
          Fail();
          return {};
        }
        p_ += bytes;
        return token == TOKEN_INTEGER_LIST ? "<int_list>" : "<flt_list>";
      }
      default:
        for (const SymbolToken& symbol : kSymbolTokens)
          if (symbol.token == token) return symbol.text;
        return {};  // the importer stops reading at a token it does not know
    }
  }

  // The next list value, opening a list of the kind when none is open.
  bool BinaryValue(std::uint32_t kind, std::size_t size) {
    if (listLeft_ == 0) {
      if (Left() < 2) return Refuse();
      const std::uint32_t token = Word();
      if (token == TOKEN_INTEGER_LIST || token == TOKEN_FLOAT_LIST) {
        if (Left() < 4) return Refuse();
        listLeft_ = Dword();
        listKind_ = token;
      } else if (token == TOKEN_INTEGER && kind == TOKEN_INTEGER_LIST) {
        listLeft_ = 1;
        listKind_ = kind;
      } else {
        return Refuse();
      }
    }
    if (listKind_ != kind || listLeft_ == 0 || Left() < size) return Refuse();
    --listLeft_;
    return true;
  }

  // ---- values, as the importer reads them ------------------------------------------------

  std::string Token() {
    if (!ok_) return {};
    return binary_ ? BinaryToken() : TextToken();
  }

  void Separator() {
    if (binary_ || !ok_) return;
    const std::string t = TextToken();
    if (t != "," && t != ";") Fail();
  }

  void OptionalSeparator() {
    if (binary_ || !ok_) return;
    SkipSpace();
    if (p_ < end_ && (*p_ == ';' || *p_ == ',')) ++p_;
  }

  void Semicolon() {
    if (binary_ || !ok_) return;
    if (TextToken() != ";") Fail();
  }

  void ClosingBrace() {
    if (Token() != "}") Fail();
  }

  std::uint32_t Int() {
    if (!ok_) return 0;
    if (binary_) {
      if (!BinaryValue(TOKEN_INTEGER_LIST, 4)) return 0;
      return Dword();
    }
    SkipSpace();
    const bool negative = At(0) == '-';
    if (negative) ++p_;
    if (!IsDigit(At(0))) {
      Fail();
      return 0;
    }
    std::uint32_t n = 0;
    int digits = 0;
    while (p_ < end_ && IsDigit(*p_)) {
      if (++digits > kMaxIntDigits) {
        Fail();
        return 0;
      }
      n = n * 10 + std::uint32_t(*p_++ - '0');
    }
    Separator();
    return negative ? std::uint32_t(-std::int64_t(n)) : n;
  }

  // Consumes what the importer's number parser consumes; refuses the forms where it
  // would read something other than a plain decimal number.
  void Float() {
    if (!ok_) return;
    if (binary_) {
      if (BinaryValue(TOKEN_FLOAT_LIST, floatBytes_)) p_ += floatBytes_;
      return;
    }
    SkipSpace();
    // The importer reads "1.#IND00" and its kin, some exporters' NaNs, as 0 and skips a
    // different number of characters for them; such files are refused.
    for (const char* special : {"-1.#IND00", "1.#IND00", "1.#QNAN0"})
      if (Left() >= std::strlen(special) && std::memcmp(p_, special, std::strlen(special)) == 0)
        return Fail();
    if (At(0) == '-' || At(0) == '+') ++p_;
    if (!IsDigit(At(0)) && !(At(0) == '.' && IsDigit(At(1)))) return Fail();  // also nan, inf
    int digits = 0;
    while (IsDigit(At(0))) {
      if (++digits > kMaxFloatDigits) return Fail();
      ++p_;
    }
    if (At(0) == ',' && IsDigit(At(1))) return Fail();  // read as a decimal comma
    if (At(0) == '.') {
      ++p_;
      while (IsDigit(At(0))) ++p_;
    }
    if (At(0) == 'e' || At(0) == 'E') {
      ++p_;
      if (At(0) == '-' || At(0) == '+') ++p_;
      if (!IsDigit(At(0))) return Fail();
      for (int e = 0; IsDigit(At(0)); ++e) {
        if (e >= kMaxExponentDigits) return Fail();
        ++p_;
      }
    }
    Separator();
  }

  void Floats(int n) {
    for (int i = 0; i < n; ++i) Float();
  }
  void Vector3() { Floats(3), OptionalSeparator(); }
  void Vector2() { Floats(2), OptionalSeparator(); }
  void Rgba() { Floats(4), OptionalSeparator(); }
  void Rgb() { Floats(3), OptionalSeparator(); }

  void String() {
    if (!ok_) return;
    if (binary_) {
      Token();
      return;
    }
    SkipSpace();
    if (p_ >= end_ || *p_ != '"') return Fail();
    ++p_;
    while (p_ < end_ && *p_ != '"') ++p_;
    if (Left() < 2 || p_[1] != ';') return Fail();
    p_ += 2;
  }

  // ---- data objects ----------------------------------------------------------------------

  // The optional name and the opening brace.
  void Head() {
    const std::string t = Token();
    if (ok_ && t != "{" && Token() != "{") Fail();
  }

  void Unknown() {
    for (;;) {
      const std::string t = Token();
      if (!ok_ || t.empty()) return Fail();
      if (t == "{") break;
    }
    for (int open = 1; open > 0;) {
      const std::string t = Token();
      if (!ok_ || t.empty()) return Fail();
      if (t == "{") ++open;
      else if (t == "}") --open;
    }
  }

  void Template() {
    Head();
    Token();  // the GUID
    for (;;) {
      const std::string t = Token();
      if (!ok_ || t.empty()) return Fail();
      if (t == "}") return;
    }
  }

  void Frame(int depth) {
    if (depth > kMaxFrameDepth) return Fail();
    Head();
    while (ok_) {
      const std::string name = Token();
      if (!ok_ || name.empty()) return Fail();
      if (name == "}") return;
      if (name == "Frame") {
        Frame(depth + 1);
      } else if (name == "FrameTransformMatrix") {
        Head();
        Floats(16);
        Semicolon();
        ClosingBrace();
      } else if (name == "Mesh") {
        Mesh();
      } else {
        Unknown();
      }
    }
  }

  struct MeshCounts {
    std::uint32_t vertices = 0, faces = 0;
    unsigned texCoordSets = 0, colourSets = 0;
    bool materialList = false;
  };

  void Mesh() {
    Head();
    MeshCounts m;
    m.vertices = Int();
    for (std::uint32_t i = 0; i < m.vertices && ok_; ++i) Vector3();
    m.faces = Int();
    for (std::uint32_t f = 0; f < m.faces && ok_; ++f) {
      const std::uint32_t corners = Int();
      for (std::uint32_t k = 0; k < corners && ok_; ++k)
        if (Int() >= m.vertices) Fail();
      OptionalSeparator();
    }
    while (ok_) {
      const std::string name = Token();
      if (!ok_ || name.empty()) return Fail();
      if (name == "}") return;
      if (name == "MeshNormals") MeshNormals(m);
      else if (name == "MeshTextureCoords") MeshTextureCoords(m);
      else if (name == "MeshVertexColors") MeshVertexColors(m);
      else if (name == "MeshMaterialList") MeshMaterialList(m);
      else if (name == "XSkinMeshHeader") SkinMeshHeader();
      else if (name == "SkinWeights") SkinWeights(m);
      else Unknown();
    }
  }

  void MeshNormals(const MeshCounts& m) {
    Head();
    const std::uint32_t normals = Int();
    for (std::uint32_t i = 0; i < normals && ok_; ++i) Vector3();
    if (Int() != m.faces) return Fail();
    for (std::uint32_t f = 0; f < m.faces && ok_; ++f) {
      const std::uint32_t corners = Int();
      for (std::uint32_t k = 0; k < corners && ok_; ++k)
        if (Int() >= normals) Fail();
      OptionalSeparator();
    }
    ClosingBrace();
  }

  void MeshTextureCoords(MeshCounts& m) {
    Head();
    if (++m.texCoordSets > kMaxTexCoordSets) return Fail();
    if (Int() != m.vertices) return Fail();
    for (std::uint32_t i = 0; i < m.vertices && ok_; ++i) Vector2();
    ClosingBrace();
  }

  void MeshVertexColors(MeshCounts& m) {
    Head();
    if (++m.colourSets > kMaxColourSets) return Fail();
    if (Int() != m.vertices) return Fail();
    for (std::uint32_t i = 0; i < m.vertices && ok_; ++i) {
      if (Int() >= m.vertices) return Fail();
      Rgba();
      OptionalSeparator();
    }
    ClosingBrace();
  }

  void MeshMaterialList(MeshCounts& m) {
    // A second list would double the per-face indices past the faces.
    if (m.materialList) return Fail();
    m.materialList = true;
    Head();
    const std::uint32_t declared = Int();
    const std::uint32_t indices = Int();
    // One index may stand for every face, but only when there are faces.
    if (indices != m.faces && !(indices == 1 && m.faces > 0)) return Fail();
    std::uint32_t highest = 0;
    for (std::uint32_t i = 0; i < indices && ok_; ++i) highest = std::max(highest, Int());
    if (!binary_ && ok_ && At(0) == ';') ++p_;
    std::uint32_t materials = 0;
    while (ok_) {
      const std::string name = Token();
      if (!ok_ || name.empty()) return Fail();
      if (name == "}") break;
      if (name == "{") {
        Token();
        ClosingBrace();
        ++materials;
      } else if (name == "Material") {
        Material();
        ++materials;
      } else if (name != ";") {
        Unknown();
      }
    }
    if (materials != declared || (indices > 0 && highest >= materials)) Fail();
  }

  void Material() {
    Head();
    Rgba();
    Float();
    Rgb();
    Rgb();
    while (ok_) {
      const std::string name = Token();
      if (!ok_ || name.empty()) return Fail();
      if (name == "}") return;
      if (name == "TextureFilename" || name == "TextureFileName" || name == "NormalmapFilename" ||
          name == "NormalmapFileName") {
        Head();
        String();
        ClosingBrace();
      } else {
        Unknown();
      }
    }
  }

  void SkinMeshHeader() {
    Head();
    Int(), Int(), Int();
    ClosingBrace();
  }

  void SkinWeights(const MeshCounts& m) {
    Head();
    String();
    const std::uint32_t weights = Int();
    for (std::uint32_t i = 0; i < weights && ok_; ++i)
      if (Int() >= m.vertices) Fail();
    for (std::uint32_t i = 0; i < weights && ok_; ++i) Float();
    Floats(16);
    Separator();
    ClosingBrace();
  }

  void AnimTicksPerSecond() {
    Head();
    Int();
    ClosingBrace();
  }

  void AnimationSet() {
    Head();
    while (ok_) {
      const std::string name = Token();
      if (!ok_ || name.empty()) return Fail();
      if (name == "}") return;
      if (name == "Animation") Animation();
      else Unknown();
    }
  }

  void Animation() {
    Head();
    while (ok_) {
      const std::string name = Token();
      if (!ok_ || name.empty()) return Fail();
      if (name == "}") return;
      if (name == "AnimationKey") {
        AnimationKey();
      } else if (name == "{") {
        Token();
        ClosingBrace();
      } else {
        Unknown();
      }
    }
  }

  void AnimationKey() {
    Head();
    const std::uint32_t type = Int();
    const std::uint32_t keys = Int();
    for (std::uint32_t k = 0; k < keys && ok_; ++k) {
      Int();  // the time
      switch (type) {
        case 0:  // rotation quaternion
          if (Int() != 4) return Fail();
          Floats(4);
          Semicolon();
          break;
        case 1:  // scale
        case 2:  // position
          if (Int() != 3) return Fail();
          Vector3();
          break;
        case 3:  // matrix
        case 4:
          if (Int() != 16) return Fail();
          Floats(16);
          Semicolon();
          break;
        default: return Fail();
      }
      Separator();
    }
    ClosingBrace();
  }

  const char* p_;
  const char* end_;
  bool binary_;
  unsigned floatBytes_;
  bool ok_ = true;
  std::uint32_t listLeft_ = 0;
  std::uint32_t listKind_ = 0;
};

// MSZIP: after the header, the whole file's size (4 bytes) and then blocks, each its
// uncompressed size (2), its compressed size counting the "CK" mark (2), "CK" and a raw
// deflate stream that may refer back into the previous block's output.
bool Inflate(std::span<const std::byte> body, std::vector<std::byte>& out) {
  if (body.size() < 6) return false;
  std::size_t at = 6;  // the file size and the first block's uncompressed size
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  bool ok = true;
  std::size_t previous = 0, previousSize = 0;
  while (ok && at + 3 < body.size()) {
    const std::size_t compressed = std::to_integer<std::size_t>(body[at]) | std::to_integer<std::size_t>(body[at + 1]) << 8;
    if (compressed < 2 || compressed >= kMszipBlock || body[at + 2] != std::byte('C') ||
        body[at + 3] != std::byte('K') || at + 4 + compressed - 2 > body.size() ||
        out.size() + kMszipBlock > kMaxInflated) {
      ok = false;
      break;
    }
    const std::size_t start = out.size();
    out.resize(start + kMszipBlock);
    inflateReset(&z);
    if (previousSize > 0)
      inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(out.data() + previous), uInt(previousSize));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(body.data() + at + 4));
    z.avail_in = uInt(compressed - 2);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + start);
    z.avail_out = uInt(kMszipBlock);
    const int result = inflate(&z, Z_SYNC_FLUSH);
    ok = result == Z_OK || result == Z_STREAM_END;
    const std::size_t produced = kMszipBlock - z.avail_out;
    out.resize(start + produced);
    previous = start;
    previousSize = produced;
    at += 4 + compressed - 2 + 2;  // on to the next block's compressed size
  }
  inflateEnd(&z);
  return ok;
}

}  // namespace

bool CheckXFileForImport(std::span<const std::byte> file, std::vector<std::byte>& plain, XFileLayout& layout) {
  plain.clear();
  layout = {};
  if (file.size() < kHeaderSize) return false;
  const char* header = reinterpret_cast<const char*>(file.data());
  if (std::memcmp(header, "xof ", 4) != 0) return false;
  const std::string format(header + 8, 4);
  const std::string floatSize(header + 12, 4);
  const bool binary = format == "bin " || format == "bzip";
  const bool compressed = format == "tzip" || format == "bzip";
  if (!binary && format != "txt " && !compressed) return false;
  if (floatSize != "0032" && floatSize != "0064") return false;

  std::span<const std::byte> bytes = file;
  if (compressed) {
    // The importer gets the plain form: the header with the plain format, then (text
    // only) a line break, since it skips the rest of the header's line.
    std::vector<std::byte> body;
    if (!Inflate(file.subspan(kHeaderSize), body)) return false;
    plain.assign(file.begin(), file.begin() + kHeaderSize);
    std::memcpy(plain.data() + 8, binary ? "bin " : "txt ", 4);
    if (!binary) plain.push_back(std::byte('\n'));
    plain.insert(plain.end(), body.begin(), body.end());
    bytes = plain;
  }

  const char* begin = reinterpret_cast<const char*>(bytes.data());
  Walker walker(begin + kHeaderSize, begin + bytes.size(), binary, floatSize == "0064" ? 8 : 4);
  if (!walker.File()) {
    plain.clear();
    return false;
  }
  layout.topMeshesOnTheRootFrame = walker.topMeshes > 0 && walker.topFrames == 1;
  return true;
}
