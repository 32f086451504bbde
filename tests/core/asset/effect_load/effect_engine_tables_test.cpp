/*
 * Checks the tables that the effect engine reads, as computed from a bundle's effects, animations,
 * controllers and reactions: clip slot counts, trigger guards, instance layouts, and how long the
 * effects of clips and states last. The tests build effect sets by hand and, where states matter,
 * load controllers from JSON against three fixed clips, then compare the results with numbers
 * worked out in advance. Entries refer to each other by index, so the order in which effects,
 * clips and states are added decides what a test must expect.
 */
#include "asset/effect_load/effect_engine_tables.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "asset/record_counts.hpp"
#include "core/controller/controller_test_support.hpp"
#include "core/effects/effect_set_builder.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::add_named;
using testing::ControllerAsset;
using testing::load_controller_asset;
using testing::particle_entry;
using testing::particle_with_bound;

constexpr std::uint32_t kAllOnes32 = std::numeric_limits<std::uint32_t>::max();

// "fx" fires the named effect "burst", "plain" fires nothing.
constexpr std::string_view kAnimations = R"j({"animations":{
  "fx":{"animation_length":1,"particle_effects":{"0":{"effect":"burst"}}},
  "fx2":{"animation_length":1,"sound_effects":{"0.5":{"effect":"burst"}}},
  "plain":{"animation_length":1}}})j";

// Loads one controller, "ctl", together with kAnimations, so clip indices are fixed for its
// callers: 0 is "fx", 1 is "fx2" and 2 is "plain".
ControllerAsset controllers(const std::string& states, const std::string& initial = "a") {
  return load_controller_asset(kAnimations,
                               R"j({"animation_controllers":{"ctl":{"initial_state":")j" + initial +
                                   R"j(","states":)j" + states + "}}}");
}

// "burst": one instant particle entry living 1 s, at attach point 0.
EffectSet burst_set() {
  EffectSet set;
  set.particles.push_back(particle_with_bound(1.0f));
  // The emitter is active for 0.5 s and its particles live 1 s; together they make the 1.5 s of
  // reach and span expected further down.
  add_named(set, "burst", {particle_entry(0, EmitterLifetimeOnce{0.5f})});
  return set;
}

CosmeticReaction reaction(std::optional<std::uint16_t> effect, std::optional<std::uint16_t> play,
                          std::uint8_t on, std::uint8_t signal) {
  CosmeticReaction made;
  made.effect = effect;
  made.play = play;
  made.on = on;
  made.signal = signal;
  return made;
}

// The heaviest path of states is added to the slots of the reactions. With one "fx" state, two
// while reactions and three start reactions that is 1 + 2 * 1 + 3 * 2 = 9. Of 17 start reactions
// eight count, which makes 16, and the expected 17 has one more although state "a" plays nothing.
// One state clip and 32 while reactions would make 33, which is cut to 32.
TEST(CountEffectClips, HeaviestStateWalksPlusReactions) {
  struct Case {
    std::string what;
    std::string states;
    std::size_t while_reactions;
    std::size_t start_reactions;
    std::uint8_t expected;
  };
  const std::vector<Case> cases = {
      {"two effect clips, then one", R"j({"a":{"animations":["fx","fx2"],"transitions":[{"b":"1"}]},
         "b":{"animations":["fx","plain"]}})j",
       0, 0, 3},
      {"two states leading to each other walk five states",
       R"j({"a":{"animations":["fx"],"transitions":[{"b":"1"}]},
         "b":{"animations":["fx"],"transitions":[{"a":"1"}]}})j",
       0, 0, 5},
      {"a state nothing reaches", R"j({"a":{"animations":["plain"]},"b":{"animations":["fx"]}})j",
       0, 0, 1},
      {"reactions: while ones once, start ones twice", R"j({"a":{"animations":["fx"]}})j", 2, 3, 9},
      {"at most eight start reactions count", R"j({"a":{}})j", 0, 17, 17},
      {"never above 32", R"j({"a":{"animations":["fx"]}})j", 32, 0, 32},
  };
  for (const Case& c : cases) {
    const ControllerAsset asset = controllers(c.states);
    ASSERT_TRUE(asset.issues.empty()) << c.what;
    std::vector<CosmeticReaction> reactions;
    for (std::size_t i = 0; i < c.while_reactions; ++i) {
      // Clip 0 fires the effect from a particle event and clip 1, used for the start reactions,
      // from a sound event, so both kinds of reaction play an effect clip.
      reactions.push_back(reaction(std::nullopt, 0, kReactionWhile, 0));
    }
    for (std::size_t i = 0; i < c.start_reactions; ++i) {
      reactions.push_back(reaction(std::nullopt, 1, kReactionOnStart, kReactionSignalEquip));
    }
    EXPECT_EQ(count_effect_clips(burst_set(), asset.animations, asset.set, reactions), c.expected)
        << c.what;
  }
}

