#pragma once
// The parity of floor(x) + floor(y), the cell colour of a checker, for one position or for a
// position held as a pair of doubles. Far cells, infinities and NaN go through the saturating
// conversions, as every float to integer step of the evaluator does.
#include <bit>
#include <cmath>
#include <cstdint>

#include "nameplate/material/cpu/eval_numbers.hpp"

namespace brisklume {

using CheckerPair = double __attribute__((vector_size(16)));

// Kept out of line so that the common cases stay small enough to inline.
[[gnu::noinline]] inline double far_checker_cells(double x, double y) {
  const double sum = std::floor(x) + std::floor(y);
  return static_cast<double>(eval_int64(sum) & 1);
}

// Two floors below 2^52 add up exactly, so their integer sum is the converted double sum.
inline double checker_cells(double x, double y) {
  std::int64_t cell_x = 0;
  std::int64_t cell_y = 0;
  if (eval_small_floor(x, cell_x) && eval_small_floor(y, cell_y)) [[likely]] {
    return static_cast<double>((cell_x + cell_y) & 1);
  }
  return far_checker_cells(x, y);
}

// checker_cells(at[0], at[1]) without a conversion to integers. Below 2^51 in magnitude, adding
// 1.5 * 2^52 leaves a whole number n + 1.5 * 2^52 with n less than 1 away from the position
// (whatever the rounding mode), whose low bit is that of n; n - 1 is the floor where n lies above
// the position. Subtracting the bias again is exact.
inline double checker_cells(CheckerPair at) {
  using WholePair = std::int64_t __attribute__((vector_size(16)));
  constexpr double kBias = 6755399441055744.0;   // 1.5 * 2^52
  constexpr double kLimit = 2251799813685248.0;  // 2^51
  constexpr WholePair kMagnitudeBits = {0x7FFFFFFFFFFFFFFF, 0x7FFFFFFFFFFFFFFF};
  const CheckerPair magnitude =
      std::bit_cast<CheckerPair>(std::bit_cast<WholePair>(at) & kMagnitudeBits);
  const WholePair near = magnitude < CheckerPair{kLimit, kLimit};
  if ((near[0] & near[1]) == 0) [[unlikely]] {
    return checker_cells(at[0], at[1]);
  }
  using BitsPair = std::uint64_t __attribute__((vector_size(16)));
  const CheckerPair biased = at + CheckerPair{kBias, kBias};
  const CheckerPair whole = biased - CheckerPair{kBias, kBias};
  // All ones, -1 modulo 2^64, where the whole number lies above the position.
  const BitsPair cells = std::bit_cast<BitsPair>(biased) + std::bit_cast<BitsPair>(whole > at);
  return static_cast<double>((cells[0] + cells[1]) & 1u);
}

}  // namespace brisklume
