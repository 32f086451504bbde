/*
 * Checks how the pet members of a manifest are read, and what remains of a pet when some of them
 * are refused. Each case is a small JSON text that goes through the helper read, which returns the
 * settings together with the issues kept. The tables pair both results, because a refused member
 * must leave its default behind as well as an issue. Many cases differ just in the keep-all flag,
 * which changes what is recorded but not what is read.
 */
#include "asset/sections/pet_settings.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/json_reader.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;

struct PetRead {
  PetSettings pet;
  std::vector<Issue> issues;
};

// Parses the text, reads the pet from its root and hands back both results. The report is local to
// the call, so no issue leaks from one case into the next.
PetRead read(const std::string& manifest, bool keep_all) {
  JsonParseResult parsed = parse_json(manifest);
  EXPECT_TRUE(parsed.document) << manifest;
  IssueReport report(keep_all);
  PetRead out;
  out.pet = read_pet_settings(parsed.document->root(), report);
  // Taken after the settings are read, since reading is what fills the report.
  out.issues = report.take_issues().kept;
  return out;
}

// Flattens the list into one string, so that a single comparison covers names, order and roles. An
// interaction without roles shows as its bare name, as in "follow;".
std::string interactions_text(const std::vector<PetInteraction>& interactions) {
  std::string text;
  for (const PetInteraction& interaction : interactions) {
    // The roles are flags printed in a fixed order, so the order and repetition of roles in the
    // manifest do not show.
    text += interaction.name + (interaction.a ? "+a" : "") + (interaction.b ? "+b" : "") + ";";
  }
  return text;
}

TEST(PetSettings, ReadsEveryMemberOfAValidPet) {
  const PetRead out = read(R"j({"archetype":"shoulder","leashRadius":5.5,"scale":0.5,
      "anchor":"leftArm","controllers":["controller.a","controller.b"],
      "interactions":{"nap":["b","a"],"follow":[],"chase":["a","a"]}})j",
                           true);
  EXPECT_TRUE(out.issues.empty());
  EXPECT_EQ(out.pet.archetype, PetArchetype::shoulder);
  // 5.5 and 0.5 are exact in binary, so comparing floats for equality is sound here.
  EXPECT_EQ(out.pet.leash_radius, 5.5f);
  EXPECT_EQ(out.pet.scale, 0.5f);
  EXPECT_EQ(out.pet.anchor, "leftArm");
  EXPECT_EQ(out.pet.controllers, (std::vector<std::string>{"controller.a", "controller.b"}));
  // "nap" lists b before a and "chase" lists a twice, yet they come out as "nap+a+b" and
  // "chase+a". The interactions themselves keep the order of the manifest.
  EXPECT_EQ(interactions_text(out.pet.interactions), "nap+a+b;follow;chase+a;");
}

