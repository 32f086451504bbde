/*
 * Installs cosmetic bundles and plain part models into the slots of a scene, then checks what the
 * slot, its wearer table and the scene's stamps hold. Small JSON texts are put together, read by
 * the bundle parser and passed to the install, which binds the animations to the bones it finds.
 * Two orders matter throughout: the plan has to succeed before anything changes, and a new table
 * is registered before the old one is released. Bone entries are numbered 3 * bone + channel, with
 * rotation as channel 0.
 */
#include "scene/load/install.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/asset/asset_test_support.hpp"
#include "core/asset/bone_channel_fixtures.hpp"
#include "model/builtin_models.hpp"
#include "scene/load/installed_asset.hpp"
#include "scene/load/slot_bones.hpp"
#include "util/fault.hpp"
#include "wearer/record_store.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::BundleFiles;
using testing::model_of;

// Makes one bone as a JSON object. An empty parent leaves the member out altogether, which makes a
// root bone; names are pasted in without escaping, so they must not hold quotes.
std::string cube_bone(const std::string& name, const std::string& parent = "") {
  std::string bone = R"({"name":")" + name + R"(","pivot":[0,0,0],)";
  if (!parent.empty()) bone += R"("parent":")" + parent + R"(",)";
  return bone + R"("cubes":[{"origin":[0,0,0],"size":[1,1,1],"uv":[0,0]}]})";
}

// A cube bone that swings on a spring with the default settings.
std::string spring_bone(const std::string& name, const std::string& parent) {
  // The parent is required here, unlike in the plain cube bone.
  std::string bone = R"({"name":")" + name + R"(","pivot":[0,0,0],"parent":")" + parent + R"(",)";
  return bone + R"("tallowen:spring":{},"cubes":[{"origin":[0,-4,0],"size":[1,4,1],"uv":[0,0]}]})";
}

// What a test bundle holds: its kind, the bones of its model (a JSON array body, none without a
// model) and its one animation "wave" (a JSON object, none without animations).
struct BundleShape {
  std::string kind = "emote";  // needs neither model nor animation
  std::string id = "hat";
  std::string bones = "";
  std::string animation = "";
};

// Parsed for real, in keep-all mode so that a bundle over a per-wearer limit still loads.
SharedCosmeticBundle load(const BundleShape& shape) {
  // The manifest is left without its closing brace so that the geometry and animation members can
  // still be added; the brace follows when the file is pushed last.
  std::string manifest = R"({"format":1,"kind":")" + shape.kind + R"(","id":")" + shape.id + R"(")";
  BundleFiles files;
  if (!shape.bones.empty()) {
    manifest += R"(,"geometry":"model")";
    files.push_back({"models/model.geo.json", testing::geometry(shape.bones, "geometry.model")});
  }
  if (!shape.animation.empty()) {
    manifest += R"(,"animations":["wave"])";
    files.push_back(
        {"animations/wave.animation.json",
         R"({"format_version":"1.8.0","animations":{"wave":)" + shape.animation + "}}"});
  }
  files.push_back({"manifest.json", manifest + "}"});
  const BundleParseResult result = testing::parse_bundle(files, true);
  const CosmeticBundle* bundle = testing::bundle_of(result);
  // Throwing stops the calling test right here, where returning null would only surface later
  // inside the install.
  if (bundle == nullptr) throw Fault("the test bundle did not load");
  // A bundle may come back as a finished asset or as a draft, and both hold it as a shared
  // pointer. The parse result dies on return, so the caller ends up with the only reference, which
  // the use counts checked below rely on.
  return std::get_if<ParsedAsset>(&result) ? std::get<ParsedAsset>(result).bundle
                                           : std::get<ParsedDraft>(result).bundle;
}

// An animation turning the named bones.
std::string turning(const std::vector<std::string>& bones, const std::string& extra = "") {
  // `extra` goes in front of the bones member and has to bring its own trailing comma. Each named
  // bone gets one rotation, so it adds one entry if the slot's model has that bone.
  std::string text = R"({"loop":true,)" + extra + R"("bones":{)";
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (i > 0) text += ",";
    text += "\"" + bones[i] + R"(":{"rotation":[0,10,0]})";
  }
  return text + "}}";
}

