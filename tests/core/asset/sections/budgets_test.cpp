/*
 * Feeds the asset budgets with values at, over and far past their limits, and checks both the
 * measured numbers and the issues raised. The early tests measure emitters:
 * collect_emitter_particle_loads turns an effect set into one load per usable entry, and
 * check_particle_budget compares the loads and their sum with the limits. Wearer records, effect
 * runs, models, textures, effect clips and expression sizes are then checked on hand-built input.
 * The LoaderBudgets tests run whole bundles through the parser instead, which shows that the
 * loader fills the tables these checks rely on and reports under the right path.
 */
#include "asset/sections/budgets.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "animation/animation_reader.hpp"
#include "core/asset/asset_test_support.hpp"
#include "core/container/test_support.hpp"
#include "core/effects/effect_set_builder.hpp"
#include "core/texture/png_builder.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::expect_issues;
using testing::ExpectedIssue;
using testing::kError;
using testing::kInf;
using testing::kNaN;
using testing::particle_entry;
using testing::particle_with_bound;

// The largest 64-bit count, used to show that estimates stay at the top instead of wrapping round
// to a small number that would pass a limit.
constexpr std::uint64_t kAllOnes = std::numeric_limits<std::uint64_t>::max();

struct LoadCase {
  std::string what;
  EffectEntry entry;
  float particle_lifetime;
  bool in_emitters;  // an entry of the manifest's emitters array, else of a named effect
  // Expected particles of the bursts, already multiplied by overlap and instances. It stays empty
  // for a steady emitter, which is described by its rate.
  std::vector<std::uint32_t> bursts;
  double rate;
};

// The default of 1000 particles is high enough to leave the rates in these cases uncut. A lower
// maximum bounds the rate by maximum over particle lifetime: 10 particles living 2 s turn a rate
// of 100 into 5.
EffectEntry steady(float rate, std::uint32_t max_particles = 1000) {
  EffectEntry entry = particle_entry(0, EmitterLifetimeOnce{1.0f}, SpawnMode::steady);
  entry.count_or_rate = CountOrRate::of_rate(rate);
  entry.max_particles = max_particles;
  return entry;
}

// An instant emitter of count particles. The lifetime decides how often the burst comes again, and
// so how many bursts are alive together.
EffectEntry burst(std::uint32_t count, EmitterLifetime lifetime) {
  EffectEntry entry = particle_entry(0, std::move(lifetime), SpawnMode::instant);
  entry.count_or_rate = CountOrRate::of_count(count);
  return entry;
}

TEST(EmitterParticleLoads, BurstsRatesAndInstancesPerEntry) {
  // A loop of 0.5 s active and 0.5 s asleep bursts once a second, so particles living 2.5 s
  // overlap in three bursts, 3 x 40 = 120. A period of zero would divide by nothing and counts as
  // a single burst. A named effect has two instances by default, which makes 80 of 40, and a
  // manual emitter counts one particle per instance. Rates that are negative, infinite or NaN
  // count as zero.
  const std::vector<LoadCase> cases = {
      // clang-format off
      {"a looping burst overlaps itself while its particles live",
       burst(40, EmitterLifetimeLooping{0.5f, 0.5f}), 2.5f, true, {120}, 0.0},
      {"a once burst spawns once", burst(40, EmitterLifetimeOnce{0.5f}), 2.5f, true, {40}, 0.0},
      {"a looping burst without a period does not multiply",
       burst(40, EmitterLifetimeLooping{0.0f, 0.0f}), 2.5f, true, {40}, 0.0},
      {"a named effect's burst runs in the default two instances", burst(40, EmitterLifetimeOnce{0.5f}), 2.5f, false, {80}, 0.0},
      {"a burst saturates", burst(0xFFFFFFFFu, EmitterLifetimeLooping{0.5f, 0.5f}), 2.5f, true, {0xFFFFFFFFu}, 0.0},
      {"a steady rate", steady(16.0f), 4.0f, true, {}, 16.0},
      {"max particles cut the rate", steady(100.0f, 10), 2.0f, true, {}, 5.0},
      {"a zero rate", steady(0.0f), 2.0f, true, {}, 0.0},
      {"a negative rate", steady(-3.0f), 2.0f, true, {}, 0.0},
      {"an infinite rate", steady(kInf), 2.0f, true, {}, 0.0},
      {"a NaN rate", steady(kNaN), 2.0f, true, {}, 0.0},
      {"a rate with particles that never live keeps its rate", steady(7.0f, 0), 0.0f, true, {}, 7.0},
      {"a manual emitter of a named effect",
       particle_entry(0, EmitterLifetimeOnce{1.0f}, SpawnMode::manual), 1.0f, false, {2}, 0.0},
      // clang-format on
  };
  for (const LoadCase& c : cases) {
    EffectSet set;
    set.particles.push_back(particle_with_bound(c.particle_lifetime));
    set.emitters.push_back(c.entry);
    // The source becomes the name of the load, and so the place an issue would point at.
    set.emitters.back().source = "manifest.json#emitters.0";
    // The end index closes the range of entries that belong to the emitters array. With 0 the
    // range is empty and the entry counts as part of a named effect.
    set.emitter_end = c.in_emitters ? 1 : 0;
    const std::vector<EmitterParticleLoad> loads = collect_emitter_particle_loads(set);
    ASSERT_EQ(loads.size(), 1u) << c.what;
    EXPECT_EQ(loads[0].name, "manifest.json#emitters.0") << c.what;
    EXPECT_EQ(loads[0].bursts, c.bursts) << c.what;
    EXPECT_EQ(loads[0].rate, c.rate) << c.what;
    EXPECT_EQ(loads[0].lifetime, c.particle_lifetime) << c.what;
  }
}

