// A small JSON writer for the mission dump: one value per call, commas placed for you.
#pragma once
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/math.h"

class JsonWriter {
 public:
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  void Key(std::string_view key) {
    Separate();
    String(key);
    out_ += ':';
    afterKey_ = true;
  }

  void Value(std::int64_t v) {
    Separate();
    out_ += std::to_string(v);
  }
  // Shortest text that reads back as the same float; JSON has no infinity, so null.
  void Value(float v) {
    Separate();
    if (!std::isfinite(v)) {
      out_ += "null";
      return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out_.append(buffer, result.ptr);
  }
  void Value(std::string_view v) {
    Separate();
    String(v);
  }
  void Value(const Vector3& v) {
    BeginArray();
    Value(v.x);
    Value(v.y);
    Value(v.z);
    EndArray();
  }
  void Value(const Matrix& m) {
    BeginArray();
    for (const auto& row : m.m) {
      BeginArray();
      for (float f : row) Value(f);
      EndArray();
    }
    EndArray();
  }
  template <typename T, std::size_t N>
  void Value(const std::array<T, N>& values) {
    BeginArray();
    for (const T& v : values) Value(v);
    EndArray();
  }
  template <typename T>
  void Value(const std::vector<T>& values) {
    BeginArray();
    for (const T& v : values) Value(v);
    EndArray();
  }
  // Integral fields of every width go out as integers.
  template <typename T>
    requires std::is_integral_v<T>
  void Value(T v) {
    Value(static_cast<std::int64_t>(v));
  }

  template <typename T>
  void Field(std::string_view key, const T& v) {
    Key(key);
    Value(v);
  }

  const std::string& Text() const { return out_; }

 private:
  void Separate() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (!first_.empty()) {
      if (!first_.back()) out_ += ',';
      first_.back() = false;
    }
  }
  void Open(char c) {
    Separate();
    out_ += c;
    first_.push_back(true);
  }
  void Close(char c) {
    first_.pop_back();
    out_ += c;
  }
  // Script bytes are not UTF-8 by any promise: bytes above 0x7F go out as \u00XX.
  void String(std::string_view s) {
    out_ += '"';
    for (unsigned char c : s) {
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += static_cast<char>(c);
      } else if (c == '\n') {
        out_ += "\\n";
      } else if (c == '\r') {
        out_ += "\\r";
      } else if (c == '\t') {
        out_ += "\\t";
      } else if (c < 0x20 || c > 0x7E) {
        static constexpr char kHex[] = "0123456789abcdef";
        out_ += "\\u00";
        out_ += kHex[c >> 4];
        out_ += kHex[c & 15];
      } else {
        out_ += static_cast<char>(c);
      }
    }
    out_ += '"';
  }

  std::string out_;
  std::vector<bool> first_;
  bool afterKey_ = false;
};
