/*
 * Feeds small JSON snippets to read_particle_components and compares the resulting
 * ParticleComponents, and the issues reported on the way, with exact expectations. The two run
 * helpers call the reader once per component on the same ParticleComponents, so a later component
 * meets what an earlier one set; this is how the refusal of second rates, lifetimes and shapes is
 * tested. Many tests are tables of cases that pair a snippet with the stored value and its issues,
 * which pins down defaults, clamping and fallbacks together. Constant Molang programs are checked
 * by evaluating them, while programs that read a variable are checked by the number of variables
 * they refer to.
 */
#include "effects/read/particle_components.hpp"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/effects/effects_test_support.hpp"
#include "effects/read/effect_molang.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::expect_issues;
using testing::ExpectedIssue;
using testing::kError;
using testing::parse_json;

// Base path handed to the reader with "." and the key appended. Expected issue paths are built
// from the same constant, so the two sides cannot drift apart.
constexpr std::string_view kComponents = "p.json#c";

// What one run leaves behind: the components as filled so far, even when some were refused, and
// the issues taken out of the report before that local report goes away.
struct ComponentRun {
  ParticleComponents components;
  std::vector<Issue> issues;
};

// Reads each (key, JSON value) pair as one component, in order; unlike the members of one JSON
// object, keys may repeat.
ComponentRun read_component_list(const std::vector<std::pair<std::string, std::string>>& list) {
  // One report and one context serve the whole list, so issues from all entries end up together in
  // run.issues.
  IssueReport report(true);
  EffectReadContext context(report);
  ComponentRun run;
  for (const auto& [key, json] : list) {
    // Each value is a document of its own, held in a local so that it is still alive while the
    // reader works on its root.
    const JsonDocument document = parse_json(json);
    read_particle_components(context, run.components, key, document.root(),
                             std::string(kComponents) + "." + key);
  }
  // Taken only after the loop, when every component has been read.
  run.issues = report.take_issues().kept;
  return run;
}

// Reads every member of the object `json` as one component, in order.
ComponentRun read_components(std::string_view json) {
  // The document stays in a local for the whole function because the loop below walks its members.
  const JsonDocument document = parse_json(json);
  IssueReport report(true);
  EffectReadContext context(report);
  ComponentRun run;
  // All members fill the same run.components, so their order in the text decides which of two
  // competing components comes first.
  for (const JsonMember member : document.root().members()) {
    read_particle_components(context, run.components, member.key, member.value,
                             std::string(kComponents) + "." + std::string(member.key));
  }
  run.issues = report.take_issues().kept;
  return run;
}

// The issue path of a component (with "minecraft:") and optional setting pointer.
std::string at(std::string_view component, std::string_view setting = "") {
  // Adds "minecraft:" itself, so callers pass the bare name. A key without that exact prefix needs
  // its path built by hand, as in the test of unsupported components.
  std::string path = std::string(kComponents) + ".minecraft:" + std::string(component);
  // An empty setting yields the path of the component itself, which is where a refusal of the
  // whole component is reported. Deeper places are passed with dots, such as
  // "linear_acceleration.1".
  if (!setting.empty()) path += "." + std::string(setting);
  return path;
}

// Expects an effect_invalid error with no parameters, only a path.
ExpectedIssue invalid(std::string path) {
  return {IssueCode::effect_invalid, kError, std::move(path)};
}
// Expects an effect_unsupported error, whose "feature" parameter carries the name of what was
// refused. Path and name are both part of the expectation.
ExpectedIssue unsupported(std::string path, std::string feature) {
  return {
      IssueCode::effect_unsupported, kError, std::move(path), {{"feature", std::move(feature)}}};
}

// Used where a constant is expected. Where a program should still depend on a variable, the tests
// look at variable_ids() instead.
float value_of(const MolangProgram& program) {
  return evaluate_at_load(program);
}

// Evaluates the three programs in order, so that a whole vector can be compared in one
// expectation.
std::array<float, 3> values_of(const std::array<MolangProgram, 3>& programs) {
  return {value_of(programs[0]), value_of(programs[1]), value_of(programs[2])};
}

