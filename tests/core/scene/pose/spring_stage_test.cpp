#include "scene/pose/spring_stage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench/allocation_counter.hpp"
#include "core/asset/asset_test_support.hpp"
#include "core/scene/pose_test_support.hpp"
#include "effects/draw/effect_vectors.hpp"
#include "scene/load/install.hpp"
#include "scene/pose/pose_scene.hpp"
#include "scene/record/row_areas.hpp"
#include "scene/record/scene_registrations.hpp"
#include "scene/rig/pose_math.hpp"
#include "util/fault.hpp"
#include "wearer/signal_state.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using test::expect_near;

constexpr std::uint64_t kWearer = 42;
constexpr double kStart = 100.0;
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// A spring bone hanging from `parent`, its cube reaching 8 pixels down from its pivot.
std::string spring_bone(const std::string& name, const std::string& parent, float pivot_y,
                        const std::string& settings) {
  const std::string cube_y = std::to_string(pivot_y - 8.0f);
  return R"({"name":")" + name + R"(","parent":")" + parent + R"(","pivot":[0,)" +
         std::to_string(pivot_y) + R"(,0],"tallowen:spring":)" + settings +
         R"(,"cubes":[{"origin":[0,)" + cube_y + R"(,0],"size":[1,8,1],"uv":[0,0]}]})";
}

// An item whose model is a base bone with a chain of `links` spring bones below it, loaded
// through the bundle parse like any bundle the host hands over.
SharedCosmeticBundle spring_bundle(std::size_t links, const std::string& settings) {
  std::string bones = R"({"name":"base","pivot":[0,24,0]})";
  std::string parent = "base";
  for (std::size_t i = 0; i < links; ++i) {
    const std::string name = "link" + std::to_string(i);
    bones += "," + spring_bone(name, parent, 24.0f - 8.0f * static_cast<float>(i), settings);
    parent = name;
  }
  const testing::BundleFiles files = {
      {"manifest.json", testing::manifest("item", R"("requires":["springs"],"geometry":"model")")},
      {"models/model.geo.json", testing::geometry(bones, "geometry.model")}};
  const BundleParseResult result = testing::parse_bundle(files, false);
  if (!std::holds_alternative<ParsedAsset>(result)) throw Fault("the spring bundle did not load");
  return std::get<ParsedAsset>(result).bundle;
}

Affine moved_to(const ModelVec3& at) {
  return translation(at);
}

// A scene with the spring bundle in slot 0 and a frame driver that stands in for the animation
// step: the wearer's row is refreshed and the slot's poses start neutral every frame.
struct SpringRig {
  Scene scene;
  WearerTableId table;
  std::vector<Affine> animated;  // the slot's bone matrices before the last spring stage

  explicit SpringRig(std::size_t links = 1, const std::string& settings = "{}",
                     RigKind rig = RigKind::player) {
    scene.rig = rig;
    if (install_asset(scene, 0, spring_bundle(links, settings), false)) {
      throw Fault("the spring bundle did not install");
    }
    table = *wearer_table_id(scene.slots[0].wearer_table);
  }

  AssetSlot& slot() { return scene.slots[0]; }
  std::size_t links() const { return scene.slots[0].asset->shared_bundle->spring_bones.size(); }

  std::optional<std::size_t> frame(double t, const Affine& root, bool physics = true,
                                   float factor = 1.0f) {
    advance_wearer_tables(scene.wearers, t);
    if (!refresh_wearer_row(scene.wearers, table, kWearer)) throw Fault("no row");
    for (PoseAccumulator& pose : slot().poses) pose = PoseAccumulator{};
    pose_scene(scene, 0);
    animated = slot().bone_matrices;
    return run_spring_stage(scene, kWearer, root, factor, physics);
  }

  SpringArea area() {
    const std::optional<WearerRowView> row = find_wearer_row(scene.wearers, table, kWearer);
    if (!row) throw Fault("no row");
    const std::optional<SpringArea> found =
        spring_area(row_areas(*row, slot().asset->record_sections).springs, links());
    if (!found) throw Fault("no spring area");
    return *found;
  }

  ModelVec3 tip(std::size_t link) {
    return {area().links[6 * link], area().links[6 * link + 1], area().links[6 * link + 2]};
  }
  ModelVec3 velocity(std::size_t link) {
    return {area().links[6 * link + 3], area().links[6 * link + 4], area().links[6 * link + 5]};
  }
  float header_time() { return area().header[kSpringHeaderTime]; }

