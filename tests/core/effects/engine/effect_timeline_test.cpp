#include "effects/engine/effect_timeline.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/effects/effect_set_builder.hpp"
#include "core/effects/engine/test_timeline.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::kNaN;
using testing::TestEvent;

TEST(EffectTimeline, TheLoopDelayFloorIsTheLowerEndOfItsStaticInterval) {
  struct Case {
    std::string delay;
    float floor;  // NaN: none
  };
  const Case cases[] = {
      {"0.5", 0.5f},
      {"-1", -1.0f},  // the engine counts a negative floor as 0
      {"math.random(0.25, 2)", 0.25f},
      {"v.emitter_age", kNaN},  // not known before it runs
  };
  for (const Case& c : cases) {
    Animation animation;
    animation.loop_delay = testing::effect_program(c.delay);
    const float floor = effect_timeline(animation).loop_delay_floor;
    if (std::isnan(c.floor)) {
      EXPECT_TRUE(std::isnan(floor)) << c.delay;
    } else {
      EXPECT_EQ(floor, c.floor) << c.delay;
    }
  }
}

TEST(EffectTimeline, ViewsTheAnimationsEventsWithTheirTargets) {
  EffectSet set;
  set.sounds.push_back(testing::sound("ding"));
  set.locators = {"tip"};
  testing::add_named(set, "spark", {testing::particle_entry(0, EmitterLifetimeOnce{1.0f})});
  const Animation animation =
      testing::test_animation(set, 2.0f, false,
                              {{0.25f, TimelineEventKind::particle, "spark", "tip"},
                               {0.5f, TimelineEventKind::sound, "ding"},
                               {0.75f, TimelineEventKind::other, "script"}});
  const EffectTimeline timeline = effect_timeline(animation);
  ASSERT_EQ(timeline.event_count(), 3u);
  EXPECT_EQ(timeline.length(), 2.0f);
  const TimelineEffectEvent particle = timeline_event(timeline, 0);
  EXPECT_EQ(particle.time, 0.25f);
  EXPECT_EQ(particle.kind, TimelineEventKind::particle);
  EXPECT_EQ(particle.target, (EffectTarget{kNoEffectTarget, 0, AnchorKey::model_locator(0).word}));
  const TimelineEffectEvent sound = timeline_event(timeline, 1);
  EXPECT_EQ(sound.kind, TimelineEventKind::sound);
  EXPECT_EQ(sound.target.sound, 0u);
  EXPECT_EQ(timeline_event(timeline, 2).kind, TimelineEventKind::other);
  EXPECT_EQ(timeline_event(timeline, 2).target, EffectTarget{});
}

// Only a looping animation repeats, every max(loop delay, 0) + length seconds.
TEST(EffectTimeline, LoopPeriods) {
  struct Case {
    LoopMode loop;
    float length;
    float delay;
    float period;
  };
  const Case cases[] = {
      {LoopMode::kLoop, 2.0f, 0.5f, 2.5f}, {LoopMode::kLoop, 2.0f, -1.0f, 2.0f},
      {LoopMode::kLoop, 2.0f, kNaN, 2.0f}, {LoopMode::kLoop, 0.0f, 0.0f, 0.0f},
      {LoopMode::kOnce, 2.0f, 0.5f, 0.0f}, {LoopMode::kHoldOnLastFrame, 2.0f, 0.5f, 0.0f},
  };
  for (const Case& c : cases) {
    Animation animation;
    animation.animation_length = c.length;
    animation.loop = c.loop;
    const EffectTimeline timeline = effect_timeline(animation);
    EXPECT_EQ(timeline.loops(), c.loop == LoopMode::kLoop);
    EXPECT_EQ(loop_period(timeline, c.delay), c.period)
        << static_cast<int>(c.loop) << " " << c.length << " " << c.delay;
  }
}

// The runs of a window are those of timeline_window, each with the loop base that gives its
// events their times on the caller's clock.
TEST(EffectTimeline, EventRunsCarryTheLoopBasesOfTheWindow) {
  const EffectSet set;
  const Animation animation = testing::test_animation(
      set, 1.0f, true,
      {{0.2f, TimelineEventKind::other, "a"}, {0.9f, TimelineEventKind::other, "b"}});
  const EffectTimeline timeline = effect_timeline(animation);
  // Loop 0 starts at 10; period 1.5. From 11.2 (loop 0 at 1.2: past its events) to 12.0 (loop
  // 1 at 0.5).
  const auto runs = timeline_event_runs(timeline, 11.2f, 12.0f, 10.0f, 0.5f);
  EXPECT_EQ(runs[0].range, (EventRange{2, 2}));
  EXPECT_EQ(runs[1].range, (EventRange{0, 1}));
  EXPECT_EQ(runs[1].loop_base, 11.5f);
  const EventWindow window = timeline_window(animation, 11.2f, 12.0f, 10.0f, 0.5f);
  EXPECT_EQ(runs[1].loop_base + 0.2f, window.run2_time(0.2f));

  // Across two loop ends (to loop 2 at 0.6): the end of the loop before, from where the window
  // ends, then the start of the current one.
  const auto far = timeline_event_runs(timeline, 10.5f, 13.6f, 10.0f, 0.5f);
  EXPECT_EQ(far[0].range, (EventRange{1, 2}));
  EXPECT_EQ(far[0].loop_base, 11.5f);
  EXPECT_EQ(far[1].range, (EventRange{0, 1}));
  EXPECT_EQ(far[1].loop_base, 13.0f);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
