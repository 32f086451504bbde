#pragma once
// The capability names this library offers a bundle when the host names none. A host that can
// show more passes its own list, which replaces this one completely.
#include <array>
#include <string_view>

namespace brisklume {

inline constexpr std::array<std::string_view, 15> kKnownCapabilities = {
    "nameplate",
    "nameplate_materials",
    "nameplate_flags",
    "nameplate_particles",
    "nameplate_paths",
    "nameplate_letters",
    "nameplate_owned_text",
    "nameplate_reactions",
    "nameplate_one_shots",
    "nameplate_schedules",
    "nameplate_palette_animation",
    "nameplate_masks",
    "nameplate_body_art",
    "reactions",
    "palettes",
};

}  // namespace brisklume
