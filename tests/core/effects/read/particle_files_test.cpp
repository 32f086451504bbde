// Particle effect files written in the game's own format (tests/data/effects/).
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/effects/effects_test_support.hpp"
#include "effects/read/effect_molang.hpp"
#include "effects/read/particle_reader.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::EffectBundle;
using testing::expect_issues;
using testing::ExpectedIssue;
using testing::fixture_text;
using testing::kError;
using testing::parse_json;

// Result of reading one fixture: read is empty when the effect was refused, and issues says why.
struct FileRun {
  std::optional<ParticleRead> read;
  std::vector<Issue> issues;
};

FileRun read_fixture(const std::string& name) {
  // The flame and sparkle tests expect the first two of these paths as the effect's texture, so
  // renaming one here means changing the fixture and the test as well.
  EffectBundle bundle({"textures/particle/flame_sheet.png", "textures/particle/sparkle.png",
                       "textures/particle/snow.png"});
  IssueReport report(true);
  EffectReadContext context(report);
  // The bare name finds the fixture's text, while the reader is told this prefixed name, which is
  // the one that starts every expected issue path.
  const std::string file_name = "particles/" + name;
  const JsonDocument document = parse_json(fixture_text(name));
  FileRun run;
  run.read = read_particle_effect(context, bundle.container(), file_name, "fx", document.root());
  run.issues = report.take_issues().kept;
  // The container has a report of its own, apart from the one behind the context. Nothing may land
  // there, or the issue lists checked by the tests would be incomplete.
  EXPECT_TRUE(bundle.container().report.issues().empty()) << name;
  return run;
}

// Builds an issue path inside the components object; rest is the full component key including
// "minecraft:", optionally followed by a dot and a setting.
std::string components_of(const std::string& name, std::string_view rest = "") {
  std::string path = "particles/" + name + "#particle_effect.components";
  if (!rest.empty()) path += "." + std::string(rest);
  return path;
}

// Takes a complete path, because curves and events are reported beside the components object and
// not inside it.
ExpectedIssue unsupported(std::string path, std::string feature) {
  return {
      IssueCode::effect_unsupported, kError, std::move(path), {{"feature", std::move(feature)}}};
}

TEST(ParticleFiles, AFlameTrailIsReadInFull) {
  const FileRun run = read_fixture("flame_trail.particle.json");
  ASSERT_TRUE(run.read.has_value());
  // Checked along with the value, so a setting that was dropped with an issue cannot pass as a
  // full read.
  EXPECT_TRUE(run.issues.empty());
  const ParticleEffect& effect = run.read->effect;
  EXPECT_EQ(effect.texture, "textures/particle/flame_sheet.png");
  EXPECT_EQ(effect.lifetime_bound, 1.0f);
  EXPECT_EQ(effect.additive, 0);
  EXPECT_EQ(effect.unlit, 1);
  EXPECT_EQ(effect.facing, ParticleFacing::lookat_xyz);
  // The flipbook has 8 frames, each 0.125 wide with a step of 0.125, so they cover exactly one
  // row: 8 * 0.125 = 1. It is stretched to the lifetime, does not loop and has a rate of 12.
  EXPECT_EQ(
      effect.uv,
      (ParticleUv{
          ParticleUvMode::flipbook, 1, 0, {0.0f, 0.0f}, {0.125f, 0.5f}, {0.125f, 0.0f}, 8, 12.0f}));
  // std::get throws if the effect holds another kind of motion, which fails the test.
  const auto& motion = std::get<DynamicMotion>(effect.motion);
  EXPECT_EQ(motion.direction, ParticleDirection::outwards);
  EXPECT_EQ(motion.speed.variable_ids().size(), 1u);
  EXPECT_EQ(evaluate_at_load(motion.acceleration[1]), 1.5f);
  EXPECT_EQ(evaluate_at_load(motion.drag), 2.0f);
  const auto& gradient = std::get<TintGradient>(effect.tint);
  // Alpha is the top byte, so the last stop, 0x00401010, is fully transparent and the flame fades
  // out at the end.
  EXPECT_EQ(gradient.stops, (std::vector<GradientStop>{
                                {0.0f, 0xFFFFE08Au}, {0.5f, 0xFFFF7A1Fu}, {1.0f, 0x00401010u}}));

  const EmitterSummary& emitter = run.read->emitter;
  EXPECT_EQ(emitter.spawn_mode, SpawnMode::steady);
  // A steady emitter keeps a float in the shared count_or_rate field, so it is read with rate();
  // the instant one in the next test uses count().
  EXPECT_EQ(emitter.count_or_rate.rate(), 24.0f);
  EXPECT_EQ(emitter.max_particles, 60u);
  const auto& looping = std::get<EmitterLifetimeLooping>(emitter.lifetime);
  EXPECT_EQ(looping.active_time, 2.0f);
  EXPECT_EQ(looping.sleep_time, 0.5f);
  // Emission is from the surface only, with a radius of 0.2 and an offset of 0.1 along the second
  // axis.
  EXPECT_EQ(
      emitter.shape,
      (EmitterShape{EmitterShapeKind::sphere, 1, 0.2f, 0.0f, 0.0f, 0.0f, {0.0f, 0.1f, 0.0f}}));
  EXPECT_EQ(emitter.world_space, 1);
}

