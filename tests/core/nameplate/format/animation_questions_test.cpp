/*
 * Asks yes-or-no questions of animation structs built in place, with no JSON and no load context.
 * The first two tests check questions about one animation or one track, with rows that set a
 * neighbouring field to show that it has no influence. The last test checks targets_plate alone
 * and then hands it to any_animation, which has to apply it to the loop, schedule events,
 * reactions and one-shots.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nameplate/format/animation_tracks.hpp"
#include "nameplate/format/nameplate_animations.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

TEST(AnimationQuestions, PaletteAndLettersFollowTheirOwnFieldsOnly) {
  struct Case {
    std::string name;
    NameplateAnimation animation;
    bool palette;
    bool letters;
  };
  const TargetTrack burst_track{.burst = {{.frame = 0, .count = 1}}};
  // The presence of a palette track is what counts, so one with an empty key list still animates
  // the palette. For letters text_motion decides: not_set with text_program 4 is false, while
  // program with index 0 is true.
  const std::vector<Case> cases = {
      {"empty", {}, false, false},
      {"a cycle", {.palette_tracks = {{.slot = 0, .body = PaletteCycle{}}}}, true, false},
      {"keys with no entries",
       {.palette_tracks = {{.slot = 1, .body = std::vector<PaletteKey>{}}}},
       true,
       false},
      {"a letter program", {.text_motion = TextMotion::program, .text_program = 0}, false, true},
      {"motion none", {.text_motion = TextMotion::none}, false, false},
      {"motion not set with a stray index",
       {.text_motion = TextMotion::not_set, .text_program = 4},
       false,
       false},
      {"layer tracks alone", {.tracks = {burst_track}}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(animates_palette(c.animation), c.palette) << c.name;
    EXPECT_EQ(targets_letters(c.animation), c.letters) << c.name;
  }
}

TEST(AnimationQuestions, KeyframesMeanBurstsAndBindingMeansSpeed) {
  struct Case {
    std::string name;
    TargetTrack track;
    bool keyframes;
    bool bound;
  };
  // One constant key is enough to make a channel non-empty. The same list fills five value
  // channels in one row, none of which may count as keyframes or as a binding.
  const std::vector<TrackKey> keys = {{.kind = TrackKeyValue::constant, .value = 1}};
  const std::vector<Case> cases = {
      {"no channels", {}, false, false},
      {"bursts", {.burst = {{.frame = 3, .count = 2}}}, true, false},
      {"value channels only",
       {.frame = keys, .x = keys, .y = keys, .opacity = keys, .visible = keys},
       false,
       false},
      {"speed", {.speed = keys}, false, true},
      {"both", {.burst = {{.frame = 0, .count = 64}}, .speed = keys}, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_keyframes(c.track), c.keyframes) << c.name;
    EXPECT_EQ(has_binding(c.track), c.bound) << c.name;
  }
}

TEST(AnimationQuestions, PlateTracksAreFoundInEveryKindOfAnimation) {
  // The plate track comes second, so a check that stops at the first track would fail.
  const NameplateAnimation plate{
      .tracks = {{.target_kind = TrackTargetKind::layer}, {.target_kind = TrackTargetKind::plate}}};
  // Holds the three target kinds other than the plate, to fill the places where a row expects no
  // match.
  const NameplateAnimation others{.tracks = {{.target_kind = TrackTargetKind::layer},
                                             {.target_kind = TrackTargetKind::group},
                                             {.target_kind = TrackTargetKind::badge}}};
  EXPECT_TRUE(targets_plate(plate));
  EXPECT_FALSE(targets_plate(others));
  EXPECT_FALSE(targets_plate(NameplateAnimation{}));

  struct Case {
    std::string name;
    NameplateAnimations animations;
    bool plate;
  };
  // Wraps each animation in an event of its own, in the order given.
  const auto schedule = [](std::vector<NameplateAnimation> events) {
    NameplateSchedule result{};
    for (NameplateAnimation& event : events) result.events.push_back({.animation = event});
    return result;
  };
  // The plate sits in one place per row, so a place that any_animation skipped would fail its own
  // row. In the schedule row it is the last event of the last schedule, behind two events without
  // it, which requires both loops to run on.
  const std::vector<Case> cases = {
      {"nothing", {}, false},
      {"tracks elsewhere only",
       {.loop = others,
        .schedules = {schedule({others})},
        .reactions = {{.animation = others}},
        .one_shots = {{.animation = others}}},
       false},
      {"the loop", {.loop = plate}, true},
      {"the second event of the second schedule",
       {.schedules = {schedule({others}), schedule({others, plate})}},
       true},
      {"a reaction", {.reactions = {{.animation = others}, {.animation = plate}}}, true},
      {"a one-shot", {.one_shots = {{.animation = plate}}}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(any_animation(c.animations, targets_plate), c.plate) << c.name;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
