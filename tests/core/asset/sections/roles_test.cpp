/*
 * Exercises the lookup of an animation clip by name and the reading of a manifest's "roles"
 * member, where clip names end up as indices. The lookup tests call the function on plain lists of
 * names. The role tests are tables: check_roles wraps the JSON of a case in a manifest, parses it,
 * runs read_roles with a fixed pet and a fixed clip list, and compares both the accepted roles,
 * flattened to text, and the collected issues. The clip numbers expected in the tables depend on
 * the order of that shared clip list.
 */
#include "asset/sections/roles.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asset/clip_lookup.hpp"
#include "json/json_reader.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;

// A clip equal to the name wins wherever it stands. Failing that, a clip ending with a dot plus
// the name counts, but only if no other clip does. For "wave", {"a.wave", "wave", "wave"} gives 1,
// the first exact match, while two dotted clips give no match. The dot is required, so
// "animation.bigwave" is passed over, and a dotted name does not find the bare clip.
TEST(ClipLookup, ExactNameFirstThenTheOnlyDottedSuffix) {
  using Names = std::vector<std::string>;
  const struct {
    Names clips;
    const char* name;
    bool found;
    std::size_t index;
  } cases[] = {
      {{"animation.wave", "wave"}, "wave", true, 1},
      {{"emote.wave", "animation.wave"}, "wave", false, 0},  // two suffix matches
      {{"animation.bigwave"}, "wave", false, 0},
      {{"animation.bigwave", ".wave"}, "wave", true, 1},
      {{"wave"}, "animation.wave", false, 0},
      {{"a.wave", "wave", "wave"}, "wave", true, 1},
      {{"animation.pet.look"}, "pet.look", true, 0},
      {{"animation.pet.look"}, "look", true, 0},
      {{}, "wave", false, 0},
      {{""}, "", true, 0},
      {{"a."}, "", true, 0},  // the empty name ends every clip that ends with "."
  };
  for (const auto& c : cases) {
    const ClipMatch match = find_animation_by_name(c.clips, c.name);
    EXPECT_EQ(match.found, c.found) << c.name << " among " << c.clips.size();
    // After a failed lookup the index is not compared, so the 0 in those rows is a filler and no
    // promise about its value.
    if (c.found) {
      EXPECT_EQ(match.index, c.index) << c.name;
    }
  }
}

// One clip more than the limit gives the indices 0 to 65536. The last clip is found with its true
// index, yet storable() is false because 16 bits end at 65535. Finding a clip and being able to
// store its index are thus two separate checks.
TEST(ClipLookup, AClipBeyondSixteenBitsCannotBeStored) {
  std::vector<std::string> clips(kClipIndexLimit + 1);
  // The names are distinct and have no dot, so a lookup can only succeed through one exact match.
  for (std::size_t i = 0; i < clips.size(); ++i) clips[i] = "clip_" + std::to_string(i);
  const ClipMatch last = find_animation_by_name(clips, "clip_65536");
  EXPECT_TRUE(last.found);
  EXPECT_EQ(last.index, kClipIndexLimit);
  EXPECT_FALSE(last.storable());
  EXPECT_TRUE(find_animation_by_name(clips, "clip_65535").storable());
}

// Roles as "id/interaction/clip/x,y,z/yaw;" for compact comparison.
std::string roles_text(const std::vector<RoleEntry>& roles) {
  // Role b of nap with clip 2, offset 1, -2, 3 and yaw 180 becomes "b/nap/2,1,-2,3/180;". The
  // closing semicolon separates roles, and an empty list gives an empty text.
  std::string text;
  for (const RoleEntry& role : roles) {
    // Emote roles carry no interaction and show "-" in its place.
    text += role.id + "/" + role.interaction.value_or("-") + "/" + std::to_string(role.animation);
    // The casts cut off fractions, so a table using this text can only tell whole offsets and yaws
    // apart.
    for (float v : role.offset) text += "," + std::to_string(static_cast<int>(v));
    text += "/" + std::to_string(static_cast<int>(role.yaw)) + ";";
  }
  return text;
}

