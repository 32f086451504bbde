#include "controller/controller_catch_up.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/controller/controller_tick_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::animations_json;
using testing::controllers_json;
using testing::TickCall;
using testing::TickHarness;

// "sparkle" has a particle event, "chime" a sound event and a script, "plain" no event.
const std::string kAnimations = animations_json(R"(
    "sparkle": {"loop": true, "animation_length": 1,
                "particle_effects": {"0": {"effect": "sparks"}}},
    "chime": {"animation_length": 2, "sound_effects": {"0.5": {"effect": "bell"}},
              "timeline": {"1.5": "v.chimed = v.chimed + 1;"}},
    "plain": {"animation_length": 2, "bones": {"body": {"rotation": [10, 0, 0]}}})");

// Two states that hand over to each other once "a" has run longer than `a_after` and "b" longer
// than `b_after` (written between two steps so that float clocks cannot move a change by a step).
std::string alternating(const std::string& a_after, const std::string& b_after,
                        const std::string& a_extra = "") {
  return controllers_json(R"("ctl": {"initial_state": "a", "states": {
      "a": {"transitions": [{"b": "q.anim_time > )" +
                          a_after + R"("}])" + a_extra + R"(},
      "b": {"transitions": [{"a": "q.anim_time > )" +
                          b_after + R"("}]}}})");
}

TEST(ControllerCatchUp, EndsInTheStateOfAControllerThatRanAllAlong) {
  // Alternating every 0.5 s from 60 s ago: the cycle is skipped down to the last periods.
  const std::string controller = alternating("0.475", "0.475");
  for (const float present : {61.23f, 60.5f, 75.0f}) {
    const float start = present - 60.0f;
    TickHarness caught(kAnimations, controller);
    caught.tick(present, {.restart = true, .start_time = start});
    TickHarness ran(kAnimations, controller);
    ran.tick_every(start, present, kCatchUpStepSeconds, {.restart = true});
    ran.tick(present);
    EXPECT_EQ(caught.current_name(), ran.current_name()) << present;
    EXPECT_NEAR(caught.entry_time(), ran.entry_time(), 1e-3) << present;
    EXPECT_EQ(caught.previous_plus_one(), ran.previous_plus_one()) << present;
  }
}

TEST(ControllerCatchUp, StopsAfterItsLastStepAndLeavesTheRestToTheLastWindow) {
  struct Case {
    std::string what;
    std::string controller;
    float behind;
    double steps;       // counted by v.steps: one at entry, one per step, one at the present
    float window_from;  // where the window of "chime" starts in state time
  };
  const std::vector<Case> cases = {
      {"never settles: 1200 steps, then the rest of 100 s",
       controllers_json(R"("ctl": {"states": {"default": {"animations": ["chime"],
           "variables": {"steps": {"input": "v.steps + 1"}},
           "transitions": [{"default": "v.never"}]}}})"),
       100.0f, 1202.0, 60.0f},
      {"settled at once: no step, the window spans everything",
       controllers_json(R"("ctl": {"states": {"default": {"animations": ["chime"],
           "variables": {"steps": {"input": "1"}}}}})"),
       10.0f, 1.0, 0.0f},
  };
  for (const Case& c : cases) {
    TickHarness h(kAnimations, c.controller);
    h.tick(200.0f, {.restart = true, .start_time = 200.0f - c.behind});
    EXPECT_EQ(h.variable("steps"), c.steps) << c.what;
    EXPECT_EQ(h.entry_time(), 200.0f - c.behind) << c.what;
    ASSERT_EQ(h.output.event_windows.size(), 1u) << c.what;
    const AnimationEventWindow& window = h.output.event_windows[0];
    EXPECT_EQ(window.use_alternative, 1u) << c.what;
    EXPECT_NEAR(window.alternative_start, c.window_from, 1e-3) << c.what;
    EXPECT_FLOAT_EQ(window.time, c.behind) << c.what;
    EXPECT_EQ(window.marker, 1u) << c.what;
  }
}

TEST(ControllerCatchUp, MarksWhatItProducesAsFreshOnlyForAShortCatchUp) {
  struct Case {
    std::string what;
    float behind;
    std::uint8_t fresh;
    std::size_t sounds;  // a sound has no lifetime: unless fresh it is over once it has an age
  };
  const std::vector<Case> cases = {
      {"0.2 s", 0.2f, 1, 1},
      {"0.3 s", 0.3f, 0, 0},
  };
  for (const Case& c : cases) {
    TickHarness h(kAnimations, controllers_json(R"("ctl": {"states": {"default": {
        "particle_effects": [{"effect": "sparks"}], "sound_effects": [{"effect": "bell"}]}}})"));
    h.tick(5.0f, {.restart = true, .start_time = 5.0f - c.behind});
    ASSERT_EQ(h.requests.size(), 1 + c.sounds) << c.what;
    for (const EffectRequest& request : h.requests) {
      EXPECT_EQ(request.fresh, c.fresh) << c.what;
      EXPECT_NEAR(request.age, c.behind, 1e-5) << c.what;
    }
    EXPECT_EQ(h.requests[0].kind, EffectRequestKind::kParticle) << c.what;
  }
}