TEST(EmitterParticleLoads, InstancesComeFromTheEngineTablesWhenTheyFit) {
  EffectSet set;
  set.particles.push_back(particle_with_bound(1.0f));
  set.emitters = {burst(10, EmitterLifetimeOnce{1.0f}), burst(10, EmitterLifetimeOnce{1.0f}),
                  particle_entry(0, EmitterLifetimeExpression{}, SpawnMode::manual)};
  // Entries 1 and 2 form the emitters array, since the end is exclusive.
  set.emitter_first = 1;
  set.emitter_end = 3;  // entry 0 belongs to a named effect
  // Each pair is the first float and the instance count. An instance takes three floats, so 8
  // instances put the next entry at 24, and 2 more put the last one at 30.
  set.instance_layout = {{0, 8}, {24, 2}, {30, 8}};
  // One cap per entry. The last entry has an expression for a lifetime, so it does not get the
  // single instance of a plain emitters array entry: it counts min(8, 3) = 3 instances with one
  // particle each.
  set.instance_caps = {5, 2, 3};
  std::vector<EmitterParticleLoad> loads = collect_emitter_particle_loads(set);
  ASSERT_EQ(loads.size(), 3u);
  EXPECT_EQ(loads[0].bursts, std::vector<std::uint32_t>{50});  // min(8, cap 5) instances
  EXPECT_EQ(loads[1].bursts, std::vector<std::uint32_t>{10});  // one of the emitters array
  EXPECT_EQ(loads[2].bursts, std::vector<std::uint32_t>{3});   // expression lifetime: capped

  // With two caps for three entries the caps are ignored as a whole, while the layout still fits
  // and gives the full 8 instances.
  set.instance_caps.pop_back();  // a table of the wrong length is not used
  loads = collect_emitter_particle_loads(set);
  EXPECT_EQ(loads[2].bursts, std::vector<std::uint32_t>{8});
}

TEST(EmitterParticleLoads, SkipsEntriesWithoutAValidParticleEffect) {
  EffectSet set;
  set.particles.push_back(particle_with_bound(-1.0f));
  // A sound and a vanilla effect have no particle definition to measure, so they give no load. Of
  // the two bursts, the first is the one that remains.
  set.emitters = {testing::sound_entry(0), testing::vanilla_entry(3),
                  burst(1, EmitterLifetimeOnce{1.0f}), burst(1, EmitterLifetimeOnce{1.0f})};
  // The list holds one particle, so index 1 is the first one out of range, and the entry is
  // skipped rather than read.
  set.emitters[3].particle = 1;  // past the particle list
  set.emitter_end = 4;
  const std::vector<EmitterParticleLoad> loads = collect_emitter_particle_loads(set);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].lifetime, 0.0);  // a negative lifetime bound counts as none
}