  // Where link's tip hung in the last frame's animated pose, turned by the root's 3x3 part.
  ModelVec3 rest_tip(std::size_t link, const Affine& root) {
    const SpringBone& bone = slot().asset->shared_bundle->spring_bones[link];
    return transform_direction(root, transform_point(animated.at(bone.bone), bone.tip));
  }

  std::vector<float> state() {
    const SpringArea a = area();
    std::vector<float> all(a.links.begin(), a.links.end());
    all.insert(all.end(), a.header.begin(), a.header.end());
    return all;
  }
};

TEST(SpringArea, CutsTheLinksAndTheHeaderOrNothingWhenShort) {
  std::vector<float> springs(6 * 2 + 13);
  const std::optional<SpringArea> two = spring_area(springs, 2);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->links.data(), springs.data());
  EXPECT_EQ(two->links.size(), 12u);
  EXPECT_EQ(two->header.data(), springs.data() + 12);
  EXPECT_EQ(two->header.size(), 13u);
  EXPECT_FALSE(spring_area(springs, 3));                       // three links do not fit
  EXPECT_FALSE(spring_area(std::span(springs).first(24), 2));  // nor a short header
  EXPECT_TRUE(spring_area(std::span(springs).first(13), 0));   // no links, a header
  EXPECT_FALSE(spring_area({}, 0));
}

TEST(SpringPhysics, RunsOnlyAtFullWearerMotionUnderAnAllowingMode) {
  EXPECT_EQ(spring_physics_factor(MotionLevel::full, MotionLevel::full), 1.0f);
  EXPECT_EQ(spring_physics_factor(MotionLevel::reduced, MotionLevel::full), 0.5f);
  EXPECT_EQ(spring_physics_factor(MotionLevel::still, MotionLevel::full), 0.0f);
  EXPECT_EQ(spring_physics_factor(MotionLevel::full, MotionLevel::reduced), 0.0f);
  struct Case {
    PhysicsKind kind;
    std::uint64_t mode_wearer;
    MotionLevel motion;
    float factor;
    bool on;
  };
  const std::vector<Case> cases = {
      {PhysicsKind::all_wearers, 0, MotionLevel::full, 1.0f, true},
      {PhysicsKind::all_wearers, 0, MotionLevel::full, 0.5f, true},
      {PhysicsKind::all_wearers, 0, MotionLevel::full, 0.0f, false},
      {PhysicsKind::all_wearers, 0, MotionLevel::reduced, 1.0f, false},
      {PhysicsKind::one_wearer, kWearer, MotionLevel::full, 1.0f, true},
      {PhysicsKind::one_wearer, kWearer + 1, MotionLevel::full, 1.0f, false},
      {PhysicsKind::none, kWearer, MotionLevel::full, 1.0f, false},
  };
  for (const Case& c : cases) {
    Scene scene;
    scene.physics = {c.kind, c.mode_wearer};
    EXPECT_EQ(spring_physics_on(scene, kWearer, c.motion, c.factor), c.on)
        << static_cast<int>(c.kind) << " " << c.mode_wearer << " " << c.factor;
  }
}

TEST(SpringStage, TheFirstFrameStartsAtTheAnimatedTipsAtRestWithoutSolving) {
  SpringRig rig(2);
  const Affine root = compose_affine(moved_to({3, 1, 2}), euler_rotation(0, 30, 0));
  EXPECT_EQ(rig.frame(kStart, root), std::optional<std::size_t>(0));
  for (std::size_t link = 0; link < 2; ++link) {
    expect_near(rig.tip(link), rig.rest_tip(link, root), "tip " + std::to_string(link));
    EXPECT_EQ(rig.velocity(link), (ModelVec3{0, 0, 0}));
  }
  const SpringArea area = rig.area();
  EXPECT_TRUE(std::equal(root.begin(), root.end(), area.header.begin()));
  EXPECT_EQ(rig.header_time(), 0.0f);
  for (const PoseAccumulator& pose : rig.slot().poses) EXPECT_EQ(pose, PoseAccumulator{});
}

