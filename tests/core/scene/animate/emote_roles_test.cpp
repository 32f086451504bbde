/*
 * Checks how the role of a wearer in a shared emote takes effect. role_placement combines the
 * anchor of the frame with the offset of the role, role_values turns the role and the chosen clip
 * into two numbers, and write_role_variables stores these at the places that find_role_variables
 * found in the emote's Molang names. An index beyond a non-empty role list counts as having no
 * role.
 */
#include "scene/animate/emote_roles.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/scene/emote_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr float kNear = 1e-5f;

TEST(EmoteRoles, ARolePlacesTheWearerByItsEntry) {
  // The full emote's roles: "angel" in place, "helper" 1.5 blocks along x and turned around.
  const SharedCosmeticBundle emote = test::full_bundle("emote");
  ASSERT_EQ(emote->roles.size(), 2u);
  // Named rather than built inside the table, because the cases hold references to their role
  // lists.
  const std::vector<RoleEntry> no_roles;
  struct Case {
    const char* what;
    std::optional<FrameRole> role;
    const std::vector<RoleEntry>& roles;
    EmotePlacement placement;
  };
  // The helper's offset of 1.5 is turned by the anchor's yaw before it is added. At 90 degrees z
  // goes from -5 to -3.5 and the yaw becomes 90 + 180 = 270; at 0 degrees x goes from 10 to 11.5.
  // Index 2 is past the two roles and gives an invalid placement, but with an empty list the index
  // is ignored and the anchor is used as it is.
  const Case cases[] = {
      {"no role", std::nullopt, emote->roles, {}},
      {"angel", FrameRole{{10, 64, -5, 90}, 0}, emote->roles, {1, 10, 64, -5, 90}},
      // Turned by the role's 90 degrees, the offset along x lies along z.
      {"helper", FrameRole{{10, 64, -5, 90}, 1}, emote->roles, {1, 10, 64, -3.5f, 270}},
      {"helper, unturned", FrameRole{{10, 64, -5, 0}, 1}, emote->roles, {1, 11.5f, 64, -5, 180}},
      {"beyond the roles", FrameRole{{10, 64, -5, 90}, 2}, emote->roles, {}},
      {"a bundle without roles", FrameRole{{10, 64, -5, 90}, 7}, no_roles, {1, 10, 64, -5, 90}},
  };
  for (const Case& c : cases) {
    const EmotePlacement place = role_placement(c.role, c.roles);
    EXPECT_EQ(place.valid, c.placement.valid) << c.what;
    EXPECT_NEAR(place.x, c.placement.x, kNear) << c.what;
    EXPECT_NEAR(place.y, c.placement.y, kNear) << c.what;
    EXPECT_NEAR(place.z, c.placement.z, kNear) << c.what;
    EXPECT_NEAR(place.yaw, c.placement.yaw, kNear) << c.what;
  }
}

TEST(EmoteRoles, TheFallbackCountsOnlyWithoutAValidRole) {
  const SharedCosmeticBundle emote = test::full_bundle("emote");
  ASSERT_EQ(emote->animations.size(), 2u);
  ASSERT_TRUE(emote->fallback);
  const std::uint64_t fallback = *emote->fallback;
  // With exactly two clips the indices are 0 and 1, so this picks the one that is not the
  // fallback.
  const std::uint64_t main = 1 - fallback;
  const SharedCosmeticBundle one_clip =
      test::bundle_with("emote", R"("fallback":"only")", "", R"("only":{"animation_length":1.0})");
  ASSERT_EQ(one_clip->fallback, std::optional<std::uint16_t>(0));
  struct Case {
    const char* what;
    const CosmeticBundle& bundle;
    std::optional<FrameRole> role;
    std::uint64_t clip;
    float role_value;
    float fallback_value;
  };
  // A role value of -1 means no valid role. The fallback value is 1 only if there is no valid
  // role, the fallback clip is the one playing and the emote has another clip to fall back from;
  // the bundle with a single clip therefore gives 0.
  const Case cases[] = {
      {"role 1", *emote, FrameRole{{}, 1}, fallback, 1, 0},
      {"no role, fallback", *emote, std::nullopt, fallback, -1, 1},
      {"no role, main", *emote, std::nullopt, main, -1, 0},
      {"role beyond the list, fallback", *emote, FrameRole{{}, 2}, fallback, -1, 1},
      {"one clip only", *one_clip, std::nullopt, 0, -1, 0},
  };
  for (const Case& c : cases) {
    const RoleValues values = role_values(c.role, c.bundle, c.clip);
    EXPECT_EQ(values.role, c.role_value) << c.what;
    EXPECT_EQ(values.fallback, c.fallback_value) << c.what;
  }
}

TEST(EmoteRoles, RoleVariablesGoWhereTheEmoteDeclaresThem) {
  const SharedCosmeticBundle reads =
      test::bundle_with("emote", "", "",
                        R"("clip":{"animation_length":1.0,)"
                        R"("pre_animation":["v.seen = v.emote_fallback + v.emote_role;"]})");
  const RoleVariableIds ids = find_role_variables(reads->molang);
  // Both ids are dereferenced below, so the test must stop here if one is missing.
  ASSERT_TRUE(ids.role && ids.fallback);
  const std::size_t count = reads->molang.count(MolangNameTable::kVariables);
  // The filler 9 differs from the values written, so an untouched float can be told apart.
  std::vector<float> variables(count, 9.0f);
  // The result is true when a declared variable could not be written, so a full row gives false.
  EXPECT_FALSE(write_role_variables(ids, {2.0f, 1.0f}, variables));
  EXPECT_EQ(variables[*ids.role], 2.0f);
  EXPECT_EQ(variables[*ids.fallback], 1.0f);
  // A row whose variables do not reach one of them misses it and writes the other.
  std::vector<float> short_row(std::min(*ids.role, *ids.fallback) + 1, 9.0f);
  EXPECT_TRUE(write_role_variables(ids, {2.0f, 1.0f}, short_row));
  EXPECT_EQ(short_row.back(), *ids.role < *ids.fallback ? 2.0f : 1.0f);

  // An emote that declares neither is unaffected.
  const RoleVariableIds none = find_role_variables(test::full_bundle("emote")->molang);
  EXPECT_FALSE(none.role || none.fallback);
  std::vector<float> untouched{9.0f, 9.0f};
  EXPECT_FALSE(write_role_variables(none, {2.0f, 1.0f}, untouched));
  EXPECT_EQ(untouched, (std::vector<float>{9.0f, 9.0f}));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
