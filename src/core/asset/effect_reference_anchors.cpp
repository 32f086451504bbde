// Rings for the places where animations and controller states start particle effects.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

#include "asset/effect_reference_steps.hpp"
#include "effects/anchor_slots.hpp"
#include "effects/effect_name_index.hpp"
#include "util/float_math.hpp"

namespace brisklume {
namespace {

// The longest lifetime bound among the world-space particle effects of each named effect; none
// for a named effect without one. The ranges of named effects do not overlap, so this costs one
// pass over the entries.
std::vector<std::optional<float>> world_space_lifetimes(const EffectSet& set) {
  std::vector<std::optional<float>> lifetimes(set.named.size());
  for (std::size_t n = 0; n < set.named.size(); ++n) {
    const std::size_t end = std::min<std::size_t>(set.named[n].end, set.emitters.size());
    for (std::size_t e = set.named[n].first; e < end; ++e) {
      const EffectEntry& entry = set.emitters[e];
      if (entry.has_particle == 0 || entry.particle >= set.particles.size() ||
          entry.world_space != 1) {
        continue;
      }
      const float bound = set.particles[entry.particle].lifetime_bound;
      lifetimes[n] = lifetimes[n] ? nan_max(*lifetimes[n], bound) : bound;
    }
  }
  return lifetimes;
}

}  // namespace

void add_effect_reference_anchors(EffectSet& set, std::span<const Animation> animations,
                                  const ControllerSet& controllers) {
  const EffectNameIndex index(set);
  const std::vector<std::optional<float>> lifetimes = world_space_lifetimes(set);
  AnchorSlots slots(set);
  const auto visit = [&](std::string_view effect, std::string_view locator) {
    const NamedEffect* named = index.named(effect);
    if (named == nullptr) return;
    const std::optional<float> lifetime =
        lifetimes[static_cast<std::size_t>(named - set.named.data())];
    const std::optional<AnchorKey> place = index.place(locator);
    if (!lifetime || !place) return;
    slots.intern(*place, particle_anchor_points(*lifetime), kAnchorServesParticles);
  };
  for (const Animation& animation : animations) {
    for (const AnimationEvent& event : animation.events) {
      const auto* particle = std::get_if<ParticleEffectEvent>(&event.payload);
      if (particle != nullptr && !particle->locator.empty()) {
        visit(particle->effect, particle->locator);
      }
    }
  }
  for (const ControllerDef& controller : controllers.controllers) {
    for (const ControllerState& state : controller.states) {
      for (const StateEffect& effect : state.effects) {
        if (effect.kind == StateEffectKind::kParticle && effect.locator) {
          visit(effect.effect, *effect.locator);
        }
      }
    }
  }
}

}  // namespace brisklume