TEST(SpringStage, StepsAtSixtyHertzAtMostFourTimesAFrame) {
  const Affine root = moved_to({0, 0, 0});
  // The tips after a first frame and a second one `dt` later, with the header time.
  struct After {
    std::vector<float> state;
    float time;
  };
  const auto after = [&](double dt) {
    SpringRig rig(2);
    rig.frame(kStart, root);
    rig.area().links[3] = 30.0f;  // the first tip flung sideways
    rig.frame(kStart + dt, root);
    return After{rig.state(), rig.header_time()};
  };
  // Still root: the flung tip swings back, one step at a time.
  const After four = after(4.0 / 60.0);
  EXPECT_NEAR(four.time, 4.0f / 60.0f, 1e-6f);
  const After long_pause = after(0.1);  // 6 steps due: 4 run and the rest is dropped
  EXPECT_NEAR(long_pause.time, 0.1f, 1e-6f);
  for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(long_pause.state[i], four.state[i], 1e-5f) << i;

  const After two = after(2.0 / 60.0);
  const After carried = after(0.04);  // 2 steps and 1/150 s carried to the next frame
  EXPECT_NEAR(carried.time, 0.04f - 1.0f / 150.0f, 1e-6f);
  for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(carried.state[i], two.state[i], 1e-5f) << i;
  EXPECT_NE(two.state[0], four.state[0]);  // the steps really differ

  // Half a step: nothing is integrated and the header keeps its time, yet the solve runs on the
  // stored tips.
  SpringRig rig(1);
  rig.frame(kStart, root);
  const std::vector<float> stored = rig.state();
  const SpringArea area = rig.area();
  area.links[0] += 3.0f;  // swing the stored tip sideways
  rig.frame(kStart + 1.0 / 120.0, root);
  EXPECT_EQ(rig.header_time(), 0.0f);
  EXPECT_EQ(rig.area().links[1], stored[1]);
  EXPECT_EQ(rig.area().links[0], stored[0] + 3.0f);
  EXPECT_GT(std::fabs(rig.slot().poses[1].rotation[2]), 1.0f) << "the link's bone turned";
}

TEST(SpringStage, ResetsInsteadOfWhippingOrSpreadingNaN) {
  const Affine home = moved_to({0, 0, 0});
  struct Case {
    std::string what;
    Affine root;
    std::optional<float> last_step;  // written over the header's time before the frame
    bool spoil_tip;                  // a stored tip that is not finite
    bool reset;
  };
  Affine nan_root = home;
  nan_root[5] = kNan;
  const std::vector<Case> cases = {
      {"a jump of 5 units", moved_to({5, 0, 0}), std::nullopt, false, true},
      {"a move of 3.9 units", moved_to({0, 3.9f, 0}), std::nullopt, false, false},
      // The row's times stay; the header's last step now lies ahead of the frame.
      {"time going back", home, 1.0f, false, true},
      {"a last step that is not finite", home, kNan, false, true},
      {"a root that is not finite", nan_root, std::nullopt, false, true},
      {"a tip that is not finite", home, std::nullopt, true, true},
  };
  for (const Case& c : cases) {
    SpringRig rig(1);
    rig.frame(kStart, home);
    rig.frame(kStart + 0.05, home);
    if (c.last_step) rig.area().header[kSpringHeaderTime] = *c.last_step;
    if (c.spoil_tip) rig.area().links[1] = kNan;
    rig.frame(kStart + 0.1, c.root);
    if (c.reset) {
      if (std::isfinite(c.root[5])) {  // else the animated tips themselves are not finite
        expect_near(rig.tip(0), rig.rest_tip(0, c.root), c.what);
        EXPECT_EQ(rig.velocity(0), (ModelVec3{0, 0, 0})) << c.what;
      }
      EXPECT_EQ(rig.slot().poses[1], PoseAccumulator{}) << c.what << ": no solve";
      EXPECT_EQ(rig.area().header[3], c.root[3]) << c.what;
    } else {
      EXPECT_NE(rig.velocity(0), (ModelVec3{0, 0, 0})) << c.what;
    }
    // A good frame afterwards starts clean again.
    rig.frame(kStart + 0.15, home);
    rig.frame(kStart + 0.2, home);
    for (const float v : rig.state()) EXPECT_TRUE(std::isfinite(v)) << c.what;
    for (const float r : rig.slot().poses[1].rotation) EXPECT_TRUE(std::isfinite(r)) << c.what;
  }
}

TEST(SpringStage, AFrameWithoutPhysicsMakesTheNextOneReset) {
  SpringRig rig(1);
  const Affine root = moved_to({0, 0, 0});
  rig.frame(kStart, root);
  rig.frame(kStart + 0.05, root);
  rig.frame(kStart + 0.1, root);
  EXPECT_NE(rig.velocity(0), (ModelVec3{0, 0, 0}));
  EXPECT_EQ(rig.frame(kStart + 0.15, root, false), std::nullopt);
  EXPECT_EQ(rig.header_time(), -std::numeric_limits<float>::infinity());
  rig.frame(kStart + 0.2, root);
  EXPECT_EQ(rig.velocity(0), (ModelVec3{0, 0, 0}));
  expect_near(rig.tip(0), rig.rest_tip(0, root), "reset");
  EXPECT_NEAR(rig.header_time(), 0.2f, 1e-5f);
}

