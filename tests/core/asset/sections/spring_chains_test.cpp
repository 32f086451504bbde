/*
 * Checks how spring bones are picked from a model and linked into chains, and which capabilities a
 * bundle needs. Most tests describe bones as BoneSpec values, turn them into a model with model_of
 * and pass it to build_spring_chains, then look at the bones kept, the depth and the issues. One
 * test takes the longer way through a whole bundle, to show that springs reach it and must be
 * declared. The last two cover capabilities: one derives them from bundles filled in by hand, the
 * other parses a manifest that declares more than it uses.
 */
#include "asset/sections/spring_chains.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asset/sections/capabilities.hpp"
#include "core/asset/asset_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::expect_issues;
using testing::ExpectedIssue;
using testing::kError;
using testing::kWarning;

// A bone cut down to what the chain building looks at. The defaults give a root spring bone at the
// origin without cubes, so a test names only what differs.
struct BoneSpec {
  // Position of the parent in the same list; without a value the bone is a root.
  std::optional<std::uint32_t> parent{};
  bool spring = true;
  ModelVec3 pivot{};
  std::vector<ModelCube> cubes{};
};

// Bones are named b0, b1 and so on by position, and these names turn up in issue paths such as
// "m.bones.b3". The identifier is the first part of that path.
GeometryModel model_of(const std::vector<BoneSpec>& specs, std::string identifier = "m") {
  GeometryModel model;
  model.identifier = std::move(identifier);
  for (std::size_t i = 0; i < specs.size(); ++i) {
    ModelBone bone;
    bone.name = "b" + std::to_string(i);
    bone.parent = specs[i].parent;
    bone.pivot = specs[i].pivot;
    // The last component is the bone's position, so a rotation copied from the wrong bone would
    // show in a comparison.
    bone.rotation = {1.0f, 2.0f, static_cast<float>(i)};
    bone.cubes = specs[i].cubes;
    // Having collide set is what makes a bone a spring, even when it is set to false; the other
    // bones keep the default settings.
    if (specs[i].spring) bone.spring.collide = kSpringCollideFalse;
    model.bones.push_back(std::move(bone));
  }
  return model;
}

// Reduces the result to the positions of the kept bones in the model, in the order the chains hold
// them.
std::vector<std::uint16_t> kept_bones(const SpringChains& chains) {
  std::vector<std::uint16_t> bones;
  for (const SpringBone& bone : chains.bones) bones.push_back(bone.bone);
  return bones;
}

// A model with only plain bones gives depth 0, and no issue even in keep-all mode: a plain bone
// under a plain bone is no broken chain.
TEST(SpringChains, ModelWithoutSpringsHasNone) {
  IssueReport report(true);
  const SpringChains chains =
      build_spring_chains(model_of({{.spring = false}, {.parent = 0, .spring = false}}), report);
  EXPECT_TRUE(chains.bones.empty());
  EXPECT_EQ(chains.depth, 0);
  EXPECT_TRUE(report.issues().empty());
}

// Nine springs hang in one line, b0 to b8. The last is cut off and the first eight stay linked, so
// depth is the length kept, 8, while the issue states the true length, 9.
TEST(SpringChains, KeepsTheFirstEightOfALongChain) {
  std::vector<BoneSpec> specs = {{}};
  for (std::uint32_t i = 1; i < 9; ++i) specs.push_back({.parent = i - 1});
  IssueReport report(true);
  const SpringChains chains = build_spring_chains(model_of(specs), report);
  // Must stop the test on failure, since the lines below index up to bone 7.
  ASSERT_EQ(chains.bones.size(), 8u);
  EXPECT_EQ(chains.depth, 8);
  EXPECT_FALSE(chains.bones[0].parent);
  for (std::uint16_t i = 1; i < 8; ++i) EXPECT_EQ(chains.bones[i].parent, i - 1);
  expect_issues(
      report.issues(),
      {{IssueCode::spring_chain_too_deep, kError, "m.bones", {}, {{"limit", 8}, {"actual", 9}}}},
      "chain of 9");
}

TEST(SpringChains, KeepsTheFirstSixteenSpringBones) {
  // 20 separate springs, and a child under the 17th, which is not kept because its parent
  // is not; every spring bone counts towards the budget.
  std::vector<BoneSpec> specs(20);
  // Parent 16 is the 17th spring, the first past the limit. With this child the total is 21, the
  // number the issue states as actual.
  specs.push_back({.parent = 16});
  IssueReport report(false);
  // With an empty identifier the issue path is just "bones", without a leading dot.
  const SpringChains chains = build_spring_chains(model_of(specs, ""), report);
  std::vector<std::uint16_t> expected;
  for (std::uint16_t i = 0; i < 16; ++i) expected.push_back(i);
  EXPECT_EQ(kept_bones(chains), expected);
  EXPECT_EQ(chains.depth, 1);
  expect_issues(
      report.issues(),
      {{IssueCode::spring_bones_over_budget, kError, "bones", {}, {{"limit", 16}, {"actual", 21}}}},
      "21 springs");
}