TEST(ParticleComponents, UnsupportedComponentsNameWhatIsRefused) {
  struct Case {
    std::string key;
    std::string feature;
  };
  // The first four keys show that names must match exactly: a missing "minecraft:", an unknown
  // name, a capital M and an empty name all give "component". The others are names the reader
  // knows but refuses, each with a more telling feature.
  const Case cases[] = {
      {"particle_appearance_tinting", "component"},
      {"minecraft:particle_appearance_glow", "component"},
      {"Minecraft:particle_appearance_tinting", "component"},
      {"minecraft:", "component"},
      {"minecraft:emitter_shape_custom", "custom_shape"},
      {"minecraft:emitter_initialization", "emitter_script"},
      {"minecraft:emitter_lifetime_events", "events"},
      {"minecraft:particle_lifetime_events", "events"},
      {"minecraft:particle_initialization", "particle_script"},
      {"minecraft:particle_motion_collision", "collision"},
      {"minecraft:particle_expire_if_in_blocks", "collision"},
      {"minecraft:particle_expire_if_not_in_blocks", "collision"},
      {"minecraft:particle_kill_plane", "collision"},
  };
  for (const Case& c : cases) {
    // Every key gets the same colour object. It would suit a tinting component, so the misspelt
    // tinting keys would set a tint if they were matched loosely.
    const ComponentRun run = read_components("{\"" + c.key + "\": {\"color\": \"#ff0000\"}}");
    expect_issues(run.issues, {unsupported(std::string(kComponents) + "." + c.key, c.feature)},
                  c.key);
    EXPECT_FALSE(run.components.tint.has_value()) << c.key;
    // A refused custom shape does not count as a shape, unlike a second supported shape, which
    // does.
    EXPECT_EQ(run.components.shape_count, 0u) << c.key;
  }
}

TEST(ParticleComponents, EmitterRates) {
  struct Case {
    std::string json;
    SpawnMode mode;
    // Compared with count_or_rate.bits. Instant and manual cases give the plain count, and steady
    // cases give the float's bit pattern through the lambda below.
    std::uint32_t count;  // or the rate's bits
    std::uint32_t max_particles;
    std::vector<ExpectedIssue> issues;
  };
  // Goes through CountOrRate itself, so the expected bits are encoded the same way as the value
  // that was read.
  const auto rate = [](float r) { return CountOrRate::of_rate(r).bits; };
  // Counts round to the nearest whole number with halves going up (2.5 gives 3, 12.5 gives 13, 0.4
  // gives 0) and are held within 0 to 65535 without an issue. Missing settings give 10 for
  // instant, a rate of 1 with 50 particles for steady, and 50 for manual, whose max_particles
  // lands in the count. A variable in num_particles is reported and the default 10 is used. In the
  // last case the second rate gives one issue on the component and none on its "v.x".
  const Case cases[] = {
      {R"({"minecraft:emitter_rate_instant": {"num_particles": 2.5}})",
       SpawnMode::instant,
       3,
       0,
       {}},
      {R"({"minecraft:emitter_rate_instant": {"num_particles": 70000}})",
       SpawnMode::instant,
       65535,
       0,
       {}},
      {R"({"minecraft:emitter_rate_instant": {"num_particles": -4}})",
       SpawnMode::instant,
       0,
       0,
       {}},
      {R"({"minecraft:emitter_rate_instant": {"num_particles": 0.4}})",
       SpawnMode::instant,
       0,
       0,
       {}},
      {R"({"minecraft:emitter_rate_instant": {"num_particles": "variable.emitter_age"}})",
       SpawnMode::instant,
       10,
       0,
       {unsupported(at("emitter_rate_instant", "num_particles"), "expression")}},
      {R"({"minecraft:emitter_rate_instant": {}})", SpawnMode::instant, 10, 0, {}},
      {R"({"minecraft:emitter_rate_steady": {}})", SpawnMode::steady, rate(1.0f), 50, {}},
      {R"({"minecraft:emitter_rate_steady": 5})", SpawnMode::steady, rate(1.0f), 50, {}},
      {R"({"minecraft:emitter_rate_steady": {"spawn_rate": "2 * 4", "max_particles": 12.5}})",
       SpawnMode::steady,
       rate(8.0f),
       13,
       {}},
      {R"({"minecraft:emitter_rate_steady": {"spawn_rate": -3}})",
       SpawnMode::steady,
       rate(0.0f),
       50,
       {}},
      {R"({"minecraft:emitter_rate_manual": {}})", SpawnMode::manual, 50, 0, {}},
      {R"({"minecraft:emitter_rate_manual": {"max_particles": 7}})", SpawnMode::manual, 7, 0, {}},
      {R"({"minecraft:emitter_rate_instant": {"num_particles": 4},
           "minecraft:emitter_rate_steady": {"spawn_rate": "v.x"}})",
       SpawnMode::instant,
       4,
       0,
       {invalid(at("emitter_rate_steady"))}},
  };
  for (const Case& c : cases) {
    const ComponentRun run = read_components(c.json);
    // An ASSERT rather than an EXPECT, because the following lines dereference the optional.
    ASSERT_TRUE(run.components.rate.has_value()) << c.json;
    EXPECT_EQ(run.components.rate->mode, c.mode) << c.json;
    EXPECT_EQ(run.components.rate->count_or_rate.bits, c.count) << c.json;
    EXPECT_EQ(run.components.rate->max_particles, c.max_particles) << c.json;
    expect_issues(run.issues, c.issues, c.json);
  }
}

