#include "nameplate/material/cpu/checker_cells.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// The cell parity as the evaluator defines it: the floors added in doubles, converted with
// saturation.
double defined_parity(double x, double y) {
  return static_cast<double>(eval_int64(std::floor(x) + std::floor(y)) & 1);
}

// The pair form takes positions below 2^51 without converting them, and leaves the others to the
// saturating conversions: both sides of each bound, halves that round either way, negative zero
// and tiny negatives (floor -1), NaN and infinities.
TEST(CheckerCells, PairGivesTheDefinedParity) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double p51 = std::ldexp(1.0, 51);
  const double p52 = std::ldexp(1.0, 52);
  const struct {
    double x, y;
  } cases[] = {
      {0.0, 0.0},
      {-0.0, 0.5},
      {-1e-300, 0.0},
      {0.5, 1.5},
      {2.5, -2.5},
      {-0.5, -1.5},
      {3.999999999999999, 1.0},
      {-3.000000000000001, 0.0},
      {p51 - 0.5, 0.0},
      {-(p51 - 0.5), 1.0},
      {-p51, 0.0},
      {p51, 1.0},
      {p51 + 1.0, 0.0},
      {p52 - 0.5, 0.0},
      {0.0, -(p52 - 1.5)},
      {1e300, 0.0},
      {-1e300, 1.0},
      {kInf, 0.0},
      {0.0, -kInf},
      {kNaN, 1.0},
      {1.0, kNaN},
  };
  for (const auto& c : cases) {
    const double expected = defined_parity(c.x, c.y);
    EXPECT_EQ(checker_cells(CheckerPair{c.x, c.y}), expected) << c.x << ", " << c.y;
    EXPECT_EQ(checker_cells(c.x, c.y), expected) << c.x << ", " << c.y;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
