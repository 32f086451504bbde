/*
 * Walks the effect references held by animation events and controller states in three separate
 * passes: one requests anchor rings for located particle effects, one stores resolved targets in
 * the references, and one reports names that resolve to nothing. Each pass builds its own
 * EffectNameIndex from the set, so the passes share nothing but the set and the references. The
 * anchor pass takes the set for writing and the target pass writes into the references, while the
 * checking pass adds only to the report.
 */
#include "asset/effect_load/effect_references.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "effects/read/anchor_slots.hpp"
#include "effects/read/effect_fields.hpp"
#include "effects/read/effect_name_index.hpp"
#include "effects/read/effect_sections.hpp"
#include "issues/issue_location.hpp"
#include "util/float_math.hpp"

namespace brisklume {

// Rings for the places where animations and controller states start particle effects.
namespace {

// The longest lifetime bound among the world-space particle effects of each named effect; none
// for a named effect without one. The ranges of named effects do not overlap, so this costs one
// pass over the entries.
std::vector<std::optional<float>> world_space_lifetimes(const EffectSet& set) {
  // One slot per named effect, at the same index as in set.named. An empty slot means no
  // world-space particles, which a bound of 0 could not express.
  std::vector<std::optional<float>> lifetimes(set.named.size());
  for (std::size_t n = 0; n < set.named.size(); ++n) {
    // A range that reaches past the entry list is cut at its end, and one that starts there or
    // later runs no iteration.
    const std::size_t end = std::min<std::size_t>(set.named[n].end, set.emitters.size());
    for (std::size_t e = set.named[n].first; e < end; ++e) {
      const EffectEntry& entry = set.emitters[e];
      // The particle index is tested here because the read of set.particles below relies on it.
      if (entry.has_particle == 0 || entry.particle >= set.particles.size() ||
          entry.world_space != 1) {
        continue;
      }
      const float bound = set.particles[entry.particle].lifetime_bound;
      // The first bound is taken as it is and later ones are compared with it: bounds of 2, 5 and
      // 3 seconds leave 5.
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
    // The lookup yields a pointer to an element of set.named, so subtracting the start of the
    // array gives its slot in lifetimes. This holds only while set.named is not reallocated after
    // the index is built.
    const std::optional<float> lifetime =
        lifetimes[static_cast<std::size_t>(named - set.named.data())];
    const std::optional<AnchorKey> place = index.place(locator);
    // Both are needed: the lifetime sizes the ring and the place says where it belongs. One place
    // may come up again with another lifetime, since visit runs once per reference.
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
        // A state effect's locator is optional, so one that is present but empty still reaches
        // visit, unlike the empty string that means no locator in an animation event.
        if (effect.kind == StateEffectKind::kParticle && effect.locator) {
          visit(effect.effect, *effect.locator);
        }
      }
    }
  }
}

// What every effect reference of a bundle's animations and controllers names in its effect set.
void resolve_effect_targets(const EffectSet& set, std::span<Animation> animations,
                            ControllerSet& controllers) {
  const EffectNameIndex index(set);
  for (Animation& animation : animations) {
    for (AnimationEvent& event : animation.events) {
      if (auto* particle = std::get_if<ParticleEffectEvent>(&event.payload)) {
        // An event stores a missing locator as an empty string, while the index takes an optional.
        // Without this step the empty text would be looked up as the name of a place.
        const std::optional<std::string_view> locator =
            particle->locator.empty() ? std::nullopt
                                      : std::optional<std::string_view>(particle->locator);
        particle->target = index.target(particle->effect, locator);
      } else if (auto* sound = std::get_if<SoundEffectEvent>(&event.payload)) {
        sound->target = index.target(sound->effect, std::nullopt);
      }
    }
  }
  for (ControllerDef& controller : controllers.controllers) {
    for (ControllerState& state : controller.states) {
      for (StateEffect& effect : state.effects) {
        // The kind is not passed on, so particle and sound effects of a state resolve through the
        // same lookup, each with its own locator if it has one.
        effect.target = index.target(effect.effect, effect.locator);
      }
    }
  }
}

// The report-only checks of effect references: animation events and controller state effects
// that name no effect, sound or place. Nothing is changed: at run time such a reference fires
// nothing, or fires at the entry's own place.
namespace {

constexpr std::string_view kControllersMember = "animation_controllers";

// Turns failed lookups into errors at the location the caller gives. It owns its name index but
// only refers to the report, which must outlive it. Each check adds at most one error.
class ReferenceChecker {
 public:
  ReferenceChecker(const EffectSet& set, IssueReport& report) : index_(set), report_(report) {}

  // A particle effect reference names a named effect.
  void particle(std::string_view effect, const std::string& location) {
    if (index_.named(effect) == nullptr) unknown(effect, location);
  }

  // A sound reference names a sound, else a named effect.
  void sound(std::string_view effect, const std::string& location) {
    if (!index_.sound_target_exists(effect)) unknown(effect, location);
  }

  // Checked apart from the effect name, so one reference with both names wrong gives two errors.
  void locator(std::string_view locator, const std::string& location) {
    if (index_.place(locator)) return;
    push_named_error(report_, IssueCode::locator_missing, location, "locator", locator);
  }

 private:
  void unknown(std::string_view effect, const std::string& location) {
    push_named_error(report_, IssueCode::effect_event_unknown, location, "effect", effect);
  }

  EffectNameIndex index_;
  IssueReport& report_;
};

void check_animation_events(ReferenceChecker& checker, const Animation& animation) {
  const std::string parent = child_key_path("animations", animation.name);
  for (std::size_t i = 0; i < animation.events.size(); ++i) {
    const AnimationEvent& event = animation.events[i];
    if (const auto* particle = std::get_if<ParticleEffectEvent>(&event.payload)) {
      const std::string location = child_index_path(parent, i);
      checker.particle(particle->effect, location);
      if (!particle->locator.empty()) checker.locator(particle->locator, location);
    } else if (const auto* sound = std::get_if<SoundEffectEvent>(&event.payload)) {
      checker.sound(sound->effect, child_index_path(parent, i));
    }
  }
}

// Located at the state: "FILE#animation_controllers.IDENTIFIER.STATE".
void check_state_effects(ReferenceChecker& checker, const ControllerDef& controller) {
  // The path begins with the controller's own source file, so an error points at the file that
  // defines the state.
  const std::string controllers =
      path_text(IssueLocation{controller.source_file, std::string(kControllersMember)});
  const std::string parent = child_key_path(controllers, controller.identifier);
  for (const ControllerState& state : controller.states) {
    const std::string location = child_key_path(parent, state.name);
    for (const StateEffect& effect : state.effects) {
      if (effect.kind == StateEffectKind::kSound) {
        checker.sound(effect.effect, location);
      } else {
        // Whatever is not a sound is held to the stricter rule that it must name a named effect.
        checker.particle(effect.effect, location);
      }
      // Locators are checked for both branches. The effects of one state share a location, so only
      // the name in the error tells them apart.
      if (effect.locator) checker.locator(*effect.locator, location);
    }
  }
}

}  // namespace

void check_effect_references(const EffectSet& set, std::span<const Animation> animations,
                             const ControllerSet& controllers, IssueReport& report) {
  // One checker serves both loops, so the name index is built once, and errors from animations
  // come before those from controllers.
  ReferenceChecker checker(set, report);
  for (const Animation& animation : animations) check_animation_events(checker, animation);
  for (const ControllerDef& controller : controllers.controllers) {
    check_state_effects(checker, controller);
  }
}

}  // namespace brisklume
