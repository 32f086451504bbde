// Event windows over one loop, several loops and the loop delay, and the script cursor with its
// skip count, loop runs, progress and speed warp.
#include "animation/animation_timeline.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::read_one;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Events at the given times, all scripts, with the given length and loop mode.
Animation with_events(std::vector<float> times, float length, LoopMode loop) {
  Animation animation;
  animation.animation_length = length;
  animation.loop = loop;
  for (const float time : times) {
    animation.events.push_back(AnimationEvent{TimelineScriptEvent{}, "", time});
  }
  return animation;
}

// The absolute times of the events in a window, run 1 then run 2.
std::vector<float> times_in(const Animation& animation, const EventWindow& window) {
  std::vector<float> times;
  for (std::size_t i = window.run1.begin; i < window.run1.end; ++i) {
    times.push_back(window.run1_time(animation.events[i].time));
  }
  for (std::size_t i = window.run2.begin; i < window.run2.end; ++i) {
    times.push_back(window.run2_time(animation.events[i].time));
  }
  return times;
}

TEST(TimelineWindow, WindowsOfAnAnimationThatPlaysOnce) {
  for (const LoopMode loop : {LoopMode::kOnce, LoopMode::kHoldOnLastFrame}) {
    const Animation animation = with_events({0.0f, 0.5f, 1.0f, 1.5f}, 1.0f, loop);
    const struct {
      float from, to, offset;
      std::vector<float> times;
    } cases[] = {
        {-0.1f, 0.5f, 0.0f, {0.0f, 0.5f}},
        {0.5f, 2.0f, 0.0f, {1.0f}},  // 1.5 is beyond the length
        {1.0f, 3.0f, 0.0f, {}},
        {0.0f, 0.5f, 0.0f, {0.5f}},  // an event at exactly `from` is not repeated
        {2.0f, 2.5f, 2.0f, {2.5f}},
        {1.9f, 2.0f, 2.0f, {2.0f}},
        {-3.0f, -0.5f, 0.0f, {}},
        {kNaN, 5.0f, 0.0f, {}},  // NaN counts as not below 0 and at the length
    };
    for (const auto& c : cases) {
      const EventWindow window = timeline_window(animation, c.from, c.to, c.offset, 0.0f);
      EXPECT_EQ(times_in(animation, window), c.times) << c.from << " " << c.to;
      EXPECT_EQ(window.period, 0.0f);
      EXPECT_TRUE(window.run2.empty());
    }
  }
}

TEST(TimelineWindow, WindowsAcrossLoops) {
  const Animation animation = with_events({0.0f, 0.5f, 2.0f}, 1.0f, LoopMode::kLoop);
  const struct {
    float from, to, loop_delay;
    EventRange run1;
    EventRange run2;
    std::int64_t loop_number;
    std::vector<float> times;
  } cases[] = {
      {0.6f, 1.2f, 0.0f, {2, 2}, {0, 1}, 1, {1.0f}},
      // Several loops skipped: every event once, the last at its place in the last loop.
      {0.2f, 5.7f, 0.0f, {2, 2}, {0, 2}, 5, {5.0f, 5.5f}},
      {0.2f, 0.7f, 0.0f, {1, 2}, {0, 0}, 1, {0.5f}},
      {0.2f, 1.7f, 0.0f, {1, 2}, {0, 2}, 1, {0.5f, 1.0f, 1.5f}},
      {-1.0f, 0.0f, 0.0f, {0, 1}, {0, 0}, 1, {0.0f}},
      // Inside the loop delay of a 1.5 s period nothing falls due ...
      {1.1f, 1.4f, 0.5f, {2, 2}, {0, 0}, 1, {}},
      // ... and the next loop starts at 1.5.
      {1.1f, 1.5f, 0.5f, {2, 2}, {0, 1}, 1, {1.5f}},
      // Two loops crossed: each event once, the 0.5 of loop 1 and the 0.0 of loop 2 (the 0.0 of
      // loop 1, at 1.5, is not repeated).
      {1.1f, 3.1f, 0.5f, {1, 2}, {0, 1}, 2, {2.0f, 3.0f}},
      // A clock that went back gives nothing.
      {3.2f, 1.2f, 0.0f, {0, 0}, {0, 0}, 0, {}},
  };
  for (const auto& c : cases) {
    const EventWindow window = timeline_window(animation, c.from, c.to, 0.0f, c.loop_delay);
    const std::string what = std::to_string(c.from) + " " + std::to_string(c.to);
    EXPECT_EQ(window.run1, c.run1) << what;
    EXPECT_EQ(window.run2, c.run2) << what;
    EXPECT_EQ(window.loop_number, c.loop_number) << what;
    EXPECT_EQ(window.period, c.loop_number == 0 ? window.period : 1.0f + c.loop_delay) << what;
    std::vector<float> times = times_in(animation, window);
    ASSERT_EQ(times.size(), c.times.size()) << what;
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_FLOAT_EQ(times[i], c.times[i]) << what;
  }
}

