/*
 * Walks a bundle's animations once and builds two parallel lists, the effect timelines and a flag
 * for whether each animation has effects.
 */
#include "scene/load/slot_effect_timelines.hpp"

#include <algorithm>
#include <variant>

namespace brisklume {
namespace {

// One matching event is enough; an empty event list gives false.
bool has_effect_event(const Animation& animation) {
  return std::any_of(animation.events.begin(), animation.events.end(), [](const auto& event) {
    return std::holds_alternative<ParticleEffectEvent>(event.payload) ||
           std::holds_alternative<SoundEffectEvent>(event.payload);
  });
}

}  // namespace

SlotEffectTimelines slot_effect_timelines(const CosmeticBundle& bundle) {
  SlotEffectTimelines made;
  made.timelines.reserve(bundle.animations.size());
  made.has_effect_events.reserve(bundle.animations.size());
  for (const Animation& animation : bundle.animations) {
    made.timelines.push_back(effect_timeline(animation));
    // Both lists grow once per pass, so index i means animation i in each.
    made.has_effect_events.push_back(has_effect_event(animation) ? 1 : 0);
  }
  return made;
}

}  // namespace brisklume
