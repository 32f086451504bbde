#pragma once
// Filling the "{}" places of a shader text pattern: each "{}" takes the next argument in order and
// "{0}" .. "{9}" the argument of that number. Any other brace is written as it stands.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace brisklume {

// The GLSL names of a vector's components, in order.
inline constexpr std::array<std::string_view, 4> kComponentNames = {"x", "y", "z", "w"};

void append_filled(std::string& out, std::string_view pattern,
                   std::initializer_list<std::string_view> args);
std::string filled(std::string_view pattern, std::initializer_list<std::string_view> args);

// Signed or unsigned decimal digits.
std::string decimal(std::int64_t value);

}  // namespace brisklume