// One row of a table: the input, the reporting mode, and the two results that must both match, the
// roles kept and the issues raised.
struct RolesCase {
  std::string name;
  BundleKind kind;
  std::string roles;  // the manifest member's value, or empty for no "roles"
  // Handed to IssueReport. Unknown keys and unknown interactions are expected as issues only in
  // rows where this is true; otherwise a role with an unknown interaction is dropped silently.
  bool keep_all;
  // In the format of roles_text; empty when no role is accepted.
  std::string expected;
  std::vector<ExpectedIssue> issues;
};

// Runs the rows against one shared setup. It returns void because the ASSERT macros of GoogleTest
// need that.
void check_roles(const std::vector<RolesCase>& cases) {
  // nap allows only role b, play both, greet neither (listed without roles).
  PetSettings pet;
  // An interaction that is known but not in this list, such as "chase", is reported at the role's
  // id, just like one that forbids the role. An unknown one such as "dance" is reported at the
  // interaction instead.
  pet.interactions = {{"nap", false, true}, {"play", true, true}, {"greet", false, false}};
  // The order fixes the numbers in the expected texts: "wave" is the exact clip 0 although clip 1
  // ends with ".wave", "nap" is clip 2 through its only dotted suffix, and "hug" fits both 3 and
  // 4, so it counts as missing.
  const std::vector<std::string> clips = {"wave", "animation.wave", "animation.nap", "emote.hug",
                                          "animation.hug"};
  for (const RolesCase& c : cases) {
    // The text of the case is pasted in unescaped, so it must be valid JSON by itself.
    const std::string manifest = c.roles.empty() ? "{}" : R"({"roles":)" + c.roles + "}";
    JsonParseResult parsed = parse_json(manifest);
    // A row with malformed JSON ends the whole function, and the rows after it do not run.
    ASSERT_TRUE(parsed.document) << c.name;
    IssueReport report(c.keep_all);
    // Only pets come with settings; for the other kinds the pointer is null, and read_roles has to
    // work without it.
    const std::vector<RoleEntry> roles = read_roles(
        parsed.document->root(), c.kind, c.kind == BundleKind::pet ? &pet : nullptr, clips, report);
    EXPECT_EQ(roles_text(roles), c.expected) << c.name;
    testing::expect_issues(report.issues(), c.issues, c.name);
  }
}