TEST(ParticleBudget, SteadyPartRoundsUpOnlyPastWholeNumbers) {
  struct Case {
    double rate;
    double lifetime;
    double load;
  };
  const float lifetime_32 = 3.2f;  // 3.2000000477 in a float
  // The load is rate times lifetime, rounded up. 20 x 3.2000000477 is just above 64 and gives 65,
  // while 16 x 4 is exactly 64 and stays there. A product that overflows remains infinite, so it
  // is still over any limit, and a NaN lifetime gives no steady part.
  const std::vector<Case> cases = {
      {16.0, 4.0, 64.0}, {20.0, lifetime_32, 65.0}, {0.0, 4.0, 0.0}, {-1.0, 4.0, 0.0},
      {3.0, kNaN, 0.0},  {1e300, 1e300, kInf},      {2.5, 1.0, 3.0},
  };
  for (const Case& c : cases) {
    const EmitterParticleLoad load{
        .name = "e", .bursts = {}, .rate = c.rate, .lifetime = c.lifetime};
    EXPECT_EQ(emitter_particle_load(load), c.load) << c.rate << " x " << c.lifetime;
  }
  // Bursts and the steady part add up: 7 + 2.0 x 1.5 = 10.
  const EmitterParticleLoad both{.name = "e", .bursts = {7}, .rate = 2.0, .lifetime = 1.5};
  EXPECT_EQ(emitter_particle_load(both), 10.0);
}

TEST(ParticleBudget, EmittersFirstThenTheTotal) {
  struct Case {
    std::string what;
    std::vector<std::uint32_t> bursts;
    std::vector<ExpectedIssue> issues;
  };
  // An emitter may have 64 particles and the whole cosmetic 128, and both limits are inclusive. 60
  // + 50 + 30 = 140 breaks just the total, whereas 65 + 64 = 129 breaks both, with the emitter's
  // issue coming before the total.
  const std::vector<Case> cases = {
      // clang-format off
      {"one emitter over, total within", {120},
       {{IssueCode::emitter_particles_over_budget, kError, "e0", {},
         {{"limit", 64}, {"actual", 120}}}}},
      {"every emitter within, total over", {60, 50, 30},
       {{IssueCode::cosmetic_particles_over_budget, kError, "manifest.json", {},
         {{"limit", 128}, {"actual", 140}}}}},
      {"both", {65, 64},
       {{IssueCode::emitter_particles_over_budget, kError, "e0", {},
         {{"limit", 64}, {"actual", 65}}},
        {IssueCode::cosmetic_particles_over_budget, kError, "manifest.json", {},
         {{"limit", 128}, {"actual", 129}}}}},
      {"at the limits", {64, 64}, {}},
      // clang-format on
  };
  for (const Case& c : cases) {
    std::vector<EmitterParticleLoad> loads;
    for (std::uint32_t b : c.bursts) {
      // The name is built from the size before the push, so the first load is e0, the name that
      // the expected issues use.
      loads.push_back({.name = "e" + std::to_string(loads.size()), .bursts = {b}});
    }
    IssueReport report(false);
    check_particle_budget("manifest.json", loads, report);
    expect_issues(report.issues(), c.issues, c.what);
  }
}

TEST(WearerRecordEstimate, GrowsPastThePlanningLimits) {
  // A variable costs 4 bytes on top of the row header and a one-shot costs 8, so going from 8 to
  // 11 one-shots adds 24. Counts above the planning limits must keep growing the estimate, or an
  // issue would report too small a size.
  const std::uint64_t at_64 = estimate_wearer_record_bytes({.variables = 64});
  EXPECT_EQ(at_64, kWearerRowHeaderBytes + 4 * 64);
  EXPECT_EQ(estimate_wearer_record_bytes({.variables = 65}), at_64 + 4);
  const std::uint64_t at_8 = estimate_wearer_record_bytes({.one_shots = 8});
  EXPECT_EQ(estimate_wearer_record_bytes({.one_shots = 11}), at_8 + 3 * 8);
  // Too large for a record, but still measured.
  EXPECT_EQ(estimate_wearer_record_bytes({.value_slots = 1000}), kWearerRowHeaderBytes + 4000);
  // Multiplying this count by its slot size would overflow 64 bits, so the estimate has to
  // saturate.
  EXPECT_EQ(estimate_wearer_record_bytes({.variables = kAllOnes}), kAllOnes);
  EXPECT_EQ(estimate_wearer_record_bytes({.channel_entries = kAllOnes}), kAllOnes);
}

