/*
 * Fills a load context by hand, as if a bundle had just been read, and runs the closing checks on
 * it. They collect the capabilities the layers, animations and variants use, compare them with the
 * manifest's "requires", check colorway tone counts and hold the wearer variables and record to
 * their budgets. A fixture owns the context, and its flag says whether all issues are kept, so
 * tests whose outcome depends on it run both ways. Results are read back from the report and from
 * the context fields the checks change, and the last test calls the record counter directly.
 */
#include "nameplate/format/closing_checks.hpp"

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "nameplate/format/bundle_capabilities.hpp"
#include "nameplate/format/wearer_record_counts.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;
using testing::NameplateContextFixture;
using Names = std::vector<std::string>;

// The default mask stands for an unmasked layer: tests that leave it out expect no
// "nameplate_masks" among the collected names.
NameplateLayer layer_of(LayerContent content, LayerMask mask = {}) {
  return NameplateLayer{.content = std::move(content), .mask = mask};
}

// An animation with one track: `burst` releases particles, `speed` walks a path.
NameplateAnimation animation_with(bool burst, bool speed) {
  TargetTrack track;
  // A channel that isn't asked for stays unset rather than empty, because the record counts depend
  // on which channels a track has.
  if (burst) track.burst = {{0, 1}};
  if (speed) track.speed = std::vector<TrackKey>{TrackKey{}};
  return NameplateAnimation{.tracks = {track}};
}

TEST(ClosingChecks, ExcusesACapabilityMissingFromRequiresOnlyWhenAllIssuesAreKept) {
  for (const bool keep_all : {false, true}) {
    NameplateContextFixture fixture(keep_all);
    NameplateLoadContext& context = fixture.context;
    // The material layer brings "nameplate_materials". The sprite needs no capability of its own
    // and is there for its mask, which brings "nameplate_masks", the one name the manifest list
    // below leaves out.
    context.layers = {layer_of(MaterialLayer{}), layer_of(SpriteLayer{}, LayerMask{0, 0})};
    fixture.container.required_capabilities = {"nameplate", "nameplate_materials",
                                               "nameplate_paths"};
    run_closing_checks(context, {}, {});
    // Declared but unused: "nameplate_paths" is neither reported nor added.
    EXPECT_EQ(context.reader.capabilities,
              (Names{"nameplate", "nameplate_materials", "nameplate_masks"}));
    std::vector<ExpectedIssue> expected;
    // With the flag off the missing name passes silently. With it on, the name is reported at
    // error level and also counted in excused_errors, so that a caller can tell this error from
    // one that makes the bundle unusable.
    if (keep_all) {
      expected.push_back({IssueCode::manifest,
                          kError,
                          "manifest.json#requires",
                          {{"capability", "nameplate_masks"}}});
    }
    testing::expect_issues(context.report().issues(), expected, keep_all ? "all" : "plain");
    EXPECT_EQ(context.excused_errors, keep_all ? 1u : 0u);
  }
}

TEST(ClosingChecks, CollectsEveryCapabilityInTableOrder) {
  NameplateContextFixture fixture(true);
  NameplateLoadContext& context = fixture.context;
  // One body layer covers two capabilities: its art mode gives "nameplate_body_art" and its second
  // ring gives "nameplate_flags". The first ring has no fill, so a check that stopped at the first
  // ring would miss the flag.
  BodyLayer art_and_flag_ring;
  art_and_flag_ring.art.mode = BodyArtMode::plain;
  art_and_flag_ring.rings = {kNoFill, FillRef::make(FillKind::flag)};
  SpriteLayer walker;
  walker.path = PathSpec{};
  // The empty optional is a layer position that holds nothing and has to be skipped. The plain
  // BodyLayer at the end adds no name.
  context.layers = {layer_of(EmitterLayer{}), std::nullopt, layer_of(walker),
                    layer_of(art_and_flag_ring), layer_of(BodyLayer{})};
  NameplateAnimations animations;
  // The only palette track sits inside an event of a schedule, so "nameplate_palette_animation" is
  // found only if the collection descends into scheduled animations.
  animations.schedules.push_back({.events = {{.animation = {.palette_tracks = {{}}}}}});
  animations.reactions.emplace_back();
  animations.one_shots.emplace_back();
  NameplateVariant owned;
  owned.text.mode = TextMode::owned;
  // Program index 0 is a real program. Testing the index for truth instead of presence would lose
  // "nameplate_letters" here.
  owned.text.letter_program = 0;
  const std::vector<NameplateVariant> variants = {NameplateVariant{}, owned};
  // The expected order is not the order of discovery: the emitter is the first layer, yet
  // "nameplate_flags" comes before "nameplate_particles".
  collect_capabilities(context, animations, variants);
  EXPECT_EQ(context.reader.capabilities,
            (Names{"nameplate", "nameplate_flags", "nameplate_particles", "nameplate_paths",
                   "nameplate_letters", "nameplate_owned_text", "nameplate_reactions",
                   "nameplate_one_shots", "nameplate_schedules", "nameplate_palette_animation",
                   "nameplate_body_art"}));
  // Without "requires" every capability is reported, "nameplate" first.
  check_required_capabilities(context);
  // Eleven names were collected and none is required, so eleven issues follow. The assertion stops
  // the test before issues()[0] could be read from an empty list.
  ASSERT_EQ(context.report().issues().size(), context.reader.capabilities.size());
  EXPECT_EQ(context.report().issues()[0].names,
            (std::vector<IssueName>{{"capability", "nameplate"}}));
}

