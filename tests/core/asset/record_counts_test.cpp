/*
 * Pins the sizes and offsets that count_wearer_record works out for a bundle. Small helpers build
 * bundles that have only the parts a case needs, and the expected numbers are written as sums so
 * that each part can be recognised. Early tests isolate one part, such as reactions or effects;
 * the two large ones combine parts and compare the whole WearerRecordSizing, which also fixes the
 * order in which time slots and values follow one another.
 */
#include "asset/record_counts.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/asset/bone_channel_fixtures.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::animation_of;
using testing::model_of;

// A bundle of `kind` whose expressions use `variables` per-wearer variables.
CosmeticBundle bundle_of(BundleKind kind, std::size_t variables = 0) {
  // The names v0, v1 and so on are distinct, so the table ends up with exactly the requested
  // number of variables.
  CosmeticBundle bundle;
  bundle.kind = kind;
  for (std::size_t v = 0; v < variables; ++v) {
    bundle.molang.intern(MolangNameTable::kVariables, "v" + std::to_string(v));
  }
  return bundle;
}

// The parts of an effect set that take time slots.
struct EffectShape {
  std::size_t particles = 0;
  std::size_t named = 0;
  std::size_t entries = 0;
  bool first_links_particle = false;  // the first entry plays a particle effect
  std::vector<EffectInstanceSpan> instance_layout = {};
  std::uint8_t clip_count = 0;
  std::size_t guards = 0;
  bool guards_overflow = false;
};

EffectSet effects_of(const EffectShape& shape) {
  EffectSet set;
  set.particles.resize(shape.particles);
  set.named.resize(shape.named);
  set.emitters.resize(shape.entries);
  // A linked particle needs at least one entry: at() throws on an empty emitter list.
  if (shape.first_links_particle) set.emitters.at(0).has_particle = 1;
  set.instance_layout = shape.instance_layout;
  set.clip_count = shape.clip_count;
  set.trigger_guards.resize(shape.guards);
  set.guards_overflow = shape.guards_overflow;
  return set;
}

// Appends one event, either a timeline script or a sound. The two are counted apart: a script sets
// script_flag, while other events set event_flag and take a time slot of their own.
Animation with_events(Animation animation, bool script) {
  AnimationEvent event;
  if (script) {
    event.payload = TimelineScriptEvent{};
  } else {
    event.payload = SoundEffectEvent{"pop"};
  }
  animation.events.push_back(std::move(event));
  return animation;
}

// The first state stays empty and the second holds the animations, so a count that looked only at
// the first state would come out as zero.
ControllerDef controller_with_widest_state(std::size_t animations) {
  ControllerDef controller;
  controller.states.resize(2);
  controller.states[1].animations.resize(animations);
  return controller;
}

// What a reaction does: play animation 0, set colorway 0, change the wearer's speed; on its
// signal's start, or while the signal holds.
struct ReactionShape {
  bool speed = false;
  bool plays = false;
  bool palette = false;
  bool held = false;
};

// Fields not asked for keep their defaults. Animation 0 and colorway 0 are real choices, different
// from leaving play or colorway unset.
CosmeticReaction reaction_of(const ReactionShape& shape) {
  CosmeticReaction reaction;
  if (shape.speed) reaction.speed = 2.0f;
  if (shape.plays) reaction.play = 0;
  if (shape.palette) reaction.colorway = 0;
  if (shape.held) reaction.on = kReactionWhile;
  return reaction;
}

// Shared by the reaction tests. Of these four, the two that are not held count as one-shots; the
// held ones do not.
const CosmeticReaction kPlays = reaction_of({.plays = true});
const CosmeticReaction kPalette = reaction_of({.palette = true});
const CosmeticReaction kHeld = reaction_of({.plays = true, .held = true});
const CosmeticReaction kSpeed = reaction_of({.speed = true, .held = true});

// Five variables are present throughout, so a bundle that takes no slots still differs from an
// empty sizing. A pet without settings sizes like an item; with them it takes one time slot and 17
// values. An emote takes one time slot and 12 values by its kind alone.
TEST(CountWearerRecord, EmptyBundlesOfEachKind) {
  struct Case {
    BundleKind kind;
    bool pet_settings;
    WearerRecordSizing expected;
  };
  WearerRecordSizing item;
  item.counts.variables = 5;
  // The offsets are running ends. A pet leaves after_emote at 0 and moves only after_emote_or_pet
  // to 1, whereas an emote moves both.
  WearerRecordSizing pet = item;
  pet.pet_flag = pet.pet_time_flag = 1;
  pet.after_emote_or_pet = 1;
  pet.values_w = 17;
  pet.counts.time_slots = 1;
  pet.counts.value_slots = 17;
  WearerRecordSizing emote = item;
  emote.emote_flag = emote.emote_time_flag = 1;
  emote.after_emote = emote.after_emote_or_pet = 1;
  emote.emote_values_end = emote.values_w = 12;
  emote.counts.time_slots = 1;
  emote.counts.value_slots = 12;
  const std::vector<Case> cases = {
      {BundleKind::item, false, item},   {BundleKind::effect, false, item},
      {BundleKind::pet, false, item},    {BundleKind::pet, true, pet},
      {BundleKind::emote, false, emote},
  };
  for (const Case& c : cases) {
    CosmeticBundle bundle = bundle_of(c.kind, 5);
    if (c.pet_settings) bundle.pet.emplace();
    EXPECT_EQ(count_wearer_record(bundle), c.expected)
        << static_cast<int>(c.kind) << " " << c.pet_settings;
  }
}

