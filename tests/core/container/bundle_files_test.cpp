/*
 * Checks how files are read out of an opened bundle: which names are refused, which size limits
 * apply, how reads are charged to the unpacking budget and which issues are left at the close.
 * Each test builds a ZIP archive in memory, opens it through the OpenBundle fixture, reads by name
 * and compares the reported issues. The container carries the state between reads: the bytes used,
 * whether the budget has run out and which files were asked for. Because of this the order of
 * reads matters in the budget tests, and closing comes after the last read, as it reports the
 * files that were never requested.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "container/bundle_files.hpp"
#include "container/container_open.hpp"
#include "core/container/test_support.hpp"
#include "core/container/zip_builder.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::build_zip;
using testing::Bytes;
using testing::bytes_of;
using testing::expect_issues;
using testing::ExpectedIssue;
using testing::kError;
using testing::kWarning;
using testing::text_of;
using testing::ZipArchiveSpec;
using testing::ZipEntrySpec;

const std::vector<std::string> kNoCapabilities;

// The manifest.json of every OpenBundle; its size is charged to the budget at the open.
std::string manifest_text(std::string_view kind) {
  // The key "geometryy" is misspelled on purpose, as the manifest key test expects it to be
  // reported. The length of the text depends on the kind, so the budget test calls this function
  // again for the size instead of using a fixed number.
  return "{\"format\":1,\"kind\":\"" + std::string(kind) +
         "\",\"id\":\"wing\",\"geometryy\":\"x\",\"textures\":[]}";
}

// An open bundle over archive bytes that the fixture keeps alive.
class OpenBundle {
 public:
  // The manifest is put in front of the given files. The archive is stored in the member before it
  // is opened, because the container goes on reading from those bytes. If the open fails, the test
  // is marked as failed and container_ stays empty, so the other methods need a bundle that did
  // open.
  OpenBundle(std::string_view kind, std::vector<ZipEntrySpec> files, bool keep_all = true) {
    ZipArchiveSpec spec;
    spec.entries.push_back({.name = "manifest.json", .data = manifest_text(kind)});
    for (auto& file : files) spec.entries.push_back(std::move(file));
    archive_ = build_zip(spec);
    const ContainerOptions options{std::nullopt, 8u << 20,        16u << 20,
                                   64,           kNoCapabilities, keep_all};
    OpenedContainer opened = open_container_bytes(archive_, options);
    if (!std::holds_alternative<WithManifest>(opened)) {
      ADD_FAILURE() << "the bundle did not open (alternative " << opened.index() << ")";
      return;
    }
    container_.emplace(std::move(std::get<WithManifest>(opened).container));
  }

  ManifestContainer& container() { return *container_; }
  // Moves the container out and returns the issues kept, including those added by the close
  // itself. It has to be the last use of the fixture in a test.
  std::vector<Issue> close() { return close_load_context(std::move(*container_)).kept; }

  std::optional<Bytes> read(std::string_view name, bool is_json = false) {
    // The place given here is where bad_path and missing_file are reported. Size and checksum
    // issues name the file itself instead, which is why the expected lists mix both.
    return read_bundle_file(*container_, name, "manifest.json#files.0", is_json);
  }

 private:
  Bytes archive_;
  std::optional<ManifestContainer> container_;
};

TEST(BundleFiles, BadNamesAreToldFromMissingFiles) {
  OpenBundle bundle("item", {{.name = "models/", .data = "", .method = 0},
                             {.name = "models/a.geo.json", .data = "{}"},
                             {.name = "./textures/a.png", .data = "png"}});
  struct Case {
    std::string name;
    IssueCode code;
  };
  // Names are compared exactly, with no clean-up: "models" is missing although "models/" is
  // stored, and "textures/a.png" does not find "./textures/a.png". The bytes C2 85 encode a
  // control character and make the path bad, while C2 A0 is a no-break space, a legal character,
  // so that file is merely missing.
  const std::vector<Case> cases = {
      {"models/./a.geo.json", IssueCode::bad_path},
      {"models//a.geo.json", IssueCode::bad_path},
      {"/models/a.geo.json", IssueCode::bad_path},
      {"models\\a.geo.json", IssueCode::bad_path},
      {"c:models/a.geo.json", IssueCode::bad_path},
      {"../a.geo.json", IssueCode::bad_path},
      {"models/", IssueCode::bad_path},
      {"", IssueCode::bad_path},
      {"a\x01.png", IssueCode::bad_path},
      {"a\x7F.png", IssueCode::bad_path},
      {"a\xC2\x85.png", IssueCode::bad_path},
      {"models", IssueCode::missing_file},
      {"textures/a.png", IssueCode::missing_file},
      {"Models/a.geo.json", IssueCode::missing_file},
      {"a\xC2\xA0.png", IssueCode::missing_file},
  };
  for (const Case& c : cases) {
    auto& report = bundle.container().report;
    // The report grows over the whole loop, so each case checks that exactly one issue was added
    // and looks only at the last one.
    const std::size_t before = report.issues().size();
    EXPECT_FALSE(bundle.read(c.name)) << c.name;
    ASSERT_EQ(report.issues().size(), before + 1) << c.name;
    testing::expect_issue(
        report.issues().back(),
        {c.code, kError, "manifest.json#files.0", {{"file", sanitize_text(c.name)}}}, c.name);
  }
  EXPECT_EQ(text_of(*bundle.read("models/a.geo.json", true)), "{}");
}

TEST(BundleFiles, PerFileAndJsonLimitsLeaveTheBudgetAlone) {
  // One byte over the JSON limit of 262144. The file is refused before it is charged, so the
  // budget stays unchanged and a later read still works.
  const std::string big_json(262145, ' ');
  OpenBundle item("item", {{.name = "big.json", .data = big_json}, {.name = "a.png", .data = "x"}});
  ManifestContainer& container = item.container();
  const std::uint64_t used = container.read_state.unpacked_used();
  EXPECT_FALSE(item.read("big.json", true));
  EXPECT_EQ(container.read_state.unpacked_used(), used);
  EXPECT_FALSE(container.read_state.budget_exhausted());
  EXPECT_TRUE(item.read("a.png"));
  // The same file is no JSON file to another reader.
  EXPECT_EQ(item.read("big.json")->size(), big_json.size());
  expect_issues(item.close(),
                {{IssueCode::json_too_large, kError, "big.json", {}, {{"limit", 262144}}}}, "item");

  // The two sizes sit on either side of the nameplate's limit for one file: 1048577 bytes are
  // refused and exactly 1048576 are accepted.
  OpenBundle nameplate("nameplate", {{.name = "a.png", .data = std::string(1048577, 'p')},
                                     {.name = "b.png", .data = std::string(1048576, 'p')}});
  EXPECT_FALSE(nameplate.read("a.png"));
  EXPECT_TRUE(nameplate.read("b.png"));
  expect_issues(nameplate.close(),
                {{IssueCode::file_too_large, kError, "a.png", {}, {{"limit", 1048576}}}},
                "nameplate");
}

// Deflated filler entries of at most 1 MiB each (the nameplate per-file limit) that
// together take `bytes` of the budget when read.
std::vector<ZipEntrySpec> filler(std::uint64_t bytes) {
  constexpr std::uint64_t kChunk = 1u << 20;
  static const std::string chunk(kChunk, 'f');
  // Compressed once and shared by all full chunks; only the last, smaller file is built
  // separately. For the item case 16776898 bytes are needed, which gives 15 full chunks and a rest
  // of 1048258.
  static const std::string deflated_chunk = testing::deflate_raw(chunk);
  std::vector<ZipEntrySpec> files;
  for (std::uint64_t left = bytes; left > 0;) {
    ZipEntrySpec file{.name = "fill" + std::to_string(files.size()) + ".bin"};
    if (left >= kChunk) {
      file.data = chunk;
      file.compressed_data = deflated_chunk;
    } else {
      file.data = std::string(left, 'f');
    }
    // The number of bytes left falls by what was really added, so the loop ends at exactly 0 and
    // the sizes sum to the requested total.
    left -= file.data.size();
    files.push_back(std::move(file));
  }
  return files;
}

TEST(BundleFiles, AReadBeyondTheRemainingBudgetEndsAllReading) {
  // Whatever the file's own cap (none, the JSON limit, the nameplate per-file limit), a file
  // larger than what is left of the budget is unpacked_too_large against the kind's whole
  // budget, and from then on existing files read as nothing without an issue.
  struct Case {
    const char* what;
    const char* kind;
    bool is_json;
    double unpacked_limit;
  };
  for (const Case& c : {Case{"item file", "item", false, 16777216},
                        Case{"nameplate file", "nameplate", false, 8388608},
                        Case{"nameplate JSON file", "nameplate", true, 8388608}}) {
    const auto limit = static_cast<std::uint64_t>(c.unpacked_limit);
    // After the filler and small.json, 100 bytes are left.
    std::vector<ZipEntrySpec> files = filler(limit - manifest_text(c.kind).size() - 150 - 100);
    const std::size_t fill_count = files.size();
    // The brackets and spaces make valid JSON of an exact size: 150 bytes here and 200 in
    // large.json. With 100 bytes left after small.json, large.json cannot fit.
    files.push_back({.name = "small.json", .data = "[" + std::string(148, ' ') + "]"});
    files.push_back({.name = "large.json", .data = "[" + std::string(198, ' ') + "]"});
    files.push_back({.name = "later.json", .data = "[]"});
    files.push_back({.name = "never.json", .data = "[]"});
    OpenBundle bundle(c.kind, std::move(files));
    for (std::size_t i = 0; i < fill_count; ++i) {
      // The filler is read as plain files in every case, since a full chunk is larger than the
      // JSON limit of 262144 bytes.
      ASSERT_TRUE(bundle.read("fill" + std::to_string(i) + ".bin")) << c.what << " " << i;
    }
    ASSERT_TRUE(bundle.read("small.json", c.is_json)) << c.what;
    EXPECT_EQ(bundle.container().read_state.unpacked_used(), limit - 100) << c.what;
    // Charged already: 150 bytes read again although only 100 are left.
    EXPECT_TRUE(bundle.read("small.json", c.is_json)) << c.what;

    EXPECT_FALSE(bundle.read("large.json", c.is_json)) << c.what;
    // later.json would fit in what is left, but reading has ended.
    EXPECT_FALSE(bundle.read("later.json", c.is_json)) << c.what;
    // This file was charged before and could be read again a moment ago, but once the budget is
    // exhausted even such a file gives nothing.
    EXPECT_FALSE(bundle.read("small.json", c.is_json)) << c.what;
    // Names are still checked first.
    EXPECT_FALSE(bundle.read("absent.json", c.is_json)) << c.what;
    EXPECT_FALSE(bundle.read("../small.json", c.is_json)) << c.what;
    // Files asked for after the overrun were requested all the same: only the one nobody asked
    // for is unreferenced.
    expect_issues(
        bundle.close(),
        {{IssueCode::unpacked_too_large, kError, "large.json", {}, {{"limit", c.unpacked_limit}}},
         {IssueCode::missing_file, kError, "manifest.json#files.0", {{"file", "absent.json"}}},
         {IssueCode::bad_path, kError, "manifest.json#files.0", {{"file", "../small.json"}}},
         {IssueCode::unreferenced_file, kWarning, "never.json", {{"file", "never.json"}}}},
        c.what);
  }
}

TEST(BundleFiles, EachEntryIsChargedOnce) {
  OpenBundle bundle("item", {{.name = "a.png", .data = std::string(30, 'a')}});
  ManifestContainer& container = bundle.container();
  const std::uint64_t start = container.read_state.unpacked_used();
  EXPECT_TRUE(bundle.read("a.png"));
  EXPECT_TRUE(bundle.read("a.png"));
  EXPECT_EQ(container.read_state.unpacked_used(), start + 30);
}

TEST(BundleFiles, UnreadableEntry) {
  // The checksum in the directory does not match the data. The bundle still opens, and the error
  // appears only when the entry is read.
  OpenBundle bundle("item", {{.name = "a.png", .data = "png", .central_crc = 9}});
  EXPECT_FALSE(bundle.read("a.png"));
  expect_issues(bundle.close(),
                {{IssueCode::entry_unreadable, kError, "a.png", {{"file", "a.png"}}}}, "crc");
}

TEST(BundleFiles, CloseWarnsOnlyAboutSafeFilesNobodyAskedFor) {
  // The unsafe name is an error and is reported in both modes, without a second warning that
  // nobody asked for it. The directory entry is not reported at all. The warnings appear only with
  // keep_all, and the tab in the last name is shown as a question mark.
  for (const bool keep_all : {true, false}) {
    OpenBundle bundle("item",
                      {{.name = "dir/", .data = "", .method = 0},
                       {.name = "a.png", .data = "x"},
                       {.name = "readme.txt", .data = "x"},
                       {.name = "../up.png", .data = "x"},
                       {.name = "tab\there.txt", .data = "x"}},
                      keep_all);
    EXPECT_TRUE(bundle.read("a.png"));
    std::vector<ExpectedIssue> expected = {
        {IssueCode::unsafe_entry_name, kError, "../up.png", {{"file", "../up.png"}}}};
    if (keep_all) {
      expected.push_back(
          {IssueCode::unreferenced_file, kWarning, "readme.txt", {{"file", "readme.txt"}}});
      expected.push_back(
          {IssueCode::unreferenced_file, kWarning, "tab?here.txt", {{"file", "tab?here.txt"}}});
    }
    expect_issues(bundle.close(), expected, keep_all ? "full report" : "errors only");
  }
}

TEST(BundleFiles, IdFilePaths) {
  OpenBundle bundle("item", {});
  EXPECT_EQ(id_file_path(bundle.container(), "models", "wing_2", "geo.json", "manifest.json#id"),
            "models/wing_2.geo.json");
  // An id has 1 to 64 characters; the empty one and the one of 65 fail on length, the others on a
  // capital letter, a hyphen and a dot. Digits and underscores pass, as "wing_2" shows. The
  // function only builds a path: the bundle holds no file but its manifest.
  for (const std::string& id : {std::string(), std::string(65, 'a'), std::string("Wing"),
                                std::string("a-b"), std::string("a.b")}) {
    EXPECT_FALSE(id_file_path(bundle.container(), "models", id, "geo.json", "layers.json#0"));
    testing::expect_issue(bundle.container().report.issues().back(),
                          {IssueCode::id_invalid, kError, "layers.json#0", {{"id", id}}}, id);
  }
  EXPECT_TRUE(id_file_path(bundle.container(), "m", std::string(64, 'a'), "png", ""));
}

TEST(BundleFiles, ManifestKeysAreCheckedOnlyInFullReportMode) {
  for (const bool keep_all : {true, false}) {
    OpenBundle bundle("item", {}, keep_all);
    // The list does not name "format", "kind" or "id", yet the manifest has them and no issue is
    // expected for them. Only "geometryy" is reported.
    check_manifest_keys(bundle.container(), {"geometry", "textures"});
    std::vector<ExpectedIssue> expected;
    if (keep_all) {
      expected.push_back(
          {IssueCode::unknown_key, kError, "manifest.json#geometryy", {{"key", "geometryy"}}});
    }
    expect_issues(bundle.container().report.issues(), expected, "manifest keys");
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
