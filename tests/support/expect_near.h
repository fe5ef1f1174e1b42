// Vectors and matrices compared element by element within a tolerance. A failure names
// the line that asked, not this header.
#pragma once
#include <gtest/gtest.h>

#include <source_location>

#include "core/math.h"

namespace test_support {

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f,
                       std::source_location where = std::source_location::current()) {
  const testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "ExpectNear");
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectNear(const Matrix& actual, const Matrix& expected, float tolerance = 1e-5f,
                       std::source_location where = std::source_location::current()) {
  const testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "ExpectNear");
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      EXPECT_NEAR(actual(row, col), expected(row, col), tolerance) << "at " << row << "," << col;
}

}  // namespace test_support