TEST(TimelineWindow, ConsecutiveWindowsReportEachEventOnce) {
  const Animation animation = with_events({0.0f, 0.25f, 0.5f, 1.0f}, 1.0f, LoopMode::kLoop);
  std::vector<float> fired;
  float previous = -0.05f;
  for (int frame = 1; frame <= 80; ++frame) {
    const float now = -0.05f + 0.05f * static_cast<float>(frame);
    const EventWindow window = timeline_window(animation, previous, now, 0.0f, 0.0f);
    for (const float t : times_in(animation, window)) fired.push_back(t);
    previous = now;
  }
  // Up to 3.95: three whole loops of 0, 0.25, 0.5 and the event at the length (which falls
  // together with the next loop's first), then 3.0, 3.25 and 3.5.
  EXPECT_EQ(fired.size(), 15u);
  for (std::size_t i = 1; i < fired.size(); ++i) EXPECT_LE(fired[i - 1], fired[i] + 1e-4f);
}

TEST(TimelineWindow, LoopsWithoutAPeriodStayAtPositionZero) {
  const Animation animation = with_events({0.0f, 0.0f, 0.5f}, 0.0f, LoopMode::kLoop);
  EventWindow window = timeline_window(animation, -1.0f, 3.0f, 0.0f, 0.0f);
  EXPECT_EQ(window.run1, (EventRange{0, 2}));
  EXPECT_EQ(window.loop_number, 1);
  window = timeline_window(animation, 0.0f, 3.0f, 0.0f, -1.0f);
  EXPECT_TRUE(window.run1.empty());
}

// A cursor over events whose kinds are given by letters: p particle, s sound, x script.
class CursorTest : public ::testing::Test {
 protected:
  void events(const std::string& kinds, const std::vector<float>& times) {
    animation_.events.clear();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      AnimationEvent event;
      if (kinds[i] == 'p') event.payload = ParticleEffectEvent{"p", "", ""};
      if (kinds[i] == 's') event.payload = SoundEffectEvent{"s"};
      if (kinds[i] == 'x') event.payload = TimelineScriptEvent{};
      event.path = std::to_string(i);
      event.time = times[i];
      animation_.events.push_back(event);
    }
  }

  // "path@loop:progress" of every step of a cursor.
  std::vector<std::string> walk(const ScriptEventLoops& loops, const ScriptEventWindow& window) {
    ScriptEventCursor cursor(animation_.events, loops, window);
    std::vector<std::string> steps;
    while (std::optional<TimelineScriptStep> step = events_between(cursor)) {
      EXPECT_EQ(step->program, &step->event->script()->program);
      steps.push_back(step->event->path + "@" + std::to_string(step->loop_number) + ":" +
                      std::to_string(step->progress));
    }
    return steps;
  }

  Animation animation_;
};

