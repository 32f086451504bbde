/*
 * Feeds small JSON documents to the particle effect reader and checks both the effect it builds
 * and the issues it reports. The text helpers assemble a document around the part under test, and
 * read_document runs it and returns the result with two separate issue lists. Most tests then walk
 * a table of cases, comparing issues first and looking into the read only when it has a value. The
 * lifetime tests work on intervals: the reader must find an upper bound for a particle's life from
 * the ranges its variables can take.
 */
#include "effects/read/particle_reader.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/effects/effects_test_support.hpp"
#include "effects/read/effect_molang.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::EffectBundle;
using testing::expect_issues;
using testing::ExpectedIssue;
using testing::kError;
using testing::parse_json;

constexpr std::string_view kFile = "particles/spark.json";
// Issue paths are the file name, a '#', then the dotted path of JSON members. The expected paths
// below are built the same way, so they change together with kFile.
const std::string kComponentsPath = "particles/spark.json#particle_effect.components";
const std::string kTexturePath =
    "particles/spark.json#particle_effect.description.basic_render_parameters.texture";

// The texture is named without its extension, so documents built from this also rely on ".png"
// being added. The material gives additive 0, where "particles_add" gives 1.
constexpr std::string_view kRender =
    R"("basic_render_parameters": {"material": "particles_alpha", "texture": "textures/spark"})";
// The two components a document can't do without: leaving out the rate or the particle lifetime
// gets it refused in ProblemsOfTheDocumentFrame. There is no comma at either end, so callers that
// append components start their text with one.
constexpr std::string_view kRateAndLife =
    R"("minecraft:emitter_rate_instant": {"num_particles": 4},
       "minecraft:particle_lifetime_expression": {"max_lifetime": 1.5})";

// The reader and the container each write to a report of their own, so a missing texture shows up
// in both lists. An empty `read` means the document was rejected; issues alone don't mean that, as
// unknown keys at the root show.
struct DocumentRun {
  std::optional<ParticleRead> read;
  std::vector<Issue> issues;            // the effect reader's
  std::vector<Issue> container_issues;  // those of the file reads
};

// Each call makes its own bundle and reports, so no issue carries over from one case to the next.
// With keep_all false the reader doesn't look for unknown keys.
DocumentRun read_document(std::string_view json, bool keep_all = true) {
  EffectBundle bundle;
  IssueReport report(keep_all);
  EffectReadContext context(report);
  const JsonDocument document = parse_json(json);
  DocumentRun run;
  // "spark" is the name the effect gets, independent of the identifier "fx:spark" in the
  // description. kFile is what the issue paths start with.
  run.read = read_particle_effect(context, bundle.container(), kFile, "spark", document.root());
  // Issues are taken only after the read has finished, since both reports fill up while it runs.
  run.issues = report.take_issues().kept;
  run.container_issues = bundle.container().report.take_issues().kept;
  return run;
}

// A document with the usual description and these components.
std::string with_components(std::string_view components) {
  // The brace after kRender closes the description. The three at the end close components,
  // particle_effect and the root, so `components` must be bare members without an outer brace or a
  // trailing comma.
  return R"({"format_version": "1.10.0", "particle_effect": {"description":
             {"identifier": "fx:spark", )" +
         std::string(kRender) + R"(}, "components": {)" + std::string(components) + "}}}";
}

// A document whose particle_effect members are `members` (a description included when wanted).
std::string with_effect(std::string_view members) {
  // The closing braces end particle_effect and the root. Members are joined by the caller, commas
  // included.
  return R"({"format_version": "1.10.0", "particle_effect": {)" + std::string(members) + "}}";
}

// Gives one member without a comma after it. Passing other render parameters replaces the whole
// basic_render_parameters member, key included, which is how a case can make it something other
// than an object.
std::string description(std::string_view render = kRender) {
  return R"("description": {"identifier": "fx:spark", )" + std::string(render) + "}";
}

ExpectedIssue invalid(std::string path) {
  return {IssueCode::effect_invalid, kError, std::move(path)};
}
// The path is that of the components object, because an absent component has no path of its own.
// The name goes into the parameters without its "minecraft:" prefix.
ExpectedIssue missing_component(std::string component) {
  return {
      IssueCode::effect_invalid, kError, kComponentsPath, {{"component", std::move(component)}}};
}
// Unlike a missing component, a refused feature is reported at the member that asks for it.
ExpectedIssue unsupported(std::string path, std::string feature) {
  return {
      IssueCode::effect_unsupported, kError, std::move(path), {{"feature", std::move(feature)}}};
}