// A spring below plain bones starts a chain of its own instead of joining the spring further up.
// Both springs are kept, and depth stays 1 because neither has a spring as its parent.
TEST(SpringChains, APlainBoneBetweenSpringsBreaksTheChain) {
  for (const bool keep_all : {true, false}) {
    IssueReport report(keep_all);
    // b0 spring, b1 plain under it, b2 plain under b1, b3 spring under b2.
    const SpringChains chains = build_spring_chains(
        model_of(
            {{}, {.parent = 0, .spring = false}, {.parent = 1, .spring = false}, {.parent = 2}}),
        report);
    EXPECT_EQ(kept_bones(chains), (std::vector<std::uint16_t>{0, 3}));
    // Position 1 among the kept bones is b3, not b1, which is plain and left out.
    EXPECT_FALSE(chains.bones[1].parent);
    EXPECT_EQ(chains.depth, 1);
    std::vector<ExpectedIssue> expected;
    // The break is only a warning, named after the spring below the gap, and a report for errors
    // only does not hold it.
    if (keep_all) {
      expected.push_back({IssueCode::spring_chain_broken, kWarning, "m.bones.b3"});
    }
    expect_issues(report.issues(), expected, keep_all ? "keep all" : "errors only");
  }
}

// Inflate widens the box on each side: origin 0, size 2 and inflate 1 span -1 to 3.
ModelCube cube(ModelVec3 origin, ModelVec3 size, float inflate = 0.0f) {
  ModelCube c;
  c.origin = origin;
  c.size = size;
  c.inflate = inflate;
  return c;
}

// The tip is the mean pivot of the spring children more than half a pixel away, else that of such
// plain children, else the centre of the box around the bone's own cubes. If that centre falls on
// the pivot, the tip drops below it by half the box's height, at least 1; with no cubes it drops
// by 1.
TEST(SpringChains, FindsTheTipOfEachBone) {
  const ModelVec3 pivot{2.0f, 10.0f, 3.0f};
  // For two cubes the joint box counts, not the mean of their centres: x runs from -1 to 4, y from
  // 0 to 7 and z from -1 to 3, which gives (1.5, 3.5, 1). For the cube around the pivot, y runs
  // from 7 to 13, so the tip lies 3 below 10, at 7.
  const struct {
    std::string name;
    std::vector<BoneSpec> specs;  // bone 0 is the bone whose tip is asked for
    ModelVec3 tip;
  } cases[] = {
      // clang-format off
      {"nothing below", {{.pivot = pivot}}, {2.0f, 9.0f, 3.0f}},
      {"child at the pivot", {{.pivot = pivot}, {.parent = 0, .pivot = pivot}}, {2.0f, 9.0f, 3.0f}},
      {"child within half a pixel", {{.pivot = pivot}, {.parent = 0, .pivot = {2.0f, 10.5f, 3.0f}}}, {2.0f, 9.0f, 3.0f}},
      {"spring children before plain ones",
       {{.pivot = pivot}, {.parent = 0, .spring = false, .pivot = {0.0f, 0.0f, 0.0f}},
        {.parent = 0, .pivot = {2.0f, 4.0f, 3.0f}}, {.parent = 0, .pivot = {4.0f, 6.0f, 3.0f}}},
       {3.0f, 5.0f, 3.0f}},
      {"plain children when no spring child is far enough",
       {{.pivot = pivot}, {.parent = 0, .pivot = pivot},
        {.parent = 0, .spring = false, .pivot = {2.0f, 0.0f, 3.0f}}}, {2.0f, 0.0f, 3.0f}},
      {"grandchildren do not count",
       {{.pivot = pivot}, {.parent = 0, .pivot = pivot}, {.parent = 1, .pivot = {9, 9, 9}}},
       {2.0f, 9.0f, 3.0f}},
      {"centre of the cubes",
       {{.pivot = pivot,
         .cubes = {cube({0.0f, 0.0f, 0.0f}, {4.0f, 2.0f, 2.0f}), cube({0.0f, 4.0f, 0.0f}, {2.0f, 2.0f, 2.0f}, 1.0f)}}},
       {1.5f, 3.5f, 1.0f}},
      {"cubes around the pivot drop by half their height",
       {{.pivot = pivot, .cubes = {cube({0.0f, 7.0f, 1.0f}, {4.0f, 6.0f, 4.0f})}}},
       {2.0f, 7.0f, 3.0f}},
      {"by at least one pixel", {{.pivot = pivot, .cubes = {cube({1.0f, 9.5f, 2.0f}, {2.0f, 1.0f, 2.0f})}}}, {2.0f, 9.0f, 3.0f}},
      {"a flat cube is a hundredth thick",
       {{.pivot = pivot, .cubes = {cube({0.0f, 0.0f, 5.0f}, {4.0f, 2.0f, 0.0f}, 3.0f)}}},
       {2.0f, 1.0f, 5.0f}},
      // clang-format on
  };
  for (const auto& c : cases) {
    IssueReport report(true);
    const SpringChains chains = build_spring_chains(model_of(c.specs), report);
    ASSERT_FALSE(chains.bones.empty()) << c.name;
    const SpringBone& bone = chains.bones[0];
    // Compared exactly, without a tolerance; the expected values are wholes and halves, which a
    // float holds exactly.
    EXPECT_EQ(bone.tip, c.tip) << c.name;
    EXPECT_EQ(bone.pivot, pivot) << c.name;
    EXPECT_EQ(bone.rotation, (ModelVec3{1.0f, 2.0f, 0.0f})) << c.name;
    EXPECT_EQ(bone.bone, 0u) << c.name;
  }
}

