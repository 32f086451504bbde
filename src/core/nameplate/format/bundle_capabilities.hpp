#pragma once
// The capabilities a nameplate bundle uses, found from what its readers built, and the check that
// its manifest's "requires" declares each of them.
//
//   collect_capabilities(context, animations, variants);  // context.reader.capabilities
//   check_required_capabilities(context);
//
// A capability missing from "requires" is an excused error: it never refuses the bundle.
#include <span>

#include "container/known_capabilities.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/format/nameplate_animations.hpp"
#include "nameplate/format/nameplate_variant.hpp"

namespace brisklume {

// Every capability a nameplate bundle may hold, in the order its list is kept in: the names
// this library offers by default are exactly these.
inline constexpr const auto& kNameplateCapabilities = kKnownCapabilities;

// Adds the capabilities the built layers, the animations and the variants use to the context's
// list, then orders the list as kNameplateCapabilities does.
void collect_capabilities(NameplateLoadContext& context, const NameplateAnimations& animations,
                          std::span<const NameplateVariant> variants);

// One excused manifest error per capability of the context's list that the manifest's
// "requires" does not name.
void check_required_capabilities(NameplateLoadContext& context);

}  // namespace brisklume