TEST(ParticleComponents, ASecondRateIsRefusedAndTheFirstStays) {
  // Covers a repeat of the same kind and a rate of another kind. The third entry holds "v.x", yet
  // only the component is reported, so its settings are not examined once a rate exists.
  const ComponentRun run =
      read_component_list({{"minecraft:emitter_rate_instant", R"({"num_particles": 4})"},
                           {"minecraft:emitter_rate_instant", R"({"num_particles": 9})"},
                           {"minecraft:emitter_rate_manual", R"({"max_particles": "v.x"})"}});
  // Still the 4 of the first entry; the later 9 must not overwrite it.
  EXPECT_EQ(run.components.rate->count_or_rate.count(), 4u);
  expect_issues(run.issues,
                {invalid(at("emitter_rate_instant")), invalid(at("emitter_rate_manual"))},
                "repeated rates");
}

TEST(ParticleComponents, EmitterLifetimes) {
  {
    const ComponentRun run = read_components(R"({"minecraft:emitter_lifetime_once": {}})");
    // value() throws if no lifetime was set, and get_if gives null if another kind was set, so
    // both mistakes fail the test.
    const auto* once = std::get_if<EmitterLifetimeOnce>(&run.components.emitter_lifetime.value());
    ASSERT_TRUE(once);
    // An empty object is enough to set the lifetime, with 10 as the default active_time.
    EXPECT_EQ(once->active_time, 10.0f);
    EXPECT_TRUE(run.issues.empty());
  }
  {
    // Too short a cycle is reported, but the lifetime is still set; a second lifetime of any
    // kind is refused without being read.
    const ComponentRun run = read_components(
        R"({"minecraft:emitter_lifetime_looping": {"active_time": 0.02, "sleep_time": 0.02},
            "minecraft:emitter_lifetime_once": {"active_time": "v.x"}})");
    const auto* looping =
        std::get_if<EmitterLifetimeLooping>(&run.components.emitter_lifetime.value());
    ASSERT_TRUE(looping);
    // The times are kept as written and not raised to an acceptable length. The single issue for
    // the cycle sits on active_time, although both settings make it short.
    EXPECT_EQ(looping->active_time, 0.02f);
    EXPECT_EQ(looping->sleep_time, 0.02f);
    expect_issues(run.issues,
                  {invalid(at("emitter_lifetime_looping", "active_time")),
                   invalid(at("emitter_lifetime_once"))},
                  "short loop");
  }
  {
    // A negative active_time becomes 0 without an issue. The cycle is then 0 + 0.5, which is long
    // enough, so nothing else is reported either.
    const ComponentRun run = read_components(
        R"({"minecraft:emitter_lifetime_looping": {"active_time": -2, "sleep_time": 0.5}})");
    const auto& looping = std::get<EmitterLifetimeLooping>(*run.components.emitter_lifetime);
    EXPECT_EQ(looping.active_time, 0.0f);
    EXPECT_EQ(looping.sleep_time, 0.5f);
    EXPECT_TRUE(run.issues.empty());
  }
  {
    const ComponentRun run = read_components(
        R"({"minecraft:emitter_lifetime_expression": {"expiration_expression": "v.emitter_age > 2"}})");
    const auto& expression = std::get<EmitterLifetimeExpression>(*run.components.emitter_lifetime);
    // The activation expression is missing from the JSON and defaults to 1, so the emitter counts
    // as active.
    EXPECT_EQ(value_of(expression.activation), 1.0f);
    // The expiration must remain a program that refers to the emitter's age, not a value fixed at
    // load.
    EXPECT_EQ(expression.expiration.variable_ids().size(), 1u);
    EXPECT_TRUE(run.issues.empty());
  }
}