// A pre-animation script that sets `count` per-wearer variables.
std::string setting_variables(std::size_t count) {
  std::string script;
  // Gives `v.x0`, `v.x1` and so on, so a count of 64 ends at `v.x63`. The result already ends in
  // the comma that `turning` needs.
  for (std::size_t v = 0; v < count; ++v) script += "v.x" + std::to_string(v) + " = 1; ";
  return R"("pre_animation":")" + script + R"(",)";
}

// Only an expectation, not an assertion, because a function that returns a value cannot use the
// fatal form. The test runs on with whatever id the slot holds.
WearerTableId id_of(const AssetSlot& slot) {
  EXPECT_EQ(slot.wearer_table.present, 1u);
  return {slot.wearer_table.index, slot.wearer_table.generation};
}

// Keeps the model's order, so a comparison also checks the bone numbers that mappings refer to.
std::vector<std::string> bone_names(const GeometryModel& model) {
  std::vector<std::string> names;
  for (const ModelBone& bone : model.bones) names.push_back(bone.name);
  return names;
}

TEST(InstallAsset, GivesABundleWithoutModelAPlaceholderPartInAGrownList) {
  Scene scene;
  const SharedCosmeticBundle bundle = load({.kind = "emote", .id = "hat"});
  // The install returns an empty optional on success and the plan error otherwise, so false is the
  // good result here and in the other tests.
  ASSERT_FALSE(install_asset(scene, 7, bundle, false));

  // Installing into slot 7 of an empty scene makes eight slots; the seven before it exist but stay
  // without a part.
  ASSERT_EQ(scene.slots.size(), 8u);
  for (std::size_t s = 0; s < 7; ++s) EXPECT_FALSE(scene.slots[s].part_model) << s;
  const AssetSlot& slot = scene.slots[7];
  ASSERT_TRUE(slot.part_model);
  EXPECT_EQ(slot.part_model->identifier, "hat");
  EXPECT_TRUE(slot.part_model->bones.empty());
  EXPECT_EQ(slot.part_model->texture_width, 16.0f);
  EXPECT_EQ(slot.part_model->texture_height, 16.0f);
  EXPECT_EQ(slot.built_in, 0);
  EXPECT_EQ(slot.sheet_frames, 1u);
  EXPECT_EQ(slot.sheet_frame_time, 0.2f);
  EXPECT_EQ(scene.layout_stamp, 1u);
  EXPECT_EQ(scene.rig_stamp, 1u);

  ASSERT_TRUE(slot.asset);
  EXPECT_EQ(slot.asset->shared_bundle, bundle);
  // One reference is held by the test and one by the slot.
  EXPECT_EQ(bundle.use_count(), 2);
  // Pins the seed for the id `hat`. The stream below is the same value that loose animations are
  // expected to get, so it does not depend on the name.
  EXPECT_EQ(slot.asset->seed, 0x056477a3495e7faaULL);
  EXPECT_EQ(slot_seed(""), 0xf52a15e9a9b5e89bULL);
  EXPECT_EQ(slot.asset->seed_stream, 0x5b46c2f8dff4b931ULL);
  EXPECT_FALSE(slot.asset->controller_set);
}

