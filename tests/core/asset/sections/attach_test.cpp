/*
 * Checks how a manifest's attach section becomes a rig, bone, replacement and anchor with its
 * issues, and how hanging a model on a bone shifts its coordinates. The first test runs a table of
 * inline manifests through read(), which parses the JSON, reads the section and collects the
 * issues. The next one calls the hanging step directly on hand-built bones, and the last goes
 * through the whole bundle loader, so that the stored bone is seen to move the loaded model.
 * Between them stands a check of pet queries written without the owner prefix.
 */
#include "asset/sections/attach.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/asset/asset_test_support.hpp"
#include "json/json_reader.hpp"
#include "model/rig_tables.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;

struct AttachRead {
  AttachSettings attach;
  std::vector<Issue> issues;
};

// The manifest must be valid JSON, because the document's root is read right after the check. The
// issues are taken last, once the reader has written them into the report. keep_all decides
// whether an unknown key shows up: with it attach.offset raises unknown_key, without it the same
// manifest raises nothing.
AttachRead read(const std::string& manifest, BundleKind kind, bool keep_all = false) {
  JsonParseResult parsed = parse_json(manifest);
  EXPECT_TRUE(parsed.document) << manifest;
  IssueReport report(keep_all);
  AttachRead out;
  out.attach = read_attach_settings(parsed.document->root(), kind, report);
  out.issues = report.take_issues().kept;
  return out;
}

TEST(AttachSection, ReadsRigBoneAndReplacement) {
  // Without an attach section the kind picks the rig, actor for a pet and player for an item. Once
  // the section is there but gives no usable rig, a pet gets the player rig too. Bone names are
  // matched loosely on the player rig, so Left_Arm becomes leftArm and helmet becomes hat, while a
  // name that stays unknown leaves the bone empty and is reported.
  const struct {
    const char* manifest;
    BundleKind kind;
    bool keep_all;
    RigKind rig;
    std::optional<std::string> bone;
    std::optional<std::string> replaces;
    // Set when the player rig is asked for "tail": the bone is then stored as body and the anchor
    // keeps the tail. The word must match exactly, so TAIL is an unknown bone. On the horse rig
    // tail is a bone of its own and sets no anchor.
    std::optional<AttachSlot> anchor;
    std::vector<ExpectedIssue> issues;
  } cases[] = {
      // clang-format off
      {"{}", BundleKind::pet, false, RigKind::actor, {}, {}, {}, {}},
      {"{}", BundleKind::item, false, RigKind::player, {}, {}, {}, {}},
      {R"j({"attach":{"bone":"head"}})j", BundleKind::pet, false, RigKind::player, "head", {}, {}, {}},
      {R"j({"attach":{"bone":"Left_Arm"}})j", BundleKind::item, false, RigKind::player, "leftArm", {}, {}, {}},
      {R"j({"attach":{"bone":"helmet"}})j", BundleKind::item, false, RigKind::player, "hat", {}, {}, {}},
      {R"j({"attach":{"rig":"player","bone":"tail"}})j", BundleKind::item, false, RigKind::player,
       "body", {}, AttachSlot::tail, {}},
      {R"j({"attach":{"bone":"TAIL"}})j", BundleKind::item, false, RigKind::player, {}, {}, {},
       {{IssueCode::attach_bone_unknown, kError, "manifest.json#attach.bone",
         {{"rig", "player"}, {"bone", "TAIL"}}}}},
      {R"j({"attach":{"rig":"horse","bone":"tail"}})j", BundleKind::pet, false, RigKind::horse, "tail", {}, {}, {}},
      {R"j({"attach":{"rig":"minecart","bone":"Front"}})j", BundleKind::item, false, RigKind::minecart, {}, {}, {},
       {{IssueCode::attach_bone_unknown, kError, "manifest.json#attach.bone",
         {{"rig", "minecart"}, {"bone", "Front"}}}}},
      // A rig that is not known drops the bone and replacement without looking at them.
      {R"j({"attach":{"rig":"Horse","bone":"nothing","replaces":"root"}})j", BundleKind::pet, false, RigKind::player, {}, {}, {},
       {{IssueCode::rig_unknown, kError, "manifest.json#attach.rig", {{"rig", "Horse"}}}}},
      {R"j({"attach":{"rig":"boat","replaces":"left_paddle"}})j", BundleKind::item, false,
       RigKind::boat, {}, "left_paddle", {}, {}},
      {R"j({"attach":{"rig":"boat","bone":"front","replaces":"root"}})j", BundleKind::item, false,
       RigKind::boat, "front", {}, {},
       {{IssueCode::replacement_unknown, kError, "manifest.json#attach.replaces",
         {{"rig", "boat"}, {"item", "root"}}}}},
      {R"j({"attach":{"rig":"actor","replaces":"root"}})j", BundleKind::item, false, RigKind::actor, {}, {}, {},
       {{IssueCode::attach_invalid, kError, "manifest.json#attach.replaces", {{"rig", "actor"}}}}},
      {R"j({"attach":{"replaces":"body"}})j", BundleKind::item, false, RigKind::player, {}, {}, {},
       {{IssueCode::attach_invalid, kError, "manifest.json#attach.replaces", {{"rig", "player"}}}}},
      // Each member of another type is reported and counts as absent.
      {R"j({"attach":{"rig":3,"bone":null,"replaces":[]}})j", BundleKind::pet, false, RigKind::player, {}, {}, {},
       {{IssueCode::attach_invalid, kError, "manifest.json#attach.rig"},
        {IssueCode::attach_invalid, kError, "manifest.json#attach.bone"},
        {IssueCode::attach_invalid, kError, "manifest.json#attach.replaces"}}},
      {R"j({"attach":"body"})j", BundleKind::pet, false, RigKind::player, {}, {}, {},
       {{IssueCode::attach_invalid, kError, "manifest.json#attach"}}},
      {R"j({"attach":{"rig":"horse","offset":1}})j", BundleKind::item, true, RigKind::horse, {}, {}, {},
       {{IssueCode::unknown_key, kError, "manifest.json#attach.offset", {{"key", "offset"}}}}},
      {R"j({"attach":{"rig":"horse","offset":1}})j", BundleKind::item, false, RigKind::horse, {}, {}, {}, {}},
      // clang-format on
  };
  for (const auto& c : cases) {
    const AttachRead out = read(c.manifest, c.kind, c.keep_all);
    // The settings hold the rig as a plain byte, so the expected enum value is cast before
    // comparing.
    EXPECT_EQ(out.attach.rig, static_cast<std::uint8_t>(c.rig)) << c.manifest;
    EXPECT_EQ(out.attach.bone, c.bone) << c.manifest;
    EXPECT_EQ(out.attach.replaces, c.replaces) << c.manifest;
    EXPECT_EQ(out.attach.anchor, c.anchor) << c.manifest;
    testing::expect_issues(out.issues, c.issues, c.manifest);
  }
}

