/*
 * Reads a manifest's groups over three fixed layers and checks the groups kept, their ids and the
 * issues. GroupsRead runs read_layer_entries before read_layer_groups on one context, because
 * members are stored as layer positions and group ids must not repeat a layer id. A table of cases
 * runs in both report modes; the two tests after it cover unknown keys, which depend on the mode,
 * and the highest position a parent can have. Bad members and parents are dropped from a group
 * that is itself kept, while a bad id drops the whole group.
 */
#include "nameplate/format/layer_groups.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "nameplate/format/layer_entries.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;
using testing::NameplateContextFixture;
using testing::parse_document;

// The groups of `groups` (the JSON of the manifest's "groups") over the layers glow, plate and
// star, in either report mode.
struct GroupsRead {
  // `groups` is pasted in as raw JSON and not wrapped in a list, so a case can also pass something
  // that is no list.
  GroupsRead(bool keep_all, const std::string& groups) : fixture(keep_all) {
    const JsonDocument manifest = parse_document(
        R"({"layers":[{"id":"glow"},{"id":"plate"},{"id":"star"}],"groups":)" + groups + "}");
    read_layer_entries(fixture.context, manifest.root());
    read_layer_groups(fixture.context, manifest.root());
  }
  const std::vector<NameplateGroup>& groups() { return fixture.context.groups; }
  NameplateContextFixture fixture;
};

// An expected group is written as id, layer positions, breakpoints and parent position. {"front",
// {2, 0}, {{40}}, 1} holds star and glow in the order listed, a breakpoint at 40 and the second
// group as its parent.
struct GroupCase {
  const char* what;
  std::string groups;
  std::vector<NameplateGroup> expected;
  std::vector<ExpectedIssue> issues;
};

// Two kinds of position meet in these cases. Issue paths count entries of the JSON list, while a
// stored parent counts the groups kept. With a repeated `a` at entry 1, `b` is entry 2 in the file
// but group 1 in the result, and its parent is 0.
TEST(ReadLayerGroups, KeepsValidGroupsAndReportsEachBadOne) {
  // Parents are looked up after the whole list is read, so a group can name a later one, and a
  // parent that is no text is reported before an unknown name in an earlier group. A cycle is cut
  // at its lowest position: in x -> c -> d -> e -> c, `c` at 1 loses its parent, while x, d and e
  // keep theirs, because x leads into the cycle without being part of it.
  const std::vector<GroupCase> cases = {
      {"members, breakpoints and a later parent",
       R"([{"id":"front","layers":["star","glow"],"parent":"all","breakpoints":[{"min":40}]},
           {"id":"all"}])",
       {{"front", {2, 0}, {{40}}, 1}, {"all"}},
       {}},
      {"a layer in two groups stays in the first",
       R"([{"id":"a","layers":["glow"]},{"id":"b","layers":["plate","glow"]}])",
       {{"a", {0}}, {"b", {1}}},
       {{IssueCode::group, kError, "manifest.json#groups[1].layers[1]", {{"group", "a"}}}}},
      {"a layer twice in one group",
       R"([{"id":"a","layers":["glow","glow"]}])",
       {{"a", {0}}},
       {{IssueCode::group, kError, "manifest.json#groups[0].layers[1]", {{"group", "a"}}}}},
      {"a group named like a layer is skipped",
       R"([{"id":"glow"},{"id":"a","layers":["glow"]}])",
       {{"a", {0}}},
       {{IssueCode::group, kError, "manifest.json#groups[0].id", {{"id", "glow"}}}}},
      {"a repeated group id is skipped and later positions shift",
       R"([{"id":"a"},{"id":"a","layers":["glow"]},{"id":"b","parent":"a"}])",
       {{"a"}, {"b", {}, {}, 0}},
       {{IssueCode::group, kError, "manifest.json#groups[1].id", {{"id", "a"}}}}},
      {"ids that are no ids",
       R"([{"id":"Front"},{"layers":[]},{"id":7},"x"])",
       {},
       {{IssueCode::id_invalid, kError, "manifest.json#groups[0].id", {{"id", "Front"}}},
        {IssueCode::id_invalid, kError, "manifest.json#groups[1].id", {{"id", ""}}},
        {IssueCode::id_invalid, kError, "manifest.json#groups[2].id", {{"id", ""}}},
        {IssueCode::group, kError, "manifest.json#groups[3]"}}},
      {"members that name no layer, and layers that are no list",
       R"([{"id":"a","layers":["ghost",3,"plate"]},{"id":"b","layers":"star"}])",
       {{"a", {1}}, {"b"}},
       {{IssueCode::group, kError, "manifest.json#groups[0].layers[0]"},
        {IssueCode::group, kError, "manifest.json#groups[0].layers[1]"},
        {IssueCode::group, kError, "manifest.json#groups[1].layers"}}},
      {"a -> b -> a: a loses its parent, b keeps a",
       R"([{"id":"a","parent":"b"},{"id":"b","parent":"a"}])",
       {{"a"}, {"b", {}, {}, 0}},
       {{IssueCode::group, kError, "manifest.json#groups[0].parent"}}},
      {"the first group of a cycle loses its parent, wherever the walk enters it",
       R"([{"id":"x","parent":"c"},{"id":"c","parent":"d"},{"id":"d","parent":"e"},
           {"id":"e","parent":"c"},{"id":"f","parent":"f"}])",
       {{"x", {}, {}, 1}, {"c"}, {"d", {}, {}, 3}, {"e", {}, {}, 1}, {"f"}},
       {{IssueCode::group, kError, "manifest.json#groups[1].parent"},
        {IssueCode::group, kError, "manifest.json#groups[4].parent"}}},
      {"a walk that enters a cycle past its first group still cuts the first",
       R"([{"id":"x","parent":"b"},{"id":"a","parent":"b"},{"id":"b","parent":"a"}])",
       {{"x", {}, {}, 2}, {"a"}, {"b", {}, {}, 1}},
       {{IssueCode::group, kError, "manifest.json#groups[1].parent"}}},
      {"a self-parent",
       R"([{"id":"a","parent":"a"}])",
       {{"a"}},
       {{IssueCode::group, kError, "manifest.json#groups[0].parent"}}},
      {"an unknown parent, and one that is no text",
       R"([{"id":"a","parent":"ghost"},{"id":"b","parent":1}])",
       {{"a"}, {"b"}},
       {{IssueCode::group, kError, "manifest.json#groups[1].parent"},
        {IssueCode::group, kError, "manifest.json#groups[0].parent", {{"group", "ghost"}}}}},
      {"groups that are no list",
       R"({"a":{}})",
       {},
       {{IssueCode::group, kError, "manifest.json#groups"}}},
  };
  // The cases hold no unknown keys, so both modes must give the same groups and the same issues.
  for (const bool keep_all : {false, true}) {
    for (const GroupCase& c : cases) {
      // A new context for each run keeps groups and issues of one case out of the next.
      GroupsRead read(keep_all, c.groups);
      const std::string what = std::string(c.what) + (keep_all ? " (all)" : "");
      EXPECT_EQ(read.groups(), c.expected) << what;
      std::vector<std::string> ids;
      for (const NameplateGroup& group : c.expected) ids.push_back(group.id);
      // The id list must match the groups position by position, as a parent is stored as such a
      // position; a skipped group may appear in neither.
      EXPECT_EQ(read.fixture.context.group_ids, ids) << what;
      testing::expect_issues(read.fixture.context.report().issues(), c.issues, what);
    }
  }
}