TEST(InstallAsset, FillsTheSlotFromTheBundle) {
  Scene scene;
  const SharedCosmeticBundle bundle =
      load({.kind = "item",
            .bones = cube_bone("base") + "," + cube_bone("tip", "base"),
            .animation = turning({"tip", "base"}, R"("anim_time_update":"q.anim_time + 1",)")});
  // The animation names `tip` before `base`, the reverse of the model's order, so a mapping that
  // merely counted up would fail.
  ASSERT_FALSE(install_asset(scene, 0, bundle, false));
  const AssetSlot& slot = scene.slots[0];
  const InstalledAsset& asset = *slot.asset;

  ASSERT_TRUE(slot.part_model);
  EXPECT_EQ(bone_names(*slot.part_model), (std::vector<std::string>{"base", "tip"}));
  EXPECT_EQ(slot.poses.size(), 2u);
  ASSERT_EQ(asset.animation_list.size(), 1u);
  EXPECT_EQ(asset.animation_list[0].name, "wave");
  EXPECT_EQ(asset.flag_offsets, (std::vector<std::uint64_t>{0}));
  ASSERT_EQ(asset.channel_bones.size(), 1u);
  // `tip` is bone 1 and `base` is bone 0: the mapping follows the animation's order.
  EXPECT_EQ(asset.channel_bones[0], (AnimationBoneMapping{1, 0}));
  // Rotation entries of both bones.
  EXPECT_EQ(slot.slot_bones, (std::vector<std::uint32_t>{0, 3}));
  const WearerTable* table = find_wearer_table(scene.wearers, id_of(slot));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->channel_entries_per_row, 2u);

  const MolangNames& names = bundle->molang;
  EXPECT_EQ(asset.anim_time_query, names.find(MolangNameTable::kQueries, "anim_time"));
  // Needed beside the comparison above, which would also hold if both sides were empty. The script
  // reads `q.anim_time` but no life time, so the second query has to stay unset.
  EXPECT_TRUE(asset.anim_time_query);
  EXPECT_FALSE(asset.life_time_query);
  EXPECT_EQ(asset.slot_runtime.variables.size(), names.count(MolangNameTable::kVariables));
  EXPECT_EQ(asset.slot_runtime.scope.query_values.size(), names.count(MolangNameTable::kQueries));
  EXPECT_EQ(asset.record_sections, record_sections_of(count_wearer_record(*bundle)));
  EXPECT_EQ(scene.layout_stamp, 1u);
  EXPECT_EQ(scene.rig_stamp, 1u);
}

TEST(InstallAsset, KeepsRoomForTheSpringsBehindEveryOtherValue) {
  Scene scene;
  const SharedCosmeticBundle bundle =
      load({.kind = "item",
            .bones = cube_bone("base") + "," + spring_bone("tail", "base") + "," +
                     spring_bone("tip", "tail"),
            .animation = turning({"base"})});
  ASSERT_EQ(bundle->spring_bones.size(), 2u);
  // The loader's stored counts see the springs too: the animations' 5 values, then 2 links.
  EXPECT_EQ(bundle->wearer_record.value_slots, 5u + 2 * 6 + 13);
  ASSERT_FALSE(install_asset(scene, 0, bundle, false));
  const AssetSlot& slot = scene.slots[0];
  // The spring area starts at value 5, right behind the animation values, and is 2 * 6 + 13 = 25
  // long, so the row ends at 30. Putting other values behind it would shift this start.
  EXPECT_EQ(slot.asset->record_sections.springs, (RecordValueArea{5, 2 * 6 + 13}));
  const WearerTable* table = find_wearer_table(scene.wearers, id_of(slot));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->layout.counts.value_slots, 5u + 2 * 6 + 13);
}

TEST(InstallAsset, OffsetsEachAnimationsFlagsByTheChannelsBeforeIt) {
  Scene scene;
  BundleFiles files = {
      {"manifest.json", R"({"format":1,"kind":"emote","id":"two","animations":["a","b"]})"},
      {"animations/a.animation.json", R"({"animations":{"a":)" + turning({"x", "y"}) + "}}"},
      {"animations/b.animation.json", R"({"animations":{"b":)" + turning({"z"}) + "}}"}};
  const BundleParseResult result = testing::parse_bundle(files, false);
  ASSERT_EQ(asset_status(result), AssetStatus::asset);
  const SharedCosmeticBundle bundle = std::get<ParsedAsset>(result).bundle;
  ASSERT_EQ(bundle->animations.size(), 2u);
  ASSERT_FALSE(install_asset(scene, 0, bundle, false));
  // Animation `a` turns two bones at three flags each, so the flags of `b` start at 6.
  EXPECT_EQ(scene.slots[0].asset->flag_offsets, (std::vector<std::uint64_t>{0, 6}));
}

