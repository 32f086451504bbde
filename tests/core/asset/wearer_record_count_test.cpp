/*
 * Checks how the needs of a bundle (its kind, reactions, effects, animations, controllers and
 * model) are turned into the sizes and offsets of one wearer's record. Small builders make
 * animations, controllers and models with only the parts that are counted, and count_wearer_record
 * is compared with totals worked out by hand. Offsets are running sums, so a block that is absent
 * leaves the following offset equal to the one before it, and one that grows moves all that come
 * after. The later tests turn to channel entries, where collect_part_bones merges the bones and
 * channels that several animations touch into one sorted list.
 */
#include "asset/wearer_record_count.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/builtin_models.hpp"

namespace brisklume {
namespace {

// An animation whose bones animate the named channels: "r", "p" and "s" for rotation, position
// and scale.
Animation animation_of(const std::vector<std::pair<std::string, std::string>>& bones) {
  Animation animation;
  for (const auto& [name, channels] : bones) {
    BoneChannels bone;
    bone.name = name;
    // One default element is enough: the expected counts depend on whether a channel list is
    // empty, not on what its elements hold. A letter that is absent leaves its list empty.
    if (channels.find('r') != std::string::npos) bone.rotation.emplace_back();
    if (channels.find('p') != std::string::npos) bone.position.emplace_back();
    if (channels.find('s') != std::string::npos) bone.scale.emplace_back();
    animation.bones.push_back(std::move(bone));
  }
  return animation;
}

// Appends a single event to its own copy of the animation and returns it. A script event raises
// script_flag, which takes a time slot of its own, so the choice of payload decides more than
// event_flag.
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

// The animations go into the second of two states and the first stays empty, so a count that
// looked only at the first state would find a width of 0.
ControllerDef controller_with_widest_state(std::size_t animations) {
  ControllerDef controller;
  controller.states.resize(2);
  controller.states[1].animations.resize(animations);
  return controller;
}

// Bones keep the order of the names, and the tests rely on it: the position of a name is the bone
// index that goes into the channel keys. No parents are set here; a test that needs them adds them
// afterwards.
GeometryModel model_of(const std::vector<std::string>& names, bool cubes = true) {
  GeometryModel model;
  for (const std::string& name : names) {
    ModelBone bone;
    bone.name = name;
    if (cubes) bone.cubes.emplace_back();
    model.bones.push_back(std::move(bone));
  }
  return model;
}

TEST(CountWearerRecord, EmptyBundlesOfEachKind) {
  struct Case {
    BundleKind kind;
    bool pet_settings;
    WearerRecordSizing expected;
  };
  // The item result is the base for the other kinds: variables and effect timers are carried over
  // unchanged, and every offset stays 0 because nothing needs time or value slots.
  WearerRecordSizing item;
  item.counts.variables = 5;
  item.counts.effect_timers = 2;
  WearerRecordSizing pet = item;
  // A pet with settings adds one time slot and 17 value slots. Only after_emote_or_pet moves to 1,
  // since after_emote marks a point before the pet's slot. A pet without settings is expected to
  // equal the plain item.
  pet.pet_flag = pet.pet_time_flag = 1;
  pet.after_emote_or_pet = 1;
  pet.values_w = 17;
  pet.counts.time_slots = 1;
  pet.counts.value_slots = 17;
  WearerRecordSizing emote = item;
  // An emote adds one time slot and 12 value slots. Its slot comes before both after_emote and
  // after_emote_or_pet, so both become 1, and with no pet block values_w equals emote_values_end.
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
    WearerRecordSource source{.kind = c.kind, .variables = 5, .has_pet_settings = c.pet_settings};
    source.effects.effect_timers = 2;
    EXPECT_EQ(count_wearer_record(source), c.expected)
        << static_cast<int>(c.kind) << " " << c.pet_settings;
  }
}

TEST(CountWearerRecord, CountsAtMostThirtyTwoReactions) {
  struct Case {
    std::string what;
    std::vector<ReactionNeeds> reactions;
    // With r reactions counted, o is 6 x r, plus 2 if one of them has a speed; o_end is o + 3 and
    // n is 5 x r + 5. The four reactions of the palette case give 24 + 2 = 26, then 29 and 25.
    // One-shots are the reactions that start an animation or set a palette without
    // while_triggered, at most 8.
    std::uint64_t one_shots, o, o_end, n;
  };
  const ReactionNeeds plays{.plays_animation = true};
  const ReactionNeeds palette{.sets_palette = true};
  const ReactionNeeds held{.plays_animation = true, .while_triggered = true};
  const ReactionNeeds speed{.has_speed = true};
  std::vector<ReactionNeeds> forty(40, plays);
  // The 32 held reactions fill the limit without a single one-shot. If the speed after them were
  // counted, o would be 194 instead of 192.
  std::vector<ReactionNeeds> speed_late(32, held);
  speed_late.push_back(speed);  // the 33rd does not count
  const std::vector<Case> cases = {
      {"forty starts", forty, 8, 192, 195, 165},
      {"ten starts", std::vector<ReactionNeeds>(10, plays), 8, 60, 63, 55},
      {"palettes count, while reactions do not", {palette, held, held, speed}, 1, 26, 29, 25},
      {"speed beyond the 32nd", speed_late, 0, 192, 195, 165},
      {"one speed", {speed}, 0, 8, 11, 10},
  };
  for (const Case& c : cases) {
    const WearerRecordSizing sizing =
        count_wearer_record({.kind = BundleKind::item, .reactions = c.reactions});
    EXPECT_EQ(sizing.counts.one_shots, c.one_shots) << c.what;
    EXPECT_EQ(sizing.reaction_values, c.o) << c.what;
    EXPECT_EQ(sizing.reaction_values_end, c.o_end) << c.what;
    EXPECT_EQ(sizing.values_n, c.n) << c.what;
    EXPECT_EQ(sizing.counts.value_slots, c.o_end + c.n) << c.what;
  }
}

TEST(CountWearerRecord, EffectSlotsAndTheirRings) {
  // A stored ring count is brought into the range 1 to 64: 0 becomes 1, 200 becomes 64 and 7
  // stays. A slot past the end of the list gets the full 64, which makes 136 in all.
  const std::uint16_t stored[] = {0, 200, 7};
  // A flag gives its slot's ring points to the block. Slots 0 and 3 are set here, so block A needs
  // 1 + 64. The second list is shorter than the four slots, and the slots it does not reach count
  // as unset, which leaves only slot 1 with 64.
  const std::uint8_t flags_a[] = {1, 0, 0, 1};
  const std::uint8_t flags_b[] = {0, 1};
  WearerRecordSource source;
  source.effects.effect_slots = 4;
  source.effects.ring_point_counts = stored;
  source.effects.block_a_flags = flags_a;
  source.effects.block_b_flags = flags_b;
  const WearerRecordSizing sizing = count_wearer_record(source);
  EXPECT_EQ(sizing.counts.effect_slots, 4u);
  EXPECT_EQ(sizing.counts.ring_points, 1u + 64 + 7 + 64);  // the fourth slot stores no count
  EXPECT_EQ(sizing.counts.effect_block_a, 1u + 64);
  EXPECT_EQ(sizing.counts.effect_block_b, 64u);
  EXPECT_EQ(sizing.effect_time_slots, 0u);  // slots alone need no effect time
}

TEST(CountWearerRecord, EffectTimeSlots) {
  // The first table has one span for each of the two entries and is used: the last span starts at
  // 3, giving 3 + 6 + 1 = 10. The second has one span for two entries, so it is ignored and the
  // count falls back to six per entry, 2 x 6 + 1 = 13.
  const EffectTimerSpan two[] = {{0, 1}, {3, 2}};
  const EffectTimerSpan one[] = {{4, 4}};
  struct Case {
    std::string what;
    EffectSetCounts effects;
    std::uint64_t time_slots;
  };
  // The final + 1 is a single slot shared by all effects, present as soon as there is an alias, a
  // particle effect or an entry. Each clip of a linked particle takes two slots: 0x105 has the low
  // byte 5 and adds 10, while 40 is cut to 32 and adds 64.
  const std::vector<Case> cases = {
      {"nothing", {}, 0},
      {"an alias alone", {.aliases = 1}, 1},
      {"a particle effect alone", {.particle_effects = 2}, 1},
      {"six per entry", {.named_effects = 1, .entries = 2}, 13},
      {"the last timer", {.entries = 2, .entry_timers = two}, 3 + 6 + 1},
      {"a timer table of another length", {.entries = 2, .entry_timers = one}, 13},
      {"clips of linked particles, low byte, at most 32",
       {.entries = 1, .entry_links_particle = true, .linked_particles = 0x105},
       6 + 10 + 1},
      {"at most 32 clips",
       {.entries = 1, .entry_links_particle = true, .linked_particles = 40},
       6 + 64 + 1},
      {"clips only with a link", {.entries = 1, .linked_particles = 5}, 7},
      {"guards", {.entries = 1, .extra_time_slots = 4}, 11},
  };
  for (const Case& c : cases) {
    const WearerRecordSizing sizing = count_wearer_record({.effects = c.effects});
    EXPECT_EQ(sizing.effect_time_slots, c.time_slots) << c.what;
    EXPECT_EQ(sizing.counts.time_slots, c.time_slots) << c.what;
  }
}

TEST(CountWearerRecord, TimeSlotsFollowOneAnother) {
  // One script event and one sound event: the script takes the time slot after the effects. The
  // two animations have one bone each, and three flag bits per animated bone give the expected 6,
  // although neither bone binds to a model.
  const Animation animations[] = {with_events(animation_of({{"a", "r"}}), true),
                                  with_events(animation_of({{"b", "rps"}}), false)};
  const ControllerDef controllers[] = {controller_with_widest_state(3),
                                       controller_with_widest_state(1)};
  const ReactionNeeds reactions[] = {{.has_speed = true, .plays_animation = true}};
  WearerRecordSource source{.kind = BundleKind::emote,
                            .variables = 2,
                            .reactions = reactions,
                            .animations = animations,
                            .controllers = controllers,
                            .controller_flags = {0, 1, 0}};
  source.effects.entries = 1;

  // Time slots add up in order: 7 for effects, 1 for scripts (8), 1 for the emote (9), 1 for the
  // controller clock (10), and the event slot at index 10 makes 11. Values run 8, 11 and 23, the
  // emote adding 12. With two controllers and a widest state of 3, values_c is 10 x 2 x 3 and
  // values_v 2 x 2 x 3.
  WearerRecordSizing expected;
  expected.script_flag = 1;
  expected.effect_time_slots = 7;
  expected.emote_flag = expected.emote_time_flag = 1;
  expected.reaction_values = 8;
  expected.reaction_values_end = 11;
  expected.after_scripts = 8;
  expected.emote_values_end = 23;
  expected.after_emote = 9;
  expected.controller_flag = 1;
  expected.after_emote_or_pet = 9;
  expected.event_flag = 1;
  expected.event_time_slot = 10;
  expected.values_w = 23;
  expected.values_o = 5;
  expected.values_n = 10;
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
  EXPECT_EQ(count_wearer_record(source), expected);

  // The third flag counts only as 1, and the clocks only with one of the first two flags.
  source.controller_flags = {0, 0, 2};
  // Without the controller clock the event slot moves down from 10 to 9, and the values_v block
  // disappears.
  WearerRecordSizing no_clock = count_wearer_record(source);
  EXPECT_EQ(no_clock.controller_flag, 0u);
  EXPECT_EQ(no_clock.event_time_slot, 9u);
  EXPECT_EQ(no_clock.values_v, 0u);
  source.controller_flags = {0, 0, 1};
  EXPECT_EQ(count_wearer_record(source).controller_flag, 1u);
  EXPECT_EQ(count_wearer_record(source).values_v, 0u);
}

TEST(CountWearerRecord, APetWithEffectsReactionsAndAController) {
  // A particle event alone is enough for event_flag while script_flag stays 0. The tail's rotation
  // appears in both animations, so the merged channel entries are fewer than the channels listed.
  Animation wag = animation_of({{"tail", "rp"}, {"ear", "s"}});
  wag.events.push_back({ParticleEffectEvent{"hearts", "", ""}, "0", 0.0f});
  const Animation animations[] = {wag, animation_of({{"tail", "r"}})};
  const ControllerDef controllers[] = {controller_with_widest_state(2)};
  // Only the second reaction is a one-shot, as the first is held. The speed of the first still
  // adds its 2 values.
  const ReactionNeeds reactions[] = {{.has_speed = true, .while_triggered = true},
                                     {.plays_animation = true}};
  const GeometryModel model = model_of({"body", "tail", "ear"});
  WearerRecordSource source{.kind = BundleKind::pet,
                            .variables = 4,
                            .reactions = reactions,
                            .animations = animations,
                            .controllers = controllers,
                            .controller_flags = {1, 0, 0},
                            .has_pet_settings = true,
                            .model = &model};
  source.effects = {.particle_effects = 1,
                    .entries = 2,
                    .entry_links_particle = true,
                    .effect_timers = 3,
                    .linked_particles = 3,
                    .extra_time_slots = 1,
                    .effect_slots = 1};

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
  expected.values_w = 17 + 17;
  expected.values_o = 5;
  expected.values_n = 5 * 2 + 5;
  expected.values_c = 10 * 1 * 2;
  expected.values_v = 2 * 1 * 2;
  expected.counts = {.variables = 4,
                     .controller_slots = 2,
                     .one_shots = 1,
                     .effect_timers = 3,
                     .time_slots = 23,
                     .value_slots = 34 + 5 + 15 + 20 + 4,
                     .flag_bits = 9,
                     .effect_slots = 1,
                     .ring_points = 64,
                     .channel_entries = 3};  // tail r and p (once for both), ear s
  EXPECT_EQ(count_wearer_record(source), expected);
}

TEST(CountWearerRecord, ChannelEntriesOfTheModel) {
  const GeometryModel model = model_of({"root", "tail", "head"});
  const Animation animations[] = {
      animation_of({{"tail", "r"}, {"nothing", "rps"}}),
      animation_of({{"tail", "r"}, {"HEAD", "ps"}}),  // "HEAD" binds to "head" through the rig
  };
  const WearerRecordSizing sizing =
      count_wearer_record({.kind = BundleKind::pet, .animations = animations, .model = &model});
  // Rotation of bone 1 once, position and scale of bone 2.
  EXPECT_EQ(sizing.counts.channel_entries, 3u);
  // Flag bits count three for each bone of each animation, bound or not: 2 + 2 bones give 12,
  // including the bone that matches nothing in the model.
  EXPECT_EQ(sizing.counts.flag_bits, 12u);
  EXPECT_EQ(count_wearer_record({.kind = BundleKind::pet, .animations = animations})
                .counts.channel_entries,
            0u);
}

TEST(CountWearerRecord, EmoteChannelsCoverThePlayerAndTheAttachedBones) {
  const GeometryModel wide = baked_player_model(false);
  GeometryModel emote_model = model_of({"bow", "ribbon"});
  // The bow hangs on the player's head by name and the ribbon on the bow by index, so the ribbon
  // reaches the player only through the bow. Both must count as attached.
  emote_model.bones[0].parent_name = "head";
  emote_model.bones[1].parent = 0;
  const Animation animations[] = {animation_of({{"head", "r"}, {"ribbon", "rp"}, {"bow", "s"}})};
  const WearerRecordSizing sizing = count_wearer_record(
      {.kind = BundleKind::emote, .animations = animations, .model = &emote_model});
  // Own model: ribbon r, p and bow s (3). Player: head r (1), plus the attached ribbon r, p and
  // bow s beyond the player's bones (3).
  EXPECT_EQ(sizing.counts.channel_entries, 4u);

  const std::uint32_t player_bones = static_cast<std::uint32_t>(wide.bones.size());
  const std::vector<AnimationBoneMapping> on_player = map_animation_bones(animations, wide.bones);
  const std::vector<AnimationBoneMapping> on_emote =
      map_animation_bones(animations, emote_model.bones);
  // The offset places the emote's bones after the player's, so bone 0 of the emote model cannot
  // share a key with bone 0 of the player. A key is 3 x (offset + bone) plus 0 for rotation, 1 for
  // position or 2 for scale.
  const BoneMappingSource sources[] = {{on_player, 0}, {on_emote, player_bones}};
  std::uint32_t head = 0;
  while (wide.bones[head].name != "head") ++head;
  EXPECT_EQ(collect_part_bones(animations, sources),
            (std::vector<std::uint32_t>{3 * head, 3 * player_bones + 2, 3 * (player_bones + 1),
                                        3 * (player_bones + 1) + 1}));
}

TEST(CollectPartBones, SortsAndMergesChannelsOfAllAnimations) {
  const Animation animations[] = {animation_of({{"a", "r"}, {"b", "s"}}),
                                  animation_of({{"a", "rp"}}), animation_of({{"z", "rps"}})};
  // With offset 2, "a" is bone 3 and "b" is bone 2. The scale of "b" gives 3 x 2 + 2 = 8, and "a"
  // gives 9 twice, kept once, and 10. The unbound "z" adds nothing, though it animates all three
  // channels.
  const std::vector<AnimationBoneMapping> mappings = {{1, 0}, {1}, {std::nullopt}};
  const BoneMappingSource sources[] = {{mappings, 2}};
  EXPECT_EQ(collect_part_bones(animations, sources), (std::vector<std::uint32_t>{6 + 2, 9, 10}));
  // A mapping list shorter than the animations covers only its own.
  const std::vector<AnimationBoneMapping> first_only = {{0, 1}};
  const BoneMappingSource short_source[] = {{first_only, 0}};
  EXPECT_EQ(collect_part_bones(animations, short_source), (std::vector<std::uint32_t>{0, 5}));
}

}  // namespace
}  // namespace brisklume
