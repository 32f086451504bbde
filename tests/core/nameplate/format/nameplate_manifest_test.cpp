/*
 * Reads whole bundles, zipped in memory, through read_nameplate_manifest and checks the issues,
 * the built bundle and what stays in the load context. NameplateRead does the opening and reading
 * in its constructor, so a test only inspects the result. A bundle is built only if no unexcused
 * error was found; when it is, the context's lists move into it, so checks on a built bundle look
 * at the bundle and checks on a refused one look at the context. Closing the load takes the
 * container away and therefore comes last.
 */
#include "nameplate/format/nameplate_manifest.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "container/bundle_files.hpp"
#include "core/nameplate/format/nameplate_bundle_fixture.hpp"
#include "issues/issue_list.hpp"
#include "nameplate/format/load_context.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;
using testing::kOneSlotPalettes;
using testing::NameplateRead;
using Files = std::vector<std::pair<std::string, std::string>>;

// A fragment without braces, to which cases append further members beginning with a comma.
const std::string kTiming = R"("fps":12,"loop":60)";
// Needed by nearly every case: without palettes.json the reader stops with missing_file before it
// collects the layer entries.
const Files kPalettes = {{"palettes.json", kOneSlotPalettes}};

// `count` params p0, p1, ..., each the bare number 1.
std::string many_params(int count) {
  // With a count of 2 this gives "params":{"p0":1,"p1":1}; the first entry goes without the
  // leading comma.
  std::string params;
  for (int i = 0; i < count; ++i) params += (i ? ",\"p" : "\"p") + std::to_string(i) + "\":1";
  return R"("params":{)" + params + "}";
}

// Raised beside the issue about flags.json itself, both when that file lists no flags and when it
// is not an object.
const ExpectedIssue kUnknownFlag{
    IssueCode::flags, kError, "manifest.json#variants.red.flag", {{"flag", "x"}}};

struct ManifestCase {
  const char* what;
  std::string members;
  Files files;
  // Holds for both report modes, so a case here must not cause advice or unknown keys, which only
  // a full report records.
  std::vector<ExpectedIssue> issues;
  bool built;
  // Does nothing by default. In a case with built false the bundle is null, so its check may only
  // use the context.
  std::function<void(const NameplateRead&)> check = [](const NameplateRead&) {};
};

