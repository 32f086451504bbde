/*
 * Checks how many instances of an effect entry are expected at once, from the parts up to the
 * whole. The first tests cover the parts: which events fire an entry, how many fires fit in a time
 * window, and how the loops of one state count together. The later ones feed whole effect sets,
 * animations, controllers and reactions to the estimate and compare its three counts: runs, starts
 * and live. The helpers build the smallest input that works, mostly one effect named "burst" whose
 * particle lifetime sets the window. In the expected estimates no count falls below 2, so a source
 * of starts shows up once it pushes a count past that floor.
 */
#include "asset/effect_load/instance_estimate.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/controller/controller_test_support.hpp"
#include "core/effects/effect_set_builder.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::add_named;
using testing::ControllerAsset;
using testing::load_controller_asset;
using testing::particle_entry;
using testing::particle_with_bound;

// The largest 64-bit value, expected in the starts count where a source can start the entry again
// and again without a bound.
constexpr std::uint64_t kAllOnes = std::numeric_limits<std::uint64_t>::max();

// One named effect "burst" of one instant particle entry whose particles live `lifetime`.
EffectSet burst_set(float lifetime) {
  // The entry refers to its particle by index 0, and the tests below refer to the effect by index
  // 0 and to its emitter as emitters[0]. The emitter lies outside the emitters array until a test
  // sets emitter_end to 1.
  EffectSet set;
  set.particles.push_back(particle_with_bound(lifetime));
  add_named(set, "burst", {particle_entry(0, EmitterLifetimeOnce{0.0f})});
  return set;
}

AnimationEvent particle_event(std::string effect, float time) {
  ParticleEffectEvent payload;
  payload.effect = std::move(effect);
  AnimationEvent event;
  event.payload = std::move(payload);
  event.time = time;
  return event;
}

AnimationEvent sound_event(std::string effect, float time) {
  AnimationEvent event;
  event.payload = SoundEffectEvent{std::move(effect)};
  event.time = time;
  return event;
}

// An effect is started directly, while play names an animation by its index, whose events then
// fire the effect. Passing neither gives a reaction that starts nothing, which the speed test
// relies on. Signal 0 stands for an owner signal in these tests.
CosmeticReaction reaction(std::optional<std::uint16_t> effect, std::optional<std::uint16_t> play,
                          std::uint8_t signal) {
  CosmeticReaction made;
  made.effect = effect;
  made.play = play;
  made.signal = signal;
  return made;
}

// The events all name "burst" and keep the order of the given times, so the position of an event
// is its index in times. Times are not checked against the length, which lets a test place an
// event past the end.
Animation timeline(std::vector<float> times, float length, LoopMode loop) {
  Animation animation;
  animation.name = "a";
  animation.animation_length = length;
  animation.loop = loop;
  for (const float time : times) {
    animation.events.push_back(particle_event("burst", time));
  }
  return animation;
}

// Gives the fires consecutive positions from first_position on. The position matters when loops
// are walked together: fires of equal position in two loops can merge into one start, while
// fires_at({0.0f}) and fires_at({0.0f}, 1) stay two starts.
std::vector<EntryFire> fires_at(std::vector<float> times, std::uint32_t first_position = 0) {
  std::vector<EntryFire> fires;
  for (const float time : times) fires.push_back({time, first_position++});
  return fires;
}

