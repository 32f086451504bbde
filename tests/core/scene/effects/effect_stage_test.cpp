#include "scene/effects/effect_stage.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/effects/effect_set_builder.hpp"
#include "effects/engine/effect_guard_place.hpp"
#include "scene/record/scene_slots.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::add_named;
using testing::particle_entry;
using testing::particle_with_bound;
using testing::state_effect;

TEST(EffectMotion, FollowsTheLowerOfTheTwoLevels) {
  using M = MotionLevel;
  const struct {
    M scene, wearer;
    bool emit, full;
  } cases[] = {{M::full, M::full, true, true},      {M::full, M::reduced, true, false},
               {M::reduced, M::full, true, false},  {M::reduced, M::reduced, true, false},
               {M::still, M::full, false, false},   {M::full, M::still, false, false},
               {M::reduced, M::still, false, false}};
  for (const auto& c : cases) {
    const EffectMotion motion = effect_motion(c.scene, c.wearer);
    EXPECT_EQ(motion.emit, c.emit);
    EXPECT_EQ(motion.full, c.full);
  }
}

TEST(StateEffectRoom, AddsTheEmittersLimitsToTheControllersReservedSlots) {
  EffectSet set;
  set.particles.push_back(particle_with_bound(1.0f));
  for (int i = 0; i < 3; ++i) set.emitters.push_back(particle_entry(0, EmitterLifetimeOnce{1.0f}));
  // Without a limit per emitter each takes two: far below the least room.
  EXPECT_EQ(state_effect_room(set), 64u);
  set.instance_caps = {10, 20, 40};
  // Keys 64 and 65 reserve slots for controllers 0 and 1; the others are not controllers'.
  set.trigger_guards = {{3, 0, 0}, {64, 0, 1}, {65, 1, 0}, {0xFFFFFFFFu, 2, 0}};
  EXPECT_EQ(state_effect_room(set), 72u);
}

TEST(AdmitStateEffects, KeepsTheNewAndForcedThenFillsTheEmittersLimitsYoungestFirst) {
  EffectSet set;
  set.particles.push_back(particle_with_bound(1.0f));
  set.sounds.push_back(testing::sound("bell"));
  add_named(set, "puff", {particle_entry(0, EmitterLifetimeOnce{1.0f})});
  add_named(set, "ring", {testing::sound_entry(0)});
  EffectEntry placed = particle_entry(0, EmitterLifetimeOnce{1.0f});
  placed.locator = AnchorKey::model_locator(0);
  add_named(set, "placed", {placed});
  set.instance_caps = {2, 2, 2};
  const StateEffect puff = state_effect(set, "puff");
  const StateEffect bell = state_effect(set, "bell", StateEffectKind::kSound);
  const StateEffect on_locator = state_effect(set, "placed");
  const StateEffect nothing = state_effect(set, "missing");

  std::vector<LiveStateEffect> live;
  live.push_back({&puff, 0, 0, 0.5f, false});   // third youngest puff: no room left
  live.push_back({&puff, 0, 1, 0.2f, false});   // admitted
  live.push_back({&puff, 0, 2, 9.0f, true});    // forced
  live.push_back({&bell, 0, 3, 0.1f, false});   // a sound is never admitted by room
  live.push_back({&puff, 0, 4, -1.0f, false});  // just started: kept, takes no room
  live.push_back({&on_locator, 0, 5, 0.1f, false});
  live.push_back({&nothing, 0, 6, 0.1f, false});
  live.push_back({&puff, 0, 7, 0.3f, false});  // admitted
  const std::size_t kept = admit_state_effects(set, live);
  std::vector<std::int32_t> states;
  for (std::size_t i = 0; i < kept; ++i) states.push_back(live[i].state);
  EXPECT_EQ(states, (std::vector<std::int32_t>{4, 1, 7, 2}));
}

