#pragma once
// What the bundle loader adds to an effect set once the effect sections are read, using the
// animations and the selected controllers that name effects:
//
//   resolve_effect_targets(set, animations, controllers);         // what every reference names
//   add_effect_reference_anchors(set, animations, controllers);   // rings for their locators
//   ... effect textures and sound data ...
//   if (kind == BundleKind::effect) set.moments = measure_effect_moments(set, animations,
//                                                                        sound_data, report);
//   if (report.keep_all()) check_effect_references(set, animations, controllers, report);
//
// An effect reference is an animation event that starts a particle effect or plays a sound, or
// an effect of a controller state. A particle effect reference names a named effect; a sound
// reference names a sound, else a named effect. A locator names a model locator, else an attach
// point.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "animation/animation.hpp"
#include "controller/controller_set.hpp"
#include "effects/read/effect_set.hpp"
#include "issues/issue_report.hpp"

namespace brisklume {

// Stores beside every effect reference of the animations and the controllers' states what its
// effect name and locator name stand for in `set` (EffectTarget): found by name once here, so
// that the engine and the scene never look them up by text. A particle event without a locator
// fires at the entry's own place.
void resolve_effect_targets(const EffectSet& set, std::span<Animation> animations,
                            ControllerSet& controllers);

// Gives the place of every particle effect reference with a locator a ring, sized for the
// longest-lived world-space particle effect the named effect spawns. References that name
// nothing, or nothing with world-space particles, or a place that does not exist, are skipped:
// the checks report them.
void add_effect_reference_anchors(EffectSet& set, std::span<const Animation> animations,
                                  const ControllerSet& controllers);

// effect_event_unknown for every effect reference that names nothing, locator_missing for every
// locator that names no place. Animation events are located at animations.NAME.INDEX (INDEX
// counts all events of the animation), controller state effects at the state in the
// controller's file.
void check_effect_references(const EffectSet& set, std::span<const Animation> animations,
                             const ControllerSet& controllers, IssueReport& report);

}  // namespace brisklume
