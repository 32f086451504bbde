/*
 * Exercises the helpers that look up members of a parsed JSON object and record what is wrong in
 * an IssueReport. Each test parses a literal text, keeps the document in a local while values
 * taken from it are in use, and compares the recorded issues in order. The path of an issue is the
 * file name, then "#", then the location and key joined by a dot, or the key alone when the
 * location is empty.
 */
#include "json/json_members.hpp"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/json_reader.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// The text must be valid JSON, because the optional document is dereferenced without a check.
JsonDocument parse(std::string_view text) {
  return std::move(*parse_json(text).document);
}

std::vector<std::string> paths(const IssueReport& report) {
  std::vector<std::string> out;
  for (const Issue& issue : report.issues()) out.push_back(issue.path);
  return out;
}

TEST(CheckUnknownKeys, OnlyInFullReportModeAndInMemberOrder) {
  const JsonDocument doc =
      parse(R"({"format":1,"extra":true,"kind":"item","z\tz":0,"id":"x","Kind":2})");
  // "Kind" differs from the allowed "kind" only in case and is still expected as unknown, so keys
  // are matched case-sensitively.
  const std::array<std::string_view, 3> allowed = {"format", "kind", "id"};

  IssueReport quiet(false);
  check_unknown_keys(quiet, "manifest.json", "", doc.root(), allowed);
  EXPECT_TRUE(quiet.issues().empty());

  IssueReport full(true);
  check_unknown_keys(full, "manifest.json", "", doc.root(), allowed);
  // The detail is sanitised, the path is not.
  testing::expect_issues(
      full.issues(),
      {{IssueCode::unknown_key, testing::kError, "manifest.json#extra", {{"key", "extra"}}},
       {IssueCode::unknown_key, testing::kError, "manifest.json#z\tz", {{"key", "z?z"}}},
       {IssueCode::unknown_key, testing::kError, "manifest.json#Kind", {{"key", "Kind"}}}},
      "full");

  // The longer allowed list leaves a single unknown key, which isolates how the location prefix is
  // joined to it.
  IssueReport nested(true);
  check_unknown_keys(nested, "manifest.json", "item.attach", doc.root(),
                     {"format", "kind", "id", "extra", "Kind"});
  EXPECT_EQ(paths(nested), (std::vector<std::string>{"manifest.json#item.attach.z\tz"}));

  // "format" holds the number 1, so there are no members to check, even against an empty allowed
  // list.
  IssueReport not_object(true);
  check_unknown_keys(not_object, "a.json", "", doc.root().find("format").value(), {});
  EXPECT_TRUE(not_object.issues().empty());
}

TEST(MemberGetters, AbsentIsSilentWrongTypeIsTheCallersError) {
  const JsonDocument doc =
      parse(R"({"name":"Ember","none":null,"flag":true,"off":false,"num":1,"text":"true"})");
  const IssueLocation item{"manifest.json", "item"};
  IssueReport report(false);

  EXPECT_EQ(get_string_member(report, doc.root(), "name", item, IssueCode::manifest), "Ember");
  EXPECT_EQ(get_string_member(report, doc.root(), "absent", item, IssueCode::manifest),
            std::nullopt);
  EXPECT_TRUE(report.issues().empty());
  // An explicit null counts as present with the wrong type, unlike an absent key. Each failing
  // call passes its own issue code, so the final list shows which call recorded which entry.
  EXPECT_EQ(get_string_member(report, doc.root(), "none", item, IssueCode::id_invalid),
            std::nullopt);
  EXPECT_EQ(get_string_member(report, doc.root(), "flag", item, IssueCode::kind_unknown),
            std::nullopt);

  // For members that hold a boolean, the fallback is the opposite of the stored value, so
  // returning the fallback by mistake would show.
  EXPECT_TRUE(get_bool_member(report, doc.root(), "flag", item, IssueCode::manifest, false));
  EXPECT_FALSE(get_bool_member(report, doc.root(), "off", item, IssueCode::manifest, true));
  EXPECT_TRUE(get_bool_member(report, doc.root(), "absent", item, IssueCode::manifest, true));
  // A wrong type records an issue and yields the fallback. The string "true" gives false here, so
  // texts are not converted.
  EXPECT_TRUE(get_bool_member(report, doc.root(), "num", item, IssueCode::layer, true));
  EXPECT_FALSE(get_bool_member(report, doc.root(), "text", item, IssueCode::layers, false));

  testing::expect_issues(report.issues(),
                         {{IssueCode::id_invalid, testing::kError, "manifest.json#item.none"},
                          {IssueCode::kind_unknown, testing::kError, "manifest.json#item.flag"},
                          {IssueCode::layer, testing::kError, "manifest.json#item.num"},
                          {IssueCode::layers, testing::kError, "manifest.json#item.text"}},
                         "wrong types");

  // At the root of a file the path is file#key; a non-object has no members at all.
  IssueReport root(false);
  EXPECT_EQ(get_string_member(root, doc.root(), "num", IssueLocation{"manifest.json", ""},
                              IssueCode::format_invalid),
            std::nullopt);
  EXPECT_EQ(paths(root), (std::vector<std::string>{"manifest.json#num"}));
  // "name" is a string and has no members, so this counts as absent and the issue count stays at
  // one.
  EXPECT_EQ(get_string_member(root, *doc.root().find("name"), "name", item, IssueCode::manifest),
            std::nullopt);
  EXPECT_EQ(root.issues().size(), 1u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
