/*
 * Tests how far in time an effect reference reaches and how event keys are mixed. Measuring looks
 * up the named effect in the set, goes through its particle entries and keeps the largest value
 * for each of two times. In the expected triples the first is the time until the last particle is
 * gone, infinite where the emitter has no fixed end, the second is the span of one active time
 * plus the particle bound, and the third is the guard. The key tests pin exact 64-bit results, so
 * a change to the mixing steps shows up.
 */
#include "effects/engine/effect_reference.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/effects/effect_set_builder.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::add_named;
using testing::kInf;
using testing::kNaN;
using testing::particle_entry;
using testing::sound;
using testing::sound_entry;
using testing::vanilla_entry;

// The name need not exist in the set; a test uses this to measure a missing effect. Tests build
// the reference again after they change the set.
StateEffect reference(const EffectSet& set, std::string name,
                      StateEffectKind kind = StateEffectKind::kParticle) {
  return testing::state_effect(set, std::move(name), kind);
}

TEST(MeasureEffectReference, MeasuresEachLifetimeOfTheNamedEntries) {
  struct Case {
    const char* what;
    EmitterLifetime lifetime;
    float bound;
    EffectReach reach;
  };
  // A once lifetime of 2.0 with a bound of 1.5 gives 3.5 twice. Looping makes only the first value
  // infinite, and an expression adds no active time to the second. For an active time of -1.0 the
  // first is -1.0 + 1.5 = 0.5, while the second counts it as 0 and gives 1.5.
  const Case cases[] = {
      {"once", EmitterLifetimeOnce{2.0f}, 1.5f, {3.5f, 3.5f, 0.0f}},
      {"looping", EmitterLifetimeLooping{2.0f, 1.0f}, 1.5f, {kInf, 3.5f, 0.0f}},
      {"expression", EmitterLifetimeExpression{}, 1.5f, {kInf, 1.5f, 0.0f}},
      // The active time is clamped in the span only.
      {"once, negative", EmitterLifetimeOnce{-1.0f}, 1.5f, {0.5f, 1.5f, 0.0f}},
      {"looping, negative", EmitterLifetimeLooping{-1.0f, 1.0f}, 1.5f, {kInf, 1.5f, 0.0f}},
      // A NaN candidate leaves the maximum where it was.
      {"once, NaN", EmitterLifetimeOnce{kNaN}, 1.5f, {0.0f, 1.5f, 0.0f}},
  };
  for (const Case& c : cases) {
    EffectSet set;
    set.particles.push_back(testing::particle_with_bound(c.bound));
    add_named(set, "burst", {particle_entry(0, c.lifetime)});
    // The whole triple is compared, and since NaN equals nothing, a NaN that reached the result
    // would fail the case.
    EXPECT_EQ(measure_effect_reference(set, reference(set, "burst")), c.reach) << c.what;
  }
}

TEST(MeasureEffectReference, TakesTheLargestOverOwnParticleEntriesOnly) {
  EffectSet set;
  set.particles.push_back(testing::particle_with_bound(1.0f));
  set.particles.push_back(testing::particle_with_bound(0.5f));
  set.sounds.push_back(sound("ding"));
  // Index 7 is past the two particles of the set, so this entry has no bound and must add nothing.
  EffectEntry past_particles = particle_entry(7, EmitterLifetimeOnce{0.25f});
  add_named(
      set, "mixed",
      {particle_entry(0, EmitterLifetimeOnce{0.5f}), particle_entry(1, EmitterLifetimeOnce{2.0f}),
       past_particles, sound_entry(0), vanilla_entry(3)});
  add_named(set, "plain", {sound_entry(0), vanilla_entry(3)});
  // The sums are 0.5 + 1.0 = 1.5 and 2.0 + 0.5 = 2.5. The largest sum counts, not the longest
  // active time plus the largest bound, which would be 3.0.
  EXPECT_EQ(measure_effect_reference(set, reference(set, "mixed")),
            (EffectReach{2.5f, 2.5f, 0.0f}));
  // An effect without particle entries and a name that is not in the set both give an empty reach.
  EXPECT_EQ(measure_effect_reference(set, reference(set, "plain")), EffectReach{});
  EXPECT_EQ(measure_effect_reference(set, reference(set, "nothing")), EffectReach{});

  // A named effect whose range reaches past the entries measures only what exists.
  set.named.push_back({"beyond", 1, 40});
  // The range begins at entry 1, the one that reaches 2.5, and runs off the end of the list.
  EXPECT_EQ(measure_effect_reference(set, reference(set, "beyond")),
            (EffectReach{2.5f, 2.5f, 0.0f}));
}

