#pragma once
// The colour of a trail or of a particle effect. Trails use the first three forms; particle
// effects may also colour each particle with four expressions evaluated per particle.
#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "molang/program.hpp"

namespace brisklume {

inline constexpr std::uint32_t kWhiteColor = 0xFFFFFFFFu;

// One stop of a gradient: a position in 0..1 and its 0xAARRGGBB colour.
struct GradientStop {
  float position = 0.0f;
  std::uint32_t color = kWhiteColor;

  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// A fixed 0xAARRGGBB colour.
struct TintColor {
  std::uint32_t color = kWhiteColor;
};

// A colour looked up in the wearer's tone table when drawing.
struct TintPalette {
  std::uint8_t slot = 0;
  std::optional<std::uint8_t> tone;
};

// A colour picked from `stops` (ascending by position, never empty) at the interpolant's value.
struct TintGradient {
  MolangProgram interpolant;
  std::vector<GradientStop> stops;
};

// Red, green, blue and alpha as effect values, 1.0 meaning full; particle effects only.
struct TintExpression {
  std::array<MolangProgram, 4> channels;
};

using EffectTint = std::variant<TintColor, TintPalette, TintGradient, TintExpression>;

}  // namespace brisklume