TEST(SpringStage, OnlyThePlayerRigHasBodyCapsules) {
  SpringRig player(1, R"({"collide":true})");
  game_part_id(player.scene, "head");
  player.scene.game_parts[0].transform = moved_to({0, 2, 0});
  player.scene.game_parts[0].present = 1;
  player.frame(kStart, moved_to({0, 0, 0}));
  ASSERT_EQ(player.scene.capsule_count, kCapsuleBoneCount);
  EXPECT_EQ(player.scene.capsule_matrices[0], moved_to({0, 2, 0}));  // head
  EXPECT_EQ(player.scene.capsule_matrices[1], kIdentityAffine);      // body: nothing found

  SpringRig boat(1, R"({"collide":true})", RigKind::boat);
  boat.frame(kStart, moved_to({0, 0, 0}));
  EXPECT_EQ(boat.scene.capsule_count, 0u);
  boat.frame(kStart + 0.05, moved_to({1, 0, 0}));
  EXPECT_NE(boat.velocity(0), (ModelVec3{0, 0, 0}));  // moves freely
}

TEST(SpringStage, TipsArePushedOutOfACapsuleTheirTargetIsOutsideOf) {
  // The link's tip hangs at x 0.5 in front of the body capsule's segment; a game part "body"
  // moves the body capsule 3.5 pixels to +x, beside the tip. The tip is flung toward it.
  const auto flung = [](bool collide, float body_x, float speed) {
    SpringRig rig(1,
                  collide ? R"({"collide":true,"limit":180})" : R"({"collide":false,"limit":180})");
    game_part_id(rig.scene, "body");
    rig.scene.game_parts[0].transform = moved_to({body_x, 0, 0});
    rig.scene.game_parts[0].present = 1;
    rig.frame(kStart, moved_to({0, 0, 0}));
    rig.area().links[3] = speed;
    rig.frame(kStart + 1.0 / 60.0, moved_to({0, 0, 0}));
    return rig.tip(0);
  };
  const auto off_body = [](const ModelVec3& tip, float body_x) {
    const float y = std::clamp(tip[1], 14.5f, 21.5f);
    return length(tip - ModelVec3{body_x, y, 0.0f});
  };
  const float pushed = off_body(flung(true, 3.5f, 300.0f), 3.5f);
  const float free = off_body(flung(false, 3.5f, 300.0f), 3.5f);
  EXPECT_GT(pushed, free + 0.5f) << "the capsule pushed the tip out";
  // Resting inside the body capsule, the target itself is inside: that capsule does not push.
  const ModelVec3 inside_on = flung(true, 0.0f, 60.0f);
  EXPECT_LT(off_body(inside_on, 0.0f), 2.0f);
  expect_near(inside_on, flung(false, 0.0f, 60.0f), "target inside");
}

TEST(SpringStage, WaterHoldsTheTipsBack) {
  // How far a flung tip moves in one step, dry or with the wearer's is_in_water signal on.
  const auto moved = [](float in_water) {
    SpringRig rig(1, R"({"collide":false,"limit":180,"drag":0.5})");
    rig.frame(kStart, moved_to({0, 0, 0}));
    find_wearer_row(rig.scene.wearers, rig.table, kWearer)
        ->row->signals[kSignalValuesStart + kChannelIsInWater] = in_water;
    const ModelVec3 before = rig.tip(0);
    rig.area().links[3] = 120.0f;
    rig.frame(kStart + 1.0 / 60.0, moved_to({0, 0, 0}));
    return rig.tip(0)[0] - before[0];
  };
  const float dry = moved(0.0f);
  ASSERT_GT(dry, 0.5f);
  EXPECT_NEAR(moved(0.49f), dry, 1e-6f);
  // Three times the drag: exp(-40 * 1.5 / 60) against exp(-40 * 0.5 / 60) of the step.
  EXPECT_NEAR(moved(1.0f) / dry, std::exp(-40.0f / 60.0f), 0.05f);
}