// Which of several older instances stay, youngest first; `live` is reordered.
std::vector<std::int32_t> kept_states(const EffectSet& set, std::vector<LiveStateEffect> live) {
  const std::size_t kept = admit_state_effects(set, live);
  std::vector<std::int32_t> states;
  for (std::size_t i = 0; i < kept; ++i) states.push_back(live[i].state);
  return states;
}

TEST(AdmitStateEffects, AReservedSlotGoesToTheFirstInstanceOfItsControllerAtItsPlace) {
  EffectSet set;
  set.locators = {"tip"};
  set.particles.push_back(particle_with_bound(1.0f));
  // Standing at a locator of its own, the emitter admits nothing by room: only reserved slots.
  EffectEntry placed = particle_entry(0, EmitterLifetimeOnce{1.0f});
  placed.locator = AnchorKey::model_locator(0);
  add_named(set, "spark", {placed});
  set.instance_caps = {2};
  const StateEffect at_own_place = state_effect(set, "spark");
  const StateEffect at_head = state_effect(set, "spark", StateEffectKind::kParticle, "head");
  // Controller 1 reserves a slot for the emitter at its own locator, controller 2 one at the
  // head.
  set.trigger_guards = {{65, 0, place_guard_sub(set, 0, at_own_place.target.place)},
                        {66, 0, place_guard_sub(set, 0, at_head.target.place)}};
  ASSERT_NE(set.trigger_guards[0].sub, set.trigger_guards[1].sub);

  const std::vector<LiveStateEffect> live = {
      {&at_own_place, 1, 0, 0.4f, false},  // second of controller 1: the slot is taken
      {&at_own_place, 1, 1, 0.2f, false},  // claims controller 1's slot
      {&at_own_place, 0, 2, 0.1f, false},  // controller 0 reserved nothing
      {&at_head, 1, 3, 0.1f, false},       // controller 1 reserved nothing at the head
      {&at_head, 2, 4, 0.3f, false},       // claims controller 2's slot
      {&at_own_place, 2, 5, 0.1f, false},  // controller 2's slot is at the head
  };
  EXPECT_EQ(kept_states(set, live), (std::vector<std::int32_t>{1, 4}));
}

TEST(AdmitStateEffects, AnEmitterTakesOnlyInstancesWhatItStartedCanStillShow) {
  EffectSet set;
  set.particles.push_back(particle_with_bound(1.0f));
  // Runs once for 0.5 s of particles living 1 s: it shows up to 1.5 s after the start.
  add_named(set, "once", {particle_entry(0, EmitterLifetimeOnce{0.5f})});
  add_named(set, "looping", {particle_entry(0, EmitterLifetimeLooping{0.5f, 0.0f})});
  // The second of two: only a designated instance comes here.
  add_named(
      set, "pair",
      {particle_entry(0, EmitterLifetimeOnce{9.0f}), particle_entry(0, EmitterLifetimeOnce{0.5f})});
  set.instance_caps = {8, 8, 8, 8};
  const StateEffect once = state_effect(set, "once");
  const StateEffect looping = state_effect(set, "looping");
  const StateEffect pair = state_effect(set, "pair");

  const struct {
    const StateEffect* effect;
    float age;
    std::uint16_t has_entry, entry;
    bool kept;
  } cases[] = {
      {&once, 1.4f, 0, 0, true},     {&once, 1.5f, 0, 0, true},  {&once, 1.6f, 0, 0, false},
      {&looping, 50.0f, 0, 0, true},  // a looping emitter never ends by itself
      {&pair, 5.0f, 0, 0, true},      // the first of the pair still shows
      {&pair, 5.0f, 1, 3, false},     // but the designated second does not
      {&pair, 1.0f, 1, 3, true},     {&pair, 1.0f, 1, 0, false},  // a designated emitter outside
                                                                  // the named range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.effect->effect << " at " << c.age << " entry "
                                      << c.has_entry << "/" << c.entry);
    const std::vector<LiveStateEffect> live = {
        {c.effect, 0, 0, c.age, false, c.has_entry, c.entry}};
    EXPECT_EQ(kept_states(set, live).size(), c.kept ? 1u : 0u);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