// The defaults are walking, a leash radius of 3 and a scale of 1. A refused member does not stop
// the others from being read: a flying pet with a bad leash radius stays flying.
TEST(PetSettings, RefusedMembersKeepTheirDefaultsWithTheirIssues) {
  const struct {
    const char* manifest;
    bool keep_all;
    PetArchetype archetype;
    // The value must be positive and finite once it is a float. 1e39 is beyond the float range of
    // about 3.4e38 and is refused, but the issue still shows the double from the manifest. The
    // smallest float, 2^-149, is about 1.4e-45, which puts the rounding border near 7.0e-46,
    // between the two tiny cases.
    float leash_radius;
    // A positive scale outside 0.01 to 8 is clamped rather than refused: 20 becomes 8 and 0.001
    // becomes 0.01, with a warning that appears with keep-all alone. Zero is not clamped up but
    // refused, which leaves 1.
    float scale;
    // The numbers of a scale warning have passed through float, so the table writes
    // double{0.001f}, which is not equal to the double 0.001.
    std::vector<ExpectedIssue> issues;
  } cases[] = {
      // clang-format off
      {"{}", false, PetArchetype::walking, 3.0f, 1.0f,
       {{IssueCode::pet_archetype_unknown, kError, "manifest.json#archetype"}}},
      {R"j({"archetype":"Walking"})j", false, PetArchetype::walking, 3.0f, 1.0f,
       {{IssueCode::pet_archetype_unknown, kError, "manifest.json#archetype",
         {{"archetype", "Walking"}}}}},
      {R"j({"archetype":1})j", false, PetArchetype::walking, 3.0f, 1.0f,
       {{IssueCode::pet_invalid, kError, "manifest.json#archetype"}}},
      {R"j({"archetype":"flying","leashRadius":0})j", false, PetArchetype::flying, 3.0f, 1.0f,
       {{IssueCode::pet_field_range, kError, "manifest.json#leashRadius", {}, {{"value", 0.0}}}}},
      {R"j({"archetype":"flying","leashRadius":-1})j", false, PetArchetype::flying, 3.0f, 1.0f,
       {{IssueCode::pet_field_range, kError, "manifest.json#leashRadius", {}, {{"value", -1.0}}}}},
      {R"j({"archetype":"flying","leashRadius":1e39})j", false, PetArchetype::flying, 3.0f, 1.0f,
       {{IssueCode::pet_field_range, kError, "manifest.json#leashRadius", {}, {{"value", 1e39}}}}},
      // Below half the smallest float it rounds to zero; just above, to the smallest float.
      {R"j({"archetype":"flying","leashRadius":7e-46})j", false, PetArchetype::flying, 3.0f, 1.0f,
       {{IssueCode::pet_field_range, kError, "manifest.json#leashRadius", {}, {{"value", 7e-46}}}}},
      {R"j({"archetype":"flying","leashRadius":8e-46})j", false, PetArchetype::flying, 0x1p-149f, 1.0f, {}},
      {R"j({"archetype":"walking","leashRadius":"2"})j", false, PetArchetype::walking, 3.0f, 1.0f,
       {{IssueCode::pet_invalid, kError, "manifest.json#leashRadius"}}},
      {R"j({"archetype":"walking","scale":20})j", true, PetArchetype::walking, 3.0f, 8.0f,
       {{IssueCode::pet_scale_range, Severity::warning, "manifest.json#scale", {},
         {{"value", 20.0}, {"kept", 8.0}, {"min", double{0.01f}}, {"max", 8.0}}}}},
      {R"j({"archetype":"walking","scale":20})j", false, PetArchetype::walking, 3.0f, 8.0f, {}},
      {R"j({"archetype":"walking","scale":0.001})j", true, PetArchetype::walking, 3.0f, 0.01f,
       {{IssueCode::pet_scale_range, Severity::warning, "manifest.json#scale", {},
         {{"value", double{0.001f}}, {"kept", double{0.01f}}, {"min", double{0.01f}}, {"max", 8.0}}}}},
      {R"j({"archetype":"walking","scale":0})j", true, PetArchetype::walking, 3.0f, 1.0f,
       {{IssueCode::pet_field_range, kError, "manifest.json#scale", {}, {{"value", 0.0}}}}},
      {R"j({"archetype":"walking","scale":8,"leashRadius":12})j", true, PetArchetype::walking, 12.0f, 8.0f, {}},
      // clang-format on
  };
  for (const auto& c : cases) {
    const PetRead out = read(c.manifest, c.keep_all);
    EXPECT_EQ(out.pet.archetype, c.archetype) << c.manifest;
    EXPECT_EQ(out.pet.leash_radius, c.leash_radius) << c.manifest;
    // Exact equality holds for clamped values too, because the limit 0.01f is the very float that
    // is stored.
    EXPECT_EQ(out.pet.scale, c.scale) << c.manifest;
    testing::expect_issues(out.issues, c.issues, c.manifest);
  }
}

