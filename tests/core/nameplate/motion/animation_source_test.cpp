/*
 * Checks three lookups on hand-built nameplate data: listing the reactions and one-shots whose
 * tracks carry a speed channel, turning a source back into its animation, and counting the tones
 * of each palette slot. The first two share one form of address, a kind plus two indices. The tone
 * counts are held against the size of the ramp view built from the same palettes and colorway,
 * then against fixed numbers.
 */
#include "nameplate/motion/animation_source.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "nameplate/motion/slot_tone_counts.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// x gets a key in both cases, so a track made without speed still has a channel and must be
// skipped for lacking the right one.
TargetTrack layer_track(std::uint8_t layer, bool speed) {
  TargetTrack track;
  track.target_index = layer;
  track.x = std::vector<TrackKey>{TrackKey{}};
  if (speed) track.speed = std::vector<TrackKey>{TrackKey{}};
  return track;
}

NameplateAnimation animation_with(std::vector<TargetTrack> tracks) {
  NameplateAnimation animation;
  animation.tracks = std::move(tracks);
  return animation;
}

TEST(AnimationSource, CollectsReactionsThenOneShotsThatHaveASpeedChannel) {
  NameplateAnimations animations;
  animations.loop = animation_with({layer_track(0, true)});  // the loop is never a speed source
  // Reaction 0 has no speed key and drops out; reaction 1 qualifies through its second track.
  // One-shot 0 has no tracks, so one-shot 1 must be reported by its list position, 1, not by its
  // rank among the matches.
  animations.reactions.resize(3);
  animations.reactions[0].animation = animation_with({layer_track(1, false)});
  animations.reactions[1].animation = animation_with({layer_track(1, false), layer_track(2, true)});
  animations.reactions[2].animation = animation_with({layer_track(4, true)});
  animations.one_shots.resize(2);
  animations.one_shots[1].animation = animation_with({layer_track(3, true)});
  EXPECT_EQ(collect_animation_refs(animations),
            (std::vector<AnimationSource>{{AnimationSourceKind::reaction, 1, 0},
                                          {AnimationSourceKind::reaction, 2, 0},
                                          {AnimationSourceKind::one_shot, 1, 0}}));

  // Positions are 16-bit: the one-shot at 65536 has no source of its own.
  animations.reactions.clear();
  animations.one_shots.assign(kMostAnimationSources + 1, NameplateOneShot{});
  animations.one_shots[65535].animation = animation_with({layer_track(0, true)});
  animations.one_shots[65536].animation = animation_with({layer_track(0, true)});
  EXPECT_EQ(collect_animation_refs(animations),
            (std::vector<AnimationSource>{{AnimationSourceKind::one_shot, 65535, 0}}));
}

TEST(AnimationSource, FindsTheAnimationOfEachKindAndNothingPastItsList) {
  NameplateAnimations animations;
  animations.loop.name = "loop";
  animations.schedules.resize(1);
  animations.schedules[0].events.resize(2);
  // Naming event 1 rather than 0 catches swapped indices: they would ask for schedule 1, which
  // does not exist.
  animations.schedules[0].events[1].animation.name = "event";
  animations.reactions.resize(1);
  animations.reactions[0].animation.name = "reaction";
  animations.one_shots.resize(1);
  animations.one_shots[0].animation.name = "one-shot";
  struct Case {
    AnimationSource source;
    const char* name;  // null: none
  };
  // The loop ignores both indices, hence the 9s. Each list is also asked for the first position
  // past its end, and the last row has a kind that matches none of the four above it.
  const Case cases[] = {
      {{AnimationSourceKind::loop, 9, 9}, "loop"},
      {{AnimationSourceKind::schedule_event, 0, 1}, "event"},
      {{AnimationSourceKind::schedule_event, 0, 2}, nullptr},
      {{AnimationSourceKind::schedule_event, 1, 0}, nullptr},
      {{AnimationSourceKind::reaction, 0, 0}, "reaction"},
      {{AnimationSourceKind::reaction, 1, 0}, nullptr},
      {{AnimationSourceKind::one_shot, 0, 0}, "one-shot"},
      {{AnimationSourceKind::one_shot, 1, 0}, nullptr},
      {{static_cast<AnimationSourceKind>(4), 0, 0}, nullptr},
  };
  for (const Case& c : cases) {
    const NameplateAnimation* found = source_animation(animations, c.source);
    if (c.name == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->name, c.name);
    }
  }
}

TEST(SlotToneCounts, CountTheRampOfTheVariantsColorwayUpTo16) {
  NameplateBundle bundle;
  PaletteSet& palettes = bundle.palettes;
  palettes.slots.resize(4);
  palettes.slots[0].ramp = palettes.slots[0].tones = {1, 2, 3};
  palettes.slots[1].ramp = {0xFF000000, 0xFFFFFFFF};  // resampled to 12 steps
  palettes.slots[1].interpolate = true;
  palettes.slots[1].steps = 12;
  palettes.slots[1].tones.assign(12, 0);
  palettes.slots[2].ramp = palettes.slots[2].tones = {7};
  // slot 3 has no colours
  palettes.colorways.resize(1);
  // The last member is the slot: this entry takes slot 2 from one tone to five, the next takes
  // slot 1 from twelve to one.
  palettes.colorways[0].entries.push_back({{5, 6, 7, 8, 9}, {5, 6, 7, 8, 9}, 2});
  palettes.colorways[0].entries.push_back({{4}, {4}, 1});  // one colour: nothing to interpolate

  NameplateVariant plain;
  NameplateVariant colorway;
  colorway.colors.colorway = {true, 0};
  NameplateVariant missing_colorway;
  // Index 1 is one past the single colorway; the count and the view must treat it alike.
  missing_colorway.colors.colorway = {true, 1};
  for (const NameplateVariant* variant : {&plain, &colorway, &missing_colorway}) {
    const SlotToneCounts counts = slot_tone_counts(bundle, *variant);
    for (std::size_t slot = 0; slot < counts.size(); ++slot) {
      std::array<std::uint32_t, kTonesPerSlot> storage{};
      const std::size_t view =
          slot_ramp_view(palettes, slot, variant->colors.colorway, storage).size();
      EXPECT_EQ(counts[slot], view) << "slot " << slot;
    }
  }
  // Fixed numbers as well, because the comparison above would also hold if both functions were
  // wrong in the same way. Slot 31 lies past the four slots and counts 0.
  EXPECT_EQ(slot_tone_counts(bundle, plain)[1], 12);
  EXPECT_EQ(slot_tone_counts(bundle, colorway)[2], 5);
  EXPECT_EQ(slot_tone_counts(bundle, colorway)[1], 1);
  EXPECT_EQ(slot_tone_counts(bundle, plain)[3], 0);
  EXPECT_EQ(slot_tone_counts(bundle, plain)[31], 0);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
