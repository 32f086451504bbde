/*
 * Checks how parse_animation_trigger turns the JSON value of one trigger into an AnimationTrigger,
 * or into nothing plus the issues that say why. Small builders make the expected triggers and
 * issues, and a table pairs JSON texts with them. Each row runs with the keep-all flag off and
 * then on, and both runs must agree. A second test covers the input on which the two modes differ,
 * an unknown object key.
 */
#include "nameplate/format/animation_trigger.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;
using testing::NameplateContextFixture;
using testing::parse_document;

const IssueLocation kTrigger{"manifest.json", "animations.wave.trigger"};
const std::string kTriggerPath = "manifest.json#animations.wave.trigger";

// An empty member blames the trigger as a whole, as for a value of the wrong type or for
// `reaction` and `appear` together. Otherwise the member follows a dot, so "on" gives
// manifest.json#animations.wave.trigger.on.
ExpectedIssue at_trigger(std::string member = "", std::vector<IssueName> names = {},
                         std::vector<IssueValue> values = {}) {
  return {IssueCode::reaction, kError, member.empty() ? kTriggerPath : kTriggerPath + "." + member,
          std::move(names), std::move(values)};
}
ExpectedIssue bad_signal(const std::string& name) {
  return at_trigger("reaction", {{"signal", name}});
}
// The bounds are expected every time, the refused number only for a whole number: 31 gives min,
// max and value, while the case for 2.5 passes nullopt and gives min and max alone.
ExpectedIssue bad_appear(std::optional<double> value) {
  std::vector<IssueValue> values = {{"min", 1}, {"max", 30}};
  if (value) values.push_back({"value", *value});
  return at_trigger("appear", {}, std::move(values));
}

AnimationTrigger reaction(std::uint8_t signal) {
  return {.while_on = true, .signal = signal};
}
// What `signal` holds depends on the kind: for start and stop it is the signal's index, such as 21
// for is_in_ocean, for appear it is a number of seconds, and equip leaves it at 0.
AnimationTrigger one_shot(OneShotTrigger kind, std::uint8_t signal) {
  return {.one_shot = kind, .signal = signal};
}

TEST(AnimationTrigger, ParsesEachFormAndRefusesWhatCannotDriveAnAnimation) {
  struct Case {
    std::string name;
    std::string trigger;
    std::optional<AnimationTrigger> expected;
    std::vector<ExpectedIssue> issues{};
  };
  // Each row without a trigger has at least one issue. The two members of a reaction are checked
  // independently, so ground_speed without `on` yields an issue for each. Plain "appear" equals
  // {"appear":5}.
  const std::vector<Case> cases = {
      {"equip", R"("equip")", one_shot(OneShotTrigger::equip, 0)},
      {"appear as text waits five seconds", R"("appear")", one_shot(OneShotTrigger::appear, 5)},
      {"text compared exactly", R"("Equip")", std::nullopt, {at_trigger()}},
      {"null", "null", std::nullopt, {at_trigger()}},
      {"a bool", "true", std::nullopt, {at_trigger()}},
      {"a number", "3", std::nullopt, {at_trigger()}},
      {"an array", R"(["equip"])", std::nullopt, {at_trigger()}},
      {"while", R"({"reaction":"is_sneaking","on":"while"})", reaction(0)},
      {"start on the last on/off signal", R"({"reaction":"is_in_ocean","on":"start"})",
       one_shot(OneShotTrigger::start, 21)},
      {"stop", R"({"on":"stop","reaction":"is_moving"})", one_shot(OneShotTrigger::stop, 16)},
      {"a measure is no signal",
       R"({"reaction":"ground_speed","on":"start"})",
       std::nullopt,
       {bad_signal("ground_speed")}},
      {"the last measure",
       R"({"reaction":"dimension","on":"while"})",
       std::nullopt,
       {bad_signal("dimension")}},
      {"a measure without on",
       R"({"reaction":"ground_speed"})",
       std::nullopt,
       {bad_signal("ground_speed"), at_trigger("on")}},
      {"the jump is no owner signal",
       R"({"reaction":"is_jumping","on":"while"})",
       std::nullopt,
       {bad_signal("is_jumping")}},
      {"prefixed name",
       R"({"reaction":"owner.is_sneaking","on":"while"})",
       std::nullopt,
       {bad_signal("owner.is_sneaking")}},
      {"reaction not a text",
       R"({"reaction":7,"on":"while"})",
       std::nullopt,
       {at_trigger("reaction")}},
      {"unknown on",
       R"({"reaction":"is_sneaking","on":"during"})",
       std::nullopt,
       {at_trigger("on")}},
      {"on not a text", R"({"reaction":"is_sneaking","on":1})", std::nullopt, {at_trigger("on")}},
      {"reaction and appear",
       R"({"reaction":"is_sneaking","on":"start","appear":3})",
       std::nullopt,
       {at_trigger()}},
      {"appear seconds", R"({"appear":12})", one_shot(OneShotTrigger::appear, 12)},
      {"appear 30", R"({"appear":30})", one_shot(OneShotTrigger::appear, 30)},
      {"appear 0", R"({"appear":0})", std::nullopt, {bad_appear(0)}},
      {"appear 31", R"({"appear":31})", std::nullopt, {bad_appear(31)}},
      {"appear with a fraction", R"({"appear":2.5})", std::nullopt, {bad_appear(std::nullopt)}},
      {"on alone", R"({"on":"start"})", std::nullopt, {at_trigger()}},
      {"an empty object", "{}", std::nullopt, {at_trigger()}},
  };
  for (const Case& c : cases) {
    for (const bool keep_all : {false, true}) {
      // A new fixture for each run keeps the issues of one case out of the report of the next.
      NameplateContextFixture fixture(keep_all);
      const JsonDocument document = parse_document(c.trigger);
      const std::optional<AnimationTrigger> got =
          parse_animation_trigger(fixture.context, document.root(), kTrigger);
      const std::string what = c.name + (keep_all ? " (keep all)" : "");
      // Comparing the optionals also catches a trigger returned where the case expects a refusal.
      EXPECT_EQ(got, c.expected) << what;
      testing::expect_issues(fixture.context.report().issues(), c.issues, what);
    }
  }
}

TEST(AnimationTrigger, ReportsUnknownObjectKeysOnlyWhenKeepingAll) {
  for (const bool keep_all : {false, true}) {
    NameplateContextFixture fixture(keep_all);
    const JsonDocument document = parse_document(R"({"appear":3,"delay":1})");
    // The unknown key never costs the trigger: 3 seconds are read in both modes, and only the
    // report differs.
    EXPECT_EQ(parse_animation_trigger(fixture.context, document.root(), kTrigger),
              one_shot(OneShotTrigger::appear, 3));
    std::vector<ExpectedIssue> issues;
    if (keep_all)
      issues.push_back(
          {IssueCode::unknown_key, kError, kTriggerPath + ".delay", {{"key", "delay"}}});
    testing::expect_issues(fixture.context.report().issues(), issues,
                           keep_all ? "keep all" : "errors only");
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
