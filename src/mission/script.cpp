/*
 * Searches mission script text for keywords and reads the values that follow. A caller takes a
 * position from a search, hands it to a reader, and continues from the end position the reader
 * returns. Malformed input raises no error: a reader that finds no digits yields 0, and oversized
 * numbers saturate. The text is viewed, not copied, so the caller's buffer must outlive the Script
 * and every slice or word taken from it.
 */
#include "mission/script_local.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <limits>
#include <system_error>

namespace mission_script {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsDecChar(char c) { return IsDigit(c) || c == '-' || c == '.'; }

constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();

}  // namespace

float DecimalPrefix(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && s[i] == '-') {
    negative = true;
    ++i;
  }
  const std::size_t intStart = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  const std::size_t intEnd = i;
  std::size_t digits = intEnd - intStart;
  if (i < s.size() && s[i] == '.') {
    const std::size_t fracStart = ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    digits += i - fracStart;
  }
  // Inputs such as "-", "." or "-." stop here, so from_chars below sees at least one digit.
  if (digits == 0) return 0.0f;

  double value = 0.0;
  // Parsing as double lets values beyond the float range arrive intact for the clamp below; only
  // lengths that exceed even double need the error branch.
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + i, value, std::chars_format::fixed);
  if (ec == std::errc::result_out_of_range) {
    // Without an exponent only a long integer part overflows; anything else underflows.
    std::string_view whole = s.substr(intStart, intEnd - intStart);
    const bool big = whole.find_first_not_of('0') != std::string_view::npos;
    value = big ? DBL_MAX : 0.0;
    if (negative) value = -value;
  } else if (ec != std::errc()) {
    return 0.0f;
  }
  value = std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX));
  return static_cast<float>(value);
}

std::int32_t IntegerPrefix(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  std::int64_t value = 0;
  // Clamping at each digit keeps value * 10 within 64 bits however long the run is. Negative
  // results therefore bottom out at -2147483647.
  for (; i < s.size() && IsDigit(s[i]); ++i) value = std::min(value * 10 + (s[i] - '0'), kIntMax);
  return static_cast<std::int32_t>(negative ? -value : value);
}

Script::Script(const char* text, std::size_t length)
    : text_(text ? std::string_view(text, length) : std::string_view()) {
  if (std::size_t nul = text_.find('\0'); nul != std::string_view::npos) text_ = text_.substr(0, nul);
}

std::string_view Script::Slice(std::size_t from, std::size_t to) const {
  from = std::min(from, text_.size());
  // from is limited first because std::clamp needs its lower bound not to exceed the upper; a
  // reversed range gives an empty slice.
  to = std::clamp(to, from, text_.size());
  return text_.substr(from, to - from);
}

std::size_t Script::Find(std::string_view keyword, std::size_t from) const {
  if (from == NONE || from > text_.size()) return NONE;
  return text_.find(keyword, from);
}

std::size_t Script::SkipBlanks(std::size_t p) const {
  while (p < text_.size() && IsBlank(text_[p])) ++p;
  return p;
}

std::size_t Script::Until(std::size_t p, std::string_view stops) const {
  while (p < text_.size() && stops.find(text_[p]) == std::string_view::npos) ++p;
  return p;
}

IntValue Script::Digits(std::size_t p) const {
  std::int64_t value = 0;
  while (p < text_.size() && IsDigit(text_[p])) value = std::min(value * 10 + (text_[p++] - '0'), kIntMax);
  return {static_cast<std::int32_t>(value), p};
}

IntValue Script::Int(std::size_t p) const { return Digits(SkipBlanks(p)); }

DecValue Script::Dec(std::size_t p) const {
  const std::size_t start = SkipBlanks(p);
  std::size_t end = start;
  while (end < text_.size() && IsDecChar(text_[end])) ++end;
  // The end is that of the whole run, not of the parsed prefix: "1-2" gives 1 but consumes all
  // three characters.
  return {DecimalPrefix(Slice(start, end)), end, end == start};
}

WordValue Script::Word(std::size_t p) const {
  const std::size_t start = SkipBlanks(p);
  const std::size_t end = Until(start, " \r\n");
  return {Slice(start, end), end};
}

ColorValue Script::Color(std::size_t p) const {
  std::uint32_t color = 0;
  std::size_t end = p;
  for (int channel = 0; channel < 4; ++channel) {
    const IntValue v = Int(p);
    // Earlier channels move up a byte each time, so 255, 16, 32, 48 becomes 0xFF102030; 300 wraps
    // to 44.
    color = color << 8 | static_cast<std::uint32_t>(v.value % 256);
    end = v.end;
    // This may pass the end of the text; the readers then return 0 for the remaining channels.
    p = After(v.end);
  }
  return {color, end};
}

TimeValue Script::Time(std::size_t p) const {
  const IntValue hours = Int(p);
  const IntValue minutes = Digits(After(hours.end));
  const IntValue seconds = Digits(After(minutes.end));
  // Double arithmetic avoids integer overflow when hours are saturated; 01:02:03 gives 3723.
  const double total = hours.value * 3600.0 + minutes.value * 60.0 + seconds.value;
  return {static_cast<float>(total), seconds.end};
}

int Script::Line(std::size_t p) const {
  if (lineStarts_.empty()) {
    lineStarts_.push_back(0);
    for (std::size_t i = 0; i < text_.size(); ++i)
      if (text_[i] == '\n') lineStarts_.push_back(i + 1);
  }
  p = std::min(p, text_.size());
  const auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), p);
  return static_cast<int>(it - lineStarts_.begin());
}

}  // namespace mission_script
