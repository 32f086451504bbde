#pragma once
// Elements of the "trails" section.
#include <optional>
#include <string>
#include <string_view>

#include "effects/read/effect_sections.hpp"
#include "json/json_value.hpp"

namespace brisklume {

// One element of "trails" at `pointer`, or none after its issue.
std::optional<EffectTrail> read_trail(EffectSectionReader& reader, JsonValue value,
                                      std::string_view pointer);

}  // namespace brisklume