// Installs three times into one slot: a bundle, another bundle, and one that needs no table. Each
// step has to release what the step before it registered.
TEST(InstallAsset, InstallingAgainReleasesTheFirstTable) {
  Scene scene;
  const SharedCosmeticBundle first = load({.animation = turning({"head"})});
  const SharedCosmeticBundle second = load({.id = "cap", .animation = turning({"head"})});
  ASSERT_FALSE(install_asset(scene, 0, first, false));
  const WearerTableId old = id_of(scene.slots[0]);

  ASSERT_FALSE(install_asset(scene, 0, second, false));
  const WearerTableId now = id_of(scene.slots[0]);
  EXPECT_NE(now.index, old.index);  // registered while the first still held its entry
  EXPECT_EQ(find_wearer_table(scene.wearers, old), nullptr);
  // Raising the generation is what makes the old id go stale, so a kept copy of it cannot find a
  // later table in the same entry.
  EXPECT_EQ(scene.wearers.generations.at(old.index), old.generation + 1);
  EXPECT_NE(find_wearer_table(scene.wearers, now), nullptr);
  EXPECT_EQ(first.use_count(), 1);  // the slot let go of the first bundle
  EXPECT_EQ(scene.slots[0].asset->shared_bundle, second);

  // A bundle that keeps nothing per wearer registers nothing and still releases the table.
  // An emote without animations (a draft) is the one bundle that needs nothing: the others
  // play an idle clip when they bring no animation.
  ASSERT_FALSE(install_asset(scene, 0, load({}), false));
  EXPECT_EQ(scene.slots[0].wearer_table.present, 0u);
  EXPECT_EQ(find_wearer_table(scene.wearers, now), nullptr);
  // Released entries stay in the list as null pointers, so the test looks for live tables and not
  // for an empty list.
  for (const auto& table : scene.wearers.tables) EXPECT_EQ(table, nullptr);
}

// A plan is refused for a slot that already works, and everything noted beforehand is compared
// again. This fails if the install touches the slot, the store or the stamps before the plan is
// accepted.
TEST(InstallAsset, AFailedPlanLeavesTheSlotTheTableAndTheStoreAsTheyWere) {
  Scene scene;
  const SharedCosmeticBundle kept =
      load({.kind = "item", .bones = cube_bone("head"), .animation = turning({"head"})});
  // Slot 2 is used so that the list has three slots, which the last check counts again.
  ASSERT_FALSE(install_asset(scene, 2, kept, false));
  const WearerTableId table = id_of(scene.slots[2]);
  const std::uint32_t layout = scene.layout_stamp;
  const std::uint32_t rig = scene.rig_stamp;
  const std::size_t entries = scene.wearers.tables.size();

  // The reader refuses a 65th variable, so the last one joins the names after loading.
  auto over = std::make_shared<CosmeticBundle>(
      *load({.id = "over", .animation = turning({"head"}, setting_variables(64))}));
  // The names are changed on a copy, 64 from the script plus this one, so the limit is first met
  // in the install.
  over->molang.intern(MolangNameTable::kVariables, "x64");
  ASSERT_EQ(over->molang.count(MolangNameTable::kVariables), 65u);
  const std::optional<WearerLayoutError> error = install_asset(scene, 2, over, false);
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, (WearerLayoutError{WearerLayoutErrorKind::too_many_variables, 65, 64}));
  EXPECT_EQ(install_error_text(*error), "the asset declares 65 variables, the limit is 64");

  const AssetSlot& slot = scene.slots[2];
  EXPECT_EQ(slot.asset->shared_bundle, kept);
  EXPECT_EQ(over.use_count(), 1);  // the install's reference was let go
  EXPECT_EQ(id_of(slot), table);
  EXPECT_NE(find_wearer_table(scene.wearers, table), nullptr);
  // The table count must not grow either: a table registered before the plan was checked would
  // leave an entry behind even if it was released again.
  EXPECT_EQ(scene.wearers.tables.size(), entries);
  EXPECT_EQ(bone_names(*slot.part_model), std::vector<std::string>{"head"});
  EXPECT_EQ(scene.layout_stamp, layout);
  EXPECT_EQ(scene.rig_stamp, rig);
  EXPECT_EQ(scene.slots.size(), 3u);
}