TEST(ControllerCatchUp, LetsAnEffectFireOnlyAfterItsCooldown) {
  // "a" (with the effect) is entered every 5 steps; effect 7 waits 10 steps, effect 8 none.
  TickHarness h(kAnimations,
                alternating("0.075", "0.125", R"(, "particle_effects": [{"effect": "e"}])"));
  ControllerSet& set = h.asset.set;
  set.state_effect_measures = {{{StateEffectMeasure{.reach = 100.0f, .first = 0, .end = 2}}, {}}};
  set.state_guard_entries = {{.entry = 7, .guard = 0}, {.entry = 8, .guard = 1}};
  set.state_guard_steps = {10, 0};
  // a at steps 0, 5, 10, 15, 20 (b at 2, 7, ...); the present is step 24.
  h.tick(1.2f, {.restart = true, .start_time = 0.0f});
  struct Expected {
    float age;
    std::uint16_t split;
    std::uint16_t id;
  };
  const std::vector<Expected> expected = {
      {1.2f, 0, 0}, {0.95f, 1, 8}, {0.7f, 0, 0}, {0.45f, 1, 8}, {0.2f, 0, 0}};
  ASSERT_EQ(h.requests.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(h.requests[i].age, expected[i].age, 1e-4) << i;
    EXPECT_EQ(h.requests[i].split, expected[i].split) << i;
    EXPECT_EQ(h.requests[i].resolved_id, expected[i].id) << i;
    EXPECT_EQ(h.requests[i].state, 0u) << i;
  }
}

TEST(ControllerCatchUp, KeepsItsRequestsAndTrackedInstancesBounded) {
  // Not randomness-free, so no cycle is skipped: "a" is entered every other step for 60 s.
  const std::string random_change = R"(, "animations": ["sparkle"],
      "particle_effects": [{"effect": "e"}])";
  TickHarness h(kAnimations, controllers_json(R"("ctl": {"initial_state": "a", "states": {
      "a": {"transitions": [{"b": "q.anim_time > 0 && math.random(0, 1) >= 0"}])" +
                                              random_change + R"(},
      "b": {"transitions": [{"a": "q.anim_time > 0"}]}}})"));
  h.tick(100.0f, {.restart = true, .start_time = 0.0f});
  // Without a timing entry only the newest request of an effect stays; pruning while the
  // catch-up runs keeps the list from ever holding hundreds.
  EXPECT_EQ(h.requests.size(), 1u);
  EXPECT_LE(h.requests.capacity(), 2 * kEffectRequestPruneThreshold);
  const std::vector<TrackedEffectInstance>& instances = h.output.tracked_effect_instances;
  EXPECT_GE(instances.size(), kMaxTrackedEffectInstances - 1);
  EXPECT_LE(instances.size(), kMaxTrackedEffectInstances);
  for (const TrackedEffectInstance& instance : instances) {
    EXPECT_EQ(instance.animation, 0u);
    EXPECT_GE(instance.started, instance.last_seen) << "ages before the present";
    EXPECT_GE(instance.last_seen, 0.0f);
    EXPECT_LE(instance.started, 42.0f) << "the oldest made way for newer ones";
  }
}

TEST(PruneEffectRequests, DropsRequestsWhoseEffectsHaveEnded) {
  ControllerSet set;
  // Effect 0 of state 0 lives 1 s, may overlap by 0.5 s and starts 2 s early; effect 1 has none.
  set.state_effect_measures = {
      {{StateEffectMeasure{.reach = 1.0f, .span = 0.5f, .guard = 2.0f, .first = 0, .end = 1}}}};
  set.state_guard_entries = {{.entry = 3, .guard = 0}};
  const auto request = [](std::uint64_t effect, float age, EffectRequestKind kind,
                          std::uint8_t fresh = 0) {
    return EffectRequest{.effect = effect, .age = age, .kind = kind, .fresh = fresh};
  };
  const EffectRequestKind particle = EffectRequestKind::kParticle;
  const EffectRequestKind sound = EffectRequestKind::kSound;
  struct Case {
    std::string what;
    std::vector<EffectRequest> requests;
    std::vector<float> kept_ages;
  };
  const std::vector<Case> cases = {
      {"a sound without timing is over once it has an age",
       {request(1, 0.5f, sound), request(1, 0.0f, sound)},
       {0.0f}},
      {"unless fresh", {request(1, 0.5f, sound, 1)}, {0.5f}},
      {"a particle without timing lives on until a newer one comes",
       {request(1, 9.0f, particle), request(1, 3.0f, particle)},
       {3.0f}},
      {"a finite lifetime keeps older ones within it",
       {request(0, 2.5f, particle), request(0, 0.9f, particle), request(0, 0.2f, particle)},
       {0.9f, 0.2f}},
      {"within the lead time a request that still resolves stays",
       {request(0, 1.5f, particle)},
       {1.5f}},
  };
  for (const Case& c : cases) {
    std::vector<EffectRequest> requests = {request(0, 50.0f, particle)};  // before `first`
    requests.insert(requests.end(), c.requests.begin(), c.requests.end());
    prune_effect_requests(set, requests, 1);
    ASSERT_EQ(requests.size(), 1 + c.kept_ages.size()) << c.what;
    EXPECT_EQ(requests[0].age, 50.0f) << c.what;
    for (std::size_t i = 0; i < c.kept_ages.size(); ++i) {
      EXPECT_EQ(requests[1 + i].age, c.kept_ages[i]) << c.what;
    }
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