// With r reactions, capped at 32, reaction_values is 6 * r, plus 2 if a counted one changes speed;
// its end lies 3 further, and values_n is 5 * r + 5. Ten starts give 60, 63 and 55; the mixed list
// of four gives 26, 29 and 25. One-shots have their own cap of 8, so ten starts already reach it.
TEST(CountWearerRecord, CountsAtMostThirtyTwoReactions) {
  struct Case {
    std::string what;
    std::vector<CosmeticReaction> reactions;
    std::uint64_t one_shots, o, o_end, n;
  };
  // Thirty-two held reactions fill the limit, so the speed change behind them must not add its 2
  // values: the offset stays at 6 * 32 = 192.
  std::vector<CosmeticReaction> speed_late(32, kHeld);
  speed_late.push_back(kSpeed);  // the 33rd does not count
  const std::vector<Case> cases = {
      {"forty starts", std::vector<CosmeticReaction>(40, kPlays), 8, 192, 195, 165},
      {"ten starts", std::vector<CosmeticReaction>(10, kPlays), 8, 60, 63, 55},
      {"palettes count, while reactions do not", {kPalette, kHeld, kHeld, kSpeed}, 1, 26, 29, 25},
      {"speed beyond the 32nd", speed_late, 0, 192, 195, 165},
      {"one speed", {kSpeed}, 0, 8, 11, 10},
  };
  for (const Case& c : cases) {
    CosmeticBundle bundle = bundle_of(BundleKind::item);
    bundle.reactions = c.reactions;
    const WearerRecordSizing sizing = count_wearer_record(bundle);
    EXPECT_EQ(sizing.counts.one_shots, c.one_shots) << c.what;
    EXPECT_EQ(sizing.reaction_values, c.o) << c.what;
    EXPECT_EQ(sizing.reaction_values_end, c.o_end) << c.what;
    EXPECT_EQ(sizing.values_n, c.n) << c.what;
    EXPECT_EQ(sizing.counts.value_slots, c.o_end + c.n) << c.what;
  }
}

// A slot's stored point count is brought into the range 1 to 64: 0 becomes 1, 200 becomes 64 and 7
// stays. The lists may be shorter than the keys; a slot without a count takes 64, and one without
// a gate entry counts as ungated.
TEST(CountWearerRecord, EffectSlotsAndTheirRings) {
  CosmeticBundle bundle = bundle_of(BundleKind::item);
  bundle.effects.anchor_keys.resize(4);
  bundle.effects.anchor_points = {0, 200, 7};
  bundle.effects.anchor_flags = {1, 0, 0, 1};
  bundle.effects.anchor_gated = {0, 1};
  const WearerRecordSizing sizing = count_wearer_record(bundle);
  EXPECT_EQ(sizing.counts.effect_slots, 4u);
  EXPECT_EQ(sizing.counts.ring_points, 1u + 64 + 7 + 64);  // the fourth slot stores no count
  // Block a sums the rings of the flagged slots, the first and fourth; block b sums those of the
  // gated ones, here the second alone.
  EXPECT_EQ(sizing.counts.effect_block_a, 1u + 64);
  EXPECT_EQ(sizing.counts.effect_block_b, 64u);
  EXPECT_EQ(sizing.effect_time_slots, 0u);  // slots alone need no effect time
}