// The expected count is the largest number of fires that one window can cover, repeats of a loop
// included. A repeat exactly at the end of the window is not counted: fires at 0 and 0.5 s in a
// loop of 1 s give 0, 0.5, 1 and 1.5 within 2 s, which is 4. A loop delay adds to the period, so a
// loop of 1 s with a delay of 1 s fires at 0 and 2 within 2.5 s.
TEST(EffectTimesInState, CountsTheFiresOfTheFullestWindow) {
  struct Case {
    std::string what;
    std::vector<float> times;
    float length;
    LoopMode loop;
    double window;
    bool may_loop;
    double loop_delay;
    std::uint64_t expected;
  };
  const std::vector<Case> cases = {
      {"two fires within half a second", {0.1f, 0.2f}, 1.0f, LoopMode::kOnce, 0.5, true, 0.0, 2},
      {"a window too short for both", {0.1f, 0.2f}, 1.0f, LoopMode::kOnce, 0.05, true, 0.0, 1},
      {"a loop of one second repeats at 0, 1 and 2",
       {0.0f},
       1.0f,
       LoopMode::kLoop,
       2.5,
       true,
       0.0,
       3},
      {"a loop delay stretches the period", {0.0f}, 1.0f, LoopMode::kLoop, 2.5, true, 1.0, 2},
      {"a loop that may not loop fires once", {0.0f}, 1.0f, LoopMode::kLoop, 2.5, false, 0.0, 1},
      {"holding the last frame is no loop",
       {0.0f},
       1.0f,
       LoopMode::kHoldOnLastFrame,
       2.5,
       true,
       0.0,
       1},
      {"a loop without a period does not divide by zero",
       {0.0f},
       0.0f,
       LoopMode::kLoop,
       2.5,
       true,
       0.0,
       1},
      {"repeats of each fire add up", {0.0f, 0.5f}, 1.0f, LoopMode::kLoop, 2.0, true, 0.0, 4},
      {"an endless window stops at the largest count",
       {0.0f},
       1.0f,
       LoopMode::kLoop,
       std::numeric_limits<double>::infinity(),
       true,
       0.0,
       kMaxWindowCount},
      {"a window of no length still counts the fire",
       {0.3f},
       1.0f,
       LoopMode::kOnce,
       0.0,
       true,
       0.0,
       1},
  };
  for (const Case& c : cases) {
    const Animation animation = timeline(c.times, c.length, c.loop);
    EXPECT_EQ(
        effect_times_in_state(fires_at(c.times), animation, c.window, c.may_loop, c.loop_delay),
        c.expected)
        << c.what;
  }
  // Without fires the count is 0, unlike the window of no length above, which still counts the one
  // fire it has.
  EXPECT_EQ(effect_times_in_state({}, timeline({}, 1.0f, LoopMode::kLoop), 2.5, true, 0.0), 0u);
}

TEST(EffectTimesInState, ManyLoopingFiresStayQuickAndBounded) {
  std::vector<float> times;
  // The times run from -1000 s to about -0.05 s, all before the start of the animation and spread
  // over about a thousand of its loops. The exact count is left open here; the test asks for a
  // result between 1 and the cap.
  for (int i = 0; i < 20000; ++i) times.push_back(-1000.0f + 0.05f * static_cast<float>(i));
  const Animation animation = timeline(times, 1.0f, LoopMode::kLoop);
  const std::uint64_t count = effect_times_in_state(fires_at(times), animation, 3.0, true, 0.0);
  EXPECT_GE(count, 1u);
  EXPECT_LE(count, kMaxWindowCount);
}

// The animation holds five events, and positions number all of them, also those that do not fire
// the entry. "burst" keeps 0 and 2: event 1 lies at 2 s, past the length of 1 s, and event 2 is a
// sound event that falls back to the named effect because no sound is called "burst". Event 3
// plays the sound "other", so the entry of that name gets just event 4.
TEST(EntryFires, KeepsTheEventsWithinTheLengthThatResolveToTheEntry) {
  EffectSet set = burst_set(1.0f);
  add_named(set, "other", {particle_entry(0, EmitterLifetimeOnce{0.0f})});
  set.sounds.push_back(testing::sound("other"));
  Animation animation = timeline({0.0f, 2.0f}, 1.0f, LoopMode::kOnce);
  animation.events.push_back(sound_event("burst", 0.5f));
  animation.events.push_back(sound_event("other", 0.6f));
  animation.events.push_back(particle_event("other", 0.7f));
  const std::vector<EntryFire> burst = entry_fires(set, animation, 0);
  ASSERT_EQ(burst.size(), 2u);
  EXPECT_EQ(burst[0].position, 0u);
  EXPECT_EQ(burst[1].position, 2u);
  const std::vector<EntryFire> other = entry_fires(set, animation, 1);
  ASSERT_EQ(other.size(), 1u) << "a sound event that names a sound plays it";
  EXPECT_EQ(other[0].position, 4u);
}