// The cases also show that reading goes on after most errors, so one run can report several
// problems, and that a value which is refused can still leave a trace in the context.
TEST(ReadNameplateManifest, SettingsParamsLayersAndFilesInBothReportModes) {
  const std::vector<ManifestCase> cases = {
      {"a plain bundle",
       kTiming,
       kPalettes,
       {},
       true,
       [](const NameplateRead& read) {
         EXPECT_EQ(read.bundle->fps, 12);
         EXPECT_EQ(read.bundle->loop_frames, 60);
         EXPECT_EQ(read.bundle->phase, PlatePhase::global);
         EXPECT_EQ(read.bundle->id, "plate");
         EXPECT_EQ(read.bundle->identity, nameplate_identity("plate"));
         EXPECT_TRUE(read.bundle->layers.empty());
         // The base for a bundle without layers; each layer entry would add at least 2.
         EXPECT_EQ(read.bundle->max_out_words, 6620u);
         EXPECT_EQ(read.bundle->palettes.slots.size(), 1u);
         // The manifest names no variants, yet the bundle still has one.
         EXPECT_EQ(read.bundle->variants.size(), 1u);
         EXPECT_EQ(read.bundle->required, std::vector<std::string>{"nameplate"});
       }},
      {"no fps",
       R"("loop":60)",
       kPalettes,
       {{IssueCode::manifest, kError, "manifest.json#fps"}},
       false,
       [](const NameplateRead& read) { EXPECT_EQ(read.context.fps, 1); }},
      {"no loop",
       R"("fps":12)",
       kPalettes,
       {{IssueCode::manifest, kError, "manifest.json#loop"}},
       false,
       [](const NameplateRead& read) { EXPECT_EQ(read.context.loop_frames, 1); }},
      {"fps 30",
       R"("fps":30,"loop":60)",
       kPalettes,
       {{IssueCode::manifest,
         kError,
         "manifest.json#fps",
         {},
         {{"min", 1}, {"max", 24}, {"value", 30}}}},
       false,
       [](const NameplateRead& read) { EXPECT_EQ(read.context.fps, 1); }},
      {"per_player",
       kTiming + R"(,"phase":"per_player")",
       kPalettes,
       {},
       true,
       [](const NameplateRead& read) { EXPECT_EQ(read.bundle->phase, PlatePhase::per_player); }},
      {"PER_PLAYER",
       kTiming + R"(,"phase":"PER_PLAYER")",
       kPalettes,
       {{IssueCode::manifest, kError, "manifest.json#phase", {{"value", "PER_PLAYER"}}}},
       false},
      {"phase 1",
       kTiming + R"(,"phase":1)",
       kPalettes,
       {{IssueCode::manifest, kError, "manifest.json#phase"}},
       false},
      {"ownsBackground not a bool",
       kTiming + R"(,"ownsBackground":1)",
       kPalettes,
       {{IssueCode::manifest, kError, "manifest.json#ownsBackground"}},
       false},
      {"a bare number param",
       kTiming + R"(,"params":{"speed":2})",
       kPalettes,
       {},
       true,
       [](const NameplateRead& read) {
         // A bare number serves as value, minimum and maximum at once, so 2 becomes 2, 2, 2.
         EXPECT_EQ(read.bundle->params, (std::vector<NameplateParam>{{"speed", 2, 2, 2}}));
       }},
      {"a param above its max",
       kTiming + R"(,"params":{"speed":{"value":5,"max":3}})",
       kPalettes,
       {{IssueCode::manifest,
         kError,
         "manifest.json#params.speed",
         {},
         {{"value", 5}, {"min", 5}, {"max", 3}}}},
       false,
       [](const NameplateRead& read) {
         // The minimum is left out and falls back to the value, 5, which lies above the maximum of
         // 3. The param is reported but stays in the list with these bounds.
         EXPECT_EQ(read.context.params, (std::vector<NameplateParam>{{"speed", 5, 5, 3}}));
       }},
      {"a param without a value",
       kTiming + R"(,"params":{"speed":{"min":1}})",
       kPalettes,
       {{IssueCode::manifest, kError, "manifest.json#params.speed.value"}},
       false,
       [](const NameplateRead& read) { EXPECT_TRUE(read.context.params.empty()); }},
      {"a text param",
       kTiming + R"(,"params":{"speed":"fast"})",
       kPalettes,
       {{IssueCode::manifest, kError, "manifest.json#params.speed"}},
       false},
      {"params not an object",
       kTiming + R"(,"params":[1])",
       kPalettes,
       {{IssueCode::manifest, kError, "manifest.json#params"}},
       false},
      {"64 params",
       kTiming + "," + many_params(64),
       kPalettes,
       {},
       true,
       [](const NameplateRead& read) { EXPECT_EQ(read.bundle->params.size(), 64u); }},
      {"65 params",
       kTiming + "," + many_params(65),
       kPalettes,
       {{IssueCode::manifest, kError, "manifest.json#params", {}, {{"count", 65}, {"limit", 64}}}},
       false,
       [](const NameplateRead& read) { EXPECT_EQ(read.context.params.size(), 65u); }},
      {"a capitalised param",
       kTiming + R"(,"params":{"Speed":1,"slow":0})",
       kPalettes,
       {{IssueCode::id_invalid, kError, "manifest.json#params.Speed", {{"id", "Speed"}}}},
       false,
       [](const NameplateRead& read) {
         // The param with the bad id is dropped, unlike one with bad bounds, and the reader goes
         // on to the next.
         EXPECT_EQ(read.context.params, (std::vector<NameplateParam>{{"slow", 0, 0, 0}}));
       }},
      {"text not an object",
       kTiming + R"(,"text":"owned")",
       kPalettes,
       {{IssueCode::text, kError, "manifest.json#text"}},
       false},
      {"badge not an object",
       kTiming + R"(,"badge":[])",
       kPalettes,
       {{IssueCode::badge, kError, "manifest.json#badge"}},
       false},
      {"an unneeded flags.json",
       kTiming,
       {kPalettes[0], {"flags.json", R"({"flags":[]})"}},
       {},
       true,
       [](const NameplateRead& read) { EXPECT_FALSE(read.context.flags_file_read); }},
      {"a variant naming a flag reads flags.json",
       kTiming + R"(,"variants":{"red":{"flag":"x"}})",
       {kPalettes[0], {"flags.json", R"({"flags":[]})"}},
       {{IssueCode::flags, kError, "flags.json#flags", {}, {{"count", 0}, {"limit", 16}}},
        kUnknownFlag},
       false,
       [](const NameplateRead& read) { EXPECT_TRUE(read.context.flags_file_read); }},
      {"flags.json not an object",
       kTiming + R"(,"variants":{"red":{"flag":"x"}})",
       {kPalettes[0], {"flags.json", "[]"}},
       {{IssueCode::flags, kError, "flags.json"}, kUnknownFlag},
       false},
      {"no palettes.json stops at once",
       kTiming + R"(,"layers":[{"id":"a"}])",
       {},
       {{IssueCode::missing_file, kError, "manifest.json", {{"file", "palettes.json"}}}},
       false,
       [](const NameplateRead& read) { EXPECT_TRUE(read.context.layer_entries.empty()); }},
  };
  for (const bool keep_all : {false, true}) {
    for (const ManifestCase& c : cases) {
      const std::string what = std::string(c.what) + (keep_all ? " (keep all)" : "");
      NameplateRead read(c.members, c.files, keep_all);
      testing::expect_issues(read.context.report().issues(), c.issues, what);
      EXPECT_EQ(read.bundle != nullptr, c.built) << what;
      // Skips the check when a bundle was expected but not built: the failure is already recorded
      // above, and the check would dereference null.
      if (read.bundle || !c.built) c.check(read);
    }
  }
}

