#pragma once
// The functions of Molang's `math` root: their ids (alphabetical by name, `abs` 0 to `trunc` 35),
// names and accepted argument counts. What each one computes lives with the evaluator.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "util/fault.hpp"

namespace brisklume {

enum class MathFunction : std::uint8_t {
  kAbs = 0,
  kAcos = 1,
  kAsin = 2,
  kAtan = 3,
  kAtan2 = 4,
  kBayer = 5,
  kCeil = 6,
  kClamp = 7,
  kCos = 8,
  kDieRoll = 9,
  kDieRollInteger = 10,
  kExp = 11,
  kFbm = 12,
  kFloor = 13,
  kFloorMod = 14,
  kFrac = 15,
  kHash = 16,
  kHermiteBlend = 17,
  kHsv = 18,
  kLerp = 19,
  kLerprotate = 20,
  kLn = 21,
  kMax = 22,
  kMin = 23,
  kMod = 24,
  kNoise = 25,
  kPow = 26,
  kRandom = 27,
  kRandomInteger = 28,
  kRound = 29,
  kSign = 30,
  kSin = 31,
  kSmoothstep = 32,
  kSqrt = 33,
  kStep = 34,
  kTrunc = 35,
};

inline constexpr std::size_t kMathFunctionCount = 36;
// No function takes more; evaluation reads at most this many arguments of a call.
inline constexpr std::size_t kMathMaxArguments = 4;

struct MathFunctionInfo {
  std::string_view name;
  std::uint8_t min_arguments;
  std::uint8_t max_arguments;
};

inline constexpr std::array<MathFunctionInfo, kMathFunctionCount> kMathFunctions{{
    {"abs", 1, 1},
    {"acos", 1, 1},
    {"asin", 1, 1},
    {"atan", 1, 1},
    {"atan2", 2, 2},
    {"bayer", 2, 2},
    {"ceil", 1, 1},
    {"clamp", 3, 3},
    {"cos", 1, 1},
    {"die_roll", 3, 3},
    {"die_roll_integer", 3, 3},
    {"exp", 1, 1},
    {"fbm", 3, 4},
    {"floor", 1, 1},
    {"floor_mod", 2, 2},
    {"frac", 1, 1},
    {"hash", 3, 3},
    {"hermite_blend", 1, 1},
    {"hsv", 3, 3},
    {"lerp", 3, 3},
    {"lerprotate", 3, 3},
    {"ln", 1, 1},
    {"max", 2, 2},
    {"min", 2, 2},
    {"mod", 2, 2},
    {"noise", 2, 3},
    {"pow", 2, 2},
    {"random", 2, 2},
    {"random_integer", 2, 2},
    {"round", 1, 1},
    {"sign", 1, 1},
    {"sin", 1, 1},
    {"smoothstep", 3, 3},
    {"sqrt", 1, 1},
    {"step", 2, 2},
    {"trunc", 1, 1},
}};

// Throws a Fault for a byte that is no function id.
constexpr const MathFunctionInfo& math_function_info(MathFunction function) {
  const auto index = static_cast<std::size_t>(function);
  if (index >= kMathFunctionCount) raise_fault("unknown math function id");
  return kMathFunctions[index];
}

// The function whose name is exactly `name` (lower-case, without "math.").
std::optional<MathFunction> find_math_function(std::string_view name);

// The four functions that draw random numbers.
inline constexpr bool is_random_math_function(MathFunction function) {
  return function == MathFunction::kDieRoll || function == MathFunction::kDieRollInteger ||
         function == MathFunction::kRandom || function == MathFunction::kRandomInteger;
}

}  // namespace brisklume