TEST(ParticleFiles, ASparkleBurstIsReadInFull) {
  const FileRun run = read_fixture("sparkle_burst.particle.json");
  ASSERT_TRUE(run.read.has_value());
  EXPECT_TRUE(run.issues.empty());
  const ParticleEffect& effect = run.read->effect;
  EXPECT_EQ(effect.texture, "textures/particle/sparkle.png");
  EXPECT_EQ(effect.lifetime_bound, 1.0f);
  EXPECT_EQ(effect.additive, 1);
  EXPECT_EQ(effect.unlit, 0);
  // A plain rectangle is stored with a frame count of 1 and a frame rate of 0.
  EXPECT_EQ(
      effect.uv,
      (ParticleUv{
          ParticleUvMode::rectangle, 0, 0, {0.25f, 0.0f}, {0.25f, 0.25f}, {0.0f, 0.0f}, 1, 0.0f}));
  const auto& motion = std::get<DynamicMotion>(effect.motion);
  // A custom direction comes with its own three programs, so the optional is asserted before the
  // first one is inspected.
  EXPECT_EQ(motion.direction, ParticleDirection::custom);
  ASSERT_TRUE(motion.direction_values.has_value());
  EXPECT_EQ((*motion.direction_values)[0].variable_ids().size(), 1u);
  EXPECT_EQ(evaluate_at_load(motion.speed), 2.5f);
  // One channel reads a variable, so all of them are programs; the constant first one still
  // evaluates to 1.
  const auto& channels = std::get<TintExpression>(effect.tint).channels;
  EXPECT_EQ(evaluate_at_load(channels[0]), 1.0f);
  EXPECT_EQ(channels[1].variable_ids().size(), 1u);

  const EmitterSummary& emitter = run.read->emitter;
  EXPECT_EQ(emitter.spawn_mode, SpawnMode::instant);
  EXPECT_EQ(emitter.count_or_rate.count(), 12u);
  EXPECT_EQ(std::get<EmitterLifetimeOnce>(emitter.lifetime).active_time, 1.0f);
  EXPECT_EQ(emitter.shape.kind, EmitterShapeKind::point);
}

TEST(ParticleFiles, ALocalSnowOrbitMayLiveLonger) {
  const FileRun run = read_fixture("snow_orbit.particle.json");
  ASSERT_TRUE(run.read.has_value());
  EXPECT_TRUE(run.issues.empty());
  const ParticleEffect& effect = run.read->effect;
  // The bound is 4 here, against 1 in the two fixtures above.
  EXPECT_EQ(effect.lifetime_bound, 4.0f);
  EXPECT_EQ(effect.facing, ParticleFacing::lookat_y);
  // The top byte 0xCC is the alpha, so the snow is slightly see-through: 204 of 255, or 0.8.
  EXPECT_EQ(std::get<TintColor>(effect.tint).color, 0xCCE8F4FFu);
  const auto& motion = std::get<ParametricMotion>(effect.motion);
  // The position is a function of at least one variable and must stay a program for the path to
  // move.
  EXPECT_EQ(motion.relative_position[2].variable_ids().size(), 1u);

  const EmitterSummary& emitter = run.read->emitter;
  EXPECT_EQ(emitter.world_space, 0);
  EXPECT_TRUE(std::holds_alternative<EmitterLifetimeExpression>(emitter.lifetime));
  // The disc has a radius of 0.8 and a normal of (0, 1, 0), and only its surface flag is set
  // besides.
  EXPECT_EQ(emitter.shape,
            (EmitterShape{EmitterShapeKind::disc, 1, 0.8f, 0.0f, 1.0f, 0.0f, {0.0f, 0.0f, 0.0f}}));
}

TEST(ParticleFiles, UnsupportedFeaturesAreRefusedByName) {
  struct Case {
    std::string name;
    std::vector<ExpectedIssue> issues;
  };
  const std::string splash = "rain_splash.particle.json";
  const std::string circle = "magic_circle.particle.json";
  const std::string queries = "host_queries.particle.json";
  // Each list names every issue expected from its file, so reading has to go on after the first
  // refusal. In the circle file rotation is refused as an "expression" but rotation_rate as
  // "spin". An unknown query has its own issue code, with a message that names the query in place
  // of a feature.
  const Case cases[] = {
      {splash,
       {unsupported("particles/" + splash + "#particle_effect.curves", "curves"),
        unsupported("particles/" + splash + "#particle_effect.events", "events"),
        unsupported(components_of(splash, "minecraft:particle_initialization"), "particle_script"),
        unsupported(components_of(splash, "minecraft:particle_lifetime_events"), "events"),
        unsupported(components_of(splash, "minecraft:particle_motion_collision"), "collision")}},
      {circle,
       {unsupported(components_of(circle, "minecraft:emitter_initialization"), "emitter_script"),
        unsupported(components_of(circle, "minecraft:emitter_shape_custom"), "custom_shape"),
        unsupported(components_of(circle, "minecraft:particle_initial_spin.rotation"),
                    "expression"),
        unsupported(components_of(circle, "minecraft:particle_initial_spin.rotation_rate"), "spin"),
        unsupported(
            components_of(circle, "minecraft:particle_appearance_billboard.facing_camera_mode"),
            "facing"),
        unsupported(components_of(circle, "minecraft:particle_kill_plane"), "collision")}},
      {queries,
       {{IssueCode::molang_unknown_query,
         kError,
         components_of(queries, "minecraft:emitter_rate_steady.spawn_rate"),
         {{"error", "`query.is_moving` is not available here"}}},
        unsupported(components_of(queries, "minecraft:particle_lifetime_expression.max_lifetime"),
                    "particle_script")}},
  };
  for (const Case& c : cases) {
    const FileRun run = read_fixture(c.name);
    // One issue of these kinds is enough to refuse the whole effect. The component reader alone
    // would carry on with fallback values, but here no partly read effect may come out.
    EXPECT_FALSE(run.read.has_value()) << c.name;
    expect_issues(run.issues, c.issues, c.name);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