TEST(WearerRecordBudget, VariablesOneShotsThenBytes) {
  IssueReport report(false);
  // All three limits are broken at once to fix the order of the issues. The variables and value
  // slots alone take 4 x 65 + 4 x 600 = 2660 bytes, already past 2560.
  check_wearer_record_budget({.variables = 65, .one_shots = 9, .value_slots = 600}, report);
  // The expected size comes from the estimator, so this test does not depend on the size of the
  // row header.
  const double bytes = static_cast<double>(
      estimate_wearer_record_bytes({.variables = 65, .one_shots = 9, .value_slots = 600}));
  expect_issues(report.issues(),
                {{IssueCode::wearer_variables_over_budget,
                  kError,
                  "manifest.json",
                  {},
                  {{"limit", 64}, {"actual", 65}}},
                 {IssueCode::wearer_one_shots_over_budget,
                  kError,
                  "manifest.json",
                  {},
                  {{"limit", 8}, {"actual", 9}}},
                 {IssueCode::wearer_record_over_budget,
                  kError,
                  "manifest.json",
                  {},
                  {{"limit", 2560}, {"actual", bytes}}}},
                "over every limit");
  IssueReport within(false);
  // Both counts sit exactly on their limits, which is still allowed, and the record they make fits
  // its byte limit.
  check_wearer_record_budget({.variables = 64, .one_shots = 8}, within);
  EXPECT_TRUE(within.issues().empty());
}

TEST(EffectRunsBudget, OnlyCountsAboveEightArePairedAndReported) {
  std::vector<EffectEntry> entries(3);
  entries[0].source = "a";
  entries[1].source = "b";
  entries[2].source = "c";
  // Estimates are matched to entries by position. a reports 9 runs, b raises nothing although its
  // second value is 20, and c has no estimate and is passed over.
  const std::vector<InstanceEstimate> estimates = {{9, 9, 9}, {8, 20, 8}};  // c has none
  IssueReport report(false);
  check_effect_runs(entries, estimates, report);
  expect_issues(report.issues(),
                {{IssueCode::effect_runs_too_many, kError, "a", {}, {{"runs", 9}, {"limit", 8}}}},
                "runs");
  IssueReport saturated(false);
  // Here the estimates are the longer list: one entry meets two estimates, and the second must not
  // be paired with anything.
  check_effect_runs(std::span(entries).first(1),
                    std::vector<InstanceEstimate>{{kAllOnes, kAllOnes, 2}, {9, 9, 9}}, saturated);
  expect_issues(saturated.issues(),
                {{IssueCode::effect_runs_too_many,
                  kError,
                  "a",
                  {},
                  {{"runs", static_cast<double>(kAllOnes)}, {"limit", 8}}}},
                "saturated, and the longer list's tail is left alone");
}

// Marks the faces of each cube as present so that they count as quads. Six faces make one cube six
// quads, and 100 bones with 4 cubes each make 2400.
GeometryModel model_of(std::size_t bones, std::size_t cubes_per_bone) {
  GeometryModel model;
  ModelCube cube;
  for (FaceUv& face : cube.faces) face.present = 1;
  for (std::size_t i = 0; i < bones; ++i) {
    ModelBone bone;
    bone.name = "b" + std::to_string(i);
    bone.cubes.assign(cubes_per_bone, cube);
    model.bones.push_back(bone);
  }
  return model;
}