TEST(SpringStage, ASteadyFrameAllocatesNothing) {
  // scene_effects_test.cpp counts this program's allocations; make sure the count is live.
  const std::uint64_t start = bench::g_allocations;
  auto probe = std::make_unique<int>(1);
  ASSERT_GT(bench::g_allocations, start) << "allocations are not counted in this program";

  SpringRig rig(3, R"({"collide":true})");
  game_part_id(rig.scene, "body");
  rig.scene.game_parts[0].present = 1;
  double t = kStart;
  float x = 0.0f;
  const auto stage = [&](bool physics) {
    t += 0.04;
    x += 1.0f;
    advance_wearer_tables(rig.scene.wearers, t);
    refresh_wearer_row(rig.scene.wearers, rig.table, kWearer);
    pose_scene(rig.scene, 0);
    const std::uint64_t before = bench::g_allocations;
    run_spring_stage(rig.scene, kWearer, moved_to({x, 0, 0}), 1.0f, physics);
    return bench::g_allocations - before;
  };
  for (int warm = 0; warm < 3; ++warm) stage(true);
  EXPECT_EQ(stage(true), 0u);
  EXPECT_EQ(stage(false), 0u);
  EXPECT_EQ(stage(true), 0u);  // the reset after the frame without physics
  EXPECT_EQ(stage(true), 0u);
}

TEST(SpringStage, AMissingBoneOrAShortAreaLeavesTheSlotAlone) {
  for (const bool short_area : {false, true}) {
    SpringRig rig(1);
    const Affine root = moved_to({0, 0, 0});
    rig.frame(kStart, root);
    const std::vector<float> before = rig.state();
    if (short_area) {
      rig.slot().asset->record_sections.springs->length -= 1;
    } else {
      rig.slot().bone_matrices.clear();
      rig.slot().part_model->bones.resize(1);  // the link's bone is gone
      rig.slot().poses.resize(1);
    }
    rig.frame(kStart + 0.05, root);
    if (short_area) rig.slot().asset->record_sections.springs->length += 1;
    EXPECT_EQ(rig.state(), before) << short_area;
  }
}

TEST(SpringStage, AnInstalledSpringBundleSwingsBehindTheMovingWearer) {
  SpringRig rig(3, R"({"stiffness":0.3,"damping":0.1,"limit":90})");
  ASSERT_TRUE(rig.slot().asset->record_sections.springs) << "the record plan keeps no springs";
  double t = kStart;
  ModelVec3 at{0, 0, 0};
  rig.frame(t, moved_to(at));
  for (int i = 0; i < 8; ++i) {
    t += 1.0 / 30.0;
    at[0] += 2.0f;  // 60 pixels a second to the right
    rig.frame(t, moved_to(at));
  }
  // The chain lags behind: its first link turned toward -x, which is about z, clockwise seen
  // from the front, and the bone matrices were posed again with it.
  const PoseAccumulator& first = rig.slot().poses[1];
  EXPECT_GT(std::fabs(first.rotation[2]), 5.0f);
  const ModelVec3 swung_end = transform_point(rig.slot().bone_matrices[3], {0, 0, 0});
  const ModelVec3 rest_end = transform_point(rig.animated[3], {0, 0, 0});
  EXPECT_LT(swung_end[0], rest_end[0] - 1.0f) << "the last link trails the motion";
}

// The same spring model integrated apart from the stage: one particle in world coordinates (the
// root's translation added instead of tracked as a velocity), in double precision.
struct IndependentTip {
  double omega2, decay, drag, gravity, rest;
  std::array<double, 3> anchor, target;  // relative to the root
  std::array<double, 3> p{}, v{};

  void step(const std::array<double, 3>& root_at, const std::array<double, 3>& root_velocity) {
    std::array<double, 3> next{};
    std::array<double, 3> a{};
    for (int i = 0; i < 3; ++i) {
      a[i] = omega2 * (root_at[i] + target[i] - p[i]) - (i == 1 ? 16.0 * gravity : 0.0);
      v[i] = (v[i] + a[i] / 60.0 - root_velocity[i]) * decay + root_velocity[i];
      next[i] = p[i] + v[i] * drag / 60.0;
    }
    double d = 0.0;
    for (int i = 0; i < 3; ++i) d += std::pow(next[i] - root_at[i] - anchor[i], 2);
    d = std::sqrt(d);
    for (int i = 0; i < 3; ++i) {
      next[i] = root_at[i] + anchor[i] + (next[i] - root_at[i] - anchor[i]) * rest / d;
      v[i] = (next[i] - p[i]) * 60.0;
      p[i] = next[i];
    }
  }
};