TEST(CountEffectClips, NoEffectClipNoClipSlots) {
  const ControllerAsset asset = controllers(R"j({"a":{"animations":["plain"]}})j");
  EffectSet set = burst_set();
  // Clip 2 is "plain", so neither the state nor this reaction fires anything; the count of 1 comes
  // from "fx" and "fx2" merely being in the bundle.
  const std::vector<CosmeticReaction> reactions = {reaction(std::nullopt, 2, kReactionWhile, 0)};
  EXPECT_EQ(count_effect_clips(set, asset.animations, asset.set, reactions), 1u)
      << "the bundle has effect clips, just not here";
  const std::vector<Animation> plain = {asset.animations[2]};
  EXPECT_EQ(count_effect_clips(set, plain, ControllerSet{}, reactions), 0u);
  // A sound event that names a sound plays it: no effect clip.
  set.sounds.push_back(testing::sound("burst"));
  // This clip is "fx2", which counted as an effect clip in the cases above, where the set had no
  // sound called "burst".
  const std::vector<Animation> sound_only = {asset.animations[1]};
  EXPECT_EQ(count_effect_clips(set, sound_only, ControllerSet{}, {}), 0u);
}

TEST(CollectTriggerGuards, KeysAndSubsOfEverySource) {
  EffectSet set = burst_set();
  set.locators = {"l0", "l1", "l2", "l3", "l4", "tip"};
  set.emitters[0].locator = AnchorKey::model_locator(5);
  add_named(set, "chime", {testing::sound_entry(0)});
  // An emitter of the manifest's array whose lifetime an expression drives, and a manual one.
  EffectEntry driven = particle_entry(0, EmitterLifetimeExpression{});
  EffectEntry manual = driven;
  manual.spawn_mode = SpawnMode::manual;
  // Inserting at the front moves the burst entry from index 0 to 2 and the chime entry from 1 to
  // 3. The named ranges hold indices, so they are written anew, and emitter_end marks the first
  // two entries as the manifest's own array.
  set.emitters.insert(set.emitters.begin(), {driven, manual});
  set.named[0] = {"burst", 2, 3};
  set.named[1] = {"chime", 3, 4};
  set.emitter_end = 2;
  const ControllerAsset asset = controllers(
      R"j({"a":{"particle_effects":[{"effect":"burst","locator":"head"},{"effect":"burst"}],
             "sound_effects":[{"effect":"chime"}]}})j");
  ASSERT_TRUE(asset.issues.empty());
  // The first two reactions start the same effect and must share one guard. The third starts
  // "chime", which has only a sound entry and so adds none.
  const std::vector<CosmeticReaction> reactions = {
      reaction(0, std::nullopt, kReactionOnStart, kReactionSignalEquip),
      reaction(0, 0, kReactionOnStart, kReactionSignalEquip),
      reaction(1, std::nullopt, kReactionOnStart, kReactionSignalEquip)};
  const std::vector<TriggerGuard> guards =
      collect_trigger_guards(set, asset.animations, asset.set, reactions);
  // Guards come sorted by key, then entry, then the last number, with no duplicates. The manual
  // emitter at index 1 has no row. In the state rows the last number is a place: 6 for attach
  // point 2 and 11 for model locator 5.
  const std::vector<TriggerGuard> expected = {
      {kAllOnes32, 0, 0},              // the expression-driven emitter
      {0, 2, 0},                       // the two reactions with the effect
      {1, 2, 0},          {33, 2, 0},  // the first event of the clip the second reaction plays
      {64, 2, 6},                      // the state reference at the head: attach point 2
      {64, 2, 11},                     // without a locator: the entry's model locator 5
  };
  EXPECT_EQ(guards, expected);
}

// A reaction playing a clip of `events` particle events that each fire "wide", a named effect of
// `entries` own particle entries: events * entries distinct guards.
struct WideGuards {
  EffectSet set;
  std::vector<Animation> animations;
  ControllerSet controllers;
  std::vector<CosmeticReaction> reactions;
};

