/*
 * Checks read_art_span against a table of JSON values for "segment": each row builds a small art
 * object, reads it in a fresh fixture, and compares both the returned span and the reported
 * issues.
 */
#include "nameplate/format/art_span.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::kError;
using testing::NameplateContextFixture;

TEST(ReadArtSpan, AcceptsTwoOrderedIntegersWithinTheWidth) {
  constexpr std::uint8_t kWidth = 8;
  // With width 8, [0,8] passes and [0,9] fails, so the end may equal the width, and [3,3] shows
  // that equal ends are allowed. The last row holds the largest unsigned 64-bit value, which must
  // be rejected rather than narrowed.
  const struct {
    std::string segment;  // the JSON of "segment", empty when absent
    std::optional<ArtSpan> expected;
  } cases[] = {
      {"", std::nullopt},
      {"[3,3]", ArtSpan{3, 3}},
      {"[0,8]", ArtSpan{0, 8}},
      {"[0,0]", ArtSpan{0, 0}},
      {"[4,2]", std::nullopt},
      {"[0,9]", std::nullopt},
      {"[1.0,2]", std::nullopt},
      {"[-1,2]", std::nullopt},
      {"[1]", std::nullopt},
      {"[1,2,3]", std::nullopt},
      {"[1,\"2\"]", std::nullopt},
      {"\"1,2\"", std::nullopt},
      {"[0,18446744073709551615]", std::nullopt},
  };
  for (const auto& c : cases) {
    NameplateContextFixture fixture(false);
    const std::string art =
        c.segment.empty() ? R"({"center":[1,2]})" : R"({"segment":)" + c.segment + "}";
    const JsonDocument document = testing::parse_document(art);
    const IssueLocation at{"layers/glow.json", "art"};
    EXPECT_EQ(read_art_span(fixture.context, document.root(), kWidth, at, "segment"), c.expected)
        << c.segment;
    std::vector<testing::ExpectedIssue> issues;
    // An absent member gives no span and no issue, whereas a written but rejected one, such as
    // [4,2], gives exactly one.
    if (!c.expected && !c.segment.empty()) {
      issues.push_back(
          {IssueCode::body_art, kError, "layers/glow.json#art.segment", {}, {{"width", 8}}});
    }
    testing::expect_issues(fixture.context.report().issues(), issues, c.segment);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
