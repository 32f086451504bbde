/*
 * Runs emit_effect_events over hand-built effect sets and checks two results: the events staged in
 * a frame and the floats kept in the wearer's state between frames. A test fills a Wearer's set,
 * input and triggers, calls frame(now), and then reads staged and the start, stop and tag floats.
 * State carries over from frame to frame, so the order and times of the frame calls are part of
 * each case. The triggers only point at the test's local runs, plays and requests, so changing
 * such a local changes what the next frame sees. The tests cover emitters that start by
 * themselves, host fires, reactions, controller state requests, clip runs and clip plays, along
 * with the guards that refuse quick repeats.
 */
#include "effects/engine/effect_engine.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/allocation_count.hpp"
#include "core/effects/effect_set_builder.hpp"
#include "core/effects/engine/test_timeline.hpp"
#include "effects/engine/effect_guard_place.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::add_named;
using testing::kInf;
using testing::kNaN;
using testing::particle_entry;
using testing::particle_with_bound;
using testing::state_effect;
using testing::TestEvent;
using testing::TestTimeline;

constexpr auto kParticle = TimelineEventKind::particle;
constexpr auto kSoundEvent = TimelineEventKind::sound;

// One wearer of one set, frame after frame. Entries own the default two instances (floats 6i to
// 6i + 5) unless the test gives the set an instance layout.
struct Wearer {
  // Has to be complete before the first frame, because the state is sized from it once and later
  // changes to its layout would not resize the state.
  EffectSet set;
  // Empty until the first frame. A test that wants a preset or wrongly sized state assigns it
  // beforehand, and frame() then leaves its size alone.
  std::vector<float> state;
  // Added to the frame time to give the absolute clock: with origin 100, frame time 3.3 is clock
  // 103.3. Starts and stops in the state stay in frame time.
  double origin = 0.0;
  EffectFrameInput input;
  // Borrows the arrays and structs assigned to it, so these must outlive the frame calls that use
  // them. Triggers stay set until a test replaces them, so a host fire left in place fires again
  // in the next frame.
  EffectTriggers triggers;
  std::vector<StagedEffectEvent> staged;
  EffectEngineScratch scratch;

  // Large enough that expression lifetimes do not run out of budget, except where a test sets a
  // smaller one.
  Wearer() { input.molang_budget = 100000; }

  // Runs one frame at the given time and returns what is left of the Molang budget. The input
  // budget is not lowered, so each frame begins with the full amount.
  std::int32_t frame(float now) {
    // NaN in a start float means that the instance has never started, so a fresh state is filled
    // with it.
    if (state.empty()) state.assign(effect_state_layout(set).size(), kNaN);
    // Cleared here so that a test sees this frame's events alone.
    staged.clear();
    return emit_effect_events(set, {state, origin, now}, input, triggers, staged, scratch);
  }

  // An instance is three floats: start, stop, tag. Instance 1 of entry 1 therefore starts at float
  // 6 + 3 = 9. The arithmetic assumes the default layout; with another instance layout the same
  // call may read a float owned by a different entry.
  float start(std::size_t entry, std::size_t instance = 0) const {
    return state[6 * entry + 3 * instance];
  }
  // Minus infinity while nothing has stopped the instance, otherwise the frame time at which it
  // was stopped.
  float stop(std::size_t entry, std::size_t instance = 0) const {
    return state[6 * entry + 3 * instance + 1];
  }
  // Tells how the instance was started. It is minus infinity for a fire at the entry's own place,
  // plus infinity for one kept by a held reaction, and the start time plus a place value for a
  // fire at a named locator.
  float tag(std::size_t entry, std::size_t instance = 0) const {
    return state[6 * entry + 3 * instance + 2];
  }
};

// Builds an expected event at the origin. The first two numbers are the controller and state of a
// state request; other sources give -1 with 0 for a clip run, 1 for a reaction, and 2 for a host
// fire or an emitter that started by itself. The index is the emitter entry for a custom particle
// and the sound for a sound event.
StagedEffectEvent record(std::int32_t a, std::int32_t b, std::uint16_t index, StagedEffectKind kind,
                         float volume = 1.0f, float pitch = 1.0f) {
  return {a, b, 0.0f, 0.0f, 0.0f, volume, pitch, index, kind};
}

// Keeps the order of staging, which is what the callers compare.
std::vector<std::uint16_t> staged_indices(const std::vector<StagedEffectEvent>& staged) {
  std::vector<std::uint16_t> indices;
  for (const StagedEffectEvent& event : staged) indices.push_back(event.index);
  return indices;
}

// The state is laid out as instances, clip slot pairs, guards and one last float. Each part's
// offset moves when an earlier part grows, so tests ask effect_state_layout for offsets instead of
// writing them down.
TEST(EffectStateLayout, PlacesInstancesClipSlotsGuardsAndTheLastFrame) {
  EffectSet set;
  set.particles.push_back(particle_with_bound(1.0f));
  add_named(set, "a", {particle_entry(0, EmitterLifetimeOnce{1.0f}), testing::vanilla_entry(2)});
  set.clip_count = 40;  // more than a wearer keeps
  set.trigger_guards = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}};
  // Two entries with two instances of three floats make 12. The 40 clips are cut to 32 pairs,
  // which is 64 floats, followed by one float for each of the three guards.
  EXPECT_EQ(effect_state_layout(set).clip_slots, 12u);
  EXPECT_EQ(effect_state_layout(set).guards, 12u + 64u);
  EXPECT_EQ(effect_state_layout(set).size(), 12u + 64u + 3u + 1u);

  // Each pair gives an entry's first float and its number of instances. The instances end at 9 + 3
  // * 1 = 12 here and at 9 + 3 * 8 = 33 in the next layout.
  set.instance_layout = {{0, 3}, {9, 1}};
  EXPECT_EQ(effect_state_layout(set).clip_slots, 12u);
  set.instance_layout = {{0, 3}, {9, 8}};
  EXPECT_EQ(effect_state_layout(set).clip_slots, 33u);

  // Without an entry that links a particle effect there are no clip slots.
  set.emitters.front().has_particle = 0;
  // The guards begin right where the instances end, at 33, so the clip slots take no room at all.
  EXPECT_EQ(effect_state_layout(set).guards, 33u);
}

// A state that does not fit the set is refused as a whole: the budget comes back unspent, nothing
// is staged although a fire is requested, and no float is written.
TEST(EmitEffectEvents, AStateOneFloatTooShortIsLeftAlone) {
  Wearer wearer;
  wearer.set.particles.push_back(particle_with_bound(1.0f));
  wearer.set.emitters.push_back(particle_entry(0, EmitterLifetimeOnce{1.0f}));
  wearer.set.emitter_end = 1;
  wearer.set.named.push_back({"a", 0, 1});
  const std::uint16_t fire[] = {0};
  wearer.triggers.fire_requests = fire;
  // Assigned before the frame, because frame() would size an empty state correctly.
  wearer.state.assign(effect_state_layout(wearer.set).size() - 1, kNaN);
  // A value unlike the default, so that the returned number can only be this budget handed back.
  wearer.input.molang_budget = 1234;

  EXPECT_EQ(wearer.frame(1.0f), 1234);
  EXPECT_TRUE(wearer.staged.empty());
  for (float value : wearer.state) EXPECT_TRUE(std::isnan(value));
}