TEST(MeasureEffectReference, SoundReferencesPlayASoundOfTheirNameDirectly) {
  EffectSet set;
  set.particles.push_back(testing::particle_with_bound(1.5f));
  set.sounds.push_back(sound("burst"));
  add_named(set, "burst", {particle_entry(0, EmitterLifetimeOnce{2.0f})});
  // The sound and the named effect share a name, so the kind of the reference decides: a sound
  // reference finds the sound first and has no reach, while a particle reference ignores the
  // sound.
  EXPECT_EQ(measure_effect_reference(set, reference(set, "burst", StateEffectKind::kSound)),
            EffectReach{});
  EXPECT_EQ(measure_effect_reference(set, reference(set, "burst")),
            (EffectReach{3.5f, 3.5f, 0.0f}));

  // A sound reference whose name is no sound measures the named effect.
  set.sounds.front().id = "other";
  EXPECT_EQ(measure_effect_reference(set, reference(set, "burst", StateEffectKind::kSound)),
            (EffectReach{3.5f, 3.5f, 0.0f}));
}

TEST(MeasureEffectReference, GuardIsSetByGuardsOfControllerStatesOnly) {
  struct Case {
    std::vector<TriggerGuard> guards;
    float guard;
  };
  // A guard begins with its key, followed by the index of the entry it belongs to. The cases pin
  // the edges of the controller keys: 63 is below them, 64 and 0xFFFFFFFE are inside, and
  // 0xFFFFFFFF is outside again.
  const Case cases[] = {
      {{}, 0.0f},
      {{{0, 1, 0}, {32, 1, 0}, {63, 1, 4}}, 0.0f},            // reactions and their clips
      {{{0xFFFFFFFFu, 1, 0}}, 0.0f},                          // expression-driven emitters
      {{{64, 1, 3}}, 0.25f},                                  // controller 0
      {{{0, 1, 0}, {0xFFFFFFFEu, 1, 0}}, 0.25f},              // the last controller key
      {{{64, 0, 0}, {64, 2, 0}, {0xFFFFFFFFu, 1, 0}}, 0.0f},  // other entries
  };
  for (const Case& c : cases) {
    EffectSet set;
    set.particles.push_back(testing::particle_with_bound(1.0f));
    // This entry and the one added after "burst" are neighbours, which makes the effect exactly
    // entry 1. Guards on entries 0 and 2 must then leave its guard at 0.
    set.emitters.push_back(particle_entry(0, EmitterLifetimeOnce{1.0f}));
    add_named(set, "burst", {particle_entry(0, EmitterLifetimeOnce{1.0f})});
    set.emitters.push_back(particle_entry(0, EmitterLifetimeOnce{1.0f}));
    set.trigger_guards = c.guards;
    EXPECT_EQ(measure_effect_reference(set, reference(set, "burst")).guard, c.guard)
        << c.guards.size() << " guards";
  }
}

// Expected keys worked out by hand from the mixing steps with Python's integers.
TEST(EventKey, MixesSeedWordsAndExtra) {
  struct Case {
    std::uint64_t seed;
    std::uint32_t kind;
    std::uint32_t index;
    std::uint32_t extra;
    std::uint64_t key;
  };
  // The two rows with seed 0x123456789abcdef0 differ only in the extra word, and the last row
  // drives the mixing with the largest seed, index and extra.
  const Case cases[] = {
      {0, 0, 0, 0, 0x37b49e8e09628f6eULL},
      {1, 1, 0, 0, 0xc800272010f21d12ULL},
      {0x123456789abcdef0ULL, 2, 7, 0, 0x0855d03d57d64d5fULL},
      {0x123456789abcdef0ULL, 2, 7, 9, 0xfc71bb3fc56c1ebfULL},
      {0xffffffffffffffffULL, 255, 0xffffffffu, 0xffffffffu, 0x07614acf3964e117ULL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(event_key(c.seed, c.kind, c.index, c.extra), c.key) << std::hex << c.seed;
  }
  // Only the low 8 bits of the kind count.
  EXPECT_EQ(event_key(5, 0x101, 3, 0), event_key(5, 0x01, 3, 0));
  // 0xFFFFFF02 is cut to 0x02, so kinds that differ only above the low byte share a key. Kinds
  // meant to be distinct must differ within 0 to 255.
  EXPECT_EQ(event_key(5, 0xFFFFFF02u, 3, 4), event_key(5, 0x02, 3, 4));
  EXPECT_NE(event_key(5, 0x01, 3, 0), event_key(5, 0x02, 3, 0));
  EXPECT_NE(event_key(5, 0x01, 3, 0), event_key(5, 0x01, 3, 1));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