TEST(ReadLayerGroups, ReportsUnknownKeysOnlyWhenAllIssuesAreKept) {
  for (const bool keep_all : {false, true}) {
    GroupsRead read(keep_all, R"([{"id":"a","colour":1}])");
    // An unknown key never costs the group; the mode decides just whether the key is reported.
    EXPECT_EQ(read.groups().size(), 1u);
    EXPECT_EQ(read.fixture.context.report().issues().size(), keep_all ? 1u : 0u);
  }
}

TEST(ReadLayerGroups, CutsACycleThroughEveryGroupAndRefusesAParentPastAByte) {
  // g0 -> g1 -> ... -> g255 -> g0, then g256, which names itself but cannot be a parent: an
  // over-limit finding with its position, not an unknown group.
  constexpr int kCycle = 256;
  std::string groups = "[";
  for (int i = 0; i < kCycle; ++i) {
    // The remainder closes the ring: for i = 255, (255 + 1) % 256 = 0, so g255 names g0. Each
    // entry ends in a comma because g256 is appended after the loop.
    groups += R"({"id":"g)" + std::to_string(i) + R"(","parent":"g)" +
              std::to_string((i + 1) % kCycle) + R"("},)";
  }
  GroupsRead read(false, groups + R"({"id":"g256","parent":"g256"}])");
  // All 257 groups are kept, since a refused parent doesn't remove its group.
  ASSERT_EQ(read.groups().size(), static_cast<std::size_t>(kCycle + 1));
  EXPECT_FALSE(read.groups()[0].parent);
  // A parent is stored in a std::uint8_t, so 255 is the last position that fits. g254 uses it,
  // while g256 would need 256.
  EXPECT_EQ(read.groups()[254].parent, std::optional<std::uint8_t>(255));
  EXPECT_EQ(read.groups()[255].parent, std::optional<std::uint8_t>(0));
  EXPECT_FALSE(read.groups()[256].parent);
  // The limit is reported before the cycle, because cycles are cut once parents have been looked
  // up. g256 has no parent by then, so it isn't reported a second time as its own parent.
  testing::expect_issues(read.fixture.context.report().issues(),
                         {{IssueCode::group,
                           kError,
                           "manifest.json#groups[256].parent",
                           {{"group", "g256"}},
                           {{"position", 256}, {"limit", 255}}},
                          {IssueCode::group, kError, "manifest.json#groups[0].parent"}},
                         "");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