TEST(ParticleComponents, EmitterShapes) {
  struct Case {
    std::string json;
    EmitterShape shape;
    ParticleDirection direction;
    std::vector<ExpectedIssue> issues;
  };
  // The four numbers depend on the kind: a sphere uses a as its radius, a box uses a, b and c as
  // half dimensions, and a disc uses a as its radius and b, c, d as its normal. Unused numbers
  // must be 0, since the whole shape is compared. The surface flag comes last here but second in
  // EmitterShape.
  const auto shape = [](EmitterShapeKind kind, float a, float b, float c, float d,
                        std::array<float, 3> offset = {0, 0, 0}, std::uint8_t surface = 0) {
    return EmitterShape{kind, surface, a, b, c, d, offset};
  };
  // Negative sizes differ by kind: a sphere radius of -2 becomes 0, while box half dimensions of
  // -1 and -0.5 become 1 and 0.5. Only a JSON true sets the surface flag, so the 1 in the box case
  // leaves it at 0. A disc faces along y unless told otherwise; "w" or a two-number normal is
  // reported and falls back to y, but a zero normal is reported and kept as zeros. A bad direction
  // falls back to outwards, and a two-number offset to zeros.
  const Case cases[] = {
      {R"({"minecraft:emitter_shape_sphere": {}})",
       shape(EmitterShapeKind::sphere, 1, 0, 0, 0),
       ParticleDirection::outwards,
       {}},
      {R"({"minecraft:emitter_shape_sphere": {"radius": -2, "offset": [1, "2 * 2", 3],
           "surface_only": true, "direction": "inwards"}})",
       shape(EmitterShapeKind::sphere, 0, 0, 0, 0, {1, 4, 3}, 1),
       ParticleDirection::inwards,
       {}},
      {R"({"minecraft:emitter_shape_box": {"half_dimensions": [-1, 2, -0.5],
           "surface_only": 1, "direction": "outwards"}})",
       shape(EmitterShapeKind::box, 1, 2, 0.5f, 0),
       ParticleDirection::outwards,
       {}},
      {R"({"minecraft:emitter_shape_disc": {"radius": 2}})",
       shape(EmitterShapeKind::disc, 2, 0, 1, 0),
       ParticleDirection::outwards,
       {}},
      {R"({"minecraft:emitter_shape_disc": {"plane_normal": "z"}})",
       shape(EmitterShapeKind::disc, 1, 0, 0, 1),
       ParticleDirection::outwards,
       {}},
      {R"({"minecraft:emitter_shape_disc": {"plane_normal": [0.5, 0, 2]}})",
       shape(EmitterShapeKind::disc, 1, 0.5f, 0, 2),
       ParticleDirection::outwards,
       {}},
      {R"({"minecraft:emitter_shape_disc": {"plane_normal": [0, 0, 0]}})",
       shape(EmitterShapeKind::disc, 1, 0, 0, 0),
       ParticleDirection::outwards,
       {invalid(at("emitter_shape_disc", "plane_normal"))}},
      {R"({"minecraft:emitter_shape_disc": {"plane_normal": "w"}})",
       shape(EmitterShapeKind::disc, 1, 0, 1, 0),
       ParticleDirection::outwards,
       {invalid(at("emitter_shape_disc", "plane_normal"))}},
      {R"({"minecraft:emitter_shape_disc": {"plane_normal": [1, 0]}})",
       shape(EmitterShapeKind::disc, 1, 0, 1, 0),
       ParticleDirection::outwards,
       {invalid(at("emitter_shape_disc", "plane_normal"))}},
      {R"({"minecraft:emitter_shape_point": {"direction": ["v.emitter_random_1", 1, 0]}})",
       shape(EmitterShapeKind::point, 0, 0, 0, 0),
       ParticleDirection::custom,
       {}},
      {R"({"minecraft:emitter_shape_point": {"direction": "sideways"}})",
       shape(EmitterShapeKind::point, 0, 0, 0, 0),
       ParticleDirection::outwards,
       {invalid(at("emitter_shape_point", "direction"))}},
      {R"({"minecraft:emitter_shape_point": {"direction": [1, 0]}})",
       shape(EmitterShapeKind::point, 0, 0, 0, 0),
       ParticleDirection::outwards,
       {invalid(at("emitter_shape_point", "direction"))}},
      {R"({"minecraft:emitter_shape_entity_aabb": {"offset": [1, 2]},
           "minecraft:emitter_shape_sphere": {"radius": 3}})",
       shape(EmitterShapeKind::entity_aabb, 0, 0, 0, 0),
       ParticleDirection::outwards,
       {invalid(at("emitter_shape_entity_aabb", "offset")), invalid(at("emitter_shape_sphere"))}},
  };
  for (const Case& c : cases) {
    const ComponentRun run = read_components(c.json);
    EXPECT_EQ(run.components.shape, c.shape) << c.json;
    EXPECT_EQ(run.components.direction, c.direction) << c.json;
    // The three direction programs exist exactly when the direction was given as an array; named
    // directions and fallbacks must leave them unset.
    EXPECT_EQ(run.components.direction_values.has_value(), c.direction == ParticleDirection::custom)
        << c.json;
    // The expected count is read off the JSON text: "}," appears only between two components. A
    // new case with "}," inside a single component would be taken for two shapes. The second shape
    // is counted even though it is refused, and the first one stays.
    EXPECT_EQ(run.components.shape_count, c.json.find("},") == std::string::npos ? 1u : 2u);
    expect_issues(run.issues, c.issues, c.json);
  }
}

