/*
 * Looks a math function's name up by binary search in the sorted table, where an entry's position
 * is its id.
 */
#include "molang/function_table.hpp"

#include <algorithm>

namespace brisklume {

static_assert(std::is_sorted(kMathFunctions.begin(), kMathFunctions.end(),
                             [](const MathFunctionInfo& a, const MathFunctionInfo& b) {
                               return a.name < b.name;
                             }),
              "math function ids follow the alphabetical order of their names");

std::optional<MathFunction> find_math_function(std::string_view name) {
  const auto found = std::lower_bound(
      kMathFunctions.begin(), kMathFunctions.end(), name,
      [](const MathFunctionInfo& info, std::string_view wanted) { return info.name < wanted; });
  // The search gives the first name not below the wanted one, so "ab" lands on "abs" and only the
  // equality test rejects it.
  if (found == kMathFunctions.end() || found->name != name) return std::nullopt;
  return static_cast<MathFunction>(found - kMathFunctions.begin());
}

}  // namespace brisklume