// Only emitters inside the range that are not manual start by themselves. A one-shot starts at the
// frame time, while a looping one is placed on a cycle of the absolute clock, so its start may lie
// before the first frame.
TEST(EmitEffectEvents, FirstFrameStartsTheEmittersOfTheEmitterRange) {
  Wearer wearer;
  EffectSet& set = wearer.set;
  set.particles.push_back(particle_with_bound(1.0f));
  set.emitters = {particle_entry(0, EmitterLifetimeOnce{0.5f}),
                  particle_entry(0, EmitterLifetimeLooping{1.0f, 1.0f}),
                  particle_entry(0, EmitterLifetimeOnce{0.5f}, SpawnMode::manual),
                  particle_entry(0, EmitterLifetimeOnce{0.5f})};  // outside the range
  // The range is the first three entries. The manual one at index 2 is inside it and still has to
  // stay unstarted.
  set.emitter_end = 3;
  wearer.origin = 100.0;

  wearer.frame(3.3f);
  const auto kCustom = StagedEffectKind::custom_particle;
  EXPECT_EQ(wearer.staged,
            (std::vector<StagedEffectEvent>{record(-1, 2, 0, kCustom), record(-1, 2, 1, kCustom)}));
  EXPECT_EQ(wearer.start(0), 3.3f);
  // The latest cycle start of the absolute clock whose particles can all have died:
  // floor((103.3 - 1) / 2) * 2 - 100.
  EXPECT_EQ(wearer.start(1), 2.0f);
  EXPECT_TRUE(std::isnan(wearer.start(2)));
  EXPECT_TRUE(std::isnan(wearer.start(3)));

  // Started entries do not start again.
  wearer.frame(3.35f);
  EXPECT_TRUE(wearer.staged.empty());

  // With events off nothing starts by itself.
  Wearer quiet;
  // Copies the set but begins with an empty state, so the starts made above do not hide whether
  // this wearer would start anything.
  quiet.set = set;
  quiet.input.events = 0;
  quiet.frame(3.3f);
  EXPECT_TRUE(quiet.staged.empty());
  EXPECT_TRUE(std::isnan(quiet.start(0)));
}

// Entry 0 owns no instance although its first float is the same as entry 1's. Starting it anyway
// would write into entry 1's floats.
TEST(EmitEffectEvents, EntriesWithoutInstancesNeitherStartBySelfNorTouchOthers) {
  Wearer wearer;
  wearer.set.particles.push_back(particle_with_bound(1.0f));
  wearer.set.emitters = {particle_entry(0, EmitterLifetimeOnce{0.5f}),
                         particle_entry(0, EmitterLifetimeOnce{0.5f})};
  wearer.set.emitter_end = 2;
  wearer.set.instance_layout = {{0, 0}, {0, 2}};  // entry 1 owns floats 0 to 5
  for (float now : {1.0f, 1.5f}) {
    wearer.frame(now);
    EXPECT_EQ(staged_indices(wearer.staged),
              now == 1.0f ? std::vector<std::uint16_t>{1} : std::vector<std::uint16_t>{});
    // The accessor works by the default layout, so start(0, 0) and start(0, 1) read floats 0 and
    // 3, which are entry 1's two instances here.
    EXPECT_EQ(wearer.start(0, 0), 1.0f);
    EXPECT_TRUE(std::isnan(wearer.start(0, 1)));
  }
}

// No earlier frame exists to measure a step from, so the first step counts as 0.05 s and caps how
// far back an event can be dated. The second frame comes 1 s later, which leaves the 0.2 s age of
// its event uncapped.
TEST(EmitEffectEvents, FrameStepIsATwentiethOfASecondOnTheFirstFrame) {
  // An event at animation time 0 of a run moving from -1 to 1 fired min(1, dt) ago; then one at
  // 1.1 of a run moving from 1.0 to 1.3 fired min(0.2, dt) ago.
  Wearer wearer;
  wearer.set.particles.push_back(particle_with_bound(1.0f));
  add_named(wearer.set, "spark", {particle_entry(0, EmitterLifetimeOnce{0.1f})});
  const TestTimeline timeline(wearer.set, 2.0f, false,
                              {{0.0f, kParticle, "spark"}, {1.1f, kParticle, "spark"}});
  // With explicit_previous set, the run's window starts at the given previous_time. The window is
  // (-1, 1] here, so the event at time 0 lies inside it.
  EffectClipRun run{.explicit_previous = 1, .previous_time = -1.0f, .animation = &timeline};
  run.current_time = 1.0f;
  wearer.triggers.clip_runs = {&run, 1};

  wearer.frame(10.0f);
  EXPECT_EQ(wearer.start(0, 0), 10.0f - 0.05f);
  // The triggers point at this run, so the new window reaches the second frame without assigning
  // them again.
  run.previous_time = 1.0f;
  run.current_time = 1.3f;
  wearer.frame(11.0f);
  EXPECT_FLOAT_EQ(wearer.start(0, 1), 11.0f - 0.2f);
}

// With the particles flag off the vanilla burst stages nothing, but the sound of the same named
// effect still plays. With it on, a count of five stages five separate records.
TEST(EmitEffectEvents, VanillaBurstsAndSoundsFollowTheParticlesFlag) {
  struct Case {
    std::uint8_t particles;
    std::size_t vanilla_records;
  };
  for (const Case c : {Case{1, 5}, Case{0, 0}}) {
    Wearer wearer;
    wearer.set.sounds.push_back(testing::sound("ding", 0.5f, 1.5f));
    add_named(wearer.set, "burst", {testing::vanilla_entry(5), testing::sound_entry(0)});
    const std::uint16_t fire[] = {0, 7};  // 7 names nothing
    wearer.triggers.fire_requests = fire;
    wearer.input.particles = c.particles;
    // Attach point 0 at (1, 2, 3); the root turns a quarter about z and its translation is not
    // added.
    const EffectMatrix attach[] = {{1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3}};
    wearer.input.attach_matrices = attach;
    // The quarter turn takes (1, 2, 3) to (-2, 1, 3). The translation 50, 60, 70 is there to show
    // up in the staged position if it were ever added.
    wearer.input.root = {0, -1, 0, 50, 1, 0, 0, 60, 0, 0, 1, 70};

    wearer.frame(1.0f);
    std::vector<StagedEffectEvent> expected;
    for (std::size_t i = 0; i < c.vanilla_records; ++i) {
      expected.push_back(
          {-1, 2, -2.0f, 1.0f, 3.0f, 1.0f, 1.0f, 0, StagedEffectKind::vanilla_particle});
    }
    // The index is that of the sound in the set, 0, and not that of the emitter entry, 1. Volume
    // and pitch come from the sound.
    expected.push_back({-1, 2, -2.0f, 1.0f, 3.0f, 0.5f, 1.5f, 0, StagedEffectKind::sound});
    EXPECT_EQ(wearer.staged, expected) << int{c.particles};
  }
}

