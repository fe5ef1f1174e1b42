// The crash handler's text builder: numbers, padding, and text that does not fit.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "diag/safe_text_local.h"

namespace {

TEST(SafeText, FormatsNumbersAndPads) {
  SafeText<128> text;
  // The digit count is a minimum filled with zeros; ~0 with a count of 1 below still prints all
  // sixteen digits.
  text.Add("RIP").PadTo(6).Add(": 0x").Hex(0xABCDEF, 16).Add(" ").Hex(0x2A, 4, true);
  EXPECT_EQ(text.view(), "RIP   : 0x0000000000abcdef 002A");
  text.Clear();
  text.Decimal(0).Add(" ").Decimal(-42).Add(" ").Decimal(7, 2).Add(" ");
  // The lowest value has no positive counterpart in 64 bits, so plain negation would overflow.
  text.Decimal(std::numeric_limits<std::int64_t>::min()).Add(" ").Hex(~std::uint64_t(0), 1);
  EXPECT_EQ(text.view(), "0 -42 07 -9223372036854775808 ffffffffffffffff");
}

TEST(SafeText, CutsWhatDoesNotFitAndStaysTerminated) {
  SafeText<8> text;
  // Eight bytes hold seven characters and the terminator: "abcd" leaves room for "123", and "more"
  // adds nothing.
  text.Add("abcd").Decimal(123456).Add("more");
  EXPECT_EQ(text.view(), "abcd123");
  EXPECT_EQ(text.c_str()[7], '\0');
  const char unterminated[4] = {'w', 'x', 'y', 'z'};
  SafeText<16> bounded;
  bounded.AddBounded(unterminated, sizeof unterminated).Add("!");
  EXPECT_EQ(bounded.view(), "wxyz!");

  char field[5];
  CopyField(field, "longer than the field");
  EXPECT_STREQ(field, "long");
}

}  // namespace