// A pet role is accepted when its interaction lists the role's id, its clip is found, and the pair
// of interaction and id is new. The same id may appear under several interactions. A refused role
// leaves the others untouched, so the accepted ones keep their order.
TEST(RolesSection, PetRolesNeedAnInteractionThatAllowsThem) {
  // With eleven roles the excess is reported once and only the first ten are read: ten
  // role_invalid issues, numbered 0 to 9, follow the count issue. In the duplicates row, role 0
  // fails on its clip, role 1 is accepted, role 2 repeats its pair and is refused, and role 3
  // passes because its id is b. For an item even a malformed member goes without an issue.
  check_roles({
      // clang-format off
      {"no roles", BundleKind::pet, "", false, "", {}},
      {"not a list", BundleKind::pet, "{}", false, "",
       {{IssueCode::role_invalid, kError, "manifest.json#roles"}}},
      {"accepted with offset and yaw", BundleKind::pet,
       R"([{"interaction":"nap","id":"b","animation":"nap","offset":[1,-2,3],"yaw":180},
           {"interaction":"play","id":"a","animation":"wave"}])", false,
       "b/nap/2,1,-2,3/180;a/play/0,0,0,0/0;", {}},
      {"role the interaction does not allow", BundleKind::pet, R"([{"interaction":"nap","id":"a","animation":"nap"},
           {"interaction":"greet","id":"a","animation":"nap"},
           {"interaction":"chase","id":"a","animation":"nap"},
           {"interaction":"play","id":"A","animation":"nap"},
           {"interaction":"play","animation":"nap"}])", false, "",
       {{IssueCode::role_invalid, kError, "manifest.json#roles.0.id",
         {{"id", "a"}, {"interaction", "nap"}}},
        {IssueCode::role_invalid, kError, "manifest.json#roles.1.id",
         {{"id", "a"}, {"interaction", "greet"}}},
        {IssueCode::role_invalid, kError, "manifest.json#roles.2.id",
         {{"id", "a"}, {"interaction", "chase"}}},
        {IssueCode::role_invalid, kError, "manifest.json#roles.3.id",
         {{"id", "A"}, {"interaction", "play"}}},
        {IssueCode::role_invalid, kError, "manifest.json#roles.4.id",
         {{"id", ""}, {"interaction", "play"}}}}},
      {"interaction missing, of another type or unknown", BundleKind::pet,
       R"([{"id":"a","animation":"nap"},{"interaction":1,"id":"a"},
           {"interaction":"dance","id":"a","animation":"nap"}])", false, "",
       {{IssueCode::role_invalid, kError, "manifest.json#roles.0.interaction",
         {{"interaction", ""}}},
        {IssueCode::role_invalid, kError, "manifest.json#roles.1.interaction",
         {{"interaction", ""}}}}},
      {"unknown interaction and key reported in keep-all mode", BundleKind::pet,
       R"([{"interaction":"dance","id":"a","animation":"nap"},
           {"interaction":"play","id":"a","animation":"nap","speed":2}])", true,
       "a/play/2,0,0,0/0;",
       {{IssueCode::role_invalid, kError, "manifest.json#roles.0.interaction",
         {{"interaction", "dance"}}},
        {IssueCode::unknown_key, kError, "manifest.json#roles.1.speed", {{"key", "speed"}}}}},
      // A role refused for its clip is not accepted, so the next one is no duplicate.
      {"duplicates count accepted roles only", BundleKind::pet, R"([{"interaction":"play","id":"a","animation":"none"},
           {"interaction":"play","id":"a","animation":"nap"},
           {"interaction":"play","id":"a","animation":"wave"},
           {"interaction":"play","id":"b","animation":"wave"}])", false, "a/play/2,0,0,0/0;b/play/0,0,0,0/0;",
       {{IssueCode::role_animation_missing, kError, "manifest.json#roles.0.animation",
         {{"animation", "none"}}},
        {IssueCode::role_duplicate, kError, "manifest.json#roles.2.id",
         {{"id", "a"}, {"interaction", "play"}}}}},
      {"eleven roles", BundleKind::pet, "[1,1,1,1,1,1,1,1,1,1,1]", false, "",
       {{IssueCode::roles_too_many, kError, "manifest.json#roles", {},
         {{"count", 11.0}, {"limit", 10.0}}},
        {IssueCode::role_invalid, kError, "manifest.json#roles.0"},
        {IssueCode::role_invalid, kError, "manifest.json#roles.1"},
        {IssueCode::role_invalid, kError, "manifest.json#roles.2"},
        {IssueCode::role_invalid, kError, "manifest.json#roles.3"},
        {IssueCode::role_invalid, kError, "manifest.json#roles.4"},
        {IssueCode::role_invalid, kError, "manifest.json#roles.5"},
        {IssueCode::role_invalid, kError, "manifest.json#roles.6"},
        {IssueCode::role_invalid, kError, "manifest.json#roles.7"},
        {IssueCode::role_invalid, kError, "manifest.json#roles.8"},
        {IssueCode::role_invalid, kError, "manifest.json#roles.9"}}},
      {"items have no roles", BundleKind::item, "5", true, "", {}},
      // clang-format on
  });
}