// The first number is the measured value and the second the limit; each kind of error has its own
// sentence.
TEST(InstallAsset, NamesEveryPlanErrorWithItsValueAndLimit) {
  const struct {
    WearerLayoutError error;
    std::string text;
  } cases[] = {
      {{WearerLayoutErrorKind::too_many_variables, 65, 64},
       "the asset declares 65 variables, the limit is 64"},
      {{WearerLayoutErrorKind::too_many_one_shots, 9, 8},
       "the asset declares 9 one-shots, the limit is 8"},
      {{WearerLayoutErrorKind::too_many_bytes, 2600, 2560},
       "a wearer record of 2600 bytes is over the 2560 byte budget"},
  };
  for (const auto& c : cases) EXPECT_EQ(install_error_text(c.error), c.text);
}

TEST(InstallAsset, PlansTheLargerOfCountedAndStoredButEffectSlotsAsCounted) {
  Scene scene;
  const SharedCosmeticBundle loaded = load({.animation = turning({"head"})});
  auto bundle = std::make_shared<CosmeticBundle>(*loaded);
  // Counted before the stored numbers are changed, so it stays the base for the comparisons. With
  // the stored variables 3 higher, the plan has to take the stored number; with the effect slots 1
  // higher, it has to keep the counted one.
  const WearerRecordCounts counted = count_wearer_record(*bundle).counts;
  bundle->wearer_record.variables = counted.variables + 3;
  bundle->wearer_record.value_slots = counted.value_slots + 2;
  bundle->wearer_record.effect_slots = counted.effect_slots + 1;
  ASSERT_FALSE(install_asset(scene, 0, bundle, false));

  const WearerRecordCounts& planned =
      find_wearer_table(scene.wearers, id_of(scene.slots[0]))->layout.counts;
  EXPECT_EQ(planned.variables, counted.variables + 3);
  EXPECT_EQ(planned.value_slots, counted.value_slots + 2);
  EXPECT_EQ(planned.effect_slots, counted.effect_slots);
  EXPECT_EQ(planned.flag_bits, counted.flag_bits);
}

// The player model stays as the slot's part and the emote's own bones go into a second model
// beside it. One animation then drives both, through one mapping per model.
TEST(InstallAsset, AnEmoteIntoThePlayerSlotKeepsThePlayerAndHangsItsOwnModelOnIt) {
  Scene scene;
  install_part(scene, 1, baked_player_model(false), 1, 1, 0.2f);
  scene.player_slot = 1;
  // A second copy of the player model serves as the expected value, because the first was handed
  // to the slot.
  const GeometryModel player = baked_player_model(false);
  const SharedCosmeticBundle emote = load({.kind = "emote",
                                           .bones = cube_bone("halo", "head"),
                                           .animation = turning({"head", "halo"})});
  ASSERT_FALSE(install_asset(scene, 1, emote, true));

  const AssetSlot& slot = scene.slots[1];
  EXPECT_EQ(scene.player_slot, std::optional<std::uint32_t>(1));
  EXPECT_EQ(slot.part_model->identifier, player.identifier);
  EXPECT_EQ(slot.part_model->bones.size(), player.bones.size());
  EXPECT_EQ(slot.built_in, 1);
  ASSERT_TRUE(slot.asset_model);
  EXPECT_EQ(bone_names(slot.asset_model->bones), std::vector<std::string>{"halo"});
  EXPECT_EQ(slot.asset_model->poses.size(), 1u);

  // "head" drives the player's head, "halo" the emote's bone numbered after the player's.
  const auto head = static_cast<std::uint32_t>(*slot.bone_indices.head);
  // The two mappings complement each other: a bone missing from one model is empty there and set
  // in the other.
  EXPECT_EQ(slot.asset->channel_bones.at(0), (AnimationBoneMapping{head, std::nullopt}));
  EXPECT_EQ(slot.asset_model->channel_bones.at(0), (AnimationBoneMapping{std::nullopt, 0}));
  // The emote's bones are numbered on from the player's, so its bone 0 gets the player's bone
  // count as its number, and its rotation entry is three times that.
  const auto halo = static_cast<std::uint32_t>(player.bones.size());
  EXPECT_EQ(slot.slot_bones, (std::vector<std::uint32_t>{3 * head, 3 * halo}));
  EXPECT_EQ(find_wearer_table(scene.wearers, id_of(slot))->channel_entries_per_row, 2u);
}