// Bone a ends at the pivot of its child b, so its tip is (0, 16, 0). The empty spring object of b
// still makes it a spring. The manifest leaves out "requires", which matters in one of the two
// modes only.
TEST(SpringChains, LoadIntoTheBundleAndAreDeclared) {
  const testing::BundleFiles files = {
      {"manifest.json", testing::manifest("item", R"("geometry":"cape")")},
      {"models/cape.geo.json",
       testing::geometry(R"({"name":"a","pivot":[0,20,0],"tallowen:spring":{"collide":true}},
                            {"name":"b","parent":"a","pivot":[0,16,0],"tallowen:spring":{}})")}};
  // In keep-all mode the undeclared capability is an error and the result is a draft, which still
  // carries the bundle.
  const BundleParseResult draft = testing::parse_bundle(files, true);
  ASSERT_EQ(asset_status(draft), AssetStatus::draft);
  const CosmeticBundle& bundle = *testing::bundle_of(draft);
  ASSERT_EQ(bundle.spring_bones.size(), 2u);
  EXPECT_EQ(bundle.spring_depth, 2);
  EXPECT_EQ(bundle.spring_bones[0].settings.collide, kSpringCollideTrue);
  EXPECT_EQ(bundle.spring_bones[0].tip, (ModelVec3{0.0f, 16.0f, 0.0f}));
  EXPECT_EQ(bundle.spring_bones[1].parent, 0);
  expect_issues(
      testing::issues_of(draft),
      {{IssueCode::manifest, kError, "manifest.json#requires", {{"capability", "springs"}}}},
      "undeclared springs");

  // The same files without keep-all mode load as a finished asset with no issue.
  const BundleParseResult asset = testing::parse_bundle(files, false);
  ASSERT_EQ(asset_status(asset), AssetStatus::asset);
  EXPECT_TRUE(testing::issues_of(asset).empty());
}

// Capabilities follow from the content, with the kind deciding in part: a pet needs "pets" but not
// "rigs", even with a rig and a replaced part, while either of these makes an item or emote need
// "rigs". The lists are compared with their order, so that is fixed as well.
TEST(Capabilities, FollowWhatTheBundleUses) {
  // Starts from a default bundle of the given kind and applies one change, so the result can be
  // put down to that change.
  const auto with = [](BundleKind kind, auto&& change) {
    CosmeticBundle bundle;
    bundle.kind = kind;
    change(bundle);
    return derive_capabilities(bundle);
  };
  const auto nothing = [](CosmeticBundle&) {};
  using Names = std::vector<std::string>;
  EXPECT_EQ(with(BundleKind::item, nothing), Names{});
  EXPECT_EQ(with(BundleKind::pet,
                 [](CosmeticBundle& b) {
                   b.attach.rig = 3;
                   b.attach.replaces = "body";
                 }),
            Names{"pets"});
  EXPECT_EQ(with(BundleKind::item, [](CosmeticBundle& b) { b.attach.rig = 5; }), Names{"rigs"});
  EXPECT_EQ(with(BundleKind::emote, [](CosmeticBundle& b) { b.attach.replaces = "head"; }),
            Names{"rigs"});
  EXPECT_EQ(with(BundleKind::item,
                 [](CosmeticBundle& b) {
                   b.spring_bones.emplace_back();
                   // An index list that is present but empty is enough for "palettes"; its
                   // presence counts, not its length.
                   b.textures.push_back({.name = "a", .indices = std::vector<std::uint8_t>{}});
                   b.attach.rig = 2;
                 }),
            (Names{"springs", "palettes", "rigs"}));
}

// The check runs one way only: using an undeclared capability is an error in keep-all mode, but
// declaring one that the bundle does not use raises nothing.
TEST(Capabilities, DeclaredButUnusedCapabilitiesAreNoProblem) {
  const BundleParseResult result = testing::parse_bundle(
      {{"manifest.json", testing::manifest("effect", R"("requires":["pets","springs"])")}}, true,
      {"pets", "springs"});
  ASSERT_EQ(asset_status(result), AssetStatus::asset);
  EXPECT_TRUE(testing::issues_of(result).empty());
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