TEST(ParticleComponents, LocalSpaceAndInitialSpeedAndSpin) {
  struct SpaceCase {
    std::string position;
    std::uint8_t world_space;
  };
  // Only a JSON true for position switches world_space off; the number 1 is not taken as true. The
  // rotation setting, true in each case, neither changes the result nor raises an issue.
  for (const SpaceCase& c : {SpaceCase{"true", 0}, SpaceCase{"false", 1}, SpaceCase{"1", 1}}) {
    const ComponentRun run = read_components(
        R"({"minecraft:emitter_local_space": {"rotation": true, "position": )" + c.position + "}}");
    EXPECT_EQ(run.components.world_space, c.world_space) << c.position;
    EXPECT_TRUE(run.issues.empty());
  }

  // A single expression may use the particle's random numbers, since these do not trigger the
  // changes_over_age refusal that the next case gets.
  const ComponentRun scalar =
      read_components(R"({"minecraft:particle_initial_speed": "2 + v.particle_random_1"})");
  ASSERT_TRUE(std::holds_alternative<ScalarSpeed>(scalar.components.initial_speed));
  EXPECT_TRUE(scalar.issues.empty());

  const ComponentRun aged =
      read_components(R"({"minecraft:particle_initial_speed": "v.particle_age"})");
  // After the refusal the speed is still a scalar, but its program evaluates to 0 instead of
  // referring to the age.
  EXPECT_EQ(value_of(std::get<ScalarSpeed>(aged.components.initial_speed)), 0.0f);
  expect_issues(aged.issues, {unsupported(at("particle_initial_speed"), "changes_over_age")},
                "aged speed");

  const ComponentRun vector =
      read_components(R"({"minecraft:particle_initial_speed": [1, "v.particle_age", 3]})");
  ASSERT_TRUE(std::holds_alternative<VectorSpeed>(vector.components.initial_speed));
  // In the array form the same age variable is accepted and kept in the program, so the age
  // restriction belongs to the scalar form only.
  EXPECT_EQ(std::get<VectorSpeed>(vector.components.initial_speed)[1].variable_ids().size(), 1u);
  EXPECT_TRUE(vector.issues.empty());

  // An object is neither a single value nor an array, so the component itself is reported as
  // invalid.
  const ComponentRun object = read_components(R"({"minecraft:particle_initial_speed": {}})");
  expect_issues(object.issues, {invalid(at("particle_initial_speed"))}, "object speed");

  // Spin is refused by value and not by the presence of the setting: "0 * 5" comes to 0 and
  // passes, as does a plain 0.
  const ComponentRun still = read_components(
      R"({"minecraft:particle_initial_spin": {"rotation": 0, "rotation_rate": "0 * 5"}})");
  EXPECT_TRUE(still.issues.empty());
  const ComponentRun spinning = read_components(
      R"({"minecraft:particle_initial_spin": {"rotation": 15, "rotation_rate": -1}})");
  // Each non-zero setting gets its own issue at its own path.
  expect_issues(spinning.issues,
                {unsupported(at("particle_initial_spin", "rotation"), "spin"),
                 unsupported(at("particle_initial_spin", "rotation_rate"), "spin")},
                "spin");
}

TEST(ParticleComponents, ParticleLifetime) {
  struct Case {
    std::string json;
    float lifetime;
    std::vector<ExpectedIssue> issues;
  };
  // Serves both as the expected issue path and as the expected lifetime_location.
  const std::string max = at("particle_lifetime_expression", "max_lifetime");
  const std::string expiration = at("particle_lifetime_expression", "expiration_expression");
  // The lifetime falls back to 1 when max_lifetime is missing or depends on the age. An expiration
  // passes only as a constant 0: the constant 1 is refused, and so is "v.particle_age * 0",
  // because it reads a variable even though it would come to 0.
  const Case cases[] = {
      {R"({})", 1.0f, {}},
      {R"({"max_lifetime": 2, "expiration_expression": 0})", 2.0f, {}},
      {R"({"max_lifetime": "variable.particle_age"})",
       1.0f,
       {unsupported(max, "changes_over_age")}},
      {R"({"expiration_expression": 1})", 1.0f, {unsupported(expiration, "expiration")}},
      {R"({"expiration_expression": "v.particle_age > 1"})",
       1.0f,
       {unsupported(expiration, "expiration")}},
      {R"({"expiration_expression": "v.particle_age * 0"})",
       1.0f,
       {unsupported(expiration, "expiration")}},
  };
  for (const Case& c : cases) {
    const ComponentRun run =
        read_components(R"({"minecraft:particle_lifetime_expression": )" + c.json + "}");
    ASSERT_TRUE(run.components.lifetime_value.has_value()) << c.json;
    EXPECT_EQ(value_of(*run.components.lifetime_value), c.lifetime) << c.json;
    // The location names the max_lifetime setting even in cases where the JSON has none, so the
    // path is available for every lifetime that was read.
    EXPECT_EQ(run.components.lifetime_location, max);
    expect_issues(run.issues, c.issues, c.json);
  }
}