TEST(InstallAsset, WithoutModelDrivesThePartAlreadyInTheSlot) {
  Scene scene;
  install_part(scene, 0, model_of({"shoulder", "body"}), 1, 5, 0.12f);
  const std::uint32_t layout = scene.layout_stamp;
  const std::uint32_t rig = scene.rig_stamp;
  // `Body` still finds `body`, so binding an animation ignores case here, while `hat` matches no
  // bone and adds no entry.
  ASSERT_FALSE(install_asset(scene, 0, load({.animation = turning({"Body", "hat"})}), false));

  const AssetSlot& slot = scene.slots[0];
  EXPECT_EQ(bone_names(*slot.part_model), (std::vector<std::string>{"shoulder", "body"}));
  // The sheet of the part that was already there is kept too, not reset to the single frame of a
  // placeholder.
  EXPECT_EQ(slot.sheet_frames, 5u);
  EXPECT_EQ(slot.asset->channel_bones.at(0), (AnimationBoneMapping{1, std::nullopt}));
  EXPECT_EQ(slot.slot_bones, std::vector<std::uint32_t>{3});
  EXPECT_EQ(find_wearer_table(scene.wearers, id_of(slot))->channel_entries_per_row, 1u);
  EXPECT_EQ(scene.layout_stamp, layout + 1);
  EXPECT_EQ(scene.rig_stamp, rig + 1);
}

TEST(InstallAsset, RefusesASlotPastTheLastBeforeChangingAnything) {
  Scene scene;
  // The limit itself is the first index that is refused. It counts as a broken call and throws,
  // unlike a plan error, which is returned.
  EXPECT_THROW(install_asset(scene, kMostSceneSlots, load({.animation = turning({"head"})}), false),
               Fault);
  EXPECT_TRUE(scene.slots.empty());
  EXPECT_TRUE(scene.wearers.tables.empty());
}

// Both stamps rise by exactly one per install, even for a model without bones. The cases run on
// one scene, so the second replaces the part of the first.
TEST(InstallPart, BumpsBothStampsOnceAndKeepsTheFirstOfEachNamedBone) {
  Scene scene;
  const struct {
    std::size_t slot;
    std::vector<std::string> bones;
    // Listed as root, body, head, right arm, left arm. In the second case `Head` at 1 is passed
    // over and the first exact `head` at 2 wins, not the later one at 4; the names are matched
    // with their case, unlike animation bones.
    PartBoneIndices expected;
  } cases[] = {
      {0, {}, {}},
      {0, {"root", "Head", "head", "body", "head", "leftArm", "rightArm", "root"}, {0, 3, 2, 6, 5}},
      {4,
       {"left_arm", "RightArm", "leftArm"},
       {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2}},
  };
  for (const auto& c : cases) {
    const std::uint32_t layout = scene.layout_stamp;
    const std::uint32_t rig = scene.rig_stamp;
    install_part(scene, c.slot, model_of(c.bones), 0, 1, 0.2f);
    const AssetSlot& slot = scene.slots.at(c.slot);
    EXPECT_EQ(scene.layout_stamp, layout + 1) << c.bones.size();
    EXPECT_EQ(scene.rig_stamp, rig + 1) << c.bones.size();
    // The poses are rebuilt to the new bone count, so none is left from the previous part.
    EXPECT_EQ(slot.poses, std::vector<PoseAccumulator>(c.bones.size())) << c.bones.size();
    EXPECT_EQ(slot.bone_indices.root, c.expected.root) << c.bones.size();
    EXPECT_EQ(slot.bone_indices.body, c.expected.body) << c.bones.size();
    EXPECT_EQ(slot.bone_indices.head, c.expected.head) << c.bones.size();
    EXPECT_EQ(slot.bone_indices.right_arm, c.expected.right_arm) << c.bones.size();
    EXPECT_EQ(slot.bone_indices.left_arm, c.expected.left_arm) << c.bones.size();
  }
}

