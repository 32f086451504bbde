#pragma once
// The capabilities a nameplate bundle uses, found from what its readers built, and the check that
// its manifest's "requires" declares each of them.
//
//   collect_capabilities(context, animations, variants);  // context.reader.capabilities
//   check_required_capabilities(context);
//
// A capability missing from "requires" is an excused error: it never refuses the bundle.
#include <array>
#include <span>
#include <string_view>

#include "nameplate/format/load_context.hpp"
#include "nameplate/format/nameplate_animations.hpp"
#include "nameplate/format/nameplate_variant.hpp"

namespace brisklume {

// Every capability a nameplate bundle may hold, in the order its list is kept in.
inline constexpr std::array<std::string_view, 15> kNameplateCapabilities = {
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

// Adds the capabilities the built layers, the animations and the variants use to the context's
// list, then orders the list as kNameplateCapabilities does.
void collect_capabilities(NameplateLoadContext& context, const NameplateAnimations& animations,
                          std::span<const NameplateVariant> variants);

// One excused manifest error per capability of the context's list that the manifest's
// "requires" does not name.
void check_required_capabilities(NameplateLoadContext& context);

}  // namespace brisklume