TEST(ParticleReader, AMinimalDocumentGetsEveryDefault) {
  const DocumentRun run = read_document(with_components(kRateAndLife));
  // Asserted rather than expected, because the lines below dereference the read.
  ASSERT_TRUE(run.read.has_value());
  EXPECT_TRUE(run.issues.empty());
  EXPECT_TRUE(run.container_issues.empty());

  const ParticleEffect& effect = run.read->effect;
  EXPECT_EQ(effect.name, "spark");
  EXPECT_EQ(effect.texture, "textures/spark.png");
  EXPECT_EQ(evaluate_at_load(effect.size[0]), 0.1f);
  EXPECT_EQ(evaluate_at_load(effect.size[1]), 0.1f);
  EXPECT_EQ(evaluate_at_load(effect.lifetime_value), 1.5f);
  // For a constant lifetime the bound is the value itself; LifetimeBounds covers expressions,
  // where the two differ.
  EXPECT_EQ(effect.lifetime_bound, 1.5f);
  // With no motion component the effect still gets dynamic motion: outwards, at speed 0 and
  // without drag or acceleration, so the particle stays where it spawned.
  const auto* motion = std::get_if<DynamicMotion>(&effect.motion);
  ASSERT_TRUE(motion);
  EXPECT_EQ(motion->direction, ParticleDirection::outwards);
  EXPECT_FALSE(motion->direction_values.has_value());
  EXPECT_EQ(evaluate_at_load(motion->speed), 0.0f);
  EXPECT_EQ(evaluate_at_load(motion->drag), 0.0f);
  for (const MolangProgram& axis : motion->acceleration) EXPECT_EQ(evaluate_at_load(axis), 0.0f);
  ASSERT_TRUE(std::holds_alternative<TintColor>(effect.tint));
  EXPECT_EQ(std::get<TintColor>(effect.tint).color, 0xFFFFFFFFu);
  EXPECT_EQ(effect.uv, ParticleUv{});
  EXPECT_EQ(effect.additive, 0);
  EXPECT_EQ(effect.unlit, 1);
  EXPECT_EQ(effect.facing, ParticleFacing::rotate_xyz);

  const EmitterSummary& emitter = run.read->emitter;
  EXPECT_EQ(emitter.source, kComponentsPath);
  // Without an emitter lifetime component the emitter loops with 10 seconds active and no sleep.
  // The "default lifetime" case in LifetimeBounds depends on this 10.
  const auto* looping = std::get_if<EmitterLifetimeLooping>(&emitter.lifetime);
  ASSERT_TRUE(looping);
  EXPECT_EQ(looping->active_time, 10.0f);
  EXPECT_EQ(looping->sleep_time, 0.0f);
  EXPECT_EQ(emitter.spawn_mode, SpawnMode::instant);
  EXPECT_EQ(emitter.count_or_rate.count(), 4u);
  EXPECT_EQ(emitter.max_particles, 0u);
  EXPECT_EQ(emitter.shape, EmitterShape{});
  EXPECT_EQ(emitter.world_space, 1);
}

