/*
 * Checks how a bundle gets its model from the manifest's "geometry" member, and what is reported
 * when it gets none or a flawed one. Bundles are built in memory from a manifest and, where
 * needed, a geometry file, then parsed whole, so the status, the model and the issues are judged
 * together. The flag passed to parse_bundle chooses between keeping all findings and keeping
 * errors alone. One test loads a zip through load_manifest_asset to supply a legacy source, and
 * the last formats a geometry error without any bundle.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asset/manifest_loader.hpp"
#include "container/container_open.hpp"
#include "core/asset/asset_test_support.hpp"
#include "model/geometry_error.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using namespace testing;  // the bundle fixtures and issue expectations

// The id "cape" leads to this path. Issues about the content of the file carry it as their path,
// while issues about finding the file point at the manifest member.
const std::string kFile = "models/cape.geo.json";

TEST(GeometrySection, ReportsWhyThereIsNoModel) {
  // 40 nested arrays are well-formed JSON, so the depth limit of 32 is the sole reason to refuse
  // them.
  const std::string deep = std::string(40, '[') + std::string(40, ']');
  const struct {
    std::string name;
    std::string member;               // the manifest's "geometry" member, or empty
    // Left unset, the bundle holds the manifest alone, which is what makes "missing file" differ
    // from the cases that follow it.
    std::optional<std::string> file;  // models/cape.geo.json
    std::vector<ExpectedIssue> expected;
  } cases[] = {
      // clang-format off
      {"not a string", R"("geometry":5)", std::nullopt,
       {{IssueCode::geometry_invalid, kError, "manifest.json#geometry"},
        {IssueCode::geometry_missing, kError, "manifest.json#geometry"}}},
      {"bad id", R"("geometry":"Cape")", std::nullopt,
       {{IssueCode::id_invalid, kError, "manifest.json#geometry", {{"id", "Cape"}}},
        {IssueCode::geometry_missing, kError, "manifest.json#geometry"}}},
      {"absent", "", std::nullopt,
       {{IssueCode::geometry_missing, kError, "manifest.json#geometry"}}},
      // A named file that cannot be read is reported once, without geometry_missing.
      {"missing file", R"("geometry":"cape")", std::nullopt,
       {{IssueCode::missing_file, kError, "manifest.json#geometry", {{"file", kFile}}}}},
      {"broken json", R"("geometry":"cape")", "{\n  \"a\": }",
       {{IssueCode::json_invalid, kError, kFile, {}, {{"line", 2}, {"column", 8}}}}},
      {"deep json", R"("geometry":"cape")", deep,
       {{IssueCode::json_too_deep, kError, kFile, {}, {{"limit", 32}}}}},
      {"no models", R"("geometry":"cape")", R"({"format_version":"1.12.0","minecraft:geometry":[]})",
       {{IssueCode::geometry_invalid, kError, kFile}}},
      {"no geometry", R"("geometry":"cape")", "{}",
       {{IssueCode::geometry_invalid, kError, kFile, {{"error", "no geometry found in file"}}}}},
      {"cycle", R"("geometry":"cape")", geometry(R"({"name":"a","parent":"b"},{"name":"b","parent":"a"})"),
       {{IssueCode::geometry_invalid, kError, kFile,
         {{"error", "cyclic or self-parented bones: a, b"}}}}},
      {"wrong type", R"("geometry":"cape")", geometry(R"({"name":5})"),
       {{IssueCode::geometry_invalid, kError, kFile}}},
      // clang-format on
  };
  for (const auto& c : cases) {
    BundleFiles files = {{"manifest.json", manifest("item", c.member)}};
    if (c.file) files.push_back({kFile, *c.file});
    const BundleParseResult result = parse_bundle(files, true);
    // A bundle without its model is still returned, as a draft. The assertion stops the test
    // before bundle_of is dereferenced on some other outcome.
    ASSERT_EQ(asset_status(result), AssetStatus::draft) << c.name;
    EXPECT_FALSE(bundle_of(result)->model) << c.name;
    std::vector<Issue> issues = issues_of(result);
    // This case expects no names in the table, so the detail is checked here by key and prefix and
    // then cleared before the common comparison.
    if (c.name == "wrong type") {
      // The reader's own message is its business; the issue carries it as the error detail.
      ASSERT_EQ(issues.size(), 1u);
      // Asserted rather than expected, since the next lines index the first name.
      ASSERT_EQ(issues[0].names.size(), 1u);
      EXPECT_EQ(issues[0].names[0].key, "error");
      EXPECT_TRUE(issues[0].names[0].text.starts_with("malformed geometry json: "));
      issues[0].names.clear();
    }
    expect_issues(issues, c.expected, c.name);
  }
}

TEST(GeometrySection, OnlyItemsAndPetsNeedAModel) {
  const struct {
    std::string kind;
    // Whether a manifest of this kind, with no "geometry" member, must be reported.
    bool missing;
  } cases[] = {{"item", true}, {"pet", true}, {"emote", false}, {"effect", false}};
  for (const auto& c : cases) {
    const BundleParseResult result = parse_bundle({{"manifest.json", manifest(c.kind)}}, true);
    std::vector<Issue> issues = issues_of(result);
    // Bare manifests may raise other issues that have nothing to do with the model. Dropping them
    // keeps this test from depending on the rules of other sections.
    std::erase_if(issues, [](const Issue& i) { return i.code != IssueCode::geometry_missing; });
    std::vector<ExpectedIssue> expected;
    if (c.missing)
      expected.push_back({IssueCode::geometry_missing, kError, "manifest.json#geometry"});
    expect_issues(issues, expected, c.kind);
  }
}

// Bone a has two good locators and a bad one, and a spring with three faulty settings. Bone b
// repeats the locator name "tip" and has a spring that is not an object. None of this costs the
// bundle its model, and the second model in the file is passed over without an issue.
TEST(GeometrySection, KeepsTheFirstModelAndItsFindings) {
  const std::string text =
      R"({"format_version":"1.12.0","minecraft:geometry":[
        {"description":{"identifier":"geometry.one"},"bones":[
          {"name":"a","pivot":[0,1,2],
           "locators":{"tip":[0,1,0],"bad":"x","tip2":{"offset":[1,2,3]}},
           "tallowen:spring":{"stiffness":-5,"wobble":1,"drag":"x"}},
          {"name":"b","parent":"a","locators":{"tip":[1,1,1]},"tallowen:spring":[1]}]},
        {"description":{"identifier":"geometry.two"}}]})";
  const std::string m = "manifest.json";
  const BundleFiles files = {{m, manifest("item", R"("geometry":"cape","requires":["springs"])")},
                             {kFile, text}};
  // Paths inside the file run through the model's identifier and the bone's name, not through
  // array positions.
  const std::string spring = kFile + "#geometry.one.bones.a.tallowen:spring";
  const std::vector<ExpectedIssue> all = {
      // clang-format off
      {IssueCode::spring_setting_range, kWarning, spring + ".stiffness", {}, {{"value", -5}}},
      {IssueCode::unknown_key, kError, spring + ".wobble", {{"key", "wobble"}}},
      {IssueCode::spring_invalid, kError, spring + ".drag"},
      {IssueCode::geometry_invalid, kError, kFile + "#geometry.one.bones.a.locators.bad", {{"locator", "bad"}}},
      {IssueCode::spring_invalid, kError, kFile + "#geometry.one.bones.b.tallowen:spring"},
      {IssueCode::geometry_invalid, kWarning, kFile + "#geometry.one.bones.b.locators.tip", {{"locator", "tip"}}},
      // clang-format on
  };
  // The reader's order of findings is its own; compare as sets of issues in that order.
  const BundleParseResult kept = parse_bundle(files, true);
  // The findings include errors, so the bundle stays a draft even though its model is kept.
  ASSERT_EQ(asset_status(kept), AssetStatus::draft);
  ASSERT_TRUE(bundle_of(kept)->model);
  EXPECT_EQ(bundle_of(kept)->model->identifier, "geometry.one");
  std::vector<Issue> issues = issues_of(kept);
  std::vector<ExpectedIssue> expected;
  // Puts the expected issues into the order in which they were reported. The six paths all differ,
  // so one reported issue can match at most one entry.
  for (const Issue& issue : issues) {
    for (const ExpectedIssue& e : all) {
      if (e.path == issue.path && e.code == issue.code) expected.push_back(e);
    }
  }
  // A shortfall here means that a finding was not reported. An unforeseen one adds nothing to the
  // list and is left for the full comparison below.
  ASSERT_EQ(expected.size(), all.size());
  expect_issues(issues, expected, "keep all");

  // Without keep-all only the errors remain, and the unknown spring key is not looked for.
  const BundleParseResult errors = parse_bundle(files, false);
  std::vector<ExpectedIssue> errors_expected;
  // Built from the reordered list, so the order carries over. The two warnings and "wobble" fall
  // away, which leaves the drag setting, the locator "bad" and the spring of bone b.
  for (const ExpectedIssue& e : expected) {
    if (e.level == Severity::error && e.code != IssueCode::unknown_key)
      errors_expected.push_back(e);
  }
  expect_issues(issues_of(errors), errors_expected, "errors only");
}

// The three bytes EF BB BF are the UTF-8 byte order mark. They must be skipped before the JSON is
// read, or the file would fail at its first character.
TEST(GeometrySection, AcceptsAByteOrderMark) {
  const BundleParseResult result =
      parse_bundle({{"manifest.json", manifest("item", R"("geometry":"cape")")},
                    {kFile, "\xEF\xBB\xBF" + geometry(R"({"name":"a"})")}},
                   true);
  // Full asset status also shows that the mark leaves no error behind.
  ASSERT_EQ(asset_status(result), AssetStatus::asset);
  EXPECT_EQ(bundle_of(result)->model->bones.size(), 1u);
}

// A converted legacy bundle names its geometry file directly; the manifest's member is ignored.
TEST(GeometrySection, ReadsTheGeometryALegacySourceNames) {
  const std::string text = geometry(R"({"name":"a"})", "geometry.legacy");
  // A "geometry" of 5 is an error in an ordinary bundle, as the first test shows. Here neither run
  // reports it, which proves that the member is not consulted.
  const std::vector<std::uint8_t> archive = testing::zip_of(
      {{"manifest.json", manifest("item", R"("geometry":5)")}, {"Model.GEO.json", text}});
  for (const bool names_file : {true, false}) {
    LegacySource legacy;
    // The name is given in the archive's own mixed case and lies outside models/, so no id could
    // have led to it.
    if (names_file) legacy.geometry_file = "Model.GEO.json";
    const BundleParseResult result =
        load_manifest_asset(testing::open_manifest(archive, true), &legacy, 1);
    if (names_file) {
      ASSERT_EQ(asset_status(result), AssetStatus::asset);
      EXPECT_EQ(bundle_of(result)->model->identifier, "geometry.legacy");
    } else {
      // With a legacy source that names no file, the loader does not fall back to the manifest.
      // The model file is then a leftover, reported as a warning, and the missing model is an
      // error.
      expect_issues(
          issues_of(result),
          {{IssueCode::unreferenced_file, kWarning, "Model.GEO.json", {{"file", "Model.GEO.json"}}},
           {IssueCode::geometry_missing, kError, "manifest.json#geometry"}},
          "no legacy geometry");
    }
  }
}

TEST(GeometryErrorText, JoinsCyclicBoneNames) {
  // The same text appears as the error detail of the "cycle" case above, so a change of wording
  // must be made in both places.
  EXPECT_EQ(format_geometry_error(cyclic_bones_error({"a", "b"})),
            "cyclic or self-parented bones: a, b");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
