#pragma once
// The features of the library a bundle really uses, named as a manifest's "requires" names
// them, so that a host can refuse bundles it cannot show. The loader compares them with what
// the manifest declares; the analysis report lists them.
#include <string>
#include <vector>

#include "asset/cosmetic_bundle.hpp"

namespace brisklume {

struct BundleLoad;

// The used capabilities, in their fixed order: controllers, springs, effects, particles, trails,
// sounds, reactions, palettes, custom_colors, rigs, pets, roles, events.
std::vector<std::string> derive_capabilities(const CosmeticBundle& bundle);

// The capability check of the final step: used capabilities that "requires" does not name.
void check_required_capabilities(BundleLoad& load);

}  // namespace brisklume