TEST(WalkStateGraph, CountsTheLoopsOfAFinalStateTogether) {
  struct Case {
    std::string what;
    std::vector<WalkedAnimation> animations;
    double window;
    std::uint64_t expected;
  };
  const std::vector<Case> cases = {
      {"two loops firing at once",
       {{0.0, 1.0, fires_at({0.0f})}, {0.0, 1.0, fires_at({0.0f}, 1)}},
       0.5,
       2},
      {"their repeats within a long window",
       {{0.0, 1.0, fires_at({0.0f})}, {0.5, 1.0, fires_at({0.0f}, 1)}},
       2.0,
       4},
      {"fires of one sub this close are one start",
       {{0.0, 1.0, fires_at({0.0f})}, {0.001, 1.0, fires_at({0.0f})}},
       0.5,
       1},
      {"one loop alone is no walk", {{0.0, 1.0, fires_at({0.0f})}}, 2.0, 0},
      {"a loop without a period is left out",
       {{0.0, 0.0, fires_at({0.0f})}, {0.0, 1.0, fires_at({0.0f}, 1)}},
       2.0,
       0},
      {"a negative period too",
       {{0.0, -1.0, fires_at({0.0f})}, {0.0, 1.0, fires_at({0.0f}, 1)}},
       2.0,
       0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(walk_state_graph(c.animations, c.window), c.expected) << c.what;
  }
}

TEST(WalkStateGraph, BoundsItsHorizonByTheFiresItExpects) {
  // 256 fires a second: the walk looks 32 s ahead, not the billion seconds of the window.
  const double period = 1.0 / 128.0;
  // Both loops fire at the same moments, but from positions 0 and 1, so the fires do not merge: 2
  // * 128 a second over 32 s are the 8192 expected below. The period is a power of two, which a
  // double holds exactly.
  std::vector<WalkedAnimation> animations = {{0.0, period, fires_at({0.0f})},
                                             {0.0, period, fires_at({0.0f}, 1)}};
  EXPECT_EQ(walk_state_graph(animations, 1e9), 8192u);
}

TEST(EstimateEffectInstances, AnEntryNothingStartsKeepsTwoSlots) {
  const EffectSet set = burst_set(1.0f);
  const std::vector<InstanceEstimate> estimates =
      estimate_effect_instances(set, {}, ControllerSet{}, {}, {});
  ASSERT_EQ(estimates.size(), 1u);
  EXPECT_EQ(estimates[0], (InstanceEstimate{2, 2, 2}));
}

// The particles live 2.5 s and the clip is a loop of 1 s that fires at 0 s. As a playable clip it
// fires at 0, 1 and 2 within the window, so all three counts are 3. Played by an equip reaction,
// the same three repeats raise starts alone. A reaction on an owner signal has no bound on its
// starts, but its live count is limited by guard windows of 0.25 s: ceil(2.499 / 0.25) = 10.
TEST(EstimateEffectInstances, SourcesOfStarts) {
  struct Case {
    std::string what;
    std::vector<CosmeticReaction> reactions;
    std::vector<std::uint64_t> clips;
    bool in_emitters;
    InstanceEstimate expected;
  };
  const CosmeticReaction equip_effect = reaction(0, std::nullopt, kReactionSignalEquip);
  const CosmeticReaction sneak_effect = reaction(0, std::nullopt, 0);
  const CosmeticReaction equip_play = reaction(std::nullopt, 0, kReactionSignalEquip);
  const std::vector<Case> cases = {
      {"an entry of the emitters array", {}, {}, true, {2, 2, 2}},
      {"three equip reactions", {equip_effect, equip_effect, equip_effect}, {}, false, {2, 3, 3}},
      {"a reaction on an owner signal starts it once per guard window",
       {sneak_effect},
       {},
       false,
       {2, kAllOnes, 10}},
      {"a playable clip looping three times in the window", {}, {0}, false, {3, 3, 3}},
      {"an equip reaction playing the clip once", {equip_play}, {}, false, {2, 3, 2}},
  };
  for (const Case& c : cases) {
    EffectSet set = burst_set(2.5f);
    // Moves the end of the emitters array past entry 0, so that the set's only entry belongs to
    // it.
    if (c.in_emitters) set.emitter_end = 1;
    const std::vector<Animation> animations = {timeline({0.0f}, 1.0f, LoopMode::kLoop)};
    const std::vector<InstanceEstimate> estimates =
        estimate_effect_instances(set, animations, ControllerSet{}, c.reactions, c.clips);
    ASSERT_EQ(estimates.size(), 1u) << c.what;
    EXPECT_EQ(estimates[0], c.expected) << c.what << ": " << estimates[0].runs << " "
                                        << estimates[0].starts << " " << estimates[0].live;
  }
}

// The same playable clip gives 3, 3 and 3 in the test above, where the emitter is instant and
// outside the emitters array. A steady, looping emitter inside the array raises runs by one and
// both starts and live by two.
TEST(EstimateEffectInstances, AnEmitterThatGoesOnByItselfAddsAnInstance) {
  EffectSet set = burst_set(2.5f);
  set.emitters[0].spawn_mode = SpawnMode::steady;
  set.emitters[0].lifetime = EmitterLifetimeLooping{1.0f, 0.0f};
  set.emitter_end = 1;
  const std::vector<Animation> animations = {timeline({0.0f}, 1.0f, LoopMode::kLoop)};
  const std::vector<std::uint64_t> clips = {0};
  const std::vector<InstanceEstimate> estimates =
      estimate_effect_instances(set, animations, ControllerSet{}, {}, clips);
  ASSERT_EQ(estimates.size(), 1u);
  EXPECT_EQ(estimates[0], (InstanceEstimate{4, 5, 5}));
}

// The estimate of the one entry of `set`.
InstanceEstimate only_estimate(const EffectSet& set, const std::vector<Animation>& animations,
                               const std::vector<CosmeticReaction>& reactions) {
  const std::vector<InstanceEstimate> estimates =
      estimate_effect_instances(set, animations, ControllerSet{}, reactions, {});
  // A failed ASSERT returns without a value, which a function with a result cannot do. So the
  // failure is recorded here and an empty estimate returned, which keeps the callers from indexing
  // a vector of the wrong size.
  if (estimates.size() != 1) {
    ADD_FAILURE() << estimates.size() << " estimates";
    return {};
  }
  return estimates[0];
}

// Prints the counts as runs, starts and live, the order in which the expected estimates list them,
// so that a failure message can be read against the table.
std::string counts(const InstanceEstimate& estimate) {
  return std::to_string(estimate.runs) + " " + std::to_string(estimate.starts) + " " +
         std::to_string(estimate.live);
}

TEST(EstimateEffectInstances, WhileReactionsThatSpeedUpStretchTheChainedWindow) {
  struct Case {
    std::string what;
    std::vector<std::pair<std::uint8_t, float>> speeds;  // (on, speed) of further reactions
    std::uint64_t starts;
  };
  // An equip reaction plays a loop of 1 s firing at 0 s; particles live 2.5 s. The chained
  // starts count the loop's repeats within 2.5 s times the speed factor, a millisecond short.
  const std::vector<Case> cases = {
      {"no speed: 0, 1 and 2 within 2.5 s", {}, 3},
      {"speed 2 doubles the window: 0 to 4 within 5 s", {{kReactionWhile, 2.0f}}, 5},
      {"speeds add what each is above 1: 6.25 s",
       {{kReactionWhile, 2.0f}, {kReactionWhile, 1.5f}},
       7},
      {"a slower speed does not shrink it", {{kReactionWhile, 0.5f}}, 3},
      {"only while reactions count", {{kReactionOnStart, 3.0f}}, 3},
  };
  for (const Case& c : cases) {
    std::vector<CosmeticReaction> reactions = {reaction(std::nullopt, 0, kReactionSignalEquip)};
    for (const auto& [on, speed] : c.speeds) {
      // The added reaction has neither an effect nor a clip, so it can change the estimate through
      // its speed alone. With speeds 2 and 1.5 the factor is 1 + 1 + 0.5 = 2.5, and 2.5 s * 2.5 =
      // 6.25 s covers the repeats from 0 to 6, seven starts.
      CosmeticReaction faster = reaction(std::nullopt, std::nullopt, 0);
      faster.on = on;
      faster.speed = speed;
      reactions.push_back(faster);
    }
    const InstanceEstimate estimate =
        only_estimate(burst_set(2.5f), {timeline({0.0f}, 1.0f, LoopMode::kLoop)}, reactions);
    // Runs and live stay at the floor of 2 in all cases: the speed stretches the window of the
    // chained starts and nothing else.
    EXPECT_EQ(estimate, (InstanceEstimate{2, c.starts, 2})) << c.what << ": " << counts(estimate);
  }
}

// The name of the effect decides whether a moment starts it, which is why the case named "burst"
// keeps the 2 starts of its two reactions. For the other names at 25 s, starts are 2 + 3 = 5 and
// live is 2 + 1 = 3. With a lifetime of 0 s the moment still counts once, giving 2 + 1 = 3 for
// both.
TEST(EstimateEffectInstances, EffectMomentsStartOncePerTenSeconds) {
  struct Case {
    std::string name;
    float lifetime;
    InstanceEstimate expected;
  };
  // Two equip reactions fire the named effect too. Particles of 25 s: a moment adds
  // ceil(24.999 / 10) = 3 direct starts and one sustained start.
  const std::vector<Case> cases = {
      {"respawn", 25.0f, {2, 5, 3}},
      {"death", 25.0f, {2, 5, 3}},
      {"join", 25.0f, {2, 5, 3}},
      {"kill", 25.0f, {2, 5, 3}},
      {"burst", 25.0f, {2, 2, 2}},
      {"death", 0.0f, {2, 3, 3}},  // a window of nothing still holds one moment
  };
  const CosmeticReaction equip_effect = reaction(0, std::nullopt, kReactionSignalEquip);
  for (const Case& c : cases) {
    EffectSet set;
    set.particles.push_back(particle_with_bound(c.lifetime));
    add_named(set, c.name, {particle_entry(0, EmitterLifetimeOnce{0.0f})});
    const InstanceEstimate estimate = only_estimate(set, {}, {equip_effect, equip_effect});
    EXPECT_EQ(estimate, c.expected) << c.name << " " << c.lifetime << ": " << counts(estimate);
  }
}

TEST(EstimateEffectInstances, AnOwnerSignalClipFiringASoundOrVanillaEntryIsUnbounded) {
  struct Case {
    std::string what;
    EffectEntry entry;
    InstanceEstimate expected;
  };
  // A reaction on an owner signal plays a loop of 1 s firing at 0 s. The engine guards only own
  // particle entries, so only they are bounded by the guard windows: ceil(2.499 / 0.25) = 10.
  const std::vector<Case> cases = {
      {"an own particle entry", particle_entry(0, EmitterLifetimeOnce{0.0f}), {2, 10, 10}},
      {"a vanilla particle entry", testing::vanilla_entry(1), {2, kAllOnes, 2}},
      {"a sound entry", testing::sound_entry(0), {2, kAllOnes, 2}},
  };
  for (const Case& c : cases) {
    EffectSet set;
    // Particle 0 and sound 0 are added in all cases, whichever kind of entry is under test, so
    // that an entry that refers to index 0 finds it.
    set.particles.push_back(particle_with_bound(2.5f));
    set.sounds.push_back(testing::sound("bell"));
    add_named(set, "burst", {c.entry});
    const InstanceEstimate estimate = only_estimate(set, {timeline({0.0f}, 1.0f, LoopMode::kLoop)},
                                                    {reaction(std::nullopt, 0, /*signal=*/0)});
    EXPECT_EQ(estimate, c.expected) << c.what << ": " << counts(estimate);
  }
}

// The lifetime of 1 s gives ceil(0.999 / 0.25) = 4 live instances for an expression lifetime, and
// a steady emitter adds one more for the instance that goes on. The last two cases change one
// condition each, the place in the emitters array or the kind of lifetime, and fall back to the
// floor.
TEST(EstimateEffectInstances, EmittersWithAnExpressionLifetimeStartWithoutBound) {
  struct Case {
    std::string what;
    EmitterLifetime lifetime;
    SpawnMode mode;
    bool in_emitters;
    InstanceEstimate expected;
  };
  // Particles of 1 s: four guard windows of 0.25 s.
  const std::vector<Case> cases = {
      {"an expression lifetime: a start per guard window",
       EmitterLifetimeExpression{},
       SpawnMode::instant,
       true,
       {2, kAllOnes, 4}},
      {"a steady one also goes on by itself",
       EmitterLifetimeExpression{},
       SpawnMode::steady,
       true,
       {2, kAllOnes, 5}},
      {"outside the emitters array nothing starts it",
       EmitterLifetimeExpression{},
       SpawnMode::instant,
       false,
       {2, 2, 2}},
      {"a once lifetime starts once",
       EmitterLifetimeOnce{0.0f},
       SpawnMode::instant,
       true,
       {2, 2, 2}},
  };
  for (const Case& c : cases) {
    EffectSet set = burst_set(1.0f);
    set.emitters[0].lifetime = c.lifetime;
    set.emitters[0].spawn_mode = c.mode;
    if (c.in_emitters) set.emitter_end = 1;
    const InstanceEstimate estimate = only_estimate(set, {}, {});
    EXPECT_EQ(estimate, c.expected) << c.what << ": " << counts(estimate);
  }
}

// A loop of 0.1 s has a guard window of 0.098 s, and 0.999 / 0.098 = 10.2 rounds up to 11. The
// last two cases have guard windows of -0.002 s and 0 s, where the division would give a negative
// or infinite value; they expect the cap of 65536 per fire instead, doubled for two fires.
TEST(EstimateEffectInstances, OwnerSignalClipsStartOncePerGuardWindowOfTheirLoop) {
  struct Case {
    std::string what;
    std::vector<float> times;
    float length;
    LoopMode loop;
    double loop_delay;
    float lifetime;
    std::uint64_t starts;
  };
  // Starts and sustained starts are n * clamp(ceil((W - 0.001) / g), 1, 65536) for the n fires
  // of the clip, g = min(length + loop delay - 0.002, 0.25) for a loop, else 0.25.
  const std::vector<Case> cases = {
      {"a clip that plays once: 0.25 s", {0.0f}, 1.0f, LoopMode::kOnce, 0.0, 1.0f, 4},
      {"a long loop: 0.25 s", {0.0f}, 1.0f, LoopMode::kLoop, 0.0, 1.0f, 4},
      {"a loop of 0.1 s: 0.098 s", {0.0f}, 0.1f, LoopMode::kLoop, 0.0, 1.0f, 11},
      {"its loop delay lengthens it: 0.148 s", {0.0f}, 0.1f, LoopMode::kLoop, 0.05, 1.0f, 7},
      {"a loop of no length: 65536 per fire",
       {0.0f, 0.0f},
       0.0f,
       LoopMode::kLoop,
       0.0,
       1.0f,
       2 * kMaxWindowCount},
      {"a guard window of exactly 0 with a window of nothing",
       {0.0f, 0.0f},
       0.0f,
       LoopMode::kLoop,
       0.002,
       0.0f,
       2 * kMaxWindowCount},
  };
  for (const Case& c : cases) {
    Animation animation = timeline(c.times, c.length, c.loop);
    // The loop delay is a Molang program, so the plain number is wrapped as a constant one, whose
    // value the estimate can know ahead of time.
    animation.loop_delay = MolangProgram::constant(c.loop_delay);
    const InstanceEstimate estimate = only_estimate(burst_set(c.lifetime), {animation},
                                                    {reaction(std::nullopt, 0, /*signal=*/0)});
    EXPECT_EQ(estimate, (InstanceEstimate{2, c.starts, c.starts}))
        << c.what << ": " << counts(estimate);
  }
}

// The state is JSON text placed unchanged into a controller with a single state, "default". Its
// animation "a" lasts 1 s, fires "burst" at 0 s and sets no loop. Callers check that issues is
// empty first, because a state that failed to load would make the estimate meaningless.
ControllerAsset one_state_asset(const std::string& state) {
  return load_controller_asset(
      R"j({"animations":{"a":{"animation_length":1,"particle_effects":{"0":{"effect":"burst"}}}}})j",
      R"j({"animation_controllers":{"ctl":{"states":{"default":)j" + state + "}}}}");
}

// The state drives the animation's time with its own expression, so the length of the clip does
// not bound the starts. What remains is the guard window: ceil(0.999 / 0.25) = 4 live instances.
TEST(EstimateEffectInstances, AStateWithItsOwnTimeCountsOneStartPerGuardWindow) {
  const ControllerAsset asset = one_state_asset(
      R"j({"animations":["a"],"anim_time_update":"query.anim_time + query.delta_time"})j");
  ASSERT_TRUE(asset.issues.empty());
  const EffectSet set = burst_set(1.0f);
  const std::vector<InstanceEstimate> estimates =
      estimate_effect_instances(set, asset.animations, asset.set, {}, {});
  ASSERT_EQ(estimates.size(), 1u);
  EXPECT_EQ(estimates[0], (InstanceEstimate{2, kAllOnes, 4}));
}

// The state that is entered again has a transition to itself whose condition is the constant 1.
// Naming the effect directly gives the 4 guard windows of a 1 s lifetime; naming it a second time
// at a locator counts as a place of its own and doubles that to 8.
TEST(EstimateEffectInstances, StatesThatPlayOrNameTheEffect) {
  struct Case {
    std::string what;
    std::string state;
    InstanceEstimate expected;
  };
  const std::vector<Case> cases = {
      {"a final state plays the animation once", R"j({"animations":["a"]})j", {2, 2, 2}},
      {"a state entered again and again",
       R"j({"animations":["a"],"transitions":[{"default":"1"}]})j",
       {2, kAllOnes, 5}},
      {"a state that names the effect",
       R"j({"particle_effects":[{"effect":"burst"}]})j",
       {2, kAllOnes, 4}},
      {"a state that names it twice at two places",
       R"j({"particle_effects":[{"effect":"burst"},{"effect":"burst","locator":"head"}]})j",
       {2, kAllOnes, 8}},
  };
  for (const Case& c : cases) {
    const ControllerAsset asset = one_state_asset(c.state);
    ASSERT_TRUE(asset.issues.empty()) << c.what;
    const EffectSet set = burst_set(1.0f);
    const std::vector<InstanceEstimate> estimates =
        estimate_effect_instances(set, asset.animations, asset.set, {}, {});
    ASSERT_EQ(estimates.size(), 1u) << c.what;
    EXPECT_EQ(estimates[0], c.expected) << c.what << ": " << estimates[0].runs << " "
                                        << estimates[0].starts << " " << estimates[0].live;
  }
}

// Entries of one named effect share its fires: their counts are worked out once per window and
// reused, so each entry must still get what it gets alone in that named effect. The two looping
// animations of the final state fire it often enough to be walked together.
TEST(EstimateEffectInstances, EntriesSharingTheirFiresCountAsEachAlone) {
  std::string animations;
  for (int a = 0; a < 2; ++a) {
    std::string events;
    for (int k = 0; k < 40; ++k) {
      if (k > 0) events += ",";
      // The second animation is shifted by 7 ms, so its fires fall between those of the first, at
      // least 6 ms apart, rather than on top of them. The last event lies at 0.514 s, still within
      // the length of 0.6 s.
      events += "\"" + std::to_string(0.013 * k + 0.007 * a) + "\":{\"effect\":\"burst\"}";
    }
    if (a > 0) animations += ",";
    animations += "\"a" + std::to_string(a) +
                  "\":{\"loop\":true,\"animation_length\":0.6,\"particle_effects\":{" + events +
                  "}}";
  }
  const ControllerAsset asset = load_controller_asset(
      "{\"animations\":{" + animations + "}}",
      R"j({"animation_controllers":{"ctl":{"states":{"default":{"animations":["a0","a1"]}}}}})j");
  ASSERT_TRUE(asset.issues.empty());
  const std::vector<float> bounds = {0.3f, 1.0f, 2.5f};
  // Lifetimes repeat both side by side and further apart, so counts that were reused for the wrong
  // window would show up as a difference from the entry alone. Entry 3 is the one with the longest
  // lifetime, 2.5 s.
  const std::vector<std::uint16_t> linked = {0, 1, 0, 2, 1, 1, 0};
  const auto set_of = [&](const std::vector<std::uint16_t>& particles) {
    EffectSet set;
    // The set holds all three particles even when it has a single entry, so that a particle index
    // means the same lifetime in both sets being compared.
    for (const float bound : bounds) set.particles.push_back(particle_with_bound(bound));
    std::vector<EffectEntry> entries;
    for (const std::uint16_t particle : particles) {
      entries.push_back(particle_entry(particle, EmitterLifetimeOnce{0.0f}));
    }
    add_named(set, "burst", entries);
    return set;
  };
  const std::vector<std::uint64_t> clips = {0, 1};
  const std::vector<InstanceEstimate> together =
      estimate_effect_instances(set_of(linked), asset.animations, asset.set, {}, clips);
  ASSERT_EQ(together.size(), linked.size());
  for (std::size_t e = 0; e < linked.size(); ++e) {
    const std::vector<InstanceEstimate> alone =
        estimate_effect_instances(set_of({linked[e]}), asset.animations, asset.set, {}, clips);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(together[e], alone[0])
        << "entry " << e << ": " << counts(together[e]) << " alone " << counts(alone[0]);
  }
  // The walk of the two loops counts more than either loop alone for the longest-lived entry.
  EXPECT_GT(together[3].runs, 2u);
}

// Named effects of one entry each, fired by the two loops of a final state at the same moment:
// each entry is walked once per pattern of its fires, and entries of one pattern share the walk,
// so each must still get what it gets alone. The patterns tell apart what the walk does: two
// loops firing one entry from events of the same position (one guard sub) start it once, from
// different positions twice; a longer-lived entry counts more of the same fires.
TEST(EstimateEffectInstances, EntriesFiredAlikeShareTheirWalkAndCountAsEachAlone) {
  // Positions in a0: x 0, y 1, z 2, w 3; in a1: x 0, w 1, z 2, y 3.
  const ControllerAsset asset = load_controller_asset(
      R"j({"animations":{)j"
      R"j("a0":{"loop":true,"animation_length":0.6,"particle_effects":{"0.1":[)j"
      R"j({"effect":"x"},{"effect":"y"},{"effect":"z"},{"effect":"w"}]}},)j"
      R"j("a1":{"loop":true,"animation_length":0.6,"particle_effects":{"0.1":[)j"
      R"j({"effect":"x"},{"effect":"w"},{"effect":"z"},{"effect":"y"}]}}}})j",
      R"j({"animation_controllers":{"ctl":{"states":{"default":{"animations":["a0","a1"]}}}}})j");
  ASSERT_TRUE(asset.issues.empty());
  // x and z: one sub each, y and w: two; w lives longer than the others.
  const std::vector<std::pair<std::string, float>> effects = {
      {"x", 1.0f}, {"y", 1.0f}, {"z", 1.0f}, {"w", 2.5f}};
  const auto set_of = [&](std::span<const std::pair<std::string, float>> named) {
    EffectSet set;
    for (const auto& [name, bound] : named) {
      set.particles.push_back(particle_with_bound(bound));
      // The particle just added belongs to this effect, hence size() - 1. That also holds for a
      // set of one effect, where the index is 0 whatever the effect's place in the full list.
      add_named(set, name,
                {particle_entry(static_cast<std::uint16_t>(set.particles.size() - 1),
                                EmitterLifetimeOnce{0.0f})});
    }
    return set;
  };
  const std::vector<InstanceEstimate> together =
      estimate_effect_instances(set_of(effects), asset.animations, asset.set, {}, {});
  ASSERT_EQ(together.size(), effects.size());
  for (std::size_t e = 0; e < effects.size(); ++e) {
    const std::vector<InstanceEstimate> alone = estimate_effect_instances(
        set_of(std::span(effects).subspan(e, 1)), asset.animations, asset.set, {}, {});
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(together[e], alone[0])
        << effects[e].first << ": " << counts(together[e]) << " alone " << counts(alone[0]);
  }
  // x and z share a lifetime and have one guard sub each, so their estimates must be equal. In 1 s
  // a loop of 0.6 s fires twice per sub: 2 fires for x, and 4 for y with its two subs. w also has
  // two subs, but within 2.5 s each fires five times, at 0, 0.6, 1.2, 1.8 and 2.4 s after the
  // first.
  EXPECT_EQ(together[0], together[2]);
  EXPECT_LT(together[0].runs, together[1].runs);
  EXPECT_LT(together[1].runs, together[3].runs);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
