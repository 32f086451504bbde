// The report-only checks of effect references: animation events and controller state effects
// that name no effect, sound or place. Nothing is changed: at run time such a reference fires
// nothing, or fires at the entry's own place.
#include <string>
#include <variant>

#include "asset/effect_reference_steps.hpp"
#include "effects/effect_fields.hpp"
#include "effects/effect_name_index.hpp"
#include "effects/effect_sections.hpp"
#include "issues/issue_location.hpp"

namespace brisklume {
namespace {

constexpr std::string_view kControllersMember = "animation_controllers";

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
  const std::string controllers =
      path_text(IssueLocation{controller.source_file, std::string(kControllersMember)});
  const std::string parent = child_key_path(controllers, controller.identifier);
  for (const ControllerState& state : controller.states) {
    const std::string location = child_key_path(parent, state.name);
    for (const StateEffect& effect : state.effects) {
      if (effect.kind == StateEffectKind::kSound) {
        checker.sound(effect.effect, location);
      } else {
        checker.particle(effect.effect, location);
      }
      if (effect.locator) checker.locator(*effect.locator, location);
    }
  }
}

}  // namespace

void check_effect_references(const EffectSet& set, std::span<const Animation> animations,
                             const ControllerSet& controllers, IssueReport& report) {
  ReferenceChecker checker(set, report);
  for (const Animation& animation : animations) check_animation_events(checker, animation);
  for (const ControllerDef& controller : controllers.controllers) {
    check_state_effects(checker, controller);
  }
}

}  // namespace brisklume
