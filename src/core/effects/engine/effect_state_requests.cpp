/*
 * Turns controller state effect requests into collected fires, taking one of two paths by the age
 * of the request. A state entered just now, or an immediate request, asks the guards whether each
 * entry may fire. An older one writes its past fire time into the guards and collects fires for
 * entries that may still be backdated. Both paths use the same controller key, so a fire recorded
 * by one is seen by the other.
 */
#include "effects/engine/effect_state_requests.hpp"

#include <algorithm>
#include <cmath>

#include "effects/effect_timing.hpp"
#include "effects/engine/effect_fires.hpp"
#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// The guard key of a controller's state effects.
std::uint32_t state_guard_key(const StateEffectRequest& request) {
  // Saturating keeps a huge controller number from wrapping round to the low keys, which reactions
  // use.
  return saturating_add(request.controller, kStateGuardKeyFirst);
}

// A state entered earlier: only instances whose particles can still show are backdated, and the
// guards learn of the fire so that it does not repeat.
void backdate_state_effect(EffectEngineFrame& frame, const StateEffectRequest& request) {
  const StateEffect& reference = *request.reference;
  // A reference that resolves to a sound ends here, so an old state does not play its sound late.
  if (reference.kind == StateEffectKind::kSound && target_sound(frame.set, reference.target)) {
    return;
  }
  const NamedEffect* named = target_named(frame.set, reference.target);
  if (named == nullptr) return;
  std::size_t first = named->first;
  std::size_t end = named->end;
  if (request.has_entry != 0) {
    if (request.entry < first || request.entry >= end) return;
    first = request.entry;
    end = first + 1;
  }
  const std::uint32_t key = state_guard_key(request);
  // The fire is dated in the past: at time 10, an age of 3 gives 7.
  const EffectFire fire{reference.target.place, frame.clock.now - request.age,
                        static_cast<std::int32_t>(request.controller), request.state};
  const GuardRequest from_place{GuardMode::from_place, 0, kTriggerGuardSeconds, key};
  for (std::size_t entry = first; entry < end; ++entry) {
    const std::uint32_t sub = guard_sub(frame, entry, from_place, fire.place);
    if (const std::optional<std::size_t> guard = frame.guards.find(entry, key, sub)) {
      float& last = frame.guards.last_fire(*guard);
      // The guard time moves forward only, so an old fire cannot reopen a guard that a newer one
      // has closed. This happens even when the entry is too old to be backdated.
      if (!std::isfinite(last) || last < fire.time) last = fire.time;
    }
    if (may_backdate(frame, entry, request.age)) collect_fire(frame, entry, fire, true);
  }
}

// A state entered now fires its effect through the controller's guards.
void fire_state_effect(EffectEngineFrame& frame, const StateEffectRequest& request) {
  const StateEffect& reference = *request.reference;
  // A negative age counts as 0, so the fire is not dated in the future; an immediate request with
  // a positive age keeps its past time.
  const EffectFire fire{reference.target.place, frame.clock.now - nan_max(request.age, 0.0f),
                        static_cast<std::int32_t>(request.controller), request.state};
  const GuardRequest guard{GuardMode::from_place, 0, kTriggerGuardSeconds,
                           state_guard_key(request)};
  if (reference.kind == StateEffectKind::kSound) {
    fire_effect_reference(frame, reference.target, fire, guard);
    return;
  }
  const NamedEffect* named = target_named(frame.set, reference.target);
  if (named == nullptr) return;
  for (std::size_t entry = named->first; entry < named->end; ++entry) {
    if (guard_allows(frame, entry, guard, fire.place, fire.time)) {
      collect_fire(frame, entry, fire, false);
    }
  }
}

}  // namespace

void run_state_requests(EffectEngineFrame& frame, std::span<const StateEffectRequest> requests) {
  const std::size_t count = std::min(requests.size(), kMostStateRequests);
  for (std::size_t index = 0; index < count; ++index) {
    const StateEffectRequest& request = requests[index];
    if (request.reference == nullptr) continue;
    // A NaN age fails this comparison and takes the path of a state entered now.
    if (request.age > 0.0f && request.immediate == 0) {
      backdate_state_effect(frame, request);
    } else {
      fire_state_effect(frame, request);
    }
  }
}

}  // namespace brisklume
