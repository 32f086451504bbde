#pragma once
// The interval rules of the math functions, for the interval evaluation of interval.hpp. Point
// arguments are computed exactly with the evaluator's own functions; otherwise each function's
// rule bounds what it can compute.
#include <cstddef>
#include <optional>
#include <span>

#include "molang/function_table.hpp"
#include "molang/interval.hpp"

namespace brisklume {

// The rule of a math call whose first kMathMaxArguments argument intervals are `arguments`
// (missing arguments as [0, 0]) and whose source gave `count` arguments.
std::optional<Interval> interval_math_call(MathFunction function,
                                           std::span<const Interval, kMathMaxArguments> arguments,
                                           std::size_t count);

}  // namespace brisklume