TEST(ParticleComponents, Motion) {
  const std::string dynamic = "particle_motion_dynamic";
  // Constant expressions count as plain numbers here, and a rotation_acceleration of 0 raises no
  // spin issue.
  const ComponentRun read = read_components(
      R"({"minecraft:particle_motion_dynamic": {"linear_acceleration": [0, "-9.8 * 1", 0],
          "linear_drag_coefficient": 0.5, "rotation_acceleration": 0}})");
  ASSERT_TRUE(read.components.dynamic_motion.has_value());
  EXPECT_EQ(values_of(read.components.dynamic_motion->acceleration),
            (std::array<float, 3>{0.0f, -9.8f, 0.0f}));
  EXPECT_EQ(value_of(read.components.dynamic_motion->drag), 0.5f);
  // Reading one kind of motion must leave the other unset.
  EXPECT_FALSE(read.components.parametric_motion.has_value());
  EXPECT_TRUE(read.issues.empty());

  struct Case {
    std::string settings;
    std::vector<ExpectedIssue> issues;
  };
  // A null or a two-number acceleration is reported on the whole setting, while a bad element is
  // reported with its index, as in "linear_acceleration.1". Drag may not depend on the age either.
  // The two spin settings are refused separately.
  const Case cases[] = {
      {R"({"linear_acceleration": null})", {invalid(at(dynamic, "linear_acceleration"))}},
      {R"({"linear_acceleration": [1, 2]})", {invalid(at(dynamic, "linear_acceleration"))}},
      {R"({"linear_acceleration": [1, "v.particle_age", 3]})",
       {unsupported(at(dynamic, "linear_acceleration.1"), "changes_over_age")}},
      {R"({"linear_drag_coefficient": "v.particle_age"})",
       {unsupported(at(dynamic, "linear_drag_coefficient"), "changes_over_age")}},
      {R"({"rotation_acceleration": 2, "rotation_drag_coefficient": 1})",
       {unsupported(at(dynamic, "rotation_acceleration"), "spin"),
        unsupported(at(dynamic, "rotation_drag_coefficient"), "spin")}},
  };
  for (const Case& c : cases) {
    const ComponentRun run =
        read_components(R"({"minecraft:particle_motion_dynamic": )" + c.settings + "}");
    // Issues in the settings do not remove the motion; it is set with fallbacks in place of the
    // refused parts.
    ASSERT_TRUE(run.components.dynamic_motion.has_value()) << c.settings;
    expect_issues(run.issues, c.issues, c.settings);
  }
  const ComponentRun empty =
      read_components(R"({"minecraft:particle_motion_dynamic": {"linear_acceleration": [1, 2]}})");
  // A list of the wrong length is dropped as a whole. The 1 and 2 that were given are not kept
  // with a 0 added for the third.
  EXPECT_EQ(values_of(empty.components.dynamic_motion->acceleration),
            (std::array<float, 3>{0.0f, 0.0f, 0.0f}));

  // Relative position may follow the particle's age, unlike the acceleration above. The direction
  // setting is accepted without an issue, and only the non-zero rotation is refused.
  const ComponentRun parametric = read_components(
      R"({"minecraft:particle_motion_parametric": {"relative_position": [1, "v.particle_age", 3],
          "rotation": 4, "direction": [1, 0, 0]}})");
  ASSERT_TRUE(parametric.components.parametric_motion.has_value());
  const auto& position = parametric.components.parametric_motion->relative_position;
  EXPECT_EQ(value_of(position[0]), 1.0f);
  EXPECT_EQ(position[1].variable_ids().size(), 1u);
  EXPECT_EQ(value_of(position[2]), 3.0f);
  expect_issues(parametric.issues,
                {unsupported(at("particle_motion_parametric", "rotation"), "spin")}, "parametric");
}