TEST(ModelBudget, QuadsAndBonesPerKind) {
  IssueReport report(false);
  // 100 bones and 600 quads pass for a pet, so the shared report is still empty when the item is
  // checked. The same number of bones is over an item's limit of 64.
  check_model_budget(model_of(100, 1), "models/cape.geo.json", BundleKind::pet, report);
  EXPECT_TRUE(report.issues().empty());
  check_model_budget(model_of(100, 4), "models/cape.geo.json", BundleKind::item, report);
  expect_issues(report.issues(),
                {{IssueCode::quads_over_budget,
                  kError,
                  "models/cape.geo.json",
                  {},
                  {{"limit", 2000}, {"actual", 2400}}},
                 {IssueCode::bones_over_budget,
                  kError,
                  "models/cape.geo.json#bones",
                  {},
                  {{"limit", 64}, {"actual", 100}}}},
                "an item of 100 bones");

  GeometryModel huge = model_of(1, 1);
  // Adding the other five faces to this count would wrap 32 bits and leave 4 quads, well within
  // the budget. Saturation keeps the total at 4294967295.
  huge.bones[0].cubes[0].faces[0].present = 0xFFFFFFFFu;
  IssueReport saturated(false);
  check_model_budget(huge, "manifest.json", BundleKind::emote, saturated);
  expect_issues(saturated.issues(),
                {{IssueCode::quads_over_budget,
                  kError,
                  "manifest.json",
                  {},
                  {{"limit", 2000}, {"actual", 4294967295.0}}}},
                "a cube's quads saturate");
}

TEST(TextureBudget, SidesAndPowersOfTwo) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    std::vector<ExpectedIssue> issues;
  };
  const std::string at = "textures/cape.png";
  // The size issue gives the longer side as actual, and a side of exactly 1024 passes. The two
  // checks are independent: 3000 is both too large and no power of two, with the size reported
  // first, while 2048 is just too large. A side of 0 does not count as a power of two.
  const std::vector<Case> cases = {
      {1024, 1024, {}},
      {1, 1, {}},
      {2048,
       512,
       {{IssueCode::texture_too_large,
         kError,
         at,
         {},
         {{"limit", 1024}, {"actual", 2048}, {"width", 2048}, {"height", 512}}}}},
      {96,
       64,
       {{IssueCode::texture_not_power_of_two, kError, at, {}, {{"width", 96}, {"height", 64}}}}},
      {0,
       16,
       {{IssueCode::texture_not_power_of_two, kError, at, {}, {{"width", 0}, {"height", 16}}}}},
      {16,
       3000,
       {{IssueCode::texture_too_large,
         kError,
         at,
         {},
         {{"limit", 1024}, {"actual", 3000}, {"width", 16}, {"height", 3000}}},
        {IssueCode::texture_not_power_of_two, kError, at, {}, {{"width", 16}, {"height", 3000}}}}},
  };
  for (const Case& c : cases) {
    IssueReport report(false);
    check_texture_budget(at, c.width, c.height, report);
    expect_issues(report.issues(), c.issues,
                  std::to_string(c.width) + " x " + std::to_string(c.height));
  }
}

// Gives the comma-separated bone objects without the surrounding array, the form testing::geometry
// is given elsewhere. None of the bones has a parent.
std::string bones_json(std::size_t count) {
  std::string bones;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) bones += ",";
    bones += R"({"name":"b)" + std::to_string(i) + R"("})";
  }
  return bones;
}

TEST(LoaderBudgets, AModelTooBigForAnItemFitsAPet) {
  // The two bundles differ in their kind alone, so the issue can come from nothing but the limit
  // for items.
  for (const bool pet : {false, true}) {
    const testing::BundleFiles files = {
        {"manifest.json", testing::manifest(pet ? "pet" : "item", R"("geometry":"cape")")},
        {"models/cape.geo.json", testing::geometry(bones_json(100))}};
    const BundleParseResult result = testing::parse_bundle(files, true);
    std::vector<ExpectedIssue> expected;
    if (!pet) {
      expected.push_back({IssueCode::bones_over_budget,
                          kError,
                          "models/cape.geo.json#bones",
                          {},
                          {{"limit", 64}, {"actual", 100}}});
    }
    // Keeps the one code under test, so other issues of the bundle do not disturb the comparison.
    std::vector<Issue> budget_issues;
    for (const Issue& issue : testing::issues_of(result)) {
      if (issue.code == IssueCode::bones_over_budget) budget_issues.push_back(issue);
    }
    expect_issues(budget_issues, expected, pet ? "pet" : "item");
    // An over-budget bundle keeps everything it read.
    if (const CosmeticBundle* bundle = testing::bundle_of(result)) {
      ASSERT_TRUE(bundle->model);
      EXPECT_EQ(bundle->model->bones.size(), 100u);
    }
  }
}