// Names already listed keep their place among the table's; one the table lacks goes last, and
// names collected twice are listed once.
TEST(ClosingChecks, OrdersListedNamesByTheTableAndUnknownOnesLast) {
  NameplateContextFixture fixture(true);
  NameplateLoadContext& context = fixture.context;
  context.reader.capabilities = {"not_in_table", "nameplate_particles", "nameplate"};
  context.layers = {layer_of(EmitterLayer{}), layer_of(EmitterLayer{}), layer_of(BodyLayer{})};
  collect_capabilities(context, {}, std::vector<NameplateVariant>{NameplateVariant{}});
  EXPECT_EQ(context.reader.capabilities,
            (Names{"nameplate", "nameplate_particles", "not_in_table"}));
}

// A flag shown only by a variant needs the capability as much as a layer that paints one.
TEST(ClosingChecks, AVariantsFlagAloneNeedsTheFlagsCapability) {
  NameplateContextFixture fixture(true);
  NameplateLoadContext& context = fixture.context;
  context.layers = {layer_of(BodyLayer{})};
  NameplateVariant flagged;
  // Flag index 0 counts as a flag, while the default variant beside it has none.
  flagged.flag = 0;
  collect_capabilities(context, {}, std::vector<NameplateVariant>{NameplateVariant{}, flagged});
  EXPECT_EQ(context.reader.capabilities, (Names{"nameplate", "nameplate_flags"}));
}

// Only slots listed in gradient_slots or cycled_slots are compared. "accent" (position 0) has 4
// base tones but 3 in "winter", and "glow" (position 2) has 2 but 3 in "dusk", so both are
// reported. "spare" differs in "winter" too, but neither list names it. "accent" has its 4 tones
// in "dusk", which is fine.
TEST(ClosingChecks, ChecksColorwayTonesOnlyForUsedSlots) {
  for (const bool keep_all : {false, true}) {
    NameplateContextFixture fixture(keep_all);
    NameplateLoadContext& context = fixture.context;
    testing::add_palette_slot(context, "accent", 4);
    testing::add_palette_slot(context, "spare", 4);
    testing::add_palette_slot(context, "glow", 2);
    const std::vector<std::uint32_t> three(3, 0xFF000000u);
    context.reader.palettes.colorways = {
        {"winter", {{.tones = three, .slot = 0}, {.tones = three, .slot = 1}}},
        {"dusk", {{.tones = three, .slot = 2}, {.tones = {1, 2, 3, 4}, .slot = 0}}}};
    context.gradient_slots = {0};
    // Slot 0 is in both lists, yet its mismatch must be reported once. The findings follow the
    // order of the colorways, so "accent" precedes "glow" although 2 stands first here.
    context.cycled_slots = {2, 0};
    run_closing_checks(context, {}, {});
    std::vector<ExpectedIssue> expected;
    if (keep_all) {
      expected = {{IssueCode::colorway_tones,
                   kError,
                   "palettes.json#colorways.winter.accent",
                   {{"slot", "accent"}},
                   {{"tones", 3}, {"base", 4}}},
                  {IssueCode::colorway_tones,
                   kError,
                   "palettes.json#colorways.dusk.glow",
                   {{"slot", "glow"}},
                   {{"tones", 3}, {"base", 2}}}};
    }
    // The "requires" errors of an empty manifest list follow the tone findings.
    std::vector<Issue> issues = context.report().issues();
    if (keep_all) issues.resize(2);
    testing::expect_issues(issues, expected, keep_all ? "all" : "plain");
    // The slot lists are emptied by the run in both modes, even when nothing is reported, so a
    // second run on this context would compare no colorways.
    EXPECT_TRUE(context.gradient_slots.empty());
    EXPECT_TRUE(context.cycled_slots.empty());
  }
}