TEST(ParticleComponents, BillboardSizeAndFacing) {
  struct Case {
    std::string settings;
    std::array<float, 2> size;
    ParticleFacing facing;
    std::vector<ExpectedIssue> issues;
  };
  const std::string board = "particle_appearance_billboard";
  // Defaults are 0.1 by 0.1 and rotate_xyz. A null element takes the default for its axis alone,
  // so [null, 1] gives 0.1 and 1, but a null, a single number or three numbers for the whole size
  // is invalid and resets both axes. An unknown facing name is reported as unsupported, while a
  // facing that is not text, such as 4, gives the default without an issue.
  const Case cases[] = {
      {R"({})", {0.1f, 0.1f}, ParticleFacing::rotate_xyz, {}},
      {R"({"size": [0.2, "0.3"], "facing_camera_mode": "lookat_y"})",
       {0.2f, 0.3f},
       ParticleFacing::lookat_y,
       {}},
      {R"({"size": [null, 1], "facing_camera_mode": "emitter_transform_yz"})",
       {0.1f, 1.0f},
       ParticleFacing::emitter_transform_yz,
       {}},
      {R"({"size": 0.2, "facing_camera_mode": "direction_x"})",
       {0.1f, 0.1f},
       ParticleFacing::rotate_xyz,
       {invalid(at(board, "size")), unsupported(at(board, "facing_camera_mode"), "facing")}},
      {R"({"size": null, "facing_camera_mode": 4})",
       {0.1f, 0.1f},
       ParticleFacing::rotate_xyz,
       {invalid(at(board, "size"))}},
      {R"({"size": [1, 2, 3]})",
       {0.1f, 0.1f},
       ParticleFacing::rotate_xyz,
       {invalid(at(board, "size"))}},
  };
  for (const Case& c : cases) {
    const ComponentRun run =
        read_components(R"({"minecraft:particle_appearance_billboard": )" + c.settings + "}");
    ASSERT_TRUE(run.components.size.has_value()) << c.settings;
    EXPECT_EQ(value_of((*run.components.size)[0]), c.size[0]) << c.settings;
    EXPECT_EQ(value_of((*run.components.size)[1]), c.size[1]) << c.settings;
    EXPECT_EQ(run.components.facing, c.facing) << c.settings;
    // None of these settings has a uv, and the reader must leave that visible as an unset optional
    // instead of storing a default.
    EXPECT_FALSE(run.components.uv.has_value()) << c.settings;
    expect_issues(run.issues, c.issues, c.settings);
  }

  // The size may change over a particle's life.
  const ComponentRun growing = read_components(
      R"({"minecraft:particle_appearance_billboard": {"size": ["v.particle_age * 0.1", 0.1]}})");
  EXPECT_EQ((*growing.components.size)[0].variable_ids().size(), 1u);
  EXPECT_TRUE(growing.issues.empty());
}

TEST(ParticleComponents, BillboardTextureCoordinates) {
  struct Case {
    std::string uv;
    ParticleUv expected;
    std::vector<ExpectedIssue> issues;
  };
  const std::string uv_path = at("particle_appearance_billboard", "uv");
  // A default ParticleUv, expected wherever the coordinates are refused.
  const ParticleUv whole{};
  // Texel values are divided by the texture size: offset [4, 8] on 16 by 16 gives 0.25 and 0.5,
  // and a flipbook step of 8 on a width of 128 gives 0.0625. Without texture sizes the numbers
  // stand as written. The two flags after the mode are stretch_to_lifetime and loop; "yes" does
  // not count as true. max_frame rounds 7.5 to 8 and is held within 1 to 65535, a negative frame
  // rate becomes 0, and a missing one is 8. Zero or negative texture sizes make the whole uv
  // invalid.
  const Case cases[] = {
      {R"({"texture_width": 16, "texture_height": 32})",
       {ParticleUvMode::rectangle, 0, 0, {0, 0}, {2, 1}, {0, 0}, 1, 0},
       {}},
      {R"({"texture_width": 16, "texture_height": 16, "uv": [4, 8], "uv_size": [2, 4]})",
       {ParticleUvMode::rectangle, 0, 0, {0.25f, 0.5f}, {0.125f, 0.25f}, {0, 0}, 1, 0},
       {}},
      {R"({"uv": [0.5, 0]})",
       {ParticleUvMode::rectangle, 0, 0, {0.5f, 0}, {1, 1}, {0, 0}, 1, 0},
       {}},
      {R"({"texture_width": 128, "texture_height": 64, "flipbook": {"base_UV": [0, 32],
           "size_UV": [8, 8], "step_UV": [8, 0], "max_frame": 7.5, "frames_per_second": 12,
           "stretch_to_lifetime": true, "loop": "yes"}})",
       {ParticleUvMode::flipbook, 1, 0, {0, 0.5f}, {0.0625f, 0.125f}, {0.0625f, 0}, 8, 12},
       {}},
      {R"({"flipbook": {"max_frame": 70000, "frames_per_second": -1, "loop": true}})",
       {ParticleUvMode::flipbook, 0, 1, {0, 0}, {1, 1}, {0, 0}, 65535, 0},
       {}},
      {R"({"flipbook": {"max_frame": -3}})",
       {ParticleUvMode::flipbook, 0, 0, {0, 0}, {1, 1}, {0, 0}, 1, 8},
       {}},
      {R"({"texture_width": 0, "uv": [1, 1]})", whole, {invalid(uv_path)}},
      {R"({"texture_height": "v.particle_random_1", "texture_width": -1})",
       whole,
       {unsupported(uv_path + ".texture_height", "expression"), invalid(uv_path)}},
  };
  for (const Case& c : cases) {
    const ComponentRun run =
        read_components(R"({"minecraft:particle_appearance_billboard": {"uv": )" + c.uv + "}}");
    // value_or lets a refused uv, which may be left unset, be compared with the default in the
    // same expectation as the valid ones.
    EXPECT_EQ(run.components.uv.value_or(whole), c.expected) << c.uv;
    expect_issues(run.issues, c.issues, c.uv);
  }

  // A later billboard replaces size and facing, and the coordinates only with a valid uv.
  const ComponentRun twice = read_component_list(
      {{"minecraft:particle_appearance_billboard",
        R"({"size": [1, 1], "facing_camera_mode": "rotate_y", "uv": {"uv": [0.5, 0.5]}})"},
       {"minecraft:particle_appearance_billboard", R"({"uv": {"texture_width": 0}})"}});
  // The second billboard names no size, so the default 0.1 replaces the earlier 1 instead of
  // leaving it alone.
  EXPECT_EQ(value_of((*twice.components.size)[0]), 0.1f);
  EXPECT_EQ(twice.components.facing, ParticleFacing::rotate_xyz);
  ASSERT_TRUE(twice.components.uv.has_value());
  // The second uv fails because of its zero width, so the offset is still the one from the first
  // billboard.
  EXPECT_EQ(twice.components.uv->offset, (std::array<float, 2>{0.5f, 0.5f}));
}