// A request's fire time is the frame time minus its age: 2.0 - 0.8 = 1.2 for the first and 1.0 for
// the other two. The sort has to be stable, since b and c tie and must stay in request order.
TEST(EmitEffectEvents, DeferredFiresRunInTimeOrderKeepingTheOrderOfEqualTimes) {
  Wearer wearer;
  wearer.set.particles.push_back(particle_with_bound(1.0f));
  for (const char* name : {"a", "b", "c"}) {
    add_named(wearer.set, name, {particle_entry(0, EmitterLifetimeOnce{0.5f})});
  }
  const StateEffect a = state_effect(wearer.set, "a"), b = state_effect(wearer.set, "b"),
                    c = state_effect(wearer.set, "c");
  // Collected at 1.2, 1.0 and 1.0.
  const StateEffectRequest requests[] = {
      {.reference = &a, .controller = 7, .state = 1, .age = 0.8f, .immediate = 1},
      {.reference = &b, .controller = 8, .state = 2, .age = 1.0f, .immediate = 1},
      {.reference = &c, .controller = 9, .state = 3, .age = 1.0f, .immediate = 1}};
  wearer.triggers.state_requests = requests;

  wearer.frame(2.0f);
  const auto kCustom = StagedEffectKind::custom_particle;
  EXPECT_EQ(wearer.staged,
            (std::vector<StagedEffectEvent>{record(8, 2, 1, kCustom), record(9, 3, 2, kCustom),
                                            record(7, 1, 0, kCustom)}));
  // An immediate request is staged in this frame although it is aged, but its instance is still
  // dated back by the age.
  EXPECT_EQ(wearer.start(0), 2.0f - 0.8f);
  EXPECT_EQ(wearer.start(1), 1.0f);
}

// Fires at the same time and place need only one instance, as their start would be identical, yet
// the requester gets an event for each. A fire at a later time needs an instance of its own, and
// the running one is stopped at that moment.
TEST(EmitEffectEvents, RepeatedFiresAtOnePlaceShareAnInstanceButEachStages) {
  Wearer wearer;
  wearer.set.particles.push_back(particle_with_bound(1.0f));
  add_named(wearer.set, "puff", {particle_entry(0, EmitterLifetimeOnce{0.5f})});
  const std::uint16_t fire[] = {0, 0};
  wearer.triggers.fire_requests = fire;

  wearer.frame(1.0f);
  EXPECT_EQ(wearer.staged.size(), 2u);
  EXPECT_EQ(wearer.start(0, 0), 1.0f);
  EXPECT_TRUE(std::isnan(wearer.start(0, 1)));

  // A later fire stops the running instance and takes the free slot.
  wearer.frame(1.5f);
  EXPECT_EQ(wearer.stop(0, 0), 1.5f);
  EXPECT_EQ(wearer.start(0, 1), 1.5f);
  EXPECT_EQ(wearer.stop(0, 1), -kInf);
  // Both slots are taken: the dead one (ended at 1.0 + bound 1.0) is reused before the oldest.
  wearer.frame(2.1f);
  EXPECT_EQ(wearer.start(0, 0), 2.1f);
  EXPECT_EQ(wearer.start(0, 1), 1.5f);
}

// The fired bit stays set in the input, so every frame here asks for a new fire. With the guard,
// the one at 1.1 comes 0.1 s after the fire at 1.0 and is refused, while the one at 1.4 is 0.4 s
// after it and passes.
TEST(EmitEffectEvents, ReactionFiresAreRefusedWithinAQuarterSecondOnlyWhenGuarded) {
  struct Case {
    bool guarded;
    std::size_t second_records;
  };
  for (const Case c : {Case{true, 0}, Case{false, 1}}) {
    Wearer wearer;
    wearer.set.particles.push_back(particle_with_bound(0.1f));
    add_named(wearer.set, "puff", {particle_entry(0, EmitterLifetimeOnce{0.1f})});
    // The guard's first number tells the source: 0 matches the reaction here, 32 plus the clip a
    // clip run, and 64 plus the controller a state request. A fire without a matching guard in the
    // set is not held back.
    if (c.guarded) wearer.set.trigger_guards = {{0, 0, 0}};
    const ReactionEffect reactions[] = {{0, ReactionEffectMode::on_start}};
    wearer.triggers.reactions = reactions;
    wearer.input.reaction_bits.fired = 1;

    wearer.frame(1.0f);
    EXPECT_EQ(
        wearer.staged,
        (std::vector<StagedEffectEvent>{record(-1, 1, 0, StagedEffectKind::custom_particle)}));
    wearer.frame(1.1f);
    EXPECT_EQ(wearer.staged.size(), c.second_records) << c.guarded;
    wearer.frame(1.4f);
    EXPECT_EQ(wearer.staged.size(), 1u) << c.guarded;
  }
}

// A guard refuses a repeat less than a quarter second after the fire it let through and allows one
// exactly a quarter second later: fired reactions through the trigger guard, held reactions
// through their own look at the same guard float.
TEST(EmitEffectEvents, AGuardWindowEndsExactlyAQuarterSecondAfterTheFire) {
  // The two repeat times are neighbouring floats, so the cases pin the comparison itself: a
  // difference of exactly 0.25 must count as outside the window.
  struct Case {
    float repeat;  // the frame time of the repeat; the first fire is at 1.0
    std::size_t repeat_records;
  };
  const float just_below = std::nextafter(1.25f, 0.0f);  // 0.25 - 2^-23 s after the fire
  for (const Case c : {Case{just_below, 0}, Case{1.25f, 1}}) {
    Wearer fired;
    fired.set.particles.push_back(particle_with_bound(0.1f));
    add_named(fired.set, "puff", {particle_entry(0, EmitterLifetimeOnce{0.1f})});
    fired.set.trigger_guards = {{0, 0, 0}};
    const ReactionEffect on_start[] = {{0, ReactionEffectMode::on_start}};
    fired.triggers.reactions = on_start;
    fired.input.reaction_bits.fired = 1;
    fired.frame(1.0f);
    ASSERT_EQ(fired.staged.size(), 1u);
    fired.frame(c.repeat);
    EXPECT_EQ(fired.staged.size(), c.repeat_records) << "fired, repeat at " << c.repeat;

    // A held reaction released in between starts again only once the window is over.
    Wearer held;
    // Takes the set with its guard but not the state, so the fires of the first wearer do not
    // count against this one.
    held.set = fired.set;
    const ReactionEffect while_held[] = {{0, ReactionEffectMode::while_held}};
    held.triggers.reactions = while_held;
    held.input.reaction_bits.held = 1;
    held.frame(1.0f);
    ASSERT_EQ(held.staged.size(), 1u);
    // The release is needed because a reaction that stays held starts nothing new. Only a hold
    // that begins again asks for a start and meets the guard.
    held.input.reaction_bits.held = 0;
    held.frame(1.1f);
    held.input.reaction_bits.held = 1;
    held.frame(c.repeat);
    EXPECT_EQ(held.staged.size(), c.repeat_records) << "held, repeat at " << c.repeat;
  }
}

