#pragma once
// Member keys that stand for times ("0.5", "-1e-3", "inf"): the keys of keyframe channels and of
// the event maps of an animation.
#include <optional>
#include <string_view>

namespace brisklume {

// A 32-bit float from plain decimal syntax (optional sign, digits, optional fraction and
// exponent, nothing around it), correctly rounded, or from the words "inf", "infinity" and "nan"
// in any case with an optional sign ("-nan" keeps its sign bit). Anything else gives nothing.
std::optional<float> parse_time_key(std::string_view key);

}  // namespace brisklume