// Emote roles have no interaction, so the id alone must be unique, and at most two are read. An
// "interaction" member is just an unknown key, which does not cost the role its place.
TEST(RolesSection, EmoteRolesHaveDistinctNamedIdsAndTheirClip) {
  // Sixty-four characters is the longest id accepted; the rows below use this one as it is and
  // with one more z, which is refused.
  const std::string longest(64, 'z');
  // A bad offset or yaw is reported at the role as a whole, with its id as argument, whereas a bad
  // id or clip is reported at that member. The value 1e300 is a finite double but does not fit a
  // float, so it is refused like a wrong type. In the row of three roles both "hug" entries fail
  // on their ambiguous clip, so the second is not called a duplicate.
  check_roles({
      // clang-format off
      {"no roles", BundleKind::emote, "", false, "", {}},
      {"three roles: the third is neither read nor reported", BundleKind::emote,
       R"([{"id":"lead","animation":"hug"},{"id":"lead","animation":"hug"},7])", false, "",
       {{IssueCode::roles_too_many, kError, "manifest.json#roles", {},
         {{"count", 3.0}, {"limit", 2.0}}},
        {IssueCode::role_animation_missing, kError, "manifest.json#roles.0.animation",
         {{"animation", "hug"}}},
        {IssueCode::role_animation_missing, kError, "manifest.json#roles.1.animation",
         {{"animation", "hug"}}}}},
      {"exact clip wins over its dotted twin; duplicate id", BundleKind::emote,
       R"([{"id":"lead","animation":"wave","yaw":-90},{"id":"lead","animation":"nap"}])", false,
       "lead/-/0,0,0,0/-90;",
       {{IssueCode::role_duplicate, kError, "manifest.json#roles.1.id", {{"id", "lead"}}}}},
      {"ids of the wrong shape", BundleKind::emote,
       R"([{"id":"Lead","animation":"nap"},{"id":"a-b","animation":"nap"}])", false, "",
       {{IssueCode::role_invalid, kError, "manifest.json#roles.0.id", {{"id", "Lead"}}},
        {IssueCode::role_invalid, kError, "manifest.json#roles.1.id", {{"id", "a-b"}}}}},
      {"missing and too long ids", BundleKind::emote,
       R"([{"animation":"nap"},{"id":")" + longest + R"(z","animation":"nap"}])", false, "",
       {{IssueCode::role_invalid, kError, "manifest.json#roles.0.id", {{"id", ""}}},
        {IssueCode::role_invalid, kError, "manifest.json#roles.1.id", {{"id", longest + "z"}}}}},
      {"longest id", BundleKind::emote,
       R"([{"id":")" + longest + R"(","animation":"animation.nap"}])", false,
       longest + "/-/2,0,0,0/0;", {}},
      {"clip not a string or not there", BundleKind::emote, R"([{"id":"a","animation":3},{"id":"b"}])", false, "",
       {{IssueCode::role_animation_missing, kError, "manifest.json#roles.0.animation"},
        {IssueCode::role_animation_missing, kError, "manifest.json#roles.1.animation"}}},
      {"offset and yaw must be finite numbers", BundleKind::emote, R"([{"id":"a","animation":"nap","offset":[1,2]},
           {"id":"b","animation":"nap","yaw":"90"}])", false, "",
       {{IssueCode::role_invalid, kError, "manifest.json#roles.0", {{"id", "a"}}},
        {IssueCode::role_invalid, kError, "manifest.json#roles.1", {{"id", "b"}}}}},
      {"an offset of four numbers", BundleKind::emote, R"([{"id":"a","animation":"nap","offset":[1,2,3,4]}])", false, "",
       {{IssueCode::role_invalid, kError, "manifest.json#roles.0", {{"id", "a"}}}}},
      {"offset beyond the float range", BundleKind::emote, R"([{"id":"a","animation":"nap","offset":[1e300,0,0]},
           {"id":"b","animation":"nap","offset":[0,0,"1"]}])", false, "",
       {{IssueCode::role_invalid, kError, "manifest.json#roles.0", {{"id", "a"}}},
        {IssueCode::role_invalid, kError, "manifest.json#roles.1", {{"id", "b"}}}}},
      {"not an object, unknown key in keep-all mode", BundleKind::emote,
       R"(["a",{"id":"b","animation":"nap","interaction":"nap"}])", true, "b/-/2,0,0,0/0;",
       {{IssueCode::role_invalid, kError, "manifest.json#roles.0"},
        {IssueCode::unknown_key, kError, "manifest.json#roles.1.interaction",
         {{"key", "interaction"}}}}},
      // clang-format on
  });
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