TEST(ClosingChecks, RefusesMoreThan64VariablesAndPlansAtMost8OneShots) {
  NameplateContextFixture fixture(false);
  NameplateLoadContext& context = fixture.context;
  // 65 distinct names are one more than the limit of 64. Unlike the capability errors, this one is
  // reported even when not all issues are kept.
  for (int i = 0; i < 65; ++i) {
    context.names().intern(MolangNameTable::kVariables, "v" + std::to_string(i));
  }
  run_closing_checks(context, {}, {});
  testing::expect_issues(context.report().issues(),
                         {{IssueCode::wearer_variables_over_budget,
                           kError,
                           "manifest.json",
                           {},
                           {{"count", 65}, {"limit", 64}}}},
                         "");

  // A fresh fixture keeps the variable error above out of this report. Twelve one-shots are no
  // error: the returned counts are cut to 8.
  NameplateContextFixture twelve(false);
  NameplateAnimations animations;
  animations.one_shots.resize(12);
  const WearerRecordCounts counts = run_closing_checks(twelve.context, animations, {});
  EXPECT_EQ(counts.one_shots, 8u);
  EXPECT_TRUE(twelve.context.report().issues().empty());
}

TEST(ClosingChecks, ReportsARecordOverItsByteBudget) {
  NameplateContextFixture fixture(false);
  NameplateAnimations animations;
  // 90 reactions that release particles: 810 floats, far past the record's bytes.
  for (int i = 0; i < 90; ++i)
    animations.reactions.push_back({.animation = animation_with(true, false)});
  // Each of these reactions takes 9 time slots, as the counting test below shows, so 90 of them
  // take 810. At four bytes a float that is 3240 bytes against a limit of 2560.
  const WearerRecordCounts counts = run_closing_checks(fixture.context, animations, {});
  // The expected size comes from the planner itself, so a change of the record's layout needs no
  // new number here. If the plan succeeded, std::get would throw and fail the test.
  const auto planned = std::get<WearerLayoutError>(plan_wearer_record(counts));
  testing::expect_issues(fixture.context.report().issues(),
                         {{IssueCode::wearer_record_over_budget,
                           kError,
                           "manifest.json",
                           {},
                           {{"bytes", static_cast<double>(planned.value)}, {"limit", 2560}}}},
                         "");
}

// Holds only the two counts that vary by rule. The one-shot count and the flag bits are worked out
// in the loop.
struct CountsCase {
  const char* what;
  NameplateAnimations animations;
  std::uint64_t time_slots;
  std::uint64_t value_slots;
};

// The trigger matters to the counts, since an equip one-shot takes a value slot even with an empty
// animation.
NameplateOneShot one_shot(NameplateAnimation animation,
                          OneShotTrigger trigger = OneShotTrigger::start) {
  return NameplateOneShot{.animation = std::move(animation), .trigger = trigger};
}

// A burst costs a one-shot 2 time slots and a reaction 9, however many of its tracks have one. In
// the speed row the 2 time slots come from the one-shot's burst alone, and the two speed channels
// together take 4 value slots. Equip one-shots share a single value slot, so two of them still
// give 1.
TEST(WearerRecordCounts, CountsEachAnimationOncePerKindOfTrack) {
  NameplateAnimation opacity_only;
  opacity_only.tracks.push_back(TargetTrack{.opacity = std::vector<TrackKey>{TrackKey{}}});
  NameplateAnimation two_bursts = animation_with(true, false);
  two_bursts.tracks.push_back(two_bursts.tracks[0]);
  const std::vector<CountsCase> cases = {
      {"a one-shot with a burst track and one with only opacity keys",
       {.one_shots = {one_shot(animation_with(true, false)), one_shot(opacity_only)}},
       2,
       0},
      {"a reaction with two burst tracks", {.reactions = {{.animation = two_bursts}}}, 9, 0},
      {"a reaction and a one-shot with speed channels",
       {.reactions = {{.animation = animation_with(false, true)}},
        .one_shots = {one_shot(animation_with(true, true))}},
       2,
       4},
      {"an equip one-shot, twice",
       {.one_shots = {one_shot({}, OneShotTrigger::equip), one_shot({}, OneShotTrigger::equip)}},
       0,
       1},
      {"a loop and a schedule count for nothing",
       {.loop = animation_with(true, true),
        .schedules = {{.events = {{.animation = animation_with(true, true)}}}}},
       0,
       0},
  };
  for (const CountsCase& c : cases) {
    NameplateContextFixture fixture(false);
    // Three layer entries give the 3 flag bits expected in every row, whatever the animations
    // hold.
    fixture.context.layer_entries.resize(3);
    const WearerRecordCounts counts = wearer_record_counts(fixture.context, c.animations);
    EXPECT_EQ(counts, (WearerRecordCounts{.one_shots = c.animations.one_shots.size(),
                                          .time_slots = c.time_slots,
                                          .value_slots = c.value_slots,
                                          .flag_bits = 3}))
        << c.what;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