WideGuards wide_guards(std::size_t events, std::size_t entries) {
  WideGuards made;
  made.set.particles.push_back(particle_with_bound(1.0f));
  add_named(made.set, "wide",
            std::vector<EffectEntry>(entries, particle_entry(0, EmitterLifetimeOnce{0.5f})));
  Animation& clip = made.animations.emplace_back();
  clip.animation_length = 1.0f;
  for (std::size_t i = 0; i < events; ++i) {
    // The reference is good only for this pass, since the next emplace_back may move the events.
    AnimationEvent& event = clip.events.emplace_back();
    event.payload = ParticleEffectEvent{"wide", "", "", {}};
    event.time = 0.5f;
  }
  made.reactions.push_back(reaction(std::nullopt, 0, kReactionOnStart, kReactionSignalEquip));
  return made;
}

TEST(FillEffectEngineTables, GuardsBeyondTheBoundOverflowTheRecord) {
  // The cases below are chosen around this bound: 64 * 64 = 4096 guards just reach it and 64 * 65
  // = 4160 pass it. A changed bound stops the build here instead of quietly testing the wrong
  // edge.
  static_assert(kMaxTriggerGuards == 64 * 64);
  struct Case {
    std::size_t events;
    std::size_t entries;
    bool overflow;
  };
  for (const Case& c : {Case{64, 64, false}, Case{64, 65, true}, Case{4000, 4000, true}}) {
    WideGuards bundle = wide_guards(c.events, c.entries);
    fill_effect_engine_tables(bundle.set, bundle.animations, bundle.controllers, bundle.reactions,
                              {});
    EXPECT_EQ(bundle.set.guards_overflow, c.overflow) << c.events << " x " << c.entries;
    CosmeticBundle record_source;
    record_source.effects = bundle.set;
    record_source.animations = bundle.animations;
    const WearerLayoutResult planned =
        plan_wearer_record(count_wearer_record(record_source).counts);
    if (c.overflow) {
      // Past the bound the list is left empty and only the flag tells this apart from a bundle
      // without guards. The planner has to turn the flag into an error, or the record would be
      // sized for no guards at all.
      EXPECT_TRUE(bundle.set.trigger_guards.empty());
      EXPECT_EQ(planned, WearerLayoutResult(WearerLayoutError{WearerLayoutErrorKind::too_many_bytes,
                                                              kWearerRecordBytesOverflow,
                                                              kMaxWearerRecordBytes}));
      continue;
    }
    EXPECT_TRUE(std::holds_alternative<WearerLayoutError>(planned)) << "4096 guards do not fit";
    std::vector<TriggerGuard> expected;
    // The entry is the outer loop because guards are sorted by entry before event: all 64 events
    // of entry 0 come first, then those of entry 1.
    for (std::size_t e = 0; e < c.entries; ++e) {
      for (std::size_t i = 0; i < c.events; ++i) {
        expected.push_back(
            {kPlayGuardKeyFirst, static_cast<std::uint16_t>(e), static_cast<std::uint32_t>(i)});
      }
    }
    EXPECT_EQ(bundle.set.trigger_guards, expected);
  }
}

TEST(FillEffectEngineTables, RepeatedStateReferencesStayUnderTheBound) {
  // Thousands of references to one effect of 64 entries: 64 guards, one pair per entry each.
  EffectSet set = burst_set();
  add_named(set, "wide",
            std::vector<EffectEntry>(64, particle_entry(0, EmitterLifetimeOnce{0.5f})));
  std::string references;
  for (int i = 0; i < 2000; ++i) references += R"j({"effect":"wide"},)j";
  // The last reference has no trailing comma, which closes the JSON list, and names the head,
  // which gives each entry a second place.
  references += R"j({"effect":"wide","locator":"head"})j";
  ControllerAsset asset = controllers(R"j({"a":{"particle_effects":[)j" + references + "]}}");
  ASSERT_TRUE(asset.issues.empty());
  fill_effect_engine_tables(set, asset.animations, asset.set, {}, {});
  EXPECT_FALSE(set.guards_overflow);
  // Guards are counted after merging: 64 entries at two places make 128, far below 4096. The
  // per-reference list is not merged and holds 2001 * 64 = 128064 rows.
  EXPECT_EQ(set.trigger_guards.size(), 2 * 64u);
  EXPECT_EQ(asset.set.state_guards.size(), 2 * 64u);
  EXPECT_EQ(asset.set.state_guard_entries.size(), 2001 * 64u);
}