// The bound is the upper end of the interval that max_lifetime can reach, given the ranges of the
// variables in it. With a random in [0, 1], "1 + r * 2" spans [1, 3], so the bound is 3, and "3 -
// r" spans [2, 3], where the upper end comes from the random's lower end.
TEST(ParticleReader, LifetimeBounds) {
  struct Case {
    std::string what;
    std::string components;
    // Rejected rows carry 0 here, which is never compared.
    float bound;  // of an accepted effect
    std::vector<ExpectedIssue> issues;
  };
  // The argument is pasted in as raw JSON: a number goes in bare, while an expression must bring
  // its own quotes.
  const auto life = [](std::string max_lifetime) {
    return R"("minecraft:particle_lifetime_expression": {"max_lifetime": )" + max_lifetime + "}";
  };
  // These prefixes end in a comma, so they have to stand before life(), which closes the list. The
  // kind of rate matters: an instant emitter spawns at age 0, so emitter_age counts as 0 in its
  // bound.
  const std::string instant = R"("minecraft:emitter_rate_instant": {}, )";
  const std::string steady = R"("minecraft:emitter_rate_steady": {}, )";
  // Under a steady rate particles spawn throughout the active time, so emitter_age spans [0, 2]
  // and "emitter_age + 0.5" is bounded by 2.5. The same expression with an instant rate gives 0.5.
  const std::string looping_2s = R"("minecraft:emitter_lifetime_looping": {"active_time": 2}, )";
  const std::string max_path =
      kComponentsPath + ".minecraft:particle_lifetime_expression.max_lifetime";
  // The limit is the float 3.1f widened to double, hence the long digits. A lifetime of exactly
  // 3.1 is the same float and passes. The issue sits on the components object, not on
  // max_lifetime, and the limit applies in world space: 3.2 is accepted once the emitter's
  // position is local.
  const ExpectedIssue too_long{
      IssueCode::effect_too_long, kError, kComponentsPath, {}, {{"limit", 3.0999999046325684}}};
  // More bounds traced: the default 10 seconds give 10 * 0.1 + 0.5 = 1.5, and a once lifetime of 4
  // gives 4 * 0.5 = 2. An expression lifetime has no known length, so emitter_lifetime counts as 0
  // there, but a steady emitter_age has no upper end and is refused. 1e39 exceeds the largest
  // float, about 3.4e38. A bound of zero or less is invalid, and particle_age is refused for
  // changing during the particle's life, although its range alone would give a bound.
  const Case cases[] = {
      {"constant", instant + life("2"), 2.0f, {}},
      {"at the limit", instant + life("3.1"), 3.1f, {}},
      {"over the limit", instant + life("3.2"), 0.0f, {too_long}},
      {"local space",
       instant + life("3.2") + R"(, "minecraft:emitter_local_space": {"position": true})",
       3.2f,
       {}},
      {"random", instant + life(R"("1 + variable.particle_random_1 * 2")"), 3.0f, {}},
      {"emitter random", instant + life(R"("3 - v.emitter_random_4")"), 3.0f, {}},
      {"steady age", steady + looping_2s + life(R"("variable.emitter_age + 0.5")"), 2.5f, {}},
      {"instant age", instant + looping_2s + life(R"("variable.emitter_age + 0.5")"), 0.5f, {}},
      {"steady once age",
       steady + R"("minecraft:emitter_lifetime_once": {"active_time": 1}, )" +
           life(R"("v.emitter_age * 2")"),
       2.0f,
       {}},
      {"default lifetime", steady + life(R"("v.emitter_age * 0.1 + 0.5")"), 1.5f, {}},
      {"emitter lifetime",
       instant + R"("minecraft:emitter_lifetime_once": {"active_time": 4}, )" +
           life(R"("v.emitter_lifetime * 0.5")"),
       2.0f,
       {}},
      {"expression lifetime length",
       instant + R"("minecraft:emitter_lifetime_expression": {}, )" +
           life(R"("v.emitter_lifetime + 1")"),
       1.0f,
       {}},
      {"other variables count as 0",
       instant + life(R"("v.particle_lifetime + v.custom + 1")"),
       1.0f,
       {}},
      {"expression age",
       steady + R"("minecraft:emitter_lifetime_expression": {}, )" + life(R"("v.emitter_age + 1")"),
       0.0f,
       {unsupported(max_path, "unbounded_lifetime")}},
      {"two statements",
       instant + life(R"("t.x = 1; return t.x;")"),
       0.0f,
       {unsupported(max_path, "unbounded_lifetime")}},
      {"beyond a float",
       instant + life("1e39"),
       0.0f,
       {unsupported(max_path, "unbounded_lifetime")}},
      {"zero", instant + life("0"), 0.0f, {invalid(max_path)}},
      {"negative text", instant + life(R"("-1")"), 0.0f, {invalid(max_path)}},
      {"age",
       instant + life(R"("v.particle_age + 1")"),
       0.0f,
       {unsupported(max_path, "changes_over_age")}},
  };
  for (const Case& c : cases) {
    const DocumentRun run = read_document(with_components(c.components));
    expect_issues(run.issues, c.issues, c.what);
    // In this table a document is accepted exactly when it has no issues. A failure here ends the
    // test, so later cases don't run.
    ASSERT_EQ(run.read.has_value(), c.issues.empty()) << c.what;
    if (run.read) {
      // Exact float comparison is intended: a bound that had been rounded differently would miss
      // the limit case of 3.1.
      EXPECT_EQ(run.read->effect.lifetime_bound, c.bound) << c.what;
    }
  }
}