// Unknown keys carry the level error like the rest, so this guards the rule that the level alone
// does not refuse a bundle. Both the top level and the inside of a param are covered.
TEST(ReadNameplateManifest, UnknownKeysAreReportedOnlyWhenKeepingAllAndNeverRefuse) {
  for (const bool keep_all : {false, true}) {
    NameplateRead read(kTiming + R"(,"shape":1,"params":{"a":{"value":1,"step":2}})", kPalettes,
                       keep_all);
    std::vector<ExpectedIssue> expected;
    if (keep_all) {
      expected = {
          {IssueCode::unknown_key, kError, "manifest.json#shape", {{"key", "shape"}}},
          {IssueCode::unknown_key, kError, "manifest.json#params.a.step", {{"key", "step"}}}};
    }
    testing::expect_issues(read.context.report().issues(), expected, keep_all ? "all" : "errors");
    EXPECT_TRUE(read.bundle) << keep_all;
  }
}

// A small file can raise an issue per array element; past the bound the report only counts them,
// and the bundle is refused all the same.
TEST(ReadNameplateManifest, IssuesPastTheBoundAreCountedAndStillRefuse) {
  // More than the report's bound, while the text of about 140 KB stays below the fixture's limit
  // of 1 MiB unpacked.
  constexpr std::size_t kElements = 70000;  // each a number where a sprite name belongs
  std::string layer = R"({"kind":"emitter","sprites":[0)";
  // Starts at 1 because the opening text already holds the first 0.
  for (std::size_t i = 1; i < kElements; ++i) layer += ",0";
  const Files files = {kPalettes[0], {"layers/e.json", layer + "]}"}};
  for (const bool keep_all : {false, true}) {
    NameplateRead read(kTiming + R"(,"layers":[{"id":"e"}])", files, keep_all);
    EXPECT_FALSE(read.bundle) << keep_all;
    // The context refers to this container, so it must not be used after the move.
    const IssueList issues = close_load_context(std::move(read.container));
    ASSERT_EQ(issues.kept.size(), kMaxKeptIssues) << keep_all;
    EXPECT_EQ(issues.kept.front().path, "layers/e.json#sprites") << keep_all;  // the pool size
    // The pool size issue takes the first place, so elements 0 to 65534 fill the other 65535 and
    // the list ends at 65536.
    EXPECT_EQ(issues.kept.back().path, "layers/e.json#sprites[65534]") << keep_all;
    // The pool's size, then one for each element; a full report adds the excused finding that
    // the manifest does not require "nameplate_particles".
    const std::size_t excused = keep_all ? 1 : 0;
    // With 65536 kept, a plain report leaves out 1 + 70000 - 65536 = 4465 errors and a full one
    // 4466.
    EXPECT_EQ(issues.left_out, (SeverityCounts{.errors = 1 + kElements - kMaxKeptIssues + excused}))
        << keep_all;
  }
}

// While reading, the file causes no issue, since it is simply not opened; only the close can tell
// that nothing asked for it.
TEST(ReadNameplateManifest, AnUnneededFlagsFileIsReportedUnreferencedAtTheClose) {
  NameplateRead read(kTiming, {kPalettes[0], {"flags.json", R"({"flags":[]})"}}, true);
  ASSERT_TRUE(read.bundle);
  const std::vector<Issue> issues = close_load_context(std::move(read.container)).kept;
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].code, IssueCode::unreferenced_file);
}

// The lists are moved, not copied, so once a bundle is built its context can no longer serve to
// read or compile anything more.
TEST(ReadNameplateManifest, TheBundleTakesTheListsAndLeavesTheContextEmpty) {
  const Files files = {kPalettes[0],
                       {"layers/plate.json", R"({"kind":"body","fill":{"color":"primary"}})"}};
  NameplateRead read(kTiming + R"(,"params":{"speed":2},"layers":[{"id":"plate"}])", files, true);
  // The layer's fill names the slot "primary" from the shared palettes, which is why it reads
  // without an issue.
  testing::expect_issues(read.context.report().issues(), {}, "a body layer");
  ASSERT_TRUE(read.bundle);
  EXPECT_EQ(read.bundle->layers.size(), 1u);
  EXPECT_EQ(read.bundle->layers[0].id, "plate");
  EXPECT_EQ(read.bundle->params.size(), 1u);
  EXPECT_EQ(read.bundle->record_counts.flag_bits, 1u);
  // The base of 6620 plus 2 for the one layer entry; a body layer adds no material words.
  EXPECT_EQ(read.bundle->max_out_words, 6622u);
  EXPECT_TRUE(read.context.params.empty());
  EXPECT_TRUE(read.context.layers.empty());
  EXPECT_TRUE(read.context.reader.palettes.slots.empty());
  EXPECT_TRUE(read.context.reader.capabilities.empty());
  // The name table is given up as well, so not even the query names are left in the context.
  EXPECT_EQ(read.context.names().count(MolangNameTable::kQueries), 0u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