TEST(ParticleComponents, TintAndLighting) {
  struct Case {
    std::string color;
    std::uint32_t packed;  // for the colour form
    std::vector<ExpectedIssue> issues;
  };
  const std::string color_path = at("particle_appearance_tinting", "color");
  // Colours are packed with alpha in the top byte, then red, green and blue. Channels are clamped
  // to 0 to 1 and scaled to 255 with rounding: 0.5 * 255 is 127.5, stored as 0x80, and [2, -1, 1,
  // 1] becomes 0xFFFF00FF. A missing alpha is opaque. Eight hex digits put alpha first. Null gives
  // white silently, while an unreadable colour gives white with an issue.
  const Case cases[] = {
      {R"(["0.5", 1, 1])", 0xFF80FFFFu, {}},
      {R"([2, -1, 1, 1])", 0xFFFF00FFu, {}},
      {R"([0, 0, 0, 0.5])", 0x80000000u, {}},
      {R"("#11223344")", 0x11223344u, {}},
      {R"("red")", 0xFFFFFFFFu, {invalid(color_path)}},
      {R"(null)", 0xFFFFFFFFu, {}},
      {R"(7)", 0xFFFFFFFFu, {invalid(color_path)}},
      {R"([1, 1])", 0xFFFFFFFFu, {invalid(color_path)}},
  };
  for (const Case& c : cases) {
    const ComponentRun run =
        read_components(R"({"minecraft:particle_appearance_tinting": {"color": )" + c.color + "}}");
    ASSERT_TRUE(run.components.tint.has_value()) << c.color;
    // Constant channels, even when written as text like "0.5", must end up as one packed colour
    // and not as expressions.
    const auto* color = std::get_if<TintColor>(&*run.components.tint);
    ASSERT_TRUE(color) << c.color;
    EXPECT_EQ(color->color, c.packed) << c.color;
    expect_issues(run.issues, c.issues, c.color);
  }

  const ComponentRun expression = read_components(
      R"({"minecraft:particle_appearance_tinting": {"color": ["v.particle_random_1", 1, 0]}})");
  // One channel that reads a variable turns the whole colour into expressions, so the constant
  // channels are programs too.
  const auto* channels = std::get_if<TintExpression>(&*expression.components.tint);
  ASSERT_TRUE(channels);
  EXPECT_EQ(channels->channels[0].variable_ids().size(), 1u);
  EXPECT_EQ(value_of(channels->channels[2]), 0.0f);
  // The fourth channel is alpha, missing from the three-element list and filled in as 1.
  EXPECT_EQ(value_of(channels->channels[3]), 1.0f);

  const ComponentRun gradient = read_components(
      R"({"minecraft:particle_appearance_tinting": {"color": {"interpolant": "v.particle_age",
          "gradient": ["#000000", "#ffffff"], "mode": 1}},
          "minecraft:particle_appearance_lighting": {}})");
  const auto* stops = std::get_if<TintGradient>(&*gradient.components.tint);
  ASSERT_TRUE(stops);
  EXPECT_EQ(stops->interpolant.variable_ids().size(), 1u);
  // Two colours without positions are spread from 0 to 1, and six hex digits are opaque, hence the
  // 0xFF in the top byte.
  EXPECT_EQ(stops->stops, (std::vector<GradientStop>{{0.0f, 0xFF000000u}, {1.0f, 0xFFFFFFFFu}}));
  EXPECT_EQ(gradient.components.lit, 1);
  // The unknown "mode" key is reported by name, but the gradient around it is still read.
  expect_issues(gradient.issues,
                {{IssueCode::unknown_key, kError, color_path + ".mode", {{"key", "mode"}}}},
                "gradient");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