// Checks the ranges behind LifetimeBounds directly, without a document or parser in between.
TEST(ParticleReader, LifetimeVariableRanges) {
  EmitterSummary steady;
  steady.spawn_mode = SpawnMode::steady;
  steady.lifetime = EmitterLifetimeOnce{1.5f};
  const LifetimeVariableRanges ranges(steady);
  // variable_range takes a plain number, since variables without an enumerator have ids too.
  const auto id = [](EffectVariable variable) { return static_cast<std::uint16_t>(variable); };
  EXPECT_EQ(ranges.variable_range(id(EffectVariable::particle_random_3)), (Interval{0.0, 1.0}));
  EXPECT_EQ(ranges.variable_range(id(EffectVariable::emitter_random_1)), (Interval{0.0, 1.0}));
  EXPECT_EQ(ranges.variable_range(id(EffectVariable::emitter_age)), (Interval{0.0, 1.5}));
  // The emitter's lifetime is known exactly, so its interval is a single point, while its age
  // covers everything from 0 up to that point.
  EXPECT_EQ(ranges.variable_range(id(EffectVariable::emitter_lifetime)), (Interval{1.5, 1.5}));
  EXPECT_EQ(ranges.variable_range(id(EffectVariable::particle_age)), (Interval{0.0, 0.0}));
  EXPECT_EQ(ranges.variable_range(id(EffectVariable::particle_lifetime)), (Interval{0.0, 0.0}));
  // A variable without a known range counts as 0, as v.custom does in LifetimeBounds, rather than
  // making the bound unlimited.
  EXPECT_EQ(ranges.variable_range(400), (Interval{0.0, 0.0}));

  EmitterSummary manual;
  // The lifetime is left at its default of 10 seconds. A manual emitter, like an instant one, has
  // age 0 in the bound.
  manual.spawn_mode = SpawnMode::manual;
  EXPECT_EQ(LifetimeVariableRanges(manual).variable_range(id(EffectVariable::emitter_age)),
            (Interval{0.0, 0.0}));
  EXPECT_EQ(LifetimeVariableRanges(manual).variable_range(id(EffectVariable::emitter_lifetime)),
            (Interval{10.0, 10.0}));
}

