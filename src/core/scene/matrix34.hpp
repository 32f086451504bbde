#pragma once
// The scene's transform: a 3x4 matrix of floats stored row by row, acting on column vectors
// (p' = M3x3 p + t, t the last column). Products read it as a 4x4 matrix whose last row is
// (0, 0, 0, 1). Units are model pixels unless a caller says otherwise.
#include <array>

namespace brisklume {

using Matrix34 = std::array<float, 12>;

inline constexpr Matrix34 kIdentityMatrix34 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

}  // namespace brisklume
