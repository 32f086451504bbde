#include "nameplate/format/width_breakpoints.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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

ExpectedIssue widths_at(const std::string& pointer, std::vector<IssueValue> values = {}) {
  return {IssueCode::widths, kError, "layers/me.json#" + pointer, {}, std::move(values)};
}

struct WidthsCase {
  std::string name;
  std::string value;
  bool sprites_allowed;
  std::vector<WidthBreakpoint> breakpoints;
  std::vector<std::int32_t> thresholds;
  std::vector<ExpectedIssue> issues{};
};

TEST(ReadSpriteWidths, ReadsEveryBreakpointAndItsThresholds) {
  const std::string eight = R"([{"min":1},{"min":2},{"min":3},{"min":4},{"min":5},{"min":6},
                                 {"min":7},{"min":8}])";
  const std::string nine = R"([{"min":1},{"min":2},{"min":3},{"min":4},{"min":5},{"min":6},
                                {"min":7},{"min":8},{"min":9}])";
  const WidthsCase cases[] = {
      {"a range", R"([{"min":10,"max":4096}])", false, {{10, 4096, std::nullopt}}, {10, 4096}},
      {"min alone has no max",
       R"([{"min":100}])",
       false,
       {{100, std::nullopt, std::nullopt}},
       {100}},
      {"max not above min",
       R"([{"min":100,"max":100}])",
       false,
       {{100, 4096, std::nullopt}},
       {100, 4096},
       {widths_at("breakpoints[0].max", {{"min", 101}, {"max", 4096}, {"value", 100}})}},
      {"min 0 is no threshold",
       R"([{"max":20},{"min":-1}])",
       false,
       {{0, 20, std::nullopt}, {0, std::nullopt, std::nullopt}},
       {20},
       {widths_at("breakpoints[1].min", {{"min", 0}, {"max", 4096}, {"value", -1}})}},
      {"eight", eight, false, {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"nine are reported and all kept",
       nine,
       false,
       {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}},
       {1, 2, 3, 4, 5, 6, 7, 8, 9},
       {widths_at("breakpoints", {{"count", 9}, {"limit", 8}})}},
      {"none", "[]", false, {}, {}, {widths_at("breakpoints", {{"count", 0}, {"limit", 8}})}},
      {"no array", R"({"min":1})", false, {}, {}, {widths_at("breakpoints")}},
      {"an element that is no object",
       R"([3,{"min":5}])",
       false,
       {{5}},
       {5},
       {widths_at("breakpoints[0]")}},
      {"a sprite where none is allowed",
       R"([{"min":5,"sprite":"four"}])",
       false,
       {{5}},
       {5},
       {widths_at("breakpoints[0].sprite")}},
      {"a sprite that is no text",
       R"([{"min":5,"sprite":1}])",
       true,
       {{5}},
       {5},
       {widths_at("breakpoints[0].sprite")}},
      {"a sprite of the expected frames",
       R"([{"min":5,"sprite":"four"}])",
       true,
       {{5, {}, 0}},
       {5}},
      {"a sprite of other frames is kept",
       R"([{"sprite":"one"}])",
       true,
       {{0, {}, 0}},
       {},
       {widths_at("breakpoints[0].sprite", {{"frames", 1}, {"expected", 4}})}},
      {"a sprite that does not load",
       R"([{"sprite":"ghost"}])",
       true,
       {{0}},
       {},
       {{IssueCode::missing_file,
         kError,
         "layers/me.json#breakpoints[0].sprite",
         {{"file", "sprites/ghost.json"}}}}},
      {"an unknown key",
       R"([{"min":5,"width":3}])",
       false,
       {{5}},
       {5},
       {{IssueCode::unknown_key,
         kError,
         "layers/me.json#breakpoints[0].width",
         {{"key", "width"}}}}},
  };
  for (const WidthsCase& c : cases) {
    NameplateContextFixture fixture(
        true, {},
        {{"sprites/four.json", R"({"colors":{"a":"b"},"frames":[["a"],["a"],["a"],["a"]]})"},
         {"sprites/one.json", R"({"colors":{"a":"b"},"rows":["a"]})"}});
    testing::add_palette_slot(fixture.context, "b", 3);
    const JsonDocument document = parse_document(c.value);
    const std::vector<WidthBreakpoint> breakpoints =
        read_sprite_widths(fixture.context, document.root(),
                           IssueLocation{"layers/me.json", "breakpoints"}, c.sprites_allowed, 4);
    EXPECT_EQ(breakpoints, c.breakpoints) << c.name;
    EXPECT_EQ(fixture.context.width_thresholds, c.thresholds) << c.name;
    testing::expect_issues(fixture.context.report().issues(), c.issues, c.name);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
