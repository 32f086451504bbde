// The instance estimate against the effect engine it sizes, at the edges of the timing rules
// they share (effects/effect_timing.hpp): the engine runs a wearer with room for many instances,
// and the instance slots the estimate lays out for the entry must hold every instance the
// engine keeps alive at once.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asset/effect_load/effect_engine_tables.hpp"
#include "asset/effect_load/instance_estimate.hpp"
#include "core/effects/effect_set_builder.hpp"
#include "core/effects/engine/test_timeline.hpp"
#include "effects/effect_timing.hpp"
#include "effects/engine/effect_engine.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::kNaN;
using testing::TestEvent;

// Far more instance slots than any case needs, so that the engine never reuses a live one.
constexpr std::uint64_t kRoomySlots = 16;

// A clip that an owner signal restarts: the signal's reaction plays it, and its particle events
// fire one burst entry through the reaction's clip guards.
struct RestartedClip {
  std::vector<float> event_times;
  float length = 0.0f;
  float lifetime = 0.0f;  // of the burst's particles
};

struct Frame {
  float now = 0.0f;
  float previous = 0.0f;  // animation times of the clip
  float current = 0.0f;
  bool restart = false;
};

EffectSet burst_set(float lifetime) {
  EffectSet set;
  set.particles.push_back(testing::particle_with_bound(lifetime));
  testing::add_named(set, "burst", {testing::particle_entry(0, EmitterLifetimeOnce{0.0f})});
  return set;
}

std::vector<CosmeticReaction> owner_reaction() {
  CosmeticReaction reaction;
  reaction.play = 0;
  reaction.signal = 0;  // an owner query
  return {reaction};
}

Animation clip_animation(const EffectSet& set, const RestartedClip& clip) {
  std::vector<TestEvent> events;
  for (const float time : clip.event_times)
    events.push_back({time, TimelineEventKind::particle, "burst"});
  return testing::test_animation(set, clip.length, true, events);
}

// The instance slots the bundle loader lays out for the burst.
std::uint64_t estimated_slots(const RestartedClip& clip) {
  const EffectSet set = burst_set(clip.lifetime);
  const std::vector<Animation> animations = {clip_animation(set, clip)};
  const std::vector<InstanceEstimate> estimates =
      estimate_effect_instances(set, animations, ControllerSet{}, owner_reaction(), {});
  return std::min(estimates.at(0).starts, kMaxEntryInstances);
}

// The most instances of the burst the engine keeps alive at once over the frames: starts within
// one particle lifetime of each other.
std::size_t engine_need(const RestartedClip& clip, const std::vector<Frame>& frames) {
  EffectSet set = burst_set(clip.lifetime);
  const Animation animation = clip_animation(set, clip);
  set.trigger_guards =
      collect_trigger_guards(set, std::span(&animation, 1), ControllerSet{}, owner_reaction());
  set.instance_layout = {{0, kRoomySlots}};
  const EffectTimeline timeline = effect_timeline(animation);
  std::vector<float> state(effect_state_layout(set).size(), kNaN);
  std::vector<StagedEffectEvent> staged;
  EffectEngineScratch scratch;
  for (const Frame& frame : frames) {
    // A restart of the reaction's clip (reaction 0) makes its run fresh.
    const EffectClipRun run{.explicit_previous = 1,
                            .previous_time = frame.previous,
                            .guarded = 1,
                            .clip = 0,
                            .animation = &timeline,
                            .current_time = frame.current,
                            .restart = static_cast<std::uint8_t>(frame.restart ? 1 : 0)};
    EffectTriggers triggers;
    triggers.clip_runs = {&run, 1};
    staged.clear();
    emit_effect_events(set, {state, 0.0, frame.now}, EffectFrameInput{}, triggers, staged, scratch);
  }
  std::vector<float> starts;
  for (std::size_t slot = 0; slot < kRoomySlots; ++slot) {
    if (std::isfinite(state[3 * slot])) starts.push_back(state[3 * slot]);
  }
  std::sort(starts.begin(), starts.end());
  std::size_t need = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const auto end = std::lower_bound(starts.begin(), starts.end(), starts[i] + clip.lifetime);
    need = std::max(need, static_cast<std::size_t>(end - starts.begin()) - i);
  }
  return need;
}

// The engine's guard window of a looping clip of length 0.2 s, and repeats of its one event that
// restart the clip exactly that far apart, one float closer and one float further: the closer
// one is refused. The particles live two such windows and a millisecond and a half.
TEST(InstanceEstimateBounds, RepeatsAtTheLoopGuardMarginOfAClip) {
  const float length = 0.2f;
  const float window = length - static_cast<float>(kLoopGuardMargin);
  struct Case {
    float spacing;
    std::size_t need;
  };
  const Case cases[] = {
      {window, 3},
      {std::nextafter(window, 0.0f), 2},
      {std::nextafter(window, 1.0f), 3},
  };
  for (const Case& c : cases) {
    const RestartedClip clip{{0.0f}, length, 2.0f * window + 0.0015f};
    std::vector<Frame> frames;
    for (int k = 0; k < 4; ++k)
      frames.push_back({static_cast<float>(k) * c.spacing, 0.0f, 0.0f, true});
    const std::size_t need = engine_need(clip, frames);
    EXPECT_EQ(need, c.need) << c.spacing;
    EXPECT_GE(estimated_slots(clip), need) << c.spacing;
  }
}

// Two events of the clip that fire the burst at its own place, as far apart as the same-start
// tolerance, one float closer and one float further: only the last two start apart.
TEST(InstanceEstimateBounds, FiresAtTheSameStartTolerance) {
  const float tolerance = static_cast<float>(kSameStartSeconds);
  struct Case {
    float second;
    std::size_t need;
  };
  const Case cases[] = {
      {tolerance, 1},
      {std::nextafter(tolerance, 0.0f), 1},
      {std::nextafter(tolerance, 1.0f), 2},
  };
  for (const Case& c : cases) {
    const RestartedClip clip{{0.0f, c.second}, 1.0f, 0.5f};
    // The restart fires the first event; the next frame, at the second event's time, the second.
    const std::vector<Frame> frames = {{0.0f, 0.0f, 0.0f, true}, {c.second, 0.0f, c.second, false}};
    const std::size_t need = engine_need(clip, frames);
    EXPECT_EQ(need, c.need) << c.second;
    EXPECT_GE(estimated_slots(clip), need) << c.second;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