// A held reaction stages once when the hold begins, keeps its instance through later frames and
// stops it in the first frame without the hold.
TEST(EmitEffectEvents, HeldReactionsKeepTheirEntriesRunningUntilReleased) {
  Wearer wearer;
  wearer.set.particles.push_back(particle_with_bound(0.5f));
  add_named(wearer.set, "aura", {particle_entry(0, EmitterLifetimeLooping{1.0f, 0.0f})});
  const ReactionEffect reactions[] = {{0, ReactionEffectMode::while_held}};
  wearer.triggers.reactions = reactions;

  wearer.input.reaction_bits.held = 1;
  wearer.frame(1.0f);
  EXPECT_EQ(wearer.staged,
            (std::vector<StagedEffectEvent>{record(-1, 1, 0, StagedEffectKind::custom_particle)}));
  // Infinity marks the instance as the reaction's own. The release looks for this mark, which is
  // how instances started in other ways escape being stopped.
  EXPECT_EQ(wearer.tag(0), kInf);
  wearer.frame(1.5f);
  EXPECT_TRUE(wearer.staged.empty());

  wearer.input.reaction_bits.held = 0;
  wearer.frame(2.0f);
  EXPECT_EQ(wearer.stop(0), 2.0f);

  // An instance that the host started is not the reaction's to stop.
  const std::uint16_t fire[] = {0};
  wearer.triggers.fire_requests = fire;
  wearer.frame(3.0f);
  // Without this the host would fire again at 3.5, and that new fire would itself stop the
  // instance under test.
  wearer.triggers.fire_requests = {};
  wearer.frame(3.5f);
  EXPECT_EQ(wearer.start(0, 1), 3.0f);
  EXPECT_EQ(wearer.stop(0, 1), -kInf);
}

// An instance is moved forward by whole periods, which keeps its phase: 0.123 moves by nine
// periods of 2 s to 18.123. A finite tag has to move by the same 18 s, since only its distance
// from the start, 5 here, names the place.
TEST(EmitEffectEvents, LoopingInstancesFarBehindMoveToTheirLastVisibleCycle) {
  struct Case {
    float start;
    float tag;
    float new_start;
    float new_tag;
  };
  // Period 2 s, bound 0.5 s, now 20: the last cycle that can still show particles starts at
  // 18 + phase.
  const Case cases[] = {
      {0.123f, -kInf, 18.123f, -kInf},
      {0.123f, 5.123f, 18.123f, 23.123f},  // a fire at locator 5 keeps its place value
      {16.5f, -kInf, 18.5f, -kInf},        // one whole period behind: moves
      {19.0f, -kInf, 19.0f, -kInf},        // within the last period: stays
      {-3.5f, -kInf, 18.5f, -kInf},
  };
  for (const Case& c : cases) {
    Wearer wearer;
    wearer.set.particles.push_back(particle_with_bound(0.5f));
    wearer.set.emitters.push_back(particle_entry(0, EmitterLifetimeLooping{1.0f, 1.0f}));
    // The state is written by hand before the first frame: the next three floats are the start,
    // stop and tag of the only entry's first instance.
    wearer.state.assign(effect_state_layout(wearer.set).size(), kNaN);
    wearer.state[0] = c.start;
    wearer.state[1] = -kInf;
    wearer.state[2] = c.tag;
    wearer.frame(20.0f);
    EXPECT_FLOAT_EQ(wearer.start(0), c.new_start) << c.start;
    EXPECT_FLOAT_EQ(wearer.tag(0), c.new_tag) << c.start;
  }
}

// The first expression decides whether the emitter starts and the second when it stops. The second
// is asked again in later frames: at 10.5 the age of 0.5 keeps it running, and at 11.0 the age of
// 1 stops it.
TEST(EmitEffectEvents, ExpressionLifetimesStartAndStopByTheirExpressionsWithinTheBudget) {
  Wearer wearer;
  EffectEntry entry =
      particle_entry(0, EmitterLifetimeExpression{testing::effect_program("v.emitter_random_1 + 1"),
                                                  testing::effect_program("v.emitter_age >= 1")});
  wearer.set.particles.push_back(particle_with_bound(0.5f));
  wearer.set.emitters.push_back(entry);
  wearer.set.emitter_end = 1;

  const std::int32_t left = wearer.frame(10.0f);
  // The two bounds show that the expressions were charged to the budget, and that a single frame
  // costs fewer than 50 units.
  EXPECT_LT(left, 100000);
  EXPECT_GT(left, 100000 - 50);
  EXPECT_EQ(wearer.staged.size(), 1u);
  EXPECT_EQ(wearer.start(0), 10.0f);  // a twentieth-second bucket
  wearer.frame(10.5f);
  EXPECT_EQ(wearer.stop(0), -kInf);
  wearer.frame(11.0f);
  EXPECT_EQ(wearer.stop(0), 11.0f);

  // A spent budget starts nothing and comes back as it was.
  Wearer spent;
  spent.set = wearer.set;
  // With nothing to spend, the start expression cannot be evaluated, and the emitter stays off
  // instead of starting unasked.
  spent.input.molang_budget = 0;
  EXPECT_EQ(spent.frame(10.0f), 0);
  EXPECT_TRUE(spent.staged.empty());
}

// The start expression is 0, yet the fire starts the entry, because a fire does not ask it. The
// stop expression is then stepped through the second that has already passed, so the stop lands at
// 4.5 and not at the frame time.
TEST(EmitEffectEvents, ExpressionLifetimesStartedInThePastCatchUpTheirExpiration) {
  Wearer wearer;
  wearer.set.particles.push_back(particle_with_bound(0.5f));
  add_named(wearer.set, "glow",
            {particle_entry(
                0, EmitterLifetimeExpression{testing::effect_program("0"),
                                             testing::effect_program("v.emitter_age >= 0.5")})});
  const StateEffect glow = state_effect(wearer.set, "glow");
  // Not immediate, so a fire that lies in the past gets an instance but no staged event.
  const StateEffectRequest request{.reference = &glow, .age = 1.0f};
  wearer.triggers.state_requests = {&request, 1};

  wearer.frame(5.0f);
  EXPECT_TRUE(wearer.staged.empty());
  EXPECT_EQ(wearer.start(0), 4.0f);
  EXPECT_FLOAT_EQ(wearer.stop(0), 4.5f);  // the tenth step of 0.05 s
}

// The particles can show for 0.5 + 0.2 = 0.7 s. A fire 0.6 s ago still has something to show and
// starts at 4.4, while one 1.0 s ago gets no instance.
TEST(EmitEffectEvents, StateEffectsEnteredEarlierOnlyBackdateInstancesThatCanStillShow) {
  struct Case {
    float age;
    float start;  // NaN: nothing started
  };
  // Bound 0.5 s plus active time 0.2 s.
  for (const Case c : {Case{1.0f, kNaN}, Case{0.6f, 4.4f}}) {
    Wearer wearer;
    wearer.set.particles.push_back(particle_with_bound(0.5f));
    add_named(wearer.set, "puff", {particle_entry(0, EmitterLifetimeOnce{0.2f})});
    wearer.set.trigger_guards = {{64 + 3, 0, 2}};  // controller 3 at the feet
    const StateEffect puff = state_effect(wearer.set, "puff");
    const StateEffectRequest request{.reference = &puff, .controller = 3, .age = c.age};
    wearer.triggers.state_requests = {&request, 1};

    wearer.frame(5.0f);
    EXPECT_TRUE(wearer.staged.empty());
    if (std::isnan(c.start)) {
      EXPECT_TRUE(std::isnan(wearer.start(0))) << c.age;
    } else {
      EXPECT_FLOAT_EQ(wearer.start(0), c.start) << c.age;
    }
    // The guard learnt of the fire either way, so that an immediate repeat is refused.
    EXPECT_FLOAT_EQ(wearer.state[effect_state_layout(wearer.set).guards], 5.0f - c.age);
  }
}