// Builds a bone with one cube and one locator whose coordinates run from 1 to 12 without a repeat,
// so a shift on the wrong axis or a mixed-up field changes a checked value. parent is an index
// into the model's bone list, while parent_name names a bone outside the model.
ModelBone bone(std::string name, std::optional<std::uint32_t> parent,
               std::optional<std::string> parent_name = std::nullopt) {
  ModelBone b;
  b.name = std::move(name);
  b.parent = parent;
  b.parent_name = std::move(parent_name);
  b.pivot = {1.0f, 2.0f, 3.0f};
  ModelCube cube;
  cube.origin = {4.0f, 5.0f, 6.0f};
  cube.pivot = {7.0f, 8.0f, 9.0f};
  b.cubes.push_back(cube);
  b.locators.push_back(Locator{"tip", {10.0f, 11.0f, 12.0f}, {}});
  return b;
}

TEST(AttachSection, HangsFreeTopLevelBonesAndTheirChildrenOnTheBone) {
  GeometryModel model;
  // The order matters, since parents are given as positions in this list: child points at 0,
  // outside_child at 2 and grandchild at 1. The bone called broken sits at 4 and points at 5, a
  // bone that comes later.
  model.bones = {
      bone("free", std::nullopt),
      bone("child", 0),
      bone("outside", std::nullopt, "head"),  // hangs from an outside bone: left alone
      bone("outside_child", 2),
      bone("broken", 5),  // a parent after the bone: left alone
      bone("second_free", std::nullopt),
      bone("grandchild", 1),
  };
  hang_model_on_bone(model, "body", ModelVec3{0.0f, 13.0f, -2.0f});
  // Row i belongs to bone i. A moved child has no parent name, as it still hangs on its parent by
  // index, yet its coordinates shift as well. That reaches grandchild, which goes from 6 through 1
  // to the free bone at 0.
  const struct {
    std::optional<std::string> parent_name;
    bool moved;
  } expected[] = {
      {"body", true},        {std::nullopt, true}, {"head", false},      {std::nullopt, false},
      {std::nullopt, false}, {"body", true},       {std::nullopt, true},
  };
  for (std::size_t i = 0; i < model.bones.size(); ++i) {
    const ModelBone& b = model.bones[i];
    EXPECT_EQ(b.parent_name, expected[i].parent_name) << b.name;
    const float dy = expected[i].moved ? 13.0f : 0.0f;
    const float dz = expected[i].moved ? -2.0f : 0.0f;
    EXPECT_EQ(b.pivot, (ModelVec3{1.0f, 2.0f + dy, 3.0f + dz})) << b.name;
    EXPECT_EQ(b.cubes[0].origin, (ModelVec3{4.0f, 5.0f + dy, 6.0f + dz})) << b.name;
    EXPECT_EQ(b.cubes[0].pivot, (ModelVec3{7.0f, 8.0f + dy, 9.0f + dz})) << b.name;
    EXPECT_EQ(b.locators[0].offset, (ModelVec3{10.0f, 11.0f + dy, 12.0f + dz})) << b.name;
    // Size is an extent and not a position, so the offset must leave it at its default.
    EXPECT_EQ(b.cubes[0].size, (ModelVec3{})) << b.name;
  }

  // Without an offset the bones are re-parented but stay where they are.
  GeometryModel still;
  still.bones = {bone("free", std::nullopt)};
  hang_model_on_bone(still, "leftArm", ModelVec3{});
  EXPECT_EQ(still.bones[0].parent_name, "leftArm");
  EXPECT_EQ(still.bones[0].pivot, (ModelVec3{1.0f, 2.0f, 3.0f}));
}

