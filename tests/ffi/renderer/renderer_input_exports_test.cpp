// What a host feeds a renderer between frames and the ids it registers: names that are null or
// not UTF-8, the refusals of the variable and locator ids, seed pairs, signal overrides,
// forgetting a wearer and a single game part.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ffi/renderer_fixture.hpp"
#include "scene/rig/pose_math.hpp"
#include "wearer/record_store.hpp"

extern "C" {
// These are declared by hand so that the test can call them as plain functions. C linkage carries
// no parameter types, so the linker would not notice a signature that differs from the definition.
jint Java_org_corvinel_brisklume_Renderer_nHostVariableId(JNIEnv*, jclass, jlong, jstring) noexcept;
jint Java_org_corvinel_brisklume_Renderer_nLocatorId(JNIEnv*, jclass, jlong, jstring) noexcept;
}

namespace brisklume::ffi {
namespace BRISKLUME_TEST_FILE {

using RendererInputs = RendererFixture;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(RendererInputs, QueryAndPartNamesThatAreNullOrNotUtf8AreTheEmptyName) {
  // For queries a null name is no error, even with a length of 5. It registers the empty name,
  // which takes the first id.
  const std::int32_t query = renderer_query_id(renderer(), nullptr, 5);
  EXPECT_EQ(query, 0);
  EXPECT_EQ(scene_.host_queries.at(0).name, "");
  EXPECT_EQ(renderer_query_id(renderer(), name_bytes(kNotUtf8), name_length(kNotUtf8)), query);
  EXPECT_EQ(renderer_query_id(renderer(), name_bytes("x"), 0), query);
  // A new name takes the next id, and asking for it again returns that id without adding an entry.
  EXPECT_EQ(renderer_query_id(renderer(), name_bytes("owner.is_sneaking"), 17), 1);
  EXPECT_EQ(renderer_query_id(renderer(), name_bytes("owner.is_sneaking"), 17), 1);

  renderer_set_query(renderer(), nullptr, 3, 0.75f);
  EXPECT_EQ(scene_.host_queries.at(0).value, 0.75f);
  // Setting a query that has no id yet registers it, so the list grows from two entries to three.
  renderer_set_query(renderer(), name_bytes("query.speed"), 11, 2.0f);
  ASSERT_EQ(scene_.host_queries.size(), 3u);
  EXPECT_EQ(scene_.host_queries[2].value, 2.0f);

  // Parts have their own numbering, which starts at 0 whatever ids the queries have taken.
  EXPECT_EQ(renderer_part_id(renderer(), name_bytes(kNotUtf8), name_length(kNotUtf8)), 0);
  EXPECT_EQ(renderer_part_id(renderer(), nullptr, 9), 0);
  EXPECT_EQ(renderer_part_id(renderer(), name_bytes("head"), 4), 1);
  EXPECT_EQ(scene_.game_parts.at(0).name, "");
  EXPECT_TRUE(error().empty());
}

TEST_F(RendererInputs, VariableAndLocatorIdsRefuseBadNamesAndRegisterNothing) {
  // Unlike queries and parts, these two calls refuse a null or malformed name. The last row is
  // valid text that matches no locator of the empty scene.
  const struct {
    bool locator;
    const std::uint8_t* name;
    std::uint32_t length;
    const char* message;
  } cases[] = {
      {false, nullptr, 5, "name is null with a length of 5"},
      {false, name_bytes(kNotUtf8), name_length(kNotUtf8), "the variable name is not utf-8"},
      {true, nullptr, 3, "name is null with a length of 3"},
      {true, name_bytes(kNotUtf8), name_length(kNotUtf8), "the locator name is not utf-8"},
      {true, name_bytes("x"), 1, "no locator `x`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const std::int32_t status = c.locator ? renderer_locator_id(renderer(), c.name, c.length)
                                          : renderer_host_variable_id(renderer(), c.name, c.length);
    EXPECT_EQ(status, BRISKLUME_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(error(), c.message);
    // The cases share one scene, so an entry left by any refused call would also fail the checks
    // of the later rows.
    EXPECT_TRUE(scene_.host_variables.empty());
    EXPECT_TRUE(scene_.locators.empty());
  }
  // A null Java string.
  EXPECT_EQ(Java_org_corvinel_brisklume_Renderer_nHostVariableId(nullptr, nullptr, java_handle(),
                                                                 nullptr),
            BRISKLUME_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(error(), "the variable name is not a string");
  // The JNI environment is null as well, so the null string has to be refused before the
  // environment is used.
  EXPECT_EQ(
      Java_org_corvinel_brisklume_Renderer_nLocatorId(nullptr, nullptr, java_handle(), nullptr),
      BRISKLUME_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(error(), "the locator name is not a string");
  EXPECT_TRUE(scene_.locators.empty());

  // Length 0 is the empty name, whatever the pointer.
  EXPECT_EQ(renderer_host_variable_id(renderer(), nullptr, 0), 0);
  // The bare name and its `v.` and `variable.` forms are one variable, so all three calls return
  // id 1. The empty name above already holds 0.
  EXPECT_EQ(renderer_host_variable_id(renderer(), name_bytes("v.speed"), 7), 1);
  EXPECT_EQ(renderer_host_variable_id(renderer(), name_bytes("speed"), 5), 1);
  EXPECT_EQ(renderer_host_variable_id(renderer(), name_bytes("variable.speed"), 14), 1);
}

TEST_F(RendererInputs, LocatorIdsPreferAModelLocatorOverAnAttachPoint) {
  // No model is loaded yet, so this name can only resolve to an attach point.
  const std::int32_t head = renderer_locator_id(renderer(), name_bytes("head"), 4);
  ASSERT_EQ(head, 0) << error();
  EXPECT_EQ(scene_.locators[0].kind, LocatorKind::attach_point);
  EXPECT_EQ(renderer_locator_id(renderer(), name_bytes("head"), 4), head);

  EXPECT_EQ(renderer_locator_id(renderer(), name_bytes("scarf_end"), 9),
            BRISKLUME_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(error(), "no locator `scarf_end`");
  load_item(3);
  // The lookup refused above took no id: once slot 3 has a model with this locator, it gets 1, the
  // next after `head`.
  const std::int32_t scarf = renderer_locator_id(renderer(), name_bytes("scarf_end"), 9);
  ASSERT_EQ(scarf, 1) << error();
  const LocatorEntry& entry = scene_.locators[1];
  EXPECT_EQ(entry.kind, LocatorKind::model);
  EXPECT_EQ(entry.slot, 3u);
  const GeometryModel& model = *scene_.slots[3].part_model;
  // The entry stores indices into the slot's model, so both are checked against their lists before
  // they are used to reach the name.
  ASSERT_LT(entry.bone, model.bones.size());
  ASSERT_LT(entry.locator, model.bones[entry.bone].locators.size());
  EXPECT_EQ(model.bones[entry.bone].locators[entry.locator].name, "scarf_end");
  EXPECT_EQ(scene_.locators.size(), 2u);
}

TEST_F(RendererInputs, SeedPairsKeepTheNewestSixtyFourAndASelfSeedClearsThePair) {
  renderer_set_seed_wearer(renderer(), 7, 9);
  ASSERT_EQ(scene_.wearers.seed_aliases.size(), 1u);
  renderer_set_seed_wearer(renderer(), 7, 7);
  EXPECT_TRUE(scene_.wearers.seed_aliases.empty());

  // These are 65 pairs, for wearers 100 to 164. One more than the list keeps pushes out the
  // oldest, so 101 is then at the front.
  for (std::uint64_t wearer = 100; wearer < 165; ++wearer) {
    renderer_set_seed_wearer(renderer(), wearer, wearer + 1000);
  }
  const std::vector<SeedAlias>& pairs = scene_.wearers.seed_aliases;
  ASSERT_EQ(pairs.size(), 64u);
  EXPECT_EQ(pairs.front(), (SeedAlias{101, 1101}));
  EXPECT_EQ(pairs.back(), (SeedAlias{164, 1164}));
}

TEST_F(RendererInputs, SignalOverridesAndForgettingAWearer) {
  EXPECT_EQ(renderer_set_signal_override(renderer(), 5, 22, 1.0f), 0);
  ASSERT_EQ(scene_.wearers.overrides.records().size(), 1u);
  // NaN is not stored as a value: it releases the channel. The record had no other channel pinned,
  // so it goes too.
  EXPECT_EQ(renderer_set_signal_override(renderer(), 5, 22, kNaN), 0);
  EXPECT_EQ(scene_.wearers.overrides.records().size(), 0u);  // the last pinned channel released

  load_item(0);
  const std::optional<WearerTableId> table = wearer_table_id(scene_.slots[0].wearer_table);
  ASSERT_TRUE(table.has_value());
  // The row is made directly, without drawing a frame, so that wearer 5 has something in the table
  // to forget.
  ASSERT_TRUE(refresh_wearer_row(scene_.wearers, *table, 5).has_value());
  EXPECT_EQ(renderer_set_signal_override(renderer(), 5, 3, 1.0f), 0);
  renderer_set_seed_wearer(renderer(), 5, 6);
  // Wearer 8 shares the seed of wearer 5. Its pair must survive, which shows that forgetting goes
  // by the wearer of a pair and not by its seed.
  renderer_set_seed_wearer(renderer(), 8, 6);

  EXPECT_FALSE(renderer_forget_wearer(renderer(), 6));  // a seed only, without rows
  EXPECT_TRUE(renderer_forget_wearer(renderer(), 5));
  EXPECT_FALSE(find_wearer_row(scene_.wearers, *table, 5).has_value());
  EXPECT_EQ(scene_.wearers.overrides.records().size(), 0u);
  ASSERT_EQ(scene_.wearers.seed_aliases.size(), 1u);
  EXPECT_EQ(scene_.wearers.seed_aliases[0].wearer, 8u);
  // The result tells whether anything was there to forget, so a second call for the same wearer
  // returns false.
  EXPECT_FALSE(renderer_forget_wearer(renderer(), 5));
}

TEST_F(RendererInputs, ASingleGamePartIsAppliedAsAFramesInputWould) {
  // The first three floats are the pivot and the other nine the pose.
  const std::array<float, kGamePartInputFloats> floats = {1, 2, 3, 1, 5, 3, 0.5f, 0, 0, 1, 2, 1};
  renderer_set_game_part(renderer(), name_bytes(kNotUtf8), name_length(kNotUtf8), floats[0],
                         floats[1], floats[2], floats[3], floats[4], floats[5], floats[6],
                         floats[7], floats[8], floats[9], floats[10], floats[11]);
  ASSERT_EQ(scene_.game_parts.size(), 1u);
  const GamePart& part = scene_.game_parts[0];
  EXPECT_EQ(part.name, "");
  EXPECT_EQ(part.present, 1);
  // The pivot is converted on the way in: (1, 2, 3) is kept as (1, 22, -3), with y changed and z
  // negated. The input record further down keeps the twelve floats as they were passed.
  EXPECT_EQ(part.pivot, (ModelVec3{1, 22, -3}));
  EXPECT_EQ(part.transform,
            game_part_transform({1, 2, 3}, std::span<const float, kPartPoseFloats>(&floats[3], 9)));
  EXPECT_EQ(scene_.game_part_inputs[0].set, 1u);
  EXPECT_EQ(scene_.game_part_inputs[0].floats, floats);

  // Clearing only drops the present mark. The part, its pivot and its recorded input stay in
  // place.
  renderer_clear_game_parts(renderer());
  EXPECT_EQ(scene_.game_parts[0].present, 0);
  EXPECT_EQ(scene_.game_parts[0].pivot, (ModelVec3{1, 22, -3}));  // kept
  EXPECT_EQ(scene_.game_part_inputs[0].set, 1u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume::ffi