TEST(ParticleReader, ProblemsOfTheDocumentFrame) {
  struct Case {
    std::string what;
    std::string json;
    std::vector<ExpectedIssue> issues;
    // Kept apart from `issues` because the two don't follow from each other here: unknown keys at
    // the root or in particle_effect are reported, yet the document is accepted.
    bool accepted = false;
  };
  const std::string effect_path = "particles/spark.json#particle_effect";
  const std::string render_path = effect_path + ".description.basic_render_parameters";
  const std::string components = R"("components": {)" + std::string(kRateAndLife) + "}";
  const std::string good = description() + ", " + components;
  // Some rows fix how far the reader goes on after a problem. Curves and events are both reported
  // in one run, and components of the wrong type give an invalid issue plus the missing rate. A
  // missing rate ends the checks, so the missing particle lifetime isn't reported beside it.
  // Emptiness depends on type: `{}` and null pass, but an empty array of curves is refused. A
  // material that isn't text is ignored, while an unknown name rejects.
  const Case cases[] = {
      {"not an object", "[1]", {invalid("particles/spark.json")}},
      {"no particle_effect", R"({"format_version": "1.10.0"})", {invalid(effect_path)}},
      {"particle_effect not an object", R"({"particle_effect": []})", {invalid(effect_path)}},
      {"empty curves, null events",
       with_effect(good + R"(, "curves": {}, "events": null)"),
       {},
       true},
      {"curves as an empty array",
       with_effect(good + R"(, "curves": [])"),
       {unsupported(effect_path + ".curves", "curves")}},
      {"one event",
       with_effect(good + R"(, "events": {"pop": {}}, "curves": {"v.c": {"nodes": [1]}})"),
       {unsupported(effect_path + ".curves", "curves"),
        unsupported(effect_path + ".events", "events")}},
      {"no description",
       with_effect(components),
       {{IssueCode::particle_texture_missing, kError, kTexturePath}}},
      {"description not an object",
       with_effect(R"("description": 5, )" + components),
       {{IssueCode::particle_texture_missing, kError, kTexturePath}}},
      {"render parameters not an object",
       with_effect(description(R"("basic_render_parameters": "x")") + ", " + components),
       {{IssueCode::particle_texture_missing, kError, kTexturePath}}},
      {"empty texture",
       with_effect(description(R"("basic_render_parameters": {"texture": ""})") + ", " +
                   components),
       {{IssueCode::particle_texture_missing, kError, kTexturePath}}},
      {"texture not text",
       with_effect(description(R"("basic_render_parameters": {"texture": 3})") + ", " + components),
       {{IssueCode::particle_texture_missing, kError, kTexturePath}}},
      {"unknown material",
       with_effect(description(R"("basic_render_parameters": {"material": "particles_cutout",
                                   "texture": "textures/spark.png"})") +
                   ", " + components),
       {{IssueCode::effect_invalid,
         kError,
         render_path + ".material",
         {{"material", "particles_cutout"}}}}},
      {"material not text",
       with_effect(description(R"("basic_render_parameters": {"material": 1,
                                   "texture": "textures/spark.png"})") +
                   ", " + components),
       {},
       true},
      {"components not an object",
       with_effect(description() + R"(, "components": [])"),
       {invalid(kComponentsPath), missing_component("emitter_rate")}},
      {"no components", with_effect(description()), {missing_component("emitter_rate")}},
      {"no rate: nothing else is checked",
       with_components(R"("minecraft:emitter_shape_point": {})"),
       {missing_component("emitter_rate")}},
      {"no particle lifetime",
       with_components(R"("minecraft:emitter_rate_manual": {})"),
       {missing_component("particle_lifetime_expression")}},
      {"both motions",
       with_components(std::string(kRateAndLife) + R"(, "minecraft:particle_motion_dynamic": {},
                       "minecraft:particle_motion_parametric": {})"),
       {missing_component("particle_motion")}},
      {"a refused component",
       with_components(std::string(kRateAndLife) +
                       R"(, "minecraft:particle_kill_plane": [0, 1, 0, 0])"),
       {unsupported(kComponentsPath + ".minecraft:particle_kill_plane", "collision")}},
      {"unknown keys at the root and in particle_effect do not reject",
       R"({"format_version": "1.10.0", "extra": 1, "particle_effect": {"x": 2, )" + good + "}}",
       {{IssueCode::unknown_key, kError, "particles/spark.json#extra", {{"key", "extra"}}},
        {IssueCode::unknown_key, kError, effect_path + ".x", {{"key", "x"}}}},
       true},
      {"an unknown key in the description rejects",
       with_effect(R"("description": {"identifier": "a", "tags": [], )" + std::string(kRender) +
                   "}, " + components),
       {{IssueCode::unknown_key, kError, effect_path + ".description.tags", {{"key", "tags"}}}}},
      {"an unknown key in the render parameters rejects",
       with_effect(description(R"("basic_render_parameters": {"texture": "textures/spark",
                                   "blend": 1})") +
                   ", " + components),
       {{IssueCode::unknown_key, kError, render_path + ".blend", {{"key", "blend"}}}}},
  };
  for (const Case& c : cases) {
    const DocumentRun run = read_document(c.json);
    expect_issues(run.issues, c.issues, c.what);
    EXPECT_EQ(run.read.has_value(), c.accepted) << c.what;
  }

  // Without keep-all the unknown keys are neither looked for nor a reason to reject.
  const DocumentRun quiet =
      read_document(with_effect(R"("description": {"identifier": "a", "tags": [], )" +
                                std::string(kRender) + "}, " + components),
                    false);
  // The same "tags" key rejects the document in the table above, so keep_all changes the outcome
  // and not only the list of issues.
  EXPECT_TRUE(quiet.issues.empty());
  EXPECT_TRUE(quiet.read.has_value());
}

