// Why a parse ended as it did: status, skip reason, legacy files and the recorded issues, for
// every status.
#include "reports/cosmetic_issues_json.hpp"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/asset/asset_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Sets only the status; the other members keep their defaults, so each test fills in just the part
// whose output it checks.
std::unique_ptr<CosmeticAsset> record(AssetStatus status) {
  auto asset = std::make_unique<CosmeticAsset>();
  asset->status = status;
  return asset;
}

TEST(CosmeticIssuesJson, WritesEachOutcome) {
  auto skipped_format = record(AssetStatus::skipped);
  // A format skip is written as an object with the one member "format", here 2.
  skipped_format->skip_reason = UnsupportedFormat{2};
  auto skipped_huge = record(AssetStatus::skipped);
  // The largest unsigned value, 18446744073709551615, does not fit a signed 64-bit integer, so the
  // expected text holds the signed maximum, 9223372036854775807.
  skipped_huge->skip_reason = UnsupportedFormat{std::numeric_limits<std::uint64_t>::max()};
  auto missing = record(AssetStatus::skipped);
  // The other kind of skip reason is written under "requires" instead of "format", with the names
  // in the order they were given.
  missing->skip_reason = MissingCapabilities{{"controllers", "springs"}};
  auto legacy = record(AssetStatus::legacy);
  legacy->legacy_files = {"skin.png", "model.geo.json"};
  // A status the writer has no name for must still give valid JSON, and the last case expects it
  // to fall back to "invalid".
  auto beyond = record(static_cast<AssetStatus>(7));
  // The table holds references, so the assets above must stay alive until the loop has run.
  const struct {
    const char* label;
    const CosmeticAsset& asset;
    std::string expected;
  } cases[] = {
      {"skipped for its format", *skipped_format,
       R"({"status":"skipped","skip":{"format":2},"legacy":null,"issues":[]})"},
      {"format clamped", *skipped_huge,
       R"({"status":"skipped","skip":{"format":9223372036854775807},"legacy":null,"issues":[]})"},
      {"skipped for capabilities", *missing,
       R"({"status":"skipped","skip":{"requires":["controllers","springs"]},"legacy":null,)"
       R"("issues":[]})"},
      {"legacy", *legacy,
       R"({"status":"legacy","skip":null,"legacy":{"files":["skin.png","model.geo.json"]},)"
       R"("issues":[]})"},
      {"status outside the table", *beyond,
       R"({"status":"invalid","skip":null,"legacy":null,"issues":[]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(write_cosmetic_issues_json(c.asset), c.expected);
  }
}

TEST(CosmeticIssuesJson, WritesEveryFieldOfAnIssue) {
  auto invalid = record(AssetStatus::invalid);
  // The values cover three ways to write a number: 64.0 loses its fraction and becomes 64, 0.5
  // stays, and infinity, which JSON cannot express, becomes null. The key "actual" comes twice on
  // purpose: both entries are written, in order, and neither replaces the other.
  invalid->issues.kept.push_back({.code = IssueCode::unknown_key,
                                  .level = Severity::error,
                                  .path = "manifest.json#colour",
                                  .values = {{"limit", 64.0},
                                             {"actual", 0.5},
                                             {"actual", std::numeric_limits<double>::infinity()}},
                                  .names = {{"key", "colour"}}});
  // Empty parts are written out, not dropped: the path as an empty string, the values and names as
  // empty objects.
  invalid->issues.kept.push_back({.code = IssueCode::unknown_key,
                                  .level = Severity::info,
                                  .path = "",
                                  .values = {},
                                  .names = {}});
  EXPECT_EQ(write_cosmetic_issues_json(*invalid),
            R"({"status":"invalid","skip":null,"legacy":null,"issues":[)"
            R"({"code":"unknown_key","level":"error","path":"manifest.json#colour",)"
            R"("values":{"limit":64,"actual":0.5,"actual":null},"names":{"key":"colour"}},)"
            R"({"code":"unknown_key","level":"info","path":"","values":{},"names":{}}]})");
}

// A parse that filled its issue list says how many more it recorded, by level, after the list;
// one that did not writes no such member.
TEST(CosmeticIssuesJson, WritesHowManyIssuesWereLeftOut) {
  auto invalid = record(AssetStatus::invalid);
  invalid->issues.kept.push_back(new_issue(IssueCode::json_invalid, Severity::error, "a.json"));
  // Once one count is above zero all three are written, so the zero for infos appears too.
  invalid->issues.left_out = {.errors = 4000000, .warnings = 2, .infos = 0};
  EXPECT_EQ(write_cosmetic_issues_json(*invalid),
            R"({"status":"invalid","skip":null,"legacy":null,"issues":[)"
            R"({"code":"json_invalid","level":"error","path":"a.json","values":{},"names":{}}],)"
            R"("issues_left_out":{"error":4000000,"warning":2,"info":0}})");
  // The new value resets errors and warnings to 0, so this shows that infos alone are enough to
  // bring the member out. The closing braces in the searched text also show that it comes last.
  invalid->issues.left_out = {.infos = 1};
  EXPECT_NE(write_cosmetic_issues_json(*invalid).find(
                R"("issues_left_out":{"error":0,"warning":0,"info":1}})"),
            std::string::npos);
}

TEST(CosmeticIssuesJson, ADraftKeepsItsIssuesInParseOrder) {
  // Both extra manifest members leave an issue, yet the parse still ends as a draft.
  testing::BundleFiles files = {
      {"manifest.json", testing::manifest("effect", R"("colour":1,"shade":2)")}};
  auto asset =
      std::unique_ptr<CosmeticAsset>(new_cosmetic_asset(testing::parse_bundle(files, true)));
  ASSERT_EQ(asset->status, AssetStatus::draft);
  const std::string text = write_cosmetic_issues_json(*asset);
  const std::size_t colour = text.find(R"("path":"manifest.json#colour")");
  const std::size_t shade = text.find(R"("path":"manifest.json#shade")");
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // prefix and leaves the rest of the text free.
  EXPECT_EQ(text.rfind(R"({"status":"draft","skip":null,"legacy":null,"issues":[{"code":)", 0), 0u);
  // Both positions must be found before they are compared: npos is the largest size_t, so a
  // missing "shade" would otherwise pass as coming after "colour".
  ASSERT_NE(colour, std::string::npos) << text;
  ASSERT_NE(shade, std::string::npos) << text;
  EXPECT_LT(colour, shade);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