// Any named effect, particle or entry brings one shared slot, and an entry normally adds six: two
// entries give 6 * 2 + 1 = 13. An instance layout replaces that count only when it has one span
// per entry, so the single span for two entries falls back to 13. Clips add two slots apiece, up
// to 32 clips, when an entry links a particle. Guards add one apiece, and an overflow is reported
// as the largest 64-bit number.
TEST(CountWearerRecord, EffectTimeSlots) {
  struct Case {
    std::string what;
    EffectShape effects;
    std::uint64_t time_slots;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, 0},
      {"a named effect alone", {.named = 1}, 1},
      {"a particle effect alone", {.particles = 2}, 1},
      {"six per entry", {.named = 1, .entries = 2}, 13},
      {"the last timer", {.entries = 2, .instance_layout = {{0, 1}, {3, 2}}}, 3 + 6 + 1},
      {"a timer table of another length", {.entries = 2, .instance_layout = {{4, 4}}}, 13},
      {"two per clip of linked particles",
       {.entries = 1, .first_links_particle = true, .clip_count = 5},
       6 + 10 + 1},
      {"at most 32 clips",
       {.entries = 1, .first_links_particle = true, .clip_count = 40},
       6 + 64 + 1},
      {"clips only with a link", {.entries = 1, .clip_count = 5}, 7},
      {"guards", {.entries = 1, .guards = 4}, 11},
      {"guards past their bound", {.entries = 1, .guards_overflow = true}, UINT64_MAX},
  };
  for (const Case& c : cases) {
    CosmeticBundle bundle = bundle_of(BundleKind::item);
    bundle.effects = effects_of(c.effects);
    const WearerRecordSizing sizing = count_wearer_record(bundle);
    EXPECT_EQ(sizing.effect_time_slots, c.time_slots) << c.what;
    // Nothing else in these bundles needs time, so the total equals the effect part, the overflow
    // marker included.
    EXPECT_EQ(sizing.counts.time_slots, c.time_slots) << c.what;
  }
}

// The time slots run in a fixed order: effects take 0 to 6, the script 7, the emote 8, the
// controller 9 and events 10, for a total of 11. A part that is absent takes no slot and moves the
// later ones down, as the second half shows.
TEST(CountWearerRecord, TimeSlotsFollowOneAnother) {
  CosmeticBundle bundle = bundle_of(BundleKind::emote, 2);
  bundle.animations = {with_events(animation_of({{"a", "r"}}), true),
                       with_events(animation_of({{"b", "rps"}}), false)};
  bundle.controllers.controllers = {controller_with_widest_state(3),
                                    controller_with_widest_state(1)};
  bundle.controllers.own_clocks = true;
  bundle.reactions = {reaction_of({.speed = true, .plays = true})};
  bundle.effects.emitters.resize(1);

  WearerRecordSizing expected;
  expected.script_flag = 1;
  expected.effect_time_slots = 7;
  expected.emote_flag = expected.emote_time_flag = 1;
  expected.reaction_values = 8;
  expected.reaction_values_end = 11;
  expected.after_scripts = 8;
  // The reaction values end at 11 and the emote's 12 follow them.
  expected.emote_values_end = 23;
  expected.after_emote = 9;
  expected.controller_flag = 1;
  expected.after_emote_or_pet = 9;
  expected.event_flag = 1;
  expected.event_time_slot = 10;
  expected.values_w = 23;
  expected.values_o = 5;
  expected.values_n = 10;
  // Sized for the widest state of any controller: 10 * 2 controllers * 3 animations. The clock
  // values below use the same product with 2 in place of 10, and the 4 controller slots are 2 for
  // each controller.
  expected.values_c = 60;
  expected.values_v = 12;
  expected.counts = {.variables = 2,
                     .controller_slots = 4,
                     .one_shots = 1,
                     .time_slots = 11,
                     .value_slots = 23 + 5 + 10 + 60 + 12,
                     .flag_bits = 6};
  // No model: the emote's channels are those the player model binds ("a" and "b" are not
  // player bones, so none).
  EXPECT_EQ(count_wearer_record(bundle), expected);

  // Without a controller flag there is no controller slot and no clock.
  bundle.controllers.own_clocks = false;
  // The event slot moves from 10 to 9 because the controller no longer takes one.
  WearerRecordSizing no_clock = count_wearer_record(bundle);
  EXPECT_EQ(no_clock.controller_flag, 0u);
  EXPECT_EQ(no_clock.event_time_slot, 9u);
  EXPECT_EQ(no_clock.values_v, 0u);
  // Delta time takes the controller slot but keeps no clocks.
  bundle.controllers.uses_delta_time = true;
  EXPECT_EQ(count_wearer_record(bundle).controller_flag, 1u);
  EXPECT_EQ(count_wearer_record(bundle).values_v, 0u);
}

