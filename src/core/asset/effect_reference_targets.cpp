// What every effect reference of a bundle's animations and controllers names in its effect set.
#include <optional>
#include <string_view>
#include <variant>

#include "asset/effect_reference_steps.hpp"
#include "effects/effect_name_index.hpp"

namespace brisklume {

// Overwrites the target of every particle event, sound event and controller state effect with what
// the index finds for its name. The index is built once from `set`, so the targets reflect the set
// as it stands at this call.
void resolve_effect_targets(const EffectSet& set, std::span<Animation> animations,
                            ControllerSet& controllers) {
  const EffectNameIndex index(set);
  for (Animation& animation : animations) {
    for (AnimationEvent& event : animation.events) {
      if (auto* particle = std::get_if<ParticleEffectEvent>(&event.payload)) {
        // An event stores a missing locator as empty text, while the index takes it as nullopt.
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
        // State effects already hold an optional locator, so it passes through unchanged for
        // particles and sounds alike.
        effect.target = index.target(effect.effect, effect.locator);
      }
    }
  }
}

}  // namespace brisklume