// A particle effect that bursts `count` particles living `lifetime` s, with the given emitter
// lifetime component.
std::string burst_particle(int count, std::string_view emitter_lifetime, double lifetime) {
  return R"({"format_version":"1.10.0","particle_effect":{"description":{"identifier":"b:spark",
    "basic_render_parameters":{"material":"particles_alpha","texture":"textures/spark"}},
    "components":{"minecraft:emitter_rate_instant":{"num_particles":)" +
         std::to_string(count) + "}," + std::string(emitter_lifetime) + R"(,
    "minecraft:emitter_shape_point":{},
    "minecraft:particle_lifetime_expression":{"max_lifetime":)" +
         std::to_string(lifetime) + R"(},
    "minecraft:particle_appearance_billboard":{"size":[0.1,0.1],"facing_camera_mode":"rotate_xyz"}}}})";
}

// Bursts of `count` particles living 2.5 s, every second for half a second.
std::string looping_burst(int count) {
  return burst_particle(
      count, R"("minecraft:emitter_lifetime_looping":{"active_time":0.5,"sleep_time":0.5})", 2.5);
}

// Colour type 6 is RGBA with four bytes a pixel, so 2 x 2 pixels need the 16 bytes given here.
std::string spark_png() {
  return testing::build_png(
      {.width = 2, .height = 2, .color_type = 6, .pixels = std::string(16, 'x')});
}