TEST(FillInstanceTables, EightInstancesAtMostCappedAtTheLiveOnes) {
  EffectSet set;
  // The second number of an estimate, cut to 8, becomes the count, and the third, cut to that
  // count, becomes the cap: {2, 20, 3} gives 8 and 3. Each instance takes three floats here, so
  // the layouts start at 0, 8 * 3 = 24 and 24 + 2 * 3 = 30.
  fill_instance_tables(set, std::vector<InstanceEstimate>{{2, 20, 3}, {2, 2, 2}, {9, 9, 9}});
  ASSERT_EQ(set.instance_layout.size(), 3u);
  EXPECT_EQ(set.instance_layout[0].first_float, 0u);
  EXPECT_EQ(set.instance_layout[0].count, 8u);
  EXPECT_EQ(set.instance_layout[1].first_float, 24u);
  EXPECT_EQ(set.instance_layout[1].count, 2u);
  EXPECT_EQ(set.instance_layout[2].first_float, 30u);
  EXPECT_EQ(set.instance_layout[2].count, 8u);
  EXPECT_EQ(set.instance_caps, (std::vector<std::uint64_t>{3, 2, 8}));
}

TEST(AnimationEffectTable, ReachAndSpanOfWhatTheEventsFire) {
  EffectSet set = burst_set();
  // A looping emitter has no end, so its reach is infinite, while the span still measures one
  // round: 0.5 s active plus 1 s of particle life.
  set.emitters[0].lifetime = EmitterLifetimeLooping{0.5f, 0.0f};
  const ControllerAsset asset = controllers(R"j({"a":{}})j");
  const std::vector<AnimationEffectReach> table = animation_effect_table(set, asset.animations);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].fires, 1);
  EXPECT_EQ(table[0].reach, std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(table[0].span, 1.5f);
  EXPECT_EQ(table[1].fires, 1) << "a sound event naming the effect";
  EXPECT_EQ(table[2].fires, 0);
  EXPECT_EQ(table[2].reach, 0.0f);
}

TEST(FillStateEffectTables, MeasuresAndSharedGuards) {
  EffectSet set = burst_set();
  ControllerAsset asset = controllers(
      R"j({"a":{"particle_effects":[{"effect":"burst"}],"transitions":[{"b":"1"}]},
           "b":{"particle_effects":[{"effect":"burst"},{"effect":"burst","locator":"head"},
                                    {"effect":"none"}]}})j");
  ASSERT_TRUE(asset.issues.empty());
  fill_effect_engine_tables(set, asset.animations, asset.set, {},
                            std::vector<InstanceEstimate>{{2, 2, 2}});
  const ControllerSet& tables = asset.set;
  ASSERT_EQ(tables.state_effect_measures.size(), 1u);
  ASSERT_EQ(tables.state_effect_measures[0].size(), 2u);
  const auto& a = tables.state_effect_measures[0][0];
  const auto& b = tables.state_effect_measures[0][1];
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_FLOAT_EQ(a[0].reach, 1.5f);
  EXPECT_FLOAT_EQ(a[0].span, 1.5f);
  EXPECT_FLOAT_EQ(a[0].guard, 0.25f);
  // first and end are a half-open range in state_guard_entries, numbered on across the states: "a"
  // takes row 0 and "b" goes on at row 1. An unknown effect gets the empty range 3 to 3.
  EXPECT_EQ(a[0].first, 0u);
  EXPECT_EQ(a[0].end, 1u);
  EXPECT_EQ(b[0].first, 1u);
  EXPECT_EQ(b[0].end, 2u);
  EXPECT_EQ(b[1].first, 2u);
  EXPECT_EQ(b[1].end, 3u);
  EXPECT_EQ(b[2].first, 3u) << "naming nothing guards nothing";
  EXPECT_EQ(b[2].end, 3u);
  EXPECT_EQ(b[2].guard, 0.0f);
  // The two references at the entry's own place share one guard; the head has its own.
  EXPECT_EQ(tables.state_guards, (std::vector<StateGuard>{{0, 0, 2}, {0, 0, 6}}));
  // A guard of 0.25 s counted as 5 steps fits a step of 0.05 s.
  EXPECT_EQ(tables.state_guard_steps, (std::vector<std::uint32_t>{5, 5}));
  ASSERT_EQ(tables.state_guard_entries.size(), 3u);
  EXPECT_EQ(tables.state_guard_entries[0].guard, 0u);
  EXPECT_EQ(tables.state_guard_entries[1].guard, 0u);
  EXPECT_EQ(tables.state_guard_entries[2].guard, 1u);
  EXPECT_EQ(tables.state_guard_entries[2].entry, 0u);
  // The flag looks at the loaded clips, not at what the states play.
  EXPECT_TRUE(tables.has_particle_events) << "\"fx\" fires the effect";
  EXPECT_EQ(set.clip_count, 1u) << "no state plays an effect clip";
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