TEST(InstallPart, ReplacesThePlayerOfItsOwnSlotOnlyAndStoresTheSheet) {
  Scene scene;
  install_part(scene, 3, baked_player_model(true), 1, 1, 0.2f);
  scene.player_slot = 3;
  // A part in slot 5 must not disturb the player in slot 3. A frame count of 0 is raised to 1.
  install_part(scene, 5, model_of({"cape"}), 1, 0, 0.1f);
  EXPECT_EQ(scene.player_slot, std::optional<std::uint32_t>(3));
  EXPECT_EQ(scene.slots[5].sheet_frames, 1u);  // never 0
  EXPECT_EQ(scene.slots[5].sheet_frame_time, 0.1f);

  // Set by hand so that the install has something to clear: the new part drops both the driver and
  // the scene's player mark.
  scene.slots[3].driver_slot = 5;
  install_part(scene, 3, model_of({"cape"}), 1, 4, 0.12f);
  EXPECT_FALSE(scene.player_slot);
  EXPECT_FALSE(scene.slots[3].driver_slot);
  EXPECT_EQ(scene.slots[3].sheet_frames, 4u);
  EXPECT_EQ(scene.slots[3].sheet_frame_time, 0.12f);
}

TEST(InstallPart, BindsTheSlotsAnimationsToTheNewModel) {
  Scene scene;
  ASSERT_FALSE(install_asset(scene, 0, load({.animation = turning({"body", "tail"})}), false));
  EXPECT_TRUE(scene.slots[0].slot_bones.empty());  // the placeholder has no bones

  // The animations stay loaded while the part changes, so the binding has to be made again: `body`
  // is now bone 2 and `tail` bone 0, which gives the entries 6 and 0. The row's entry count in the
  // table has to follow.
  install_part(scene, 0, model_of({"tail", "spine", "body"}), 0, 1, 0.2f);
  const AssetSlot& slot = scene.slots[0];
  EXPECT_EQ(slot.asset->channel_bones.at(0), (AnimationBoneMapping{2, 0}));
  EXPECT_EQ(slot.slot_bones, (std::vector<std::uint32_t>{0, 6}));
  EXPECT_EQ(find_wearer_table(scene.wearers, id_of(slot))->channel_entries_per_row, 2u);
}

TEST(BuildInstalledAsset, HangsTheBonesOnTheRigAndBindsTheAnimations) {
  // Without bones of its own there is no model to hang on the rig, so the result is empty.
  EXPECT_FALSE(build_installed_asset(*load({.kind = "emote", .animation = turning({"head"})})));

  const SharedCosmeticBundle emote =
      load({.kind = "emote",
            .bones = cube_bone("halo", "head") + "," + cube_bone("ring", "halo"),
            .animation = turning({"ring", "head"})});
  const std::optional<SlotAssetModel> model = build_installed_asset(*emote);
  ASSERT_TRUE(model);
  EXPECT_EQ(bone_names(model->bones), (std::vector<std::string>{"halo", "ring"}));
  // `ring` is bone 1 of the emote. `head` belongs to the rig, not to this model, so its mapping
  // stays empty.
  EXPECT_EQ(model->channel_bones, (std::vector<AnimationBoneMapping>{{1, std::nullopt}}));
  EXPECT_EQ(model->poses, std::vector<PoseAccumulator>(2));
  EXPECT_TRUE(model->bone_matrices.empty());
}

TEST(CollectSlotBones, EmptiesTheListOfASlotWithoutAnimations) {
  AssetSlot slot;
  // Entries left over from an earlier animation; the collecting has to clear them, not merely
  // return 0.
  slot.slot_bones = {1, 2};
  EXPECT_EQ(collect_slot_bones(slot), 0u);
  EXPECT_TRUE(slot.slot_bones.empty());
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