TEST(LoaderBudgets, ParticlesOfTheEmittersArray) {
  struct Case {
    int count;
    std::vector<ExpectedIssue> issues;
  };
  // Three bursts overlap, so 40 particles become 120. 21 is the largest count that fits, as 3 x 21
  // = 63 while 3 x 22 = 66 is over 64. The issue points into the particle's own file and not at
  // the manifest entry that uses it.
  const std::vector<Case> cases = {
      {40,
       {{IssueCode::emitter_particles_over_budget,
         kError,
         "particles/spark.json#particle_effect.components",
         {},
         {{"limit", 64}, {"actual", 120}}}}},
      {21, {}},
  };
  for (const Case& c : cases) {
    const testing::BundleFiles files = {
        {"manifest.json", testing::manifest("effect", R"("requires":["effects","particles"],
            "particles":["spark"],"emitters":[{"particle":"spark"}])")},
        {"particles/spark.json", looping_burst(c.count)},
        {"textures/spark.png", spark_png()}};
    const BundleParseResult result = testing::parse_bundle(files, true);
    std::vector<Issue> budget_issues;
    for (const Issue& issue : testing::issues_of(result)) {
      if (issue.code == IssueCode::emitter_particles_over_budget ||
          issue.code == IssueCode::cosmetic_particles_over_budget) {
        budget_issues.push_back(issue);
      }
    }
    expect_issues(budget_issues, c.issues, std::to_string(c.count));
  }
}

TEST(LoaderBudgets, TheBundleCarriesItsEngineTablesAndRecordCounts) {
  const testing::BundleFiles files = {
      {"manifest.json", testing::manifest("effect", R"("requires":["effects","particles"],
            "particles":["spark"],"emitters":[{"particle":"spark"}])")},
      {"particles/spark.json", looping_burst(21)},
      {"textures/spark.png", spark_png()}};
  const BundleParseResult result = testing::parse_bundle(files, true);
  const CosmeticBundle* bundle = testing::bundle_of(result);
  ASSERT_NE(bundle, nullptr);
  const EffectSet& effects = bundle->effects;
  ASSERT_EQ(effects.emitters.size(), 1u);
  // Started once by the emitters array and going on by itself: two instances.
  ASSERT_EQ(effects.instance_layout.size(), 1u);
  EXPECT_EQ(effects.instance_layout[0].first_float, 0u);
  EXPECT_EQ(effects.instance_layout[0].count, 2u);
  EXPECT_EQ(effects.instance_caps, (std::vector<std::uint64_t>{2}));
  EXPECT_TRUE(effects.trigger_guards.empty());
  EXPECT_EQ(effects.clip_count, 0u);
  // Six instance floats and the frame time are the effects' time slots.
  EXPECT_EQ(bundle->wearer_record.time_slots, 7u);
  EXPECT_EQ(bundle->wearer_record.effect_slots, effects.anchor_keys.size());
}

// An effect bundle's event effect ("death") takes its clip, and then only that clip plays:
// the controllers are left out of the instance estimate and of the effect clip count. Under
// another name the controllers decide what plays, and both count them.
TEST(LoaderBudgets, ControllersCountOnlyWhenTheyDecideWhatPlays) {
  struct Case {
    std::string effect;
    // Whether the effect's name is one the bundle plays at an event by itself, which shows as one
    // entry in the moments list.
    bool moment;
    std::uint64_t instances;  // of the effect's one entry
    std::uint64_t cap;
    std::vector<ExpectedIssue> issues;
  };
  // The entry's particles live 1 s: four guard windows. Its one controller state names it, so
  // counted with the controllers it can start without bound (8 instances) and starts once per
  // guard window (cap 4), and the state's seven effect clips, entered again and again, count
  // 5 x 7 = 35 clips. Without them the moment starts it once: the two instances every entry has.
  const std::vector<Case> cases = {
      // clang-format off
      {"death", true, 2, 2, {}},
      {"puff", false, 8, 4,
       {{IssueCode::effect_clips_too_many, kError, "manifest.json", {},
         {{"clips", 35}, {"limit", 32}}}}},
      // clang-format on
  };
  std::string clips;
  std::string played;
  // Builds seven clips that each start the vanilla flame at time 0, since a clip without an effect
  // event would not be counted. The file uses full names such as animation.fx.c0, while the
  // controller state refers to the short c0.
  for (int i = 0; i < 7; ++i) {
    const std::string name = "c" + std::to_string(i);
    clips += (i > 0 ? "," : "") + ("\"animation.fx." + name) +
             R"(":{"animation_length":1,"particle_effects":{"0":{"effect":"flame"}}})";
    played += (i > 0 ? "," : "") + ("\"" + name + "\"");
  }
  for (const Case& c : cases) {
    const std::string members =
        R"("requires":["controllers","effects","particles","events"],"particles":["spark"],)"
        R"("animations":["clips"],"animationControllers":["fx"],)"
        R"("effects":{")" +
        c.effect + R"(":{"particle":"spark"},"flame":{"vanilla":"flame"}})";
    // The state's transition leads back to itself under a condition that is always true, so it is
    // entered again and again. It plays the seven clips and starts the tested effect too.
    const std::string state = R"("default":{"animations":[)" + played +
                              R"(],"particle_effects":[{"effect":")" + c.effect +
                              R"("}],"transitions":[{"default":"1"}]})";
    const testing::BundleFiles files = {
        {"manifest.json", testing::manifest("effect", members)},
        {"particles/spark.json",
         burst_particle(4, R"("minecraft:emitter_lifetime_once":{"active_time":0.5})", 1.0)},
        {"textures/spark.png", spark_png()},
        {"animations/clips.animation.json",
         R"({"format_version":"1.8.0","animations":{)" + clips + "}}"},
        {"animation_controllers/fx.animation_controllers.json",
         R"({"format_version":"1.10.0","animation_controllers":{"controller.animation.fx":)"
         R"({"initial_state":"default","states":{)" +
             state + "}}}}"}};
    const BundleParseResult result = testing::parse_bundle(files, true);
    const CosmeticBundle* bundle = testing::bundle_of(result);
    ASSERT_NE(bundle, nullptr) << c.effect;
    // The controller is loaded under both names, so the different counts come from whether it
    // decides what plays and not from a controller that failed to load.
    ASSERT_EQ(bundle->controllers.controllers.size(), 1u) << c.effect;
    const EffectSet& effects = bundle->effects;
    ASSERT_EQ(effects.named.size(), 2u) << c.effect;
    EXPECT_EQ(effects.named[0].name, c.effect);
    EXPECT_EQ(effects.moments.size(), c.moment ? 1u : 0u) << c.effect;
    ASSERT_EQ(effects.instance_layout.size(), 2u) << c.effect;
    ASSERT_EQ(effects.instance_caps.size(), 2u) << c.effect;
    // The layout and caps are indexed by emitter entry, not by named effect, so the effect's first
    // entry is looked up before reading them.
    const std::size_t entry = effects.named[0].first;
    EXPECT_EQ(effects.instance_layout[entry].count, c.instances) << c.effect;
    EXPECT_EQ(effects.instance_caps[entry], c.cap) << c.effect;
    expect_issues(testing::issues_of(result), c.issues, c.effect);
  }
}

