/*
 * Reads small JSON objects with read_anchor_field and read_offset_field and compares the returned
 * value and the reported issues with a table. Each row gets its own fixture, so issues do not
 * carry over from one row to the next. A refused field still returns a usable value: the caller's
 * default for an anchor, a default AnchorOffset for an offset.
 */
#include "nameplate/format/anchor_fields.hpp"

#include <cstdint>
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

// The readers append the field name to this pointer, so an issue for "at" is expected at
// layers/star.json#points[0].at.
const IssueLocation kAt{"layers/star.json", "points[0]"};

struct AnchorCase {
  std::string object;
  std::uint8_t anchor;
  std::vector<ExpectedIssue> issues{};
};

TEST(ReadAnchorField, TakesTheEightEdgeAndCornerAnchorsByExactName) {
  // Refused text is quoted in the issue under "value"; a number or null has no text to quote, so
  // its names stay empty.
  const auto refused = [](std::vector<IssueName> names = {}) {
    return std::vector<ExpectedIssue>{
        {IssueCode::anchor, kError, "layers/star.json#points[0].at", std::move(names)}};
  };
  // A missing field gives the default 6 without an issue, and a refused one gives the same 6 with
  // an issue.
  const AnchorCase cases[] = {
      {R"({})", 6},
      {R"({"at":"top"})", 0},
      {R"({"at":"right"})", 3},
      {R"({"at":"bottom_right"})", 7},
      {R"({"at":"name_left"})", 6, refused({{"value", "name_left"}})},
      {R"({"at":"name_right"})", 6, refused({{"value", "name_right"}})},
      {R"({"at":"Top"})", 6, refused({{"value", "Top"}})},
      {R"({"at":" top"})", 6, refused({{"value", " top"}})},
      {R"({"at":0})", 6, refused()},
      {R"({"at":null})", 6, refused()},
  };
  for (const AnchorCase& c : cases) {
    NameplateContextFixture fixture(true);
    const JsonDocument document = parse_document(c.object);
    EXPECT_EQ(read_anchor_field(fixture.context, document.root(), "at", kAt, IssueCode::anchor, 6),
              c.anchor)
        << c.object;
    testing::expect_issues(fixture.context.report().issues(), c.issues, c.object);
  }
}

TEST(ReadOffsetField, TakesTwoIntegersWithin64EitherWay) {
  struct OffsetCase {
    std::string object;
    AnchorOffset offset;
    bool refused = false;
  };
  // The limit is inclusive on both sides. 1.0 is refused although its value is whole, and
  // 18446744073709551615, which is 2^64 - 1, must not wrap to -1, which would be in range.
  const OffsetCase cases[] = {
      {R"({})", {}},
      {R"({"offset":[-64,64]})", {-64, 64}},
      {R"({"offset":[3,-2]})", {3, -2}},
      {R"({"offset":[65,0]})", {}, true},
      {R"({"offset":[0,-65]})", {}, true},
      {R"({"offset":[1.0,2]})", {}, true},
      {R"({"offset":[1,2,3]})", {}, true},
      {R"({"offset":[1]})", {}, true},
      {R"({"offset":{"x":1,"y":2}})", {}, true},
      {R"({"offset":[18446744073709551615,0]})", {}, true},
  };
  for (const OffsetCase& c : cases) {
    NameplateContextFixture fixture(true);
    const JsonDocument document = parse_document(c.object);
    EXPECT_EQ(read_offset_field(fixture.context, document.root(), kAt, IssueCode::path), c.offset)
        << c.object;
    std::vector<ExpectedIssue> issues;
    if (c.refused) {
      issues.push_back(
          {IssueCode::path, kError, "layers/star.json#points[0].offset", {}, {{"limit", 64}}});
    }
    testing::expect_issues(fixture.context.report().issues(), issues, c.object);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