// The pet counterpart of the emote test, with particle events in place of scripts. Effects take
// time slots 0 to 19, the pet 20, the controller 21 and events 22. Here the controller slot and
// its clock values come from uses_anim_time_update, with own_clocks left unset.
TEST(CountWearerRecord, APetWithEffectsReactionsAndAController) {
  Animation wag = animation_of({{"tail", "rp"}, {"ear", "s"}});
  wag.events.push_back({ParticleEffectEvent{"hearts", "", ""}, "0", 0.0f});
  CosmeticBundle bundle = bundle_of(BundleKind::pet, 4);
  bundle.animations = {wag, animation_of({{"tail", "r"}})};
  bundle.controllers.controllers = {controller_with_widest_state(2)};
  bundle.controllers.uses_anim_time_update = true;
  // Two reactions, but one one-shot: the speed change is held and only the other starts something.
  bundle.reactions = {kSpeed, kPlays};
  bundle.model = model_of({"body", "tail", "ear"});
  bundle.pet.emplace();
  bundle.effects = effects_of(
      {.particles = 1, .entries = 2, .first_links_particle = true, .clip_count = 3, .guards = 1});
  bundle.effects.anchor_keys.resize(1);

  WearerRecordSizing expected;
  expected.effect_time_slots = 12 + 6 + 1 + 1;  // two entries, three clips, a guard, and one
  expected.after_scripts = 20;                  // no script
  expected.pet_flag = expected.pet_time_flag = 1;
  expected.after_emote = 20;
  expected.after_emote_or_pet = 21;
  expected.controller_flag = 1;
  expected.event_flag = 1;
  expected.event_time_slot = 22;
  expected.reaction_values = 6 * 2 + 2;
  expected.reaction_values_end = 17;
  expected.emote_values_end = 17;
  // The 17 reaction values come first, then the pet's own 17.
  expected.values_w = 17 + 17;
  expected.values_o = 5;
  expected.values_n = 5 * 2 + 5;
  expected.values_c = 10 * 1 * 2;
  expected.values_v = 2 * 1 * 2;
  expected.counts = {.variables = 4,
                     .controller_slots = 2,
                     .one_shots = 1,
                     .time_slots = 23,
                     .value_slots = 34 + 5 + 15 + 20 + 4,
                     .flag_bits = 9,
                     .effect_slots = 1,
                     .ring_points = 64,
                     .channel_entries = 3};  // tail r and p (once for both), ear s
  EXPECT_EQ(count_wearer_record(bundle), expected);
}

// Twenty links size like sixteen, 6 * 16 + 13 = 109, for a total of 17 + 109 = 126 values.
TEST(CountWearerRecord, SpringLinksTakeSixValuesEachAndOneHeader) {
  struct Case {
    std::size_t links;
    std::uint64_t values;
  };
  // At most 16 links swing; a bundle without links keeps no header either.
  const std::vector<Case> cases = {{0, 0}, {1, 6 + 13}, {16, 96 + 13}, {20, 96 + 13}};
  for (const Case& c : cases) {
    CosmeticBundle bundle = bundle_of(BundleKind::pet);
    bundle.pet.emplace();
    bundle.spring_bones.resize(c.links);
    const WearerRecordSizing sizing = count_wearer_record(bundle);
    EXPECT_EQ(sizing.values_s, c.values) << c.links;
    EXPECT_EQ(sizing.counts.value_slots, 17 + c.values) << c.links;  // behind the pet's values
    EXPECT_EQ(sizing.values_w, 17u) << c.links;
  }
}

TEST(CountWearerRecord, ChannelEntriesOfTheModel) {
  CosmeticBundle bundle = bundle_of(BundleKind::pet);
  bundle.animations = {
      animation_of({{"tail", "r"}, {"nothing", "rps"}}),
      animation_of({{"tail", "r"}, {"HEAD", "ps"}}),  // "HEAD" binds to "head" through the rig
  };
  bundle.model = model_of({"root", "tail", "head"});
  const WearerRecordSizing sizing = count_wearer_record(bundle);
  // Rotation of bone 1 once, position and scale of bone 2.
  EXPECT_EQ(sizing.counts.channel_entries, 3u);
  // Flag bits are three for each bone that an animation lists, whether it binds or not: two
  // animations with two bones each give 4 * 3 = 12, "nothing" included.
  EXPECT_EQ(sizing.counts.flag_bits, 12u);
  // A pet without a model has no bones to bind to, so no entries remain.
  bundle.model.reset();
  EXPECT_EQ(count_wearer_record(bundle).counts.channel_entries, 0u);
}

// The result is the larger of the two counts, 4, and not their sum of 7.
TEST(CountWearerRecord, EmoteChannelsCoverThePlayerAndTheAttachedBones) {
  CosmeticBundle bundle = bundle_of(BundleKind::emote);
  bundle.model = model_of({"bow", "ribbon"});
  // Naming the player's head as parent attaches the bow to the player; the ribbon follows as a
  // child of the bow, which is bone 0.
  bundle.model->bones[0].parent_name = "head";
  bundle.model->bones[1].parent = 0;
  bundle.animations = {animation_of({{"head", "r"}, {"ribbon", "rp"}, {"bow", "s"}})};
  // Own model: ribbon r, p and bow s (3). Player: head r (1), plus the attached ribbon r, p and
  // bow s beyond the player's bones (3).
  EXPECT_EQ(count_wearer_record(bundle).counts.channel_entries, 4u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