// The starts follow from the ages at animation time 5.5: the event at 2.5 is 3 s old and starts at
// 10 - 3 = 7.0, the one at 3.25 starts at 7.75, and those at 4.5 and 5.25 start at 9.0 and 9.75.
TEST(ClipRuns, AFreshLoopingRunReplaysHalfLoopWindowsOldestFirst) {
  Wearer wearer;
  wearer.set.particles.push_back(particle_with_bound(0.5f));
  add_named(wearer.set, "spark", {particle_entry(0, EmitterLifetimeOnce{0.2f})});
  add_named(wearer.set, "ember", {particle_entry(0, EmitterLifetimeOnce{0.2f})});
  wearer.set.instance_layout = {{0, 2}, {6, 2}};
  const TestTimeline timeline(wearer.set, 2.0f, true,
                              {{0.5f, kParticle, "spark"}, {1.25f, kParticle, "ember"}});
  EffectClipRun run{.animation = &timeline, .current_time = 5.5f, .elapsed = 5.5f};
  // Makes the replayed events stage as well as start. Without it, past events of a new run only
  // get instances, as the next test shows.
  run.replay_all = 1;
  wearer.triggers.clip_runs = {&run, 1};

  // Four windows of one second, (1.5, 5.5] of animation time: the events at 2.5, 3.25, 4.5 and
  // 5.25 replay as ordinary fires, oldest first; those at 0.5 and 1.25 lie before them.
  wearer.frame(10.0f);
  EXPECT_EQ(staged_indices(wearer.staged), (std::vector<std::uint16_t>{0, 1, 0, 1}));
  EXPECT_EQ(wearer.start(0, 0), 7.0f);
  EXPECT_EQ(wearer.start(0, 1), 9.0f);
  EXPECT_EQ(wearer.start(1, 0), 7.75f);
  EXPECT_EQ(wearer.start(1, 1), 9.75f);
}

// The run is new to the wearer, so its events from before the frame are caught up. Particles that
// could still be alive, within 0.5 + 0.2 = 0.7 s, are dated back; a sound from the past would only
// be heard late, so it is dropped.
TEST(ClipRuns, AFirstFrameRunReplaysPastParticlesButNoPastSounds) {
  Wearer wearer;
  wearer.set.particles.push_back(particle_with_bound(0.5f));
  wearer.set.sounds.push_back(testing::sound("ding"));
  add_named(wearer.set, "spark", {particle_entry(0, EmitterLifetimeOnce{0.2f})});
  add_named(wearer.set, "old", {particle_entry(0, EmitterLifetimeOnce{0.2f})});
  const TestTimeline timeline(wearer.set, 3.0f, false,
                              {{0.5f, kParticle, "old"},
                               {1.0f, kSoundEvent, "ding"},
                               {1.5f, kParticle, "spark"},
                               {2.0f, kParticle, "spark"}});
  EffectClipRun run{.animation = &timeline, .current_time = 2.0f, .elapsed = 2.0f};
  wearer.triggers.clip_runs = {&run, 1};

  wearer.frame(10.0f);
  // Only the event at the current time stages; the one half a second ago gets an instance, the
  // one 1.5 s ago is past its particles' life and the sound is not played.
  EXPECT_EQ(wearer.staged,
            (std::vector<StagedEffectEvent>{record(-1, 0, 0, StagedEffectKind::custom_particle)}));
  EXPECT_EQ(wearer.start(0, 0), 9.5f);
  // The event at the current time fires the same effect again, and that fire stops the instance
  // dated back to 9.5.
  EXPECT_EQ(wearer.stop(0, 0), 10.0f);
  EXPECT_EQ(wearer.start(0, 1), 10.0f);
  EXPECT_TRUE(std::isnan(wearer.start(1)));
}

TEST(ClipRuns, AContinuingRunAcrossTheLoopEndFiresBothSidesWithTheirAges) {
  Wearer wearer;
  wearer.set.particles.push_back(particle_with_bound(1.0f));
  add_named(wearer.set, "p0", {particle_entry(0, EmitterLifetimeOnce{0.1f})});
  add_named(wearer.set, "p1", {particle_entry(0, EmitterLifetimeOnce{0.1f})});
  const TestTimeline timeline(wearer.set, 1.0f, true,
                              {{0.2f, kParticle, "p0"}, {0.9f, kParticle, "p1"}});
  // An empty frame that only sets the last frame time. It makes the next step 1 s long; on a first
  // frame the step of 0.05 s would cap the age of 0.35 s.
  wearer.frame(4.0f);
  EffectClipRun run{.explicit_previous = 1, .previous_time = 0.85f, .animation = &timeline};
  // Past the length of 1.0, so the window from 0.85 crosses the loop end: p1 at 0.9 is 0.35 s old,
  // and p0 of the next loop, at 1.2, is 0.05 s old.
  run.current_time = 1.25f;
  wearer.triggers.clip_runs = {&run, 1};

  wearer.frame(5.0f);
  const auto kCustom = StagedEffectKind::custom_particle;
  EXPECT_EQ(wearer.staged,
            (std::vector<StagedEffectEvent>{record(-1, 0, 1, kCustom), record(-1, 0, 0, kCustom)}));
  EXPECT_FLOAT_EQ(wearer.start(1), 5.0f - 0.35f);
  EXPECT_FLOAT_EQ(wearer.start(0), 5.0f - 0.05f);
}

// The name belongs to both a sound and a named effect, and for a sound event the sound wins, so
// the entry never starts. The unchanged run crosses the event in both frames, and the guard on
// clip 0 does not refuse the second one 0.1 s later.
TEST(ClipRuns, ASoundEventNamingASoundPlaysItUnguarded) {
  Wearer wearer;
  wearer.set.particles.push_back(particle_with_bound(1.0f));
  wearer.set.sounds.push_back(testing::sound("ding", 0.5f, 1.0f));
  add_named(wearer.set, "ding", {particle_entry(0, EmitterLifetimeOnce{0.1f})});
  wearer.set.trigger_guards = {{32, 0, 0}};
  const TestTimeline timeline(wearer.set, 1.0f, false, {{0.5f, kSoundEvent, "ding"}});
  EffectClipRun run{
      .explicit_previous = 1, .previous_time = 0.4f, .guarded = 1, .animation = &timeline};
  run.current_time = 0.6f;
  wearer.triggers.clip_runs = {&run, 1};

  for (float now : {1.0f, 1.1f}) {
    wearer.frame(now);
    EXPECT_EQ(wearer.staged,
              (std::vector<StagedEffectEvent>{record(-1, 0, 0, StagedEffectKind::sound, 0.5f)}));
  }
  EXPECT_TRUE(std::isnan(wearer.start(0)));
}