// One event is enough to make this an effect clip. Clearing the events, as the last case below
// does, turns it into a clip that costs nothing.
Animation effect_clip() {
  Animation animation;
  animation.name = "fx";
  animation.animation_length = 1.0f;
  AnimationEvent event;
  event.payload = SoundEffectEvent{"ding"};
  animation.events.push_back(std::move(event));
  return animation;
}

TEST(EffectClipsBudget, ControllersAndReactionsThatKeepEffectClipsPlaying) {
  struct Case {
    std::string what;
    std::size_t start_reactions;
    std::size_t while_reactions;
    bool effect_events;
    std::vector<ExpectedIssue> issues;
  };
  // While reactions count one by one, so 32 of them and one more clip make 33, one over the limit.
  // Start reactions stop counting at eight. Without an effect event even 40 reactions raise
  // nothing.
  const std::vector<Case> cases = {
      // clang-format off
      {"seventeen start reactions count as eight", 17, 0, true, {}},
      {"32 while reactions and the one controller clip", 0, 32, true,
       {{IssueCode::effect_clips_too_many, kError, "manifest.json", {},
         {{"clips", 33}, {"limit", 32}}}}},
      {"no clip with an effect event", 0, 40, false, {}},
      // clang-format on
  };
  for (const Case& c : cases) {
    std::vector<Animation> animations = {effect_clip()};
    if (!c.effect_events) animations[0].events.clear();
    std::vector<CosmeticReaction> reactions;
    for (std::size_t i = 0; i < c.start_reactions + c.while_reactions; ++i) {
      CosmeticReaction reaction;
      // Index of the only clip in the animations list, so every reaction plays the same one.
      reaction.play = 0;
      // The start reactions fill the front of the list and the while reactions follow.
      reaction.on = i < c.start_reactions ? kReactionOnStart : kReactionWhile;
      reactions.push_back(reaction);
    }
    IssueReport report(false);
    check_effect_clips(animations, ControllerSet{}, reactions, report);
    expect_issues(report.take_issues().kept, c.issues, c.what);
  }
}

TEST(MolangSizeBudget, EveryExpressionOfEveryClipAtItsLocation) {
  std::string big = "1";
  // Each round adds a variable and an addition, so the expression has 1 + 2 x 150 = 301 nodes,
  // over the limit of 256.
  for (int i = 0; i < 150; ++i) big += "+v.x";
  MolangNames names;
  auto read = read_animations_document(
      R"({"animations":{"small":{"loop_delay":"v.x"},"big":{"start_delay":"v.x","loop_delay":")" +
          big + R"("}}})",
      names, false);
  // The value can be taken only from a successful read, so a failure has to end the test here.
  ASSERT_TRUE(read.ok());
  const std::vector<Animation> animations = read.take_value();
  // One path per clip, in clip order. Both clips come from the same file, so the path appears
  // twice, and the rest of the location is built from the clip and member names.
  const std::vector<std::string_view> files = {"animations/a.json", "animations/a.json"};
  IssueReport report(true);
  check_molang_size(animations, files, report);
  expect_issues(report.take_issues().kept,
                {{IssueCode::molang_nodes_over_budget,
                  kError,
                  "animations/a.json#animations.big.loop_delay",
                  {},
                  {{"limit", 256}, {"actual", 301}}}},
                "one expression over the budget");
  IssueReport unpaired(true);
  // The single path pairs with small. big comes second and has no path, so its 301 nodes are not
  // measured.
  check_molang_size(animations, std::vector<std::string_view>{"animations/a.json"}, unpaired);
  EXPECT_TRUE(unpaired.take_issues().kept.empty()) << "a clip without a file is not checked";
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