TEST_F(CursorTest, SkipsCountOnlyScripts) {
  events("xpxsx", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
  EXPECT_EQ(walk({.last_end = 5, .skip = 2}, {}), (std::vector<std::string>{"4@0:0.000000"}));
  EXPECT_EQ(walk({.last_end = 5, .skip = 0}, {}),
            (std::vector<std::string>{"0@0:0.000000", "2@0:0.000000", "4@0:0.000000"}));
  EXPECT_TRUE(walk({.last_end = 5, .skip = 7}, {}).empty());
}

TEST_F(CursorTest, LoopsOpenTheirRunsAndProgressFollowsTheWindow) {
  // Length 1, no loop delay: the window (0.75, 2.25] fires 0.0 and 0.5 of loop 1, then 0.0 of
  // loop 2; the event at 1.5 is beyond the length and never fires.
  events("xxx", {0.0f, 0.5f, 1.5f});
  const ScriptEventLoops loops{.first_loop = 0,
                               .last_loop = 2,
                               .first_start = 2,
                               .last_end = 1,
                               .loop_end = 2,
                               .offset = 0.0f,
                               .period = 1.0f};
  EXPECT_EQ(walk(loops, {.start = 0.75f, .duration = 1.5f}),
            (std::vector<std::string>{"0@1:0.166667", "1@1:0.500000", "0@2:0.833333"}));
  // Without a window duration every progress is 0.
  EXPECT_EQ(walk(loops, {.start = 0.75f, .duration = 0.0f}),
            (std::vector<std::string>{"0@1:0.000000", "1@1:0.000000", "0@2:0.000000"}));
  // An event before the window's start clamps to 0, one after its end to 1.
  EXPECT_EQ(walk({.last_end = 2, .offset = 1.0f}, {.start = 1.2f, .duration = 0.2f}),
            (std::vector<std::string>{"0@0:0.000000", "1@0:1.000000"}));
  EXPECT_TRUE(walk({.first_loop = 3, .last_loop = 2, .last_end = 3}, {}).empty());
}

TEST_F(CursorTest, ACursorReachingPastTheEventsIsAFault) {
  events("x", {0.0f});
  EXPECT_THROW(ScriptEventCursor(animation_.events, {.last_end = 2}, {}), Fault);
  EXPECT_THROW(ScriptEventCursor(animation_.events, {.first_start = 2, .last_end = 1}, {}), Fault);
}

TEST_F(CursorTest, EnvelopesWarpTheProgress) {
  events("xx", {0.25f, 0.75f});
  // Speed 2 for the first half of a 1 s window, then 1: warped time runs 2, then 1 per second.
  ReactionEnvelopes envelopes;
  envelopes.envelopes[0] = {.weight = 1.0f,
                            .fade_seconds = 0.0f,
                            .switch_level = 1.0f,
                            .start_level = 1.0f,
                            .seconds_since_switch = 0.5f,
                            .on = 0};
  envelopes.count = 1;
  const float total = integrate_reaction_envelopes(envelopes, 1.0f, 1.0f);
  ASSERT_FLOAT_EQ(total, 1.5f);
  const ScriptEventLoops loops{.last_end = 2};
  const ScriptEventWindow window{
      .start = 0.0f, .duration = 1.0f, .envelopes = &envelopes, .warp_length = 1.0f};
  ScriptEventCursor cursor(animation_.events, loops, window);
  // u = 0.25 of the warped total (0.375) is reached at plain time 0.1875.
  std::optional<TimelineScriptStep> step = events_between(cursor);
  ASSERT_TRUE(step);
  EXPECT_NEAR(step->progress, 0.1875f, 1e-6f);
  // u = 0.75 (1.125) lies past the fast half: 1 + (0.125 / 1) = 0.625.
  step = events_between(cursor);
  ASSERT_TRUE(step);
  EXPECT_NEAR(step->progress, 0.625f, 1e-6f);
  EXPECT_FALSE(events_between(cursor));

  // Envelopes that stop time leave the plain progress.
  envelopes.envelopes[0] = {
      .weight = -1.0f, .switch_level = 1.0f, .seconds_since_switch = 5.0f, .on = 1};
  EXPECT_EQ(walk(loops, window), (std::vector<std::string>{"0@0:0.250000", "1@0:0.750000"}));
}

TEST(TimelineWindow, EventsReadFromAFileKeepTheirWindowPlaces) {
  MolangNames names;
  const Animation animation = read_one(R"({"loop": true, "animation_length": 1,
      "timeline": {"0.5": "v.a = 1;"}, "sound_effects": {"0.5": {"effect": "s"}},
      "particle_effects": {"0.0": {"effect": "p"}}})",
                                       names);
  const EventWindow window = timeline_window(animation, 0.9f, 1.6f, 0.0f, 0.0f);
  EXPECT_EQ(window.run1, (EventRange{3, 3}));
  EXPECT_EQ(window.run2, (EventRange{0, 3}));
  EXPECT_EQ(window.loop_number, 1);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