TEST(AttachSection, WarnsAboutOwnerQueriesReadWithoutTheirPrefix) {
  MolangNames names;
  // Seven names go in and four come out as warnings. owner.is_sneaking already has the prefix, and
  // anim_time and ground_speed_time raise nothing. The order here differs from the expected one on
  // purpose of the check: ground_speed is interned before is_hurt_time but reported after it.
  for (const char* query : {"owner.is_sneaking", "ground_speed", "anim_time", "ground_speed_time",
                            "is_hurt_time", "is_sneaking", "is_in_ocean"}) {
    ASSERT_TRUE(names.intern(MolangNameTable::kQueries, query));
  }
  IssueReport report(/*keep_all=*/true);
  check_pet_plain_queries(names, report);
  // The issue carries the query as written and the prefixed form to use instead, such as
  // is_sneaking and owner.is_sneaking.
  const auto plain = [](const char* query) {
    return ExpectedIssue{IssueCode::pet_plain_query,
                         Severity::warning,
                         "manifest.json",
                         {{"query", query}, {"owner", std::string("owner.") + query}}};
  };
  // In owner query order; a measure like ground_speed has no timer.
  testing::expect_issues(
      report.issues(),
      {plain("is_sneaking"), plain("is_hurt_time"), plain("ground_speed"), plain("is_in_ocean")},
      "plain queries");
  // These are warnings that a report without keep_all does not hold, so the same names give an
  // empty list.
  IssueReport quiet(/*keep_all=*/false);
  check_pet_plain_queries(names, quiet);
  EXPECT_TRUE(quiet.issues().empty());
}

// Through the loader: the stored bone moves the model that the later sections and the scene see.
TEST(AttachSection, LoadedModelHangsOnTheTailAnchor) {
  const std::string model = testing::geometry(
      R"({"name":"free","pivot":[1,2,3],"locators":{"tip":[0,0,0]}},
         {"name":"child","parent":"free","pivot":[0,1,0]},
         {"name":"outside","parent":"head","pivot":[5,5,5]})");
  // attach must end with a comma, because it is spliced between two other manifest members.
  const auto load = [&](std::string_view attach) {
    return testing::parse_bundle(
        {{"manifest.json",
          testing::manifest("item", std::string(R"("geometry":"cape",)") + std::string(attach) +
                                        R"("requires":["rigs"])")},
         {"models/cape.geo.json", model}},
        /*keep_all=*/true);
  };
  const BundleParseResult hung = load(R"("attach":{"bone":"tail"},)");
  // This load names a rig but no bone, so its model is not hung on anything. Comparing against it
  // shows the shift alone, whatever the loader itself does to the coordinates.
  const BundleParseResult plain = load(R"("attach":{"rig":"horse"},)");
  const CosmeticBundle* bundle = testing::bundle_of(hung);
  const CosmeticBundle* reference = testing::bundle_of(plain);
  ASSERT_TRUE(bundle && reference && bundle->model && reference->model);
  EXPECT_TRUE(testing::issues_of(hung).empty());
  EXPECT_EQ(bundle->attach.bone, "body");
  EXPECT_EQ(bundle->attach.anchor, AttachSlot::tail);
  const std::vector<ModelBone>& bones = bundle->model->bones;
  const std::vector<ModelBone>& before = reference->model->bones;
  ASSERT_EQ(bones.size(), 3u);
  // The tail anchor lies 13 up and 2 towards negative z, so a point at y 0 ends at y 13.
  const auto moved = [](ModelVec3 point) {
    return ModelVec3{point[0], point[1] + 13.0f, point[2] - 2.0f};
  };
  EXPECT_EQ(bones[0].parent_name, "body");
  EXPECT_EQ(bones[0].pivot, moved(before[0].pivot));
  EXPECT_EQ(bones[0].locators[0].offset, moved(before[0].locators[0].offset));
  EXPECT_EQ(bones[1].pivot, moved(before[1].pivot));
  EXPECT_EQ(bones[2].parent_name, "head");
  EXPECT_EQ(bones[2].pivot, before[2].pivot);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
