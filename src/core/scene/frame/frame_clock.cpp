/*
 * Moves the scene to a new time and runs the host's own wearer through a frame. Advancing the
 * clock also drops expired fired effects and empties the previous frame's effect outputs, so it
 * has to precede the frame core that works on the scene.
 */
#include "scene/frame/frame_clock.hpp"

#include <algorithm>
#include <cmath>

#include "scene/frame/frame_core.hpp"
#include "scene/record/frame_input.hpp"
#include "scene/record/locator_resolution.hpp"
#include "scene/rig/rig_cache.hpp"

namespace brisklume {

namespace {

constexpr std::size_t kIsOnGroundQuery = 11;
constexpr std::size_t kTimeOfDayQuery = 19;
static_assert(kOwnerQueries[kIsOnGroundQuery].name == "is_on_ground");
static_assert(kOwnerQueries[kTimeOfDayQuery].name == "time_of_day");

// A NaN time means "from now" and is stamped with the current clock before the age test. An entry
// exactly at the life limit is kept, as is one timed ahead of the clock.
void age_fired_effects(Scene& scene) {
  const double now = scene.clock;
  for (FiredEffect& entry : scene.fired_effects) {
    if (std::isnan(entry.time)) entry.time = now;
  }
  std::erase_if(scene.fired_effects, [now](const FiredEffect& entry) {
    return now - entry.time > kFiredEffectLifeSeconds;
  });
}

void empty_frame_outputs(Scene& scene) {
  scene.effect_event_words.clear();
  scene.effect_event_floats.clear();
  scene.effect_records.clear();
  scene.effect_matrices.clear();
  scene.effect_record_times.clear();
  scene.rings_sampled = false;
}

}  // namespace

OwnerQueryBlock default_owner_queries() {
  OwnerQueryBlock block{};
  block[kIsOnGroundQuery] = 1.0f;
  block[kTimeOfDayQuery] = 0.25f;
  return block;
}

OwnerQueryBlock host_owner_queries(const Scene& scene) {
  OwnerQueryBlock block = default_owner_queries();
  for (const HostQuerySlot& slot : scene.host_queries) {
    // A NaN value leaves the default standing; of several slots with one index, the last wins.
    if (slot.kind != HostQueryKind::owner || std::isnan(slot.value)) continue;
    if (slot.owner_index < block.size()) block[slot.owner_index] = slot.value;
  }
  return block;
}

void advance_clock(Scene& scene, double time) {
  const bool went_back = advance_wearer_tables(scene.wearers, time);
  // The clock is taken from the wearer tables after they advance, not from the argument, so both
  // hold the same time. The steps below read it.
  scene.clock = scene.wearers.time;
  refresh_rig_cache(scene);
  if (went_back || !scene.start_time) scene.start_time = scene.clock;
  age_fired_effects(scene);
  empty_frame_outputs(scene);
  resolve_locators(scene);
}

void advance_frame(Scene& scene, double time) {
  advance_clock(scene, time);
  const OwnerQueryBlock block = host_owner_queries(scene);
  FrameInput input;
  input.fixed_block = block;
  input.wearer_ordinal = 0;
  input.wearer_id = kHostWearerId;
  Affine root = kIdentityAffine;
  frame_core(root, scene, input);
}

}  // namespace brisklume
