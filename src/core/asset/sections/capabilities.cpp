/*
 * Works out which library features a loaded bundle uses and, in keep-all mode, reports those its
 * manifest leaves undeclared. A table pairs each capability name with a predicate over the bundle;
 * derive_capabilities walks the table in order, and check_required_capabilities compares the
 * result with the declared list. The predicates look at the bundle's final content, such as its
 * effects, palette, textures and roles, so those sections have to be filled in before either
 * function runs.
 */
#include "asset/sections/capabilities.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "asset/bundle_load.hpp"
#include "container/bundle_names.hpp"
#include "issues/issue_location.hpp"

namespace brisklume {
namespace {

struct Capability {
  std::string_view name;
  bool (*used)(const CosmeticBundle&);
};

bool uses_controllers(const CosmeticBundle& bundle) {
  return !bundle.controllers.controllers.empty();
}

bool uses_springs(const CosmeticBundle& bundle) {
  return !bundle.spring_bones.empty();
}

// Named effects alone do not count here; uses_events looks at those.
bool uses_effects(const CosmeticBundle& bundle) {
  const EffectSet& effects = bundle.effects;
  return !effects.particles.empty() || !effects.sounds.empty() || !effects.emitters.empty() ||
         !effects.trails.empty();
}

// Judged by the emitters, not by the particle list: a bundle with particle effects but no emitter
// that has a particle or is vanilla reports "effects" without "particles".
bool uses_particles(const CosmeticBundle& bundle) {
  return std::any_of(
      bundle.effects.emitters.begin(), bundle.effects.emitters.end(),
      [](const EffectEntry& entry) { return entry.has_particle != 0 || entry.vanilla; });
}

bool uses_trails(const CosmeticBundle& bundle) {
  return !bundle.effects.trails.empty();
}

bool uses_sounds(const CosmeticBundle& bundle) {
  return !bundle.effects.sounds.empty();
}

bool uses_reactions(const CosmeticBundle& bundle) {
  return !bundle.reactions.empty();
}

// Effects the host fires on the wearer's life events.
bool uses_events(const CosmeticBundle& bundle) {
  constexpr const auto& kEventNames = kMomentEffectNames;
  return std::any_of(
      bundle.effects.named.begin(), bundle.effects.named.end(), [&](const NamedEffect& named) {
        return std::find(kEventNames.begin(), kEventNames.end(), named.name) != kEventNames.end();
      });
}

// Either sign is enough, so a bundle with an index image counts even when its slot list is empty.
bool uses_palettes(const CosmeticBundle& bundle) {
  return !bundle.palette.slots.empty() ||
         std::any_of(bundle.textures.begin(), bundle.textures.end(),
                     [](const CosmeticTexture& texture) { return texture.indices.has_value(); });
}

bool uses_custom_colors(const CosmeticBundle& bundle) {
  return std::any_of(bundle.palette.slots.begin(), bundle.palette.slots.end(),
                     [](const PaletteSlot& slot) { return slot.customizable; });
}

// A pet does not count whatever its attachment says; for the other kinds, a rig other than
// kRigPlayer or a set `replaces` is enough.
bool uses_rigs(const CosmeticBundle& bundle) {
  return bundle.kind != BundleKind::pet &&
         (bundle.attach.rig != kRigPlayer || bundle.attach.replaces.has_value());
}

bool uses_roles(const CosmeticBundle& bundle) {
  return !bundle.roles.empty();
}

bool uses_pets(const CosmeticBundle& bundle) {
  return bundle.kind == BundleKind::pet;
}

// The row order is the order of the result. The size is written out, so a new row needs a larger
// number: too many rows do not compile, while too few leave a last entry whose null `used`
// derive_capabilities would call.
constexpr std::array<Capability, 13> kCapabilities = {{
    {"controllers", uses_controllers},
    {"springs", uses_springs},
    {"effects", uses_effects},
    {"particles", uses_particles},
    {"trails", uses_trails},
    {"sounds", uses_sounds},
    {"reactions", uses_reactions},
    {"palettes", uses_palettes},
    {"custom_colors", uses_custom_colors},
    {"rigs", uses_rigs},
    {"pets", uses_pets},
    {"roles", uses_roles},
    {"events", uses_events},
}};

}  // namespace

std::vector<std::string> derive_capabilities(const CosmeticBundle& bundle) {
  std::vector<std::string> used;
  for (const Capability& capability : kCapabilities) {
    if (capability.used(bundle)) used.emplace_back(capability.name);
  }
  return used;
}

void check_required_capabilities(BundleLoad& load) {
  if (!load.keep_all()) return;
  const std::vector<std::string>& declared = load.bundle.required_capabilities;
  // The comparison runs one way: a used capability missing from the declared list is an error, but
  // a declared one that the bundle does not use passes without an issue.
  for (const std::string& name : derive_capabilities(load.bundle)) {
    if (std::find(declared.begin(), declared.end(), name) != declared.end()) continue;
    push_issue(load.sections,
               with_name_detail(new_issue(IssueCode::manifest, Severity::error,
                                          path_text({std::string(kManifestFileName), "requires"})),
                                "capability", name));
  }
}

}  // namespace brisklume