// How the wearer's root moves in one comparison: its velocity (pixels a second) from each time
// on, and the length of every frame.
struct RootPath {
  std::string what;
  std::vector<std::pair<double, std::array<double, 3>>> velocities;  // (from, velocity)
  double frame_seconds;
  int frames;
  float turn_z = 0.0f;     // degrees the root turns the wearer, constant
  float stiffness = 0.5f;  // of the link

  std::array<double, 3> velocity_at(double t) const {
    std::array<double, 3> v{};
    for (const auto& [from, velocity] : velocities) {
      if (t >= from) v = velocity;
    }
    return v;
  }
  // Exact for the piecewise constant velocity.
  std::array<double, 3> position_at(double t) const {
    std::array<double, 3> at{};
    for (std::size_t k = 0; k < velocities.size(); ++k) {
      const double from = velocities[k].first;
      const double to = k + 1 < velocities.size() ? velocities[k + 1].first : t;
      const double span = std::max(0.0, std::min(t, to) - from);
      for (int i = 0; i < 3; ++i) at[i] += velocities[k].second[i] * span;
    }
    return at;
  }
};

TEST(SpringStage, AgreesWithAnIndependentIntegrationOfTheSameModel) {
  const std::vector<RootPath> paths = {
      {"starts and stops on whole frames",
       {{0.0, {30, 0, 0}}, {0.5, {0, 0, 0}}, {1.0, {0, 0, -50}}},
       0.05,
       40},
      {"carries part of a step from frame to frame", {{0.0, {40, 0, -30}}}, 0.045, 40},
      // Lying on its side, a soft link sags under gravity.
      {"turned on its side", {{0.0, {0, 10, 0}}}, 0.045, 40, 90.0f, 0.15f},
  };
  for (const RootPath& path : paths) {
    SpringRig rig(1, R"({"stiffness":)" + std::to_string(path.stiffness) +
                         R"(,"damping":0.1,"gravity":1,"drag":0.2,"limit":180,"collide":false})");
    const SpringBone& link = rig.slot().asset->shared_bundle->spring_bones[0];
    const Affine turn = euler_rotation(0.0f, 0.0f, path.turn_z);
    const auto root_at = [&](const std::array<double, 3>& at) {
      return compose_affine(moved_to({static_cast<float>(at[0]), static_cast<float>(at[1]),
                                      static_cast<float>(at[2])}),
                            turn);
    };
    rig.frame(kStart, root_at({0, 0, 0}));
    const ModelVec3 anchor =
        transform_direction(turn, transform_point(rig.animated[link.bone], link.pivot));
    const ModelVec3 tip = rig.tip(0);
    IndependentTip model{
        .omega2 = std::pow(37.699112 * path.stiffness, 2),
        .decay = std::exp(-(30.0 * 0.1 + 2.0) / 60.0),
        .drag = std::exp(-40.0 * 0.2 / 60.0),
        .gravity = 1.0,
        .rest = length(tip - anchor),
        .anchor = {anchor[0], anchor[1], anchor[2]},
        .target = {tip[0], tip[1], tip[2]},
        .p = {tip[0], tip[1], tip[2]},
    };
    long steps = 0;
    double worst = 0.0;
    double swing = 0.0;
    for (int frame = 1; frame <= path.frames; ++frame) {
      const double t = path.frame_seconds * frame;
      const std::array<double, 3> root = path.position_at(t);
      rig.frame(kStart + t, root_at(root));
      // The stage stepped up to its header time, at whole 60ths of a second from the start.
      const SpringArea area = rig.area();
      const long stepped = std::lround(area.header[kSpringHeaderTime] * 60.0);
      for (; steps < stepped; ++steps) {
        const double at = (steps + 1) / 60.0;
        model.step(path.position_at(at), path.velocity_at(at - 0.5 / 60.0));
      }
      const ModelVec3 header_at{area.header[3], area.header[7], area.header[11]};
      const ModelVec3 stored = rig.tip(0);
      for (int i = 0; i < 3; ++i) {
        worst = std::max(worst, std::fabs(stored[i] + header_at[i] - model.p[i]));
        swing = std::max(swing, std::fabs(model.p[i] - path.position_at(steps / 60.0)[i] - tip[i]));
      }
    }
    EXPECT_GT(steps, 80) << path.what;
    // Single against double precision over about a hundred steps of an 8-pixel link.
    EXPECT_LT(worst, 2e-3) << path.what << ": largest difference in pixels";
    EXPECT_GT(swing, 0.5) << path.what << ": the tip really swung off its rest";
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