// ".png" is added unless the name already ends in exactly that. The comparison minds case, so
// "textures/spark.PNG" is looked up as "textures/spark.PNG.png" and not found.
TEST(ParticleReader, TexturesAreLookedUpWithTheirExtension) {
  struct Case {
    std::string texture;
    std::string path;
    bool found;
  };
  const Case cases[] = {
      {"textures/spark", "textures/spark.png", true},
      {"textures/spark.png", "textures/spark.png", true},
      {"textures/spark.PNG", "textures/spark.PNG.png", false},
      {"textures/other", "textures/other.png", false},
  };
  for (const Case& c : cases) {
    const std::string render = R"("basic_render_parameters": {"material": "particles_add",
                                   "texture": ")" +
                               c.texture + "\"}";
    const DocumentRun run = read_document(with_effect(description(render) + R"(, "components": {)" +
                                                      std::string(kRateAndLife) + "}"));
    if (c.found) {
      ASSERT_TRUE(run.read.has_value()) << c.texture;
      EXPECT_EQ(run.read->effect.texture, c.path);
      EXPECT_EQ(run.read->effect.additive, 1);
      EXPECT_TRUE(run.issues.empty()) << c.texture;
    } else {
      EXPECT_FALSE(run.read.has_value()) << c.texture;
      // One missing file gives two issues with the same path and file name: the effect reader's
      // own, and below it the container's. The file parameter holds the name after the extension
      // was added.
      expect_issues(
          run.issues,
          {{IssueCode::particle_texture_missing, kError, kTexturePath, {{"file", c.path}}}},
          c.texture);
      expect_issues(run.container_issues,
                    {{IssueCode::missing_file, kError, kTexturePath, {{"file", c.path}}}},
                    c.texture);
    }
  }
}

TEST(ParticleReader, MotionIsBuiltFromSpeedShapeAndMotionComponents) {
  {
    // A speed given as three values is a velocity and wins over the shape's "inwards". The values
    // become the direction and the speed factor is 1, so the magnitude isn't applied twice.
    const DocumentRun run = read_document(
        with_components(std::string(kRateAndLife) +
                        R"(, "minecraft:particle_initial_speed": [1, 2, "v.particle_random_1"],
             "minecraft:emitter_shape_sphere": {"direction": "inwards"},
             "minecraft:particle_motion_dynamic": {"linear_drag_coefficient": 2})"));
    ASSERT_TRUE(run.read.has_value());
    const auto& motion = std::get<DynamicMotion>(run.read->effect.motion);
    EXPECT_EQ(motion.direction, ParticleDirection::velocity);
    ASSERT_TRUE(motion.direction_values.has_value());
    EXPECT_EQ(evaluate_at_load((*motion.direction_values)[1]), 2.0f);
    EXPECT_EQ(evaluate_at_load(motion.speed), 1.0f);
    EXPECT_EQ(evaluate_at_load(motion.drag), 2.0f);
  }
  {
    // A single number leaves the direction to the shape: its three values are kept as a custom
    // direction and the number becomes the speed.
    const DocumentRun run =
        read_document(with_components(std::string(kRateAndLife) +
                                      R"(, "minecraft:particle_initial_speed": 3,
             "minecraft:emitter_shape_box": {"direction": [0, 1, 0], "half_dimensions": [1, 1, 1]})"));
    ASSERT_TRUE(run.read.has_value());
    const auto& motion = std::get<DynamicMotion>(run.read->effect.motion);
    EXPECT_EQ(motion.direction, ParticleDirection::custom);
    ASSERT_TRUE(motion.direction_values.has_value());
    EXPECT_EQ(evaluate_at_load((*motion.direction_values)[1]), 1.0f);
    EXPECT_EQ(evaluate_at_load(motion.speed), 3.0f);
    EXPECT_EQ(run.read->emitter.shape.kind, EmitterShapeKind::box);
  }
  {
    // A parametric component replaces dynamic motion even though an initial speed is present.
    // particle_age is allowed in the position, unlike in max_lifetime, because the position is
    // meant to change over the particle's life.
    const DocumentRun run =
        read_document(with_components(std::string(kRateAndLife) +
                                      R"(, "minecraft:particle_initial_speed": 3,
             "minecraft:particle_motion_parametric": {"relative_position": [0, "v.particle_age", 0]},
             "minecraft:particle_appearance_lighting": {},
             "minecraft:particle_appearance_billboard": {"facing_camera_mode": "lookat_direction"})"));
    ASSERT_TRUE(run.read.has_value());
    const auto* motion = std::get_if<ParametricMotion>(&run.read->effect.motion);
    ASSERT_TRUE(motion);
    EXPECT_EQ(motion->relative_position[1].variable_ids().size(), 1u);
    // The lighting component works by its presence alone: an empty object turns the default unlit
    // 1 into 0.
    EXPECT_EQ(run.read->effect.unlit, 0);
    EXPECT_EQ(run.read->effect.facing, ParticleFacing::lookat_direction);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