// A tracked run has no explicit previous time; whether it continues is read from a pair of floats
// in the state. A run that finds no matching pair is fresh and replays its past events.
TEST(ClipRuns, TrackedRunsAreFreshUnlessTheirSlotPairCarriesOn) {
  Wearer wearer;
  wearer.set.particles.push_back(particle_with_bound(0.5f));
  add_named(wearer.set, "spark", {particle_entry(0, EmitterLifetimeOnce{0.1f})});
  wearer.set.clip_count = 1;
  const TestTimeline timeline(wearer.set, 5.0f, false, {{0.1f, kParticle, "spark"}});
  EffectClipRun run{.animation = &timeline, .key = 3, .current_time = 0.2f};
  run.track = 1;
  wearer.triggers.clip_runs = {&run, 1};
  const std::size_t pair = effect_state_layout(wearer.set).clip_slots;

  // Replays scale ages by elapsed / current time, 0 here: a replayed event fires now.
  wearer.frame(1.0f);
  EXPECT_EQ(staged_indices(wearer.staged), std::vector<std::uint16_t>{0});
  // The pair's first float is the frame time minus the run's time, 1.0 - 0.2 = 0.8, which stays
  // the same while both advance together. The second one carries the key 3 on top of it.
  EXPECT_FLOAT_EQ(wearer.state[pair], 0.8f);
  EXPECT_FLOAT_EQ(wearer.state[pair + 1], 0.8f + 1.0f + 3.0f);
  // The same run a frame later continues: nothing is replayed.
  run.current_time = 0.25f;
  wearer.frame(1.05f);
  EXPECT_TRUE(wearer.staged.empty());
  // A run of another key is new here: it replays from the start.
  run.key = 4;
  run.current_time = 0.3f;
  wearer.frame(1.1f);
  EXPECT_EQ(staged_indices(wearer.staged), std::vector<std::uint16_t>{0});
  // Pairs no run took are cleared.
  wearer.triggers.clip_runs = {};
  wearer.frame(1.15f);
  EXPECT_EQ(wearer.state[pair], -kInf);
  EXPECT_EQ(wearer.state[pair + 1], -kInf);
}

// The window from -1 to 100 covers all 100 events. The cap drops the oldest 36, so entries 36 to
// 99 remain, still in time order.
TEST(ClipPlays, APlayCoveringManyEventsFiresOnlyTheNewest64) {
  Wearer wearer;
  wearer.set.particles.push_back(particle_with_bound(0.5f));
  std::vector<TestEvent> events;
  for (int i = 0; i < 100; ++i) {
    const std::string name = "e" + std::to_string(i);
    add_named(wearer.set, name, {particle_entry(0, EmitterLifetimeOnce{0.1f})});
    events.push_back({static_cast<float>(i) + 0.5f, kParticle, name});
  }
  const TestTimeline timeline(wearer.set, 100.0f, false, events);
  const EffectClipPlay play{
      .animation = &timeline, .previous_clock = -1.0f, .current_clock = 100.0f, .linked = 1};
  wearer.triggers.clip_plays = {&play, 1};

  wearer.frame(1.0f);
  std::vector<std::uint16_t> expected;
  for (std::uint16_t i = 36; i < 100; ++i) expected.push_back(i);
  EXPECT_EQ(staged_indices(wearer.staged), expected);
}

TEST(ClipPlays, LoopsAreWalkedInOrderFromTheLoopAfterThePreviousClock) {
  Wearer wearer;
  wearer.set.particles.push_back(particle_with_bound(0.5f));
  add_named(wearer.set, "a", {particle_entry(0, EmitterLifetimeOnce{0.1f})});
  add_named(wearer.set, "b", {particle_entry(0, EmitterLifetimeOnce{0.1f})});
  // Period 2 (length 1.5, delay 0.5); from clock 10.9 (loop 0 at 0.9) to 13.2 (loop 1 at 1.2).
  const TestTimeline timeline(wearer.set, 1.5f, true,
                              {{0.5f, kParticle, "a"}, {1.0f, kParticle, "b"}});
  const EffectClipPlay play{.animation = &timeline,
                            .start = 10.0f,
                            .loop_delay = 0.5f,
                            .previous_clock = 10.9f,
                            .current_clock = 13.2f,
                            .linked = 1};
  wearer.triggers.clip_plays = {&play, 1};

  wearer.frame(1.0f);
  // Entry 1 fires at clock 11.0 in loop 0. Loop 1 begins at 12.0 and gives entry 0 at 12.5 and
  // entry 1 at 13.0. The event at 10.5 is before the previous clock and is skipped.
  EXPECT_EQ(staged_indices(wearer.staged), (std::vector<std::uint16_t>{1, 0, 1}));
}