// A known anchor on a pet that is not a shoulder pet is dropped, and this is recorded with
// keep-all alone. On a shoulder pet an unknown anchor is an error in both modes, and names are
// case-sensitive, so "Head" is not "head".
TEST(PetSettings, AnchorsAreForShoulderPetsOnly) {
  const struct {
    const char* manifest;
    bool keep_all;
    // Unset means that the pet has no anchor. A null in the manifest is not the same as leaving
    // the member out: it is reported as a value of the wrong type.
    std::optional<std::string> anchor;
    std::vector<ExpectedIssue> issues;
  } cases[] = {
      // clang-format off
      {R"j({"archetype":"shoulder","anchor":"head"})j", false, "head", {}},
      {R"j({"archetype":"flying","anchor":"head"})j", false, std::nullopt, {}},
      {R"j({"archetype":"flying","anchor":"head"})j", true, std::nullopt,
       {{IssueCode::pet_invalid, kError, "manifest.json#anchor", {{"anchor", "head"}}}}},
      {R"j({"archetype":"shoulder","anchor":"Head"})j", false, std::nullopt,
       {{IssueCode::pet_invalid, kError, "manifest.json#anchor", {{"anchor", "Head"}}}}},
      {R"j({"archetype":"shoulder","anchor":null})j", false, std::nullopt,
       {{IssueCode::pet_invalid, kError, "manifest.json#anchor"}}},
      // clang-format on
  };
  for (const auto& c : cases) {
    const PetRead out = read(c.manifest, c.keep_all);
    EXPECT_EQ(out.pet.anchor, c.anchor) << c.manifest;
    testing::expect_issues(out.issues, c.issues, c.manifest);
  }
}

// Bad elements are skipped one by one, while a container of the wrong type is refused whole with a
// single issue.
TEST(PetSettings, ControllerNamesAndInteractionsSkipWhatTheyRefuse) {
  const struct {
    const char* manifest;
    bool keep_all;
    // Issue paths count positions in the manifest, not in the kept list: of "a", "" and 3, the
    // last two are reported as elements 1 and 2.
    std::vector<std::string> controllers;
    // An empty role list keeps its interaction, but a list whose roles are all refused loses it.
    // So "nap" with [] stays, while "nap" with ["c"] goes, and keep-all then records one issue for
    // the role and one for the interaction.
    const char* interactions;
    // Wrong types are recorded in both modes, unknown names with keep-all alone. In the "play"
    // case the number 1 is therefore reported, "x" is skipped without a word, and the repeated b
    // counts once.
    std::vector<ExpectedIssue> issues;
  } cases[] = {
      // clang-format off
      {R"j({"archetype":"walking","controllers":["a","",3]})j", false, {"a"}, "",
       {{IssueCode::pet_invalid, kError, "manifest.json#controllers.1"},
        {IssueCode::pet_invalid, kError, "manifest.json#controllers.2"}}},
      {R"j({"archetype":"walking","controllers":"a"})j", false, {}, "",
       {{IssueCode::pet_invalid, kError, "manifest.json#controllers"}}},
      {R"j({"archetype":"walking","interactions":{"nap":[]}})j", false, {}, "nap;", {}},
      {R"j({"archetype":"walking","interactions":{"nap":["c"]}})j", false, {}, "", {}},
      {R"j({"archetype":"walking","interactions":{"nap":["c"]}})j", true, {}, "",
       {{IssueCode::pet_invalid, kError, "manifest.json#interactions.nap.0", {{"role", "c"}}},
        {IssueCode::pet_invalid, kError, "manifest.json#interactions.nap",
         {{"interaction", "nap"}}}}},
      {R"j({"archetype":"walking","interactions":{"dance":["a"]}})j", false, {}, "", {}},
      {R"j({"archetype":"walking","interactions":{"dance":["a"]}})j", true, {}, "",
       {{IssueCode::pet_interaction_unknown, kError, "manifest.json#interactions.dance",
         {{"interaction", "dance"}}}}},
      // A value that is no list is refused before its name is looked at, in both modes.
      {R"j({"archetype":"walking","interactions":{"dance":"a","greet":"a"}})j", false, {}, "",
       {{IssueCode::pet_invalid, kError, "manifest.json#interactions.dance"},
        {IssueCode::pet_invalid, kError, "manifest.json#interactions.greet"}}},
      {R"j({"archetype":"walking","interactions":{"play":["b",1,"b","x"]}})j", false, {}, "play+b;",
       {{IssueCode::pet_invalid, kError, "manifest.json#interactions.play.1"}}},
      {R"j({"archetype":"walking","interactions":[]})j", false, {}, "",
       {{IssueCode::pet_invalid, kError, "manifest.json#interactions"}}},
      // clang-format on
  };
  for (const auto& c : cases) {
    const PetRead out = read(c.manifest, c.keep_all);
    EXPECT_EQ(out.pet.controllers, c.controllers) << c.manifest;
    EXPECT_EQ(interactions_text(out.pet.interactions), c.interactions) << c.manifest;
    testing::expect_issues(out.issues, c.issues, c.manifest);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
