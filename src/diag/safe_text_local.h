// Text made where nothing may allocate, lock or call the C library's formatter: inside the
// crash handler, and in the processor identification the handler runs again. A SafeText is
// a fixed buffer on the stack (or in static memory); what does not fit is cut off, and the
// text always stays terminated.
#pragma once
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string_view>

template <std::size_t Capacity>
class SafeText {
 public:
  SafeText& Add(std::string_view text) {
    for (char c : text) {
      if (length_ + 1 >= Capacity) break;
      buffer_[length_++] = c;
    }
    buffer_[length_] = '\0';
    return *this;
  }
  // A text that may not be terminated within limit bytes (the fixed fields of a record).
  SafeText& AddBounded(const char* text, std::size_t limit) {
    std::size_t length = 0;
    while (length < limit && text[length] != '\0') ++length;
    return Add(std::string_view(text, length));
  }
  // digits: the least number of digits, padded with zeros.
  SafeText& Decimal(std::int64_t value, int digits = 1) {
    // Counted in unsigned so that the most negative value needs no special case.
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if (value < 0) {
      Add("-");
      magnitude = 0 - magnitude;
    }
    return Unsigned(magnitude, 10, digits, false);
  }
  // digits: the least number of digits, padded with zeros.
  SafeText& Hex(std::uint64_t value, int digits, bool upper = false) {
    return Unsigned(value, 16, digits, upper);
  }
  // Blanks up to the given column (nothing when the text is already that long).
  SafeText& PadTo(std::size_t column) {
    while (length_ < column && length_ + 1 < Capacity) buffer_[length_++] = ' ';
    buffer_[length_] = '\0';
    return *this;
  }
  void Clear() {
    length_ = 0;
    buffer_[0] = '\0';
  }

  const char* c_str() const { return buffer_; }
  std::string_view view() const { return {buffer_, length_}; }
  std::size_t size() const { return length_; }

 private:
  SafeText& Unsigned(std::uint64_t value, unsigned base, int digits, bool upper) {
    const char* figures = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[24];
    int count = 0;
    do {
      reversed[count++] = figures[value % base];
      value /= base;
    } while (value != 0 && count < 24);
    while (count < digits && count < 24) reversed[count++] = '0';
    char ordered[24];
    for (int i = 0; i < count; ++i) ordered[i] = reversed[count - 1 - i];
    return Add(std::string_view(ordered, static_cast<std::size_t>(count)));
  }

  char buffer_[Capacity] = {};
  std::size_t length_ = 0;
};

// Copies text into a fixed field, cut to fit and always terminated.
template <std::size_t N>
void CopyField(char (&field)[N], std::string_view text) {
  std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
  for (std::size_t i = 0; i < length; ++i) field[i] = text[i];
  field[length] = '\0';
}

// Writes all of the bytes unless the descriptor refuses them; a report that cannot be
// written is given up without notice.
inline void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}