// The play covers 2.0 to 4.0 and the run 3.0 to 4.0, so both windows hold the event at 3.5. The
// cut-off leaves that one to the run and the event at 2.5 to the play; without it, b would fire
// twice.
TEST(ClipPlays, ALinkedPlayFiresNothingAfterItsRunsCutOff) {
  Wearer wearer;
  wearer.set.particles.push_back(particle_with_bound(0.5f));
  add_named(wearer.set, "a", {particle_entry(0, EmitterLifetimeOnce{0.1f})});
  add_named(wearer.set, "b", {particle_entry(0, EmitterLifetimeOnce{0.1f})});
  const TestTimeline timeline(wearer.set, 5.0f, false,
                              {{2.5f, kParticle, "a"}, {3.5f, kParticle, "b"}});
  // The run fires the event at 3.5 itself (a frame step ago, so first); its cut-off is its
  // previous time, 3.0.
  EffectClipRun run{.explicit_previous = 1,
                    .previous_time = 3.0f,
                    .animation = &timeline,
                    .key = 7,
                    .current_time = 4.0f,
                    .elapsed = 4.0f};
  // The key and the elapsed time equal the run's, which ties the play to that run.
  const EffectClipPlay play{.animation = &timeline,
                            .key = 7,
                            .run_elapsed = 4.0f,
                            .previous_clock = 2.0f,
                            .current_clock = 4.0f,
                            .linked = 1};
  wearer.triggers.clip_runs = {&run, 1};
  wearer.triggers.clip_plays = {&play, 1};

  wearer.frame(1.0f);
  EXPECT_EQ(staged_indices(wearer.staged), (std::vector<std::uint16_t>{1, 0}));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// A null pointer must not reach the std::string constructor, so it becomes an empty optional,
// meaning that the request names no locator.
std::optional<std::string> optional_text(const char* text) {
  return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

// Attach point i at (i, 0, 0) and model locator i at (0, i, 0); the root does not turn.
struct PlaceMatrices {
  // Lets a test read the chosen place from the staged position: an x value is the number of an
  // attach point and a y value that of a model locator. The matrices are three rows of four, with
  // the translation last in each row.
  PlaceMatrices() {
    for (std::size_t i = 0; i < attach.size(); ++i) {
      attach[i] = {1, 0, 0, static_cast<float>(i), 0, 1, 0, 0, 0, 0, 1, 0};
    }
    for (std::size_t i = 0; i < locators.size(); ++i) {
      locators[i] = {1, 0, 0, 0, 0, 1, 0, static_cast<float>(i), 0, 0, 1, 0};
    }
  }
  std::array<EffectMatrix, 10> attach{};
  std::array<EffectMatrix, 6> locators{};
};

// The guard's third number encodes the place. The cases fit 2i + 2 for attach point i, so 2 gives
// 6 and the feet give 2, and 2i + 1 for model locator i, so 1 gives 3 and 5 gives 11. The two
// kinds therefore never share a number.
TEST(StateRequests, GuardsAreFoundByTheSubOfTheFiresPlace) {
  struct Case {
    const char* locator;  // null: none
    AnchorKey entry_locator;
    // Must equal the number of the fire's place for the guard to apply. In the last case the fire
    // is at 6 and the guard at 2, so the repeat passes.
    std::uint32_t guard_sub;
    std::array<float, 3> position;
    std::size_t second_records;
  };
  const Case cases[] = {
      {"head", kEntryDefaultAnchor, 6, {2, 0, 0}, 0},            // attach point 2
      {"tip", kEntryDefaultAnchor, 3, {0, 1, 0}, 0},             // model locator 1
      {nullptr, AnchorKey::model_locator(5), 11, {0, 5, 0}, 0},  // the entry's own place
      {"unknown", kEntryDefaultAnchor, 2, {0, 0, 0}, 0},         // the entry's feet
      {"head", kEntryDefaultAnchor, 2, {2, 0, 0}, 1},            // a guard of another place
  };
  for (const Case& c : cases) {
    Wearer wearer;
    wearer.set.particles.push_back(particle_with_bound(0.5f));
    wearer.set.locators = {"base", "tip", "l2", "l3", "l4", "l5"};
    EffectEntry entry = particle_entry(0, EmitterLifetimeOnce{0.1f});
    entry.locator = c.entry_locator;
    add_named(wearer.set, "puff", {entry});
    wearer.set.trigger_guards = {{64 + 2, 0, c.guard_sub}};
    const PlaceMatrices places;
    wearer.input.attach_matrices = places.attach;
    wearer.input.locator_matrices = places.locators;
    const StateEffect puff =
        state_effect(wearer.set, "puff", StateEffectKind::kParticle, optional_text(c.locator));
    const StateEffectRequest request{
        .reference = &puff, .controller = 2, .state = 4, .immediate = 1};
    wearer.triggers.state_requests = {&request, 1};

    wearer.frame(1.0f);
    EXPECT_EQ(wearer.staged,
              (std::vector<StagedEffectEvent>{{2, 4, c.position[0], c.position[1], c.position[2],
                                               1.0f, 1.0f, 0, StagedEffectKind::custom_particle}}))
        << (c.locator ? c.locator : "none");
    // Inside the quarter-second window, so one more event here means that no guard was found for
    // the place.
    wearer.frame(1.1f);
    EXPECT_EQ(wearer.staged.size(), c.second_records) << (c.locator ? c.locator : "none");
  }
}

// Two fires share an instance when both time and place agree. The place is kept in the tag as a
// distance from the start: -1 - 2 = -3 for attach point 2, giving 5 - 3 = 2, and +1 for model
// locator 1, giving 6.
TEST(StateRequests, ASecondFireAtTheSameTimeStartsAnInstanceOnlyAtAnotherPlace) {
  struct Case {
    const char* first;  // null: the entry's own place
    const char* second;
    float first_tag;
    bool second_starts;
  };
  const Case cases[] = {
      {"head", "head", 5.0f - 3.0f, false},  // attach point 2: place value -1 - 2
      {"head", "right_hand", 5.0f - 3.0f, true},
      {"tip", "tip", 5.0f + 1.0f, false},  // model locator 1
      {nullptr, nullptr, -kInf, false},
      {nullptr, "head", -kInf, true},
  };
  for (const Case& c : cases) {
    Wearer wearer;
    wearer.set.particles.push_back(particle_with_bound(0.5f));
    wearer.set.locators = {"base", "tip"};
    add_named(wearer.set, "puff", {particle_entry(0, EmitterLifetimeOnce{0.1f})});
    const StateEffect first =
        state_effect(wearer.set, "puff", StateEffectKind::kParticle, optional_text(c.first));
    const StateEffect second =
        state_effect(wearer.set, "puff", StateEffectKind::kParticle, optional_text(c.second));
    const StateEffectRequest requests[] = {{.reference = &first, .immediate = 1},
                                           {.reference = &second, .immediate = 1}};
    wearer.triggers.state_requests = requests;

    wearer.frame(5.0f);
    // Both requests stage in every case; sharing affects the instances alone.
    EXPECT_EQ(wearer.staged.size(), 2u);
    EXPECT_EQ(wearer.start(0, 0), 5.0f);
    if (c.second_starts) {
      // The first instance is stopped at the very time it started, since the second fire at
      // another place takes over.
      EXPECT_EQ(wearer.stop(0, 0), 5.0f);
      EXPECT_EQ(wearer.start(0, 1), 5.0f);
    } else {
      EXPECT_EQ(wearer.tag(0, 0), c.first_tag);
      EXPECT_EQ(wearer.stop(0, 0), -kInf);
      EXPECT_TRUE(std::isnan(wearer.start(0, 1)));
    }
  }
}

// The text of all three effects is "a", so a lookup by name would fire entry 0. Only the stored
// target counts: 1 leads to b, while 2 is past the two named effects and the sound target is past
// the empty sound list, and both are skipped without an event.
TEST(StateRequests, GoByTheResolvedTargetNotTheText) {
  Wearer wearer;
  wearer.set.particles.push_back(particle_with_bound(0.5f));
  add_named(wearer.set, "a", {particle_entry(0, EmitterLifetimeOnce{0.1f})});
  add_named(wearer.set, "b", {particle_entry(0, EmitterLifetimeOnce{0.1f})});
  StateEffect named_b = state_effect(wearer.set, "a");
  named_b.target.named = 1;
  StateEffect past_the_list = state_effect(wearer.set, "a");
  past_the_list.target.named = 2;
  StateEffect sound_past_the_list = state_effect(wearer.set, "a", StateEffectKind::kSound);
  sound_past_the_list.target = {7, kNoEffectTarget, kEntryPlace};
  const StateEffectRequest requests[] = {{.reference = &named_b, .immediate = 1},
                                         {.reference = &past_the_list, .immediate = 1},
                                         {.reference = &sound_past_the_list, .immediate = 1}};
  wearer.triggers.state_requests = requests;

  wearer.frame(1.0f);
  EXPECT_EQ(wearer.staged,
            (std::vector<StagedEffectEvent>{record(0, 0, 1, StagedEffectKind::custom_particle)}));
}

// The start is rounded down on the absolute clock to a step of the spawn rate and then moved back
// by the origin. At two a second the step is 0.5 s, so 10.3 becomes 10.0 and the start 9.7. At
// four a second it is 0.25 s, giving 10.25 and 9.95. At twenty a second 10.3 is already on a step,
// giving 10.0.
TEST(EmitEffectEvents, ExpressionEmittersStartOnTheBucketOfTheirSpawnRhythm) {
  struct Case {
    SpawnMode mode;
    float rate;
    // Caps the rate only when the particles live for some time: 2 particles over 1 s allow two a
    // second instead of four, while a bound of 0 leaves the rate at four.
    std::uint32_t max_particles;
    float bound;
    float start;
  };
  // Clock 10.3 (origin 0.3, now 10).
  const Case cases[] = {
      {SpawnMode::steady, 4.0f, 2, 1.0f, 9.7f},   // two a second: at most 2 alive for 1 s
      {SpawnMode::steady, 4.0f, 2, 0.0f, 9.95f},  // four a second
      {SpawnMode::steady, 0.0f, 2, 0.0f, 10.0f},  // no rate: twenty a second
      {SpawnMode::instant, 0.0f, 0, 1.0f, 10.0f},
  };
  for (const Case& c : cases) {
    Wearer wearer;
    wearer.set.particles.push_back(particle_with_bound(c.bound));
    EffectEntry entry = particle_entry(
        0, EmitterLifetimeExpression{testing::effect_program("1"), testing::effect_program("0")},
        c.mode);
    // Only a steady emitter has a rate; the instant one keeps the count that particle_entry gave
    // it.
    if (c.mode == SpawnMode::steady) entry.count_or_rate = CountOrRate::of_rate(c.rate);
    entry.max_particles = c.max_particles;
    wearer.set.emitters.push_back(entry);
    wearer.set.emitter_end = 1;
    wearer.origin = 0.3;
    wearer.frame(10.0f);
    EXPECT_FLOAT_EQ(wearer.start(0), c.start) << c.rate << " " << c.bound;
  }
}

// Every pass at work: emitters that start by themselves, an expression lifetime caught up, a
// tracked looping run, a linked play, state effects, a held reaction and host fires. Once the
// scratch lists and the staged list have grown, frames allocate nothing.
TEST(EmitEffectEvents, SteadyFramesAllocateNothing) {
  Wearer wearer;
  EffectSet& set = wearer.set;
  set.particles.push_back(particle_with_bound(1.0f));
  set.sounds.push_back(testing::sound("ding"));
  set.emitters = {particle_entry(0, EmitterLifetimeLooping{1.0f, 1.0f}),
                  particle_entry(0, EmitterLifetimeExpression{
                                        testing::effect_program("v.emitter_random_1 > 0.5"),
                                        testing::effect_program("v.emitter_age > 0.5")})};
  set.emitter_end = 2;
  add_named(set, "spark", {particle_entry(0, EmitterLifetimeOnce{0.2f})});
  add_named(
      set, "glow",
      {particle_entry(0, EmitterLifetimeExpression{testing::effect_program("0"),
                                                   testing::effect_program("v.emitter_age > 2")})});
  add_named(set, "aura", {particle_entry(0, EmitterLifetimeLooping{0.5f, 0.0f})});
  set.clip_count = 1;
  // The numbers 4 and 2 are the entries of aura and spark, which follow the two emitters that
  // start by themselves and are added in the order spark, glow, aura.
  set.trigger_guards = {{0, 4, 0}, {64, 2, 2}};
  const TestTimeline timeline(
      set, 1.0f, true,
      {{0.25f, kParticle, "spark"}, {0.5f, kSoundEvent, "ding"}, {0.75f, kParticle, "spark"}});
  const StateEffect spark = state_effect(set, "spark");
  const StateEffect glow = state_effect(set, "glow");
  EffectClipRun run{.explicit_previous = 1, .animation = &timeline, .key = 1, .track = 1};
  EffectClipPlay play{.animation = &timeline, .key = 1, .linked = 1};
  // Not const, because the frame lambda changes the second age in place. The triggers point at
  // this array and pick the change up.
  StateEffectRequest requests[] = {{.reference = &spark, .age = 0.0f},
                                   {.reference = &glow, .age = 0.3f}};
  const ReactionEffect reactions[] = {{2, ReactionEffectMode::while_held}};
  const std::uint16_t fires[] = {0};
  wearer.triggers.clip_runs = {&run, 1};
  wearer.triggers.clip_plays = {&play, 1};
  wearer.triggers.state_requests = requests;
  wearer.triggers.reactions = reactions;
  wearer.triggers.fire_requests = fires;

  std::size_t staged = 0;
  // Moves the shared run, play and requests to step k before running the frame. Each window begins
  // where the last one ended, so the clip's events are crossed once per loop of 20 frames.
  const auto frame = [&](int k) {
    const float time = 0.05f * static_cast<float>(k);
    run.previous_time = time - 0.05f;
    run.current_time = run.elapsed = play.run_elapsed = time;
    play.previous_clock = time - 0.05f;
    play.current_clock = time;
    // Wraps every 3 s, so the age passes the 2 s at which glow expires, and the catch-up runs over
    // many different distances.
    requests[1].age = std::fmod(time, 3.0f);
    // Switches every ten frames, so the reaction is pressed and released several times in the
    // first hundred frames and again in the measured ones.
    wearer.input.reaction_bits.held = (k / 10) % 2;
    wearer.frame(10.0f + time);
    staged += wearer.staged.size();
  };
  for (int k = 0; k < 100; ++k) frame(k);
  // Read only after 100 frames, when the lists have reached the size they need. Growth during
  // those frames is expected and not counted.
  const std::uint64_t before = bench::g_allocations;
  staged = 0;
  for (int k = 100; k < 200; ++k) frame(k);
  EXPECT_EQ(bench::g_allocations - before, 0u);
  // Keeps the check above from passing on frames that did nothing.
  EXPECT_GT(staged, 100u);
}

// For a clip run the guard's third number is the event's position in the timeline. The script
// event fires nothing here but still counts, which puts spark at position 1.
TEST(ClipRuns, GuardedRunsGuardEachEventOfTheirClip) {
  struct Case {
    bool loops;
    float length;
    std::uint32_t guard_sub;
    std::size_t second_records;
  };
  // The repeat comes 0.2 s after the first fire, inside the usual 0.25 s window. A loop of 0.15 s
  // would have its own next pass refused by that window, so the window shrinks and the repeat
  // passes.
  const Case cases[] = {
      {false, 1.0f, 1, 0},  // the event's position: refused 0.2 s later
      {false, 1.0f, 0, 1},  // another event's guard
      {true, 0.15f, 1, 1},  // a loop shorter than the window shortens it
  };
  for (const Case& c : cases) {
    Wearer wearer;
    wearer.set.particles.push_back(particle_with_bound(0.5f));
    add_named(wearer.set, "spark", {particle_entry(0, EmitterLifetimeOnce{0.1f})});
    wearer.set.trigger_guards = {{32 + 2, 0, c.guard_sub}};
    const TestTimeline timeline(
        wearer.set, c.length, c.loops,
        {{0.05f, TimelineEventKind::other, "script"}, {0.1f, kParticle, "spark"}});
    // The window from 0.08 to 0.12 holds only the spark event at 0.1. The run is not changed
    // between the frames, so both of them cross it.
    EffectClipRun run{.explicit_previous = 1,
                      .previous_time = 0.08f,
                      .guarded = 1,
                      .clip = 2,
                      .animation = &timeline};
    run.current_time = 0.12f;
    wearer.triggers.clip_runs = {&run, 1};

    wearer.frame(1.0f);
    EXPECT_EQ(wearer.staged.size(), 1u);
    wearer.frame(1.2f);
    EXPECT_EQ(wearer.staged.size(), c.second_records) << c.loops << " " << c.guard_sub;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
