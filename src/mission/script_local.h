// The script text and its value readers (private to the mission folder). Positions are
// byte offsets; NONE is the position a failed search leaves behind, and every search from
// NONE finds nothing, which is how one missing keyword silences the rest of its chain.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mission_script {

constexpr std::size_t NONE = std::string_view::npos;

// A reader's value and the end of what it read; reading goes on at After(end), one
// character beyond (the terminating character is stepped over).
struct IntValue {
  std::int32_t value;  // digits beyond 2147483647 saturate
  std::size_t end;
};
struct DecValue {
  float value;
  std::size_t end;
  bool empty;  // no number characters at all
};
struct WordValue {
  std::string_view word;
  std::size_t end;
};
struct ColorValue {
  std::uint32_t value;
  std::size_t end;
};
struct TimeValue {
  float seconds;
  std::size_t end;
};

constexpr std::size_t After(std::size_t end) { return end + 1; }

// The decimal number at the start of s: optional minus, digits, optional point and digits;
// 0 when there is none. Values beyond the float range saturate at its largest finite value.
float DecimalPrefix(std::string_view s);
// The decimal integer at the start of s (optional sign); 0 when there is none; saturates.
std::int32_t IntegerPrefix(std::string_view s);

class Script {
 public:
  // The text ends at its first NUL byte.
  Script(const char* text, std::size_t length);

  std::size_t Size() const { return text_.size(); }
  char At(std::size_t p) const { return p < text_.size() ? text_[p] : '\0'; }
  std::string_view Slice(std::size_t from, std::size_t to) const;

  // First occurrence of keyword at or after from that ends inside the text; NONE otherwise.
  std::size_t Find(std::string_view keyword, std::size_t from) const;
  // Keyword position + its length: where its values start.
  static std::size_t End(std::size_t found, std::string_view keyword) { return found + keyword.size(); }

  // Blanks are space, tab, CR and LF.
  std::size_t SkipBlanks(std::size_t p) const;
  // The first position at or after p holding one of stops; the end of the text without one.
  std::size_t Until(std::size_t p, std::string_view stops) const;
  // INT: blanks, then the longest run of digits (0 for none).
  IntValue Int(std::size_t p) const;
  // The run of digits starting exactly at p, no blanks skipped.
  IntValue Digits(std::size_t p) const;
  // DEC: blanks, then the longest run of digits, "-" and "."; its valid prefix is the value.
  DecValue Dec(std::size_t p) const;
  // WORD: blanks, then everything up to a space, CR or LF (a tab belongs to the word).
  WordValue Word(std::size_t p) const;
  // Four INTs a, r, g, b, each modulo 256; alpha comes first.
  ColorValue Color(std::size_t p) const;
  // hh:mm:ss; only the hours skip blanks, each separator is stepped over unseen.
  TimeValue Time(std::size_t p) const;

  // 1-based line of position p (positions past the end count as the last line).
  int Line(std::size_t p) const;

 private:
  std::string_view text_;
  mutable std::vector<std::size_t> lineStarts_;  // made on the first Line call
};

}  // namespace mission_script
