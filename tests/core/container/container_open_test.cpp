/*
 * Opens bundles from zip bytes or from lists of named files and checks which alternative comes
 * back: a manifest container, loose files, an unsupported manifest or a failure with its issues.
 * Inputs are committed fixtures or archives built in memory, and ContainerOptions supplies the
 * limits and offered capabilities. The helpers failed_issues and with_manifest unwrap a result and
 * record a test failure when it holds something else. Where a container is followed to its end,
 * files are read first and close_load_context then consumes it and returns the collected issues.
 */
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
using testing::fixture;
using testing::kError;
using testing::kWarning;
using testing::text_of;
using testing::ZipArchiveSpec;
using testing::ZipEntrySpec;

constexpr std::uint64_t kMiB = 1u << 20;

// A span owns nothing, so the default argument below needs a vector that outlives each call.
const std::vector<std::string> kNoCapabilities;

// What the cosmetic bundle loader and the nameplate parse pass.
ContainerOptions cosmetic_options(bool keep_all = true,
                                  std::span<const std::string> offered = kNoCapabilities) {
  // The fields are filled by position: per-file limit (none here), download limit, unpacked limit,
  // entry limit, offered capabilities, keep_all. Both size limits are plain integers, so swapping
  // them would still compile.
  return {std::nullopt, 8 * kMiB, 16 * kMiB, 64, offered, keep_all};
}

ContainerOptions nameplate_options(bool keep_all = true) {
  return {1 * kMiB, 2 * kMiB, 8 * kMiB, 128, kNoCapabilities, keep_all};
}

// The id is pasted in without JSON escaping, so it must hold no quote or backslash.
std::string item_manifest(std::string_view id = "wing") {
  return "{\"format\":1,\"kind\":\"item\",\"id\":\"" + std::string(id) + "\"}";
}

// The reference points into the result passed in. With a temporary it is valid only until the end
// of the full expression, which is why callers nest the open directly inside expect_issues. A
// result of another kind records a test failure and yields the static empty list, so the reference
// stays valid.
const std::vector<Issue>& failed_issues(const OpenedContainer& opened) {
  static const std::vector<Issue> none;
  const auto* failed = std::get_if<OpenFailed>(&opened);
  EXPECT_TRUE(failed) << "the open did not fail (alternative " << opened.index() << ")";
  return failed ? failed->issues.kept : none;
}

// Returns a pointer into the caller's variable, which must outlive it, or null after recording a
// failure. Callers therefore assert before dereferencing. If the open failed, its issues are
// printed too, since the alternative's index alone would not tell why.
ManifestContainer* with_manifest(OpenedContainer& opened) {
  auto* result = std::get_if<WithManifest>(&opened);
  EXPECT_TRUE(result) << "no manifest container (alternative " << opened.index() << ")";
  if (result == nullptr && std::holds_alternative<OpenFailed>(opened)) {
    for (const Issue& issue : std::get<OpenFailed>(opened).issues.kept) {
      ADD_FAILURE() << issue_code_name(issue.code) << " at " << issue.path;
    }
  }
  return result ? &result->container : nullptr;
}

TEST(ContainerOpen, ArchivesFromRealToolsOpenAndReadCleanly) {
  for (const char* name : {"infozip_stored.zip", "infozip_deflated.zip", "python_zipfile.zip",
                           "jar_descriptors.jar", "sevenzip.zip"}) {
    const Bytes input = fixture(name);
    OpenedContainer opened = open_container_bytes(input, cosmetic_options());
    ManifestContainer* container = with_manifest(opened);
    ASSERT_TRUE(container) << name;
    EXPECT_EQ(container->kind, BundleKind::item) << name;
    EXPECT_EQ(container->id, "tool_wing") << name;
    // Nothing is reported at this stage even for the jar, whose extra file shows up only in the
    // list taken after the reads and the close.
    EXPECT_TRUE(container->report.issues().empty()) << name;
    const auto geometry =
        read_bundle_file(*container, "models/wing.geo.json", "manifest.json#geometry", true);
    ASSERT_TRUE(geometry) << name;
    EXPECT_NE(text_of(*geometry).find("geometry.tool_wing"), std::string::npos);
    const auto texture =
        read_bundle_file(*container, "textures/wing.png", "manifest.json#textures.0", false);
    ASSERT_TRUE(texture) << name;
    EXPECT_EQ(texture->size(), 108u);
    // The container is moved from here, so nothing may use it afterwards. Both files have been
    // read by now; a skipped one could otherwise count as unreferenced and spoil the empty list
    // expected for the other archives.
    const auto issues = close_load_context(std::move(*container)).kept;
    // jar adds its own manifest, which nobody reads.
    if (std::string_view(name).ends_with(".jar")) {
      expect_issues(issues,
                    {{IssueCode::unreferenced_file,
                      kWarning,
                      "META-INF/MANIFEST.MF",
                      {{"file", "META-INF/MANIFEST.MF"}}}},
                    name);
    } else {
      expect_issues(issues, {}, name);
    }
  }
}

// The stored name holds a single CP437 byte for the u-umlaut, and the opened name must hold its
// two UTF-8 bytes, C3 BC. With no manifest in the archive, the result is loose files.
TEST(ContainerOpen, Cp437NamedFileOpensLoose) {
  const Bytes input = fixture("infozip_cp437_name.zip");
  const OpenedContainer opened = open_container_bytes(input, cosmetic_options());
  const auto* loose = std::get_if<LooseFiles>(&opened);
  ASSERT_TRUE(loose);
  ASSERT_EQ(loose->files.size(), 1u);
  EXPECT_EQ(loose->files[0].name, "m\xC3\xBCtze.png");
  EXPECT_EQ(loose->parts.texture_entry, 0u);
}

// Damage to the archive's structure fails the whole open, and two bytes "PK" already count as a
// zip. Damage to one entry does not: the manifest still reads, and the fault appears when that
// entry is read.
TEST(ContainerOpen, BrokenArchives) {
  for (const char* name :
       {"truncated_central_directory.zip", "zip64_locator.zip", "duplicate_names.zip"}) {
    const Bytes input = fixture(name);
    expect_issues(failed_issues(open_container_bytes(input, cosmetic_options())),
                  {{IssueCode::zip_invalid, kError, ""}}, name);
  }
  expect_issues(failed_issues(open_container_bytes(bytes_of("PK"), cosmetic_options())),
                {{IssueCode::zip_invalid, kError, ""}}, "PK alone");

  for (const char* name : {"bad_crc.zip", "encrypted_flag.zip", "deflate_exceeds_declared.zip"}) {
    const Bytes input = fixture(name);
    OpenedContainer opened = open_container_bytes(input, cosmetic_options());
    ManifestContainer* container = with_manifest(opened);
    ASSERT_TRUE(container) << name;
    EXPECT_FALSE(
        read_bundle_file(*container, "models/wing.geo.json", "manifest.json#geometry", true));
    expect_issues(close_load_context(std::move(*container)).kept,
                  {{IssueCode::entry_unreadable,
                    kError,
                    "models/wing.geo.json",
                    {{"file", "models/wing.geo.json"}}}},
                  name);
  }

  // An unsafe name: reported, but a bundle with manifest still opens; a loose one does not.
  const Bytes with_manifest_input = fixture("dotdot_name.zip");
  OpenedContainer opened = open_container_bytes(with_manifest_input, cosmetic_options());
  ManifestContainer* container = with_manifest(opened);
  ASSERT_TRUE(container);
  expect_issues(
      container->report.issues(),
      {{IssueCode::unsafe_entry_name, kError, "../escape.png", {{"file", "../escape.png"}}}},
      "dotdot with manifest");
  const Bytes loose_input = fixture("dotdot_loose.zip");
  expect_issues(
      failed_issues(open_container_bytes(loose_input, cosmetic_options())),
      {{IssueCode::unsafe_entry_name, kError, "../escape.png", {{"file", "../escape.png"}}}},
      "dotdot loose");
}

TEST(ContainerOpen, NonZipInputIsOneFile) {
  const OpenedContainer opened = open_container_bytes(bytes_of("abc"), cosmetic_options());
  const auto* loose = std::get_if<LooseFiles>(&opened);
  ASSERT_TRUE(loose);
  ASSERT_EQ(loose->files.size(), 1u);
  // Bare bytes carry no file name, so the single file gets this one, which fits none of the roles
  // checked below.
  EXPECT_EQ(loose->files[0].name, "asset.bin");
  EXPECT_EQ(loose->files[0].bytes, bytes_of("abc"));
  EXPECT_FALSE(loose->parts.geometry_entry || loose->parts.animation_entry ||
               loose->parts.texture_entry || loose->parts.sheet_entry);
  EXPECT_TRUE(loose->parts.controller_entries.empty());

  // No 8 MiB floor for input that is not a zip.
  ContainerOptions small = cosmetic_options();
  // Three bytes against a limit of two fail at once.
  small.download_limit = 2;
  expect_issues(failed_issues(open_container_bytes(bytes_of("abc"), small)),
                {{IssueCode::download_too_large, kError, "", {}, {{"bytes", 3}, {"limit", 2}}}},
                "non-zip");
}

// A manifest bundle padded with one stored entry to about `size` bytes.
Bytes padded_bundle(std::string_view kind, std::uint64_t size, std::size_t extra_entries = 0) {
  ZipArchiveSpec spec;
  spec.entries.push_back(
      {.name = "manifest.json",
       .data = "{\"format\":1,\"kind\":\"" + std::string(kind) + "\",\"id\":\"big\"}"});
  // Stored rather than deflated, because a run of one letter would shrink to almost nothing and
  // the archive would stay under the download limits being tested.
  spec.entries.push_back({.name = "pad.bin", .data = std::string(size, 'p'), .method = 0});
  for (std::size_t i = 0; i < extra_entries; ++i) {
    spec.entries.push_back({.name = "e" + std::to_string(i), .data = "", .method = 0});
  }
  return build_zip(spec);
}

TEST(ContainerOpen, DownloadLimits) {
  const Bytes nine = padded_bundle("item", 9 * kMiB);
  // The expected numbers are doubles, and a run-time size inside braces would be a narrowing
  // conversion, so it is converted beforehand. Constants such as 8388608 need no cast.
  const double nine_length = static_cast<double>(nine.size());
  expect_issues(failed_issues(open_container_bytes(nine, cosmetic_options())),
                {{IssueCode::download_too_large,
                  kError,
                  "",
                  {},
                  {{"bytes", nine_length}, {"limit", 8388608}}}},
                "9 MiB item");
  // A caller limit below the floor still gives the floor at the first check.
  expect_issues(failed_issues(open_container_bytes(nine, nameplate_options())),
                {{IssueCode::download_too_large,
                  kError,
                  "",
                  {},
                  {{"bytes", nine_length}, {"limit", 8388608}}}},
                "9 MiB for a 2 MiB caller");

  const Bytes three = padded_bundle("effect", 3 * kMiB);
  OpenedContainer opened = open_container_bytes(three, cosmetic_options());
  ASSERT_TRUE(with_manifest(opened));
  // The options asked for 16 MiB unpacked, yet the container carries 8 MiB: the limit depends on
  // the kind found in the manifest.
  EXPECT_EQ(std::get<WithManifest>(opened).container.limits.unpacked_limit, 8388608u);

  const Bytes five = padded_bundle("effect", 5 * kMiB);
  const double five_length = static_cast<double>(five.size());
  // Five MiB pass the first check against 8 MiB. Once the manifest shows an effect, the 4 MiB
  // limit for that kind applies: 5242880 bytes of padding alone exceed 4194304.
  expect_issues(failed_issues(open_container_bytes(five, cosmetic_options())),
                {{IssueCode::download_too_large,
                  kError,
                  "",
                  {},
                  {{"bytes", five_length}, {"limit", 4194304}}}},
                "5 MiB effect");
  // The manifest, the padding and 127 extras make 129 entries, one over the effect limit. Both
  // faults must come from the same open, so the size check may not hide the entry check.
  const Bytes five_crowded = padded_bundle("effect", 5 * kMiB, 127);
  expect_issues(failed_issues(open_container_bytes(five_crowded, cosmetic_options())),
                {{IssueCode::download_too_large,
                  kError,
                  "",
                  {},
                  {{"bytes", double(five_crowded.size())}, {"limit", 4194304}}},
                 {IssueCode::too_many_entries, kError, "", {}, {{"entries", 129}, {"limit", 128}}}},
                "5 MiB effect with 129 entries");

  // Named files have no download limit.
  const std::vector<NamedFile> files = {
      {"manifest.json", bytes_of("{\"format\":1,\"kind\":\"nameplate\",\"id\":\"n\"}")},
      {"big.png", Bytes(3 * kMiB, 1)}};
  // The 3 MiB file is over both the 2 MiB download limit and the 1 MiB per-file limit of these
  // options. The open still succeeds, as the file has not been read yet.
  OpenedContainer named = open_named_files(files, nameplate_options());
  EXPECT_TRUE(with_manifest(named));

  // A zip without manifest is held to the caller's own download limit.
  const Bytes loose = build_zip(ZipArchiveSpec{
      .entries = {{.name = "pad.bin", .data = std::string(3 * kMiB, 'p'), .method = 0}}});
  // Three MiB pass the 8 MiB floor of the first check, so the failure must name the caller's 2
  // MiB.
  expect_issues(failed_issues(open_container_bytes(loose, nameplate_options())),
                {{IssueCode::download_too_large,
                  kError,
                  "",
                  {},
                  {{"bytes", double(loose.size())}, {"limit", 2097152}}}},
                "loose zip over the caller's limit");
}

// The options allow 64 entries in every case, so the kinds that accept 128 show that the
// manifest's kind sets the limit.
TEST(ContainerOpen, EntryLimitsPerKind) {
  struct Case {
    const char* kind;
    std::size_t entries;  // the manifest included
    std::uint32_t limit;
  };
  for (const Case& c : {Case{"item", 65, 64}, Case{"pet", 65, 64}, Case{"emote", 129, 128},
                        Case{"effect", 129, 128}, Case{"nameplate", 129, 128}}) {
    ZipArchiveSpec spec;
    spec.entries.push_back(
        {.name = "manifest.json",
         .data = "{\"format\":1,\"kind\":\"" + std::string(c.kind) + "\",\"id\":\"x\"}"});
    spec.entries.push_back({.name = "dir/", .data = "", .method = 0});
    // Stops one short of c.entries. For an item that is 64: the manifest, the directory and f2 to
    // f63. The directory entry has to count, or the archive with one more entry would hold only 64
    // and still open.
    while (spec.entries.size() < c.entries - 1) {
      spec.entries.push_back({.name = "f" + std::to_string(spec.entries.size()), .data = "x"});
    }
    {
      const Bytes at_limit = build_zip(spec);
      OpenedContainer opened = open_container_bytes(at_limit, cosmetic_options());
      EXPECT_TRUE(with_manifest(opened)) << c.kind;
    }
    spec.entries.push_back({.name = "one_more", .data = "x"});
    const Bytes over = build_zip(spec);
    expect_issues(failed_issues(open_container_bytes(over, cosmetic_options())),
                  {{IssueCode::too_many_entries,
                    kError,
                    "",
                    {},
                    {{"entries", double(c.entries)}, {"limit", double(c.limit)}}}},
                  c.kind);
  }
}

TEST(ContainerOpen, ManifestHeaderChecks) {
  // Only "b" is offered, so a manifest requiring "a" is unsupported unless an earlier fault in its
  // header is reported instead.
  const std::vector<std::string> offered = {"b"};
  struct Case {
    const char* what;
    std::string manifest;
    std::vector<ExpectedIssue> issues;  // of a failed open
  };
  const std::vector<Case> failures = {
      // clang-format off
      {"not JSON", "{\n,}",
       {{IssueCode::json_invalid, kError, "manifest.json", {}, {{"line", 2}, {"column", 1}}}}},
      {"not an object", "[1]", {{IssueCode::manifest_not_object, kError, "manifest.json"}}},
      {"format written 1.0", "{\"format\":1.0,\"kind\":\"item\",\"id\":\"a\"}",
       {{IssueCode::format_invalid, kError, "manifest.json#format", {}, {{"format", 1}}}}},
      {"format 0", "{\"format\":0,\"kind\":\"item\",\"id\":\"a\"}",
       {{IssueCode::format_invalid, kError, "manifest.json#format", {}, {{"format", 0}}}}},
      {"format -1", "{\"format\":-1,\"kind\":\"item\",\"id\":\"a\"}",
       {{IssueCode::format_invalid, kError, "manifest.json#format", {}, {{"format", -1}}}}},
      {"format a string", "{\"format\":\"1\",\"kind\":\"item\",\"id\":\"a\"}",
       {{IssueCode::format_invalid, kError, "manifest.json#format"}}},
      {"format missing, requirements unchecked", "{\"requires\":[\"a\",\"b\"],\"kind\":\"item\",\"id\":\"a\"}",
       {{IssueCode::format_missing, kError, "manifest.json#format"}}},
      {"requires a string", "{\"format\":1,\"requires\":\"a\",\"kind\":\"item\",\"id\":\"a\"}",
       {{IssueCode::requires_invalid, kError, "manifest.json#requires"}}},
      {"requires a number in the list", "{\"format\":1,\"requires\":[\"b\",2],\"kind\":\"item\",\"id\":\"a\"}",
       {{IssueCode::requires_invalid, kError, "manifest.json#requires"}}},
      {"kind missing", "{\"format\":1,\"id\":\"a\"}",
       {{IssueCode::kind_missing, kError, "manifest.json#kind"}}},
      {"kind capitalised", "{\"format\":1,\"kind\":\"Item\",\"id\":\"a\"}",
       {{IssueCode::kind_unknown, kError, "manifest.json#kind", {{"kind", "Item"}}}}},
      {"kind a number", "{\"format\":1,\"kind\":3,\"id\":\"a\"}",
       {{IssueCode::kind_unknown, kError, "manifest.json#kind"}}},
      {"everything wrong at once", "{\"format\":true,\"requires\":{},\"kind\":null,\"id\":7}",
       {{IssueCode::format_invalid, kError, "manifest.json#format"},
        {IssueCode::requires_invalid, kError, "manifest.json#requires"},
        {IssueCode::kind_unknown, kError, "manifest.json#kind"},
        {IssueCode::id_invalid, kError, "manifest.json#id"}}},
      // clang-format on
  };
  for (const Case& c : failures) {
    const Bytes input = build_zip({{"manifest.json", c.manifest}});
    ContainerOptions options = cosmetic_options(true, offered);
    expect_issues(failed_issues(open_container_bytes(input, options)), c.issues, c.what);
  }

  // Unsupported: a newer format wins over everything else; missing capabilities are sanitised.
  {
    const Bytes input = build_zip({{"manifest.json", "{\"format\":2}"}});
    const OpenedContainer opened = open_container_bytes(input, cosmetic_options(true, offered));
    const auto* unsupported = std::get_if<UnsupportedManifest>(&opened);
    ASSERT_TRUE(unsupported);
    // The missing kind and id are not reported, because their rules may differ in a newer format.
    EXPECT_EQ(std::get<UnsupportedFormat>(unsupported->reason).format, 2u);
  }
  {
    const Bytes input =
        build_zip({{"manifest.json",
                    "{\"format\":1,\"requires\":[\"a\",\"b\",\"c\\td\",\"a\"],\"kind\":\"?\"}"}});
    const OpenedContainer opened = open_container_bytes(input, cosmetic_options(true, offered));
    const auto* unsupported = std::get_if<UnsupportedManifest>(&opened);
    ASSERT_TRUE(unsupported);
    // The offered "b" drops out, the tab decoded from the JSON escape becomes a question mark, and
    // the repeated "a" stays twice in manifest order. The unknown kind "?" does not turn this into
    // a failed open.
    EXPECT_EQ(std::get<MissingCapabilities>(unsupported->reason).names,
              (std::vector<std::string>{"a", "c?d", "a"}));
  }
  {
    const Bytes input = build_zip(
        {{"manifest.json", "{\"format\":1,\"requires\":[\"b\"],\"kind\":\"pet\",\"id\":\"p\"}"}});
    OpenedContainer opened = open_container_bytes(input, cosmetic_options(true, offered));
    ManifestContainer* container = with_manifest(opened);
    ASSERT_TRUE(container);
    // A requirement that is met is kept on the container rather than dropped after the check.
    EXPECT_EQ(container->required_capabilities, offered);
    EXPECT_EQ(container->kind, BundleKind::pet);
  }

  // A bad or missing id is reported but does not stop the open.
  for (const auto& [manifest, issue] : std::vector<std::pair<std::string, ExpectedIssue>>{
           {"{\"format\":1,\"kind\":\"item\",\"id\":\"Wing\"}",
            {IssueCode::id_invalid, kError, "manifest.json#id", {{"id", "Wing"}}}},
           {"{\"format\":1,\"kind\":\"item\",\"id\":\"my-wing\"}",
            {IssueCode::id_invalid, kError, "manifest.json#id", {{"id", "my-wing"}}}},
           {"{\"format\":1,\"kind\":\"item\"}",
            {IssueCode::id_missing, kError, "manifest.json#id"}}}) {
    const Bytes input = build_zip({{"manifest.json", manifest}});
    OpenedContainer opened = open_container_bytes(input, cosmetic_options());
    ManifestContainer* container = with_manifest(opened);
    ASSERT_TRUE(container) << manifest;
    // A rejected id is left empty, so its spelling survives only in the issue.
    EXPECT_EQ(container->id, "");
    expect_issues(container->report.issues(), {issue}, manifest);
  }
}

TEST(ContainerOpen, UnreadableOrOversizedManifest) {
  // Bit 0 of the flags marks an entry as encrypted. The data itself is ordinary deflate, so the
  // flag alone must make it unreadable. A manifest that cannot be read fails the open, unlike
  // other entries of a bundle.
  const Bytes encrypted = build_zip(
      ZipArchiveSpec{.entries = {{.name = "manifest.json", .data = item_manifest(), .flags = 1}}});
  expect_issues(
      failed_issues(open_container_bytes(encrypted, cosmetic_options())),
      {{IssueCode::entry_unreadable, kError, "manifest.json", {{"file", "manifest.json"}}}},
      "encrypted manifest");
  std::string huge = item_manifest();
  // Spaces after the opening brace keep the JSON valid, so only its size is wrong: 262144 spaces
  // plus the 38 bytes of the manifest. They deflate to very little, which keeps the archive far
  // below the download limit.
  huge.insert(1, std::string(262144, ' '));
  const Bytes large = build_zip({{"manifest.json", huge}});
  expect_issues(failed_issues(open_container_bytes(large, cosmetic_options())),
                {{IssueCode::json_too_large, kError, "manifest.json", {}, {{"limit", 262144}}}},
                "manifest over the JSON limit");
}

TEST(ContainerOpen, TheManifestIsChargedToTheBudgetFromTheStart) {
  const std::string manifest = item_manifest();
  const Bytes input = build_zip({{"manifest.json", manifest}, {"a.png", "x"}});
  OpenedContainer opened = open_container_bytes(input, cosmetic_options());
  ManifestContainer* container = with_manifest(opened);
  ASSERT_TRUE(container);
  // Opening has already unpacked the manifest, so its 38 bytes are spent before the first read.
  // The image has not been touched and costs nothing yet.
  EXPECT_EQ(container->read_state.unpacked_used(), manifest.size());
  const auto entries = container->read_state.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].used && entries[0].counted);
  EXPECT_FALSE(entries[1].used || entries[1].counted);
  EXPECT_FALSE(container->read_state.budget_exhausted());
}

TEST(ContainerOpen, NamedFilesKeepTheLastOfEachNameAtTheFirstPlace) {
  // The first manifest is not JSON and would fail the open if it were chosen. Success with id
  // "second" proves that the later bytes win, while the order check below shows that they take the
  // earlier position.
  const std::vector<NamedFile> files = {
      {"manifest.json", bytes_of("not json")},
      {"textures/a.png", bytes_of("1")},
      {"manifest.json", bytes_of(item_manifest("second"))},
  };
  OpenedContainer opened = open_named_files(files, cosmetic_options());
  ManifestContainer* container = with_manifest(opened);
  ASSERT_TRUE(container);
  EXPECT_EQ(container->id, "second");
  const auto entries = container->read_state.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "manifest.json");
  EXPECT_EQ(entries[1].name, "textures/a.png");
}

TEST(ContainerOpen, HostNamesThatAreNotUtf8AreUnsafe) {
  // Zip names always decode to UTF-8; a host's names need not be UTF-8 at all. No report may
  // carry such bytes: the name is refused like any unsafe name, and asking for it is a bad path.
  const std::string bad = "bad\xFF.png";
  const std::string truncated = "cut\xE6\x97.png";
  const std::vector<NamedFile> files = {
      {"manifest.json", bytes_of("{\"format\":1,\"kind\":\"nameplate\",\"id\":\"n\"}")},
      {bad, Bytes(kMiB + 1, 1)},
      {truncated, bytes_of("x")},
  };
  OpenedContainer opened = open_named_files(files, nameplate_options());
  ManifestContainer* container = with_manifest(opened);
  ASSERT_TRUE(container);
  EXPECT_FALSE(read_bundle_file(*container, bad, "manifest.json#textures.0", false));
  EXPECT_FALSE(read_bundle_file(*container, truncated, "manifest.json#textures.1", false));
  const std::vector<Issue> issues = close_load_context(std::move(*container)).kept;
  // Each name gives two issues: one for the entry, one for the reference that asked for it. The
  // first file is also one byte over the per-file limit, but no size issue is expected, since a
  // refused name is not read.
  expect_issues(
      issues,
      {{IssueCode::unsafe_entry_name, kError, "bad?.png", {{"file", "bad?.png"}}},
       {IssueCode::unsafe_entry_name, kError, "cut??.png", {{"file", "cut??.png"}}},
       {IssueCode::bad_path, kError, "manifest.json#textures.0", {{"file", "bad?.png"}}},
       {IssueCode::bad_path, kError, "manifest.json#textures.1", {{"file", "cut??.png"}}}},
      "named files with manifest");

  const std::vector<NamedFile> loose = {{"a.png", bytes_of("x")}, {bad, bytes_of("x")}};
  // Without a manifest one refused name fails the whole open, although a.png is fine.
  expect_issues(failed_issues(open_named_files(loose, nameplate_options())),
                {{IssueCode::unsafe_entry_name, kError, "bad?.png", {{"file", "bad?.png"}}}},
                "loose named files");
}

TEST(ContainerOpen, LooseFilesAreNormalisedReadAndClassified) {
  // After normalising, "a//b.png" equals "a/b.png" and replaces its bytes at index 0,
  // "./walk.json" loses its prefix, and the directory is dropped. Five inputs leave three files.
  const std::vector<NamedFile> files = {
      {"a/b.png", bytes_of("first")},   {"models/x.geo.json", bytes_of("{}")}, {"dir/", {}},
      {"a//b.png", bytes_of("second")}, {"./walk.json", bytes_of("{}")},
  };
  const OpenedContainer opened = open_named_files(files, cosmetic_options());
  const auto* loose = std::get_if<LooseFiles>(&opened);
  ASSERT_TRUE(loose);
  ASSERT_EQ(loose->files.size(), 3u);
  EXPECT_EQ(loose->files[0].name, "a/b.png");
  EXPECT_EQ(loose->files[0].bytes, bytes_of("second"));
  EXPECT_EQ(loose->files[1].name, "models/x.geo.json");
  EXPECT_EQ(loose->files[2].name, "walk.json");
  // These indices refer to the normalised list above, not to the input, where walk.json was at
  // index 4.
  EXPECT_EQ(loose->parts.geometry_entry, 1u);
  EXPECT_EQ(loose->parts.animation_entry, 2u);
  EXPECT_EQ(loose->parts.texture_entry, 0u);
}

TEST(ContainerOpen, LooseLimits) {
  struct Case {
    const char* what;
    ContainerOptions options;
    std::vector<NamedFile> files;
    std::vector<ExpectedIssue> issues;
  };
  const auto options = [](std::optional<std::uint64_t> per_file, std::uint64_t unpacked,
                          std::uint32_t entries) {
    // The download limit is fixed because named files are not held to it.
    return ContainerOptions{per_file, 8 * kMiB, unpacked, entries, kNoCapabilities, true};
  };
  // Limits are inclusive: four bytes pass a per-file limit of 4, five do not. The unpacked budget
  // is a running sum, so 6 + 5 = 11 exceeds 10 at the second file, even where that file is under
  // its own limit of 8. A replaced file stays in the sum, so "x/../a.png" is charged on top of
  // "a.png". Directories count as entries, making three against a limit of 2. Issues carry the
  // normalised name, as with "./b.png".
  const std::vector<Case> cases = {
      // clang-format off
      {"per-file limit", options(4, 100, 8), {{"a.png", Bytes(4)}, {"b.png", Bytes(5)}},
       {{IssueCode::file_too_large, kError, "b.png", {}, {{"limit", 4}}}}},
      {"budget below the per-file limit", options(8, 10, 8), {{"a.png", Bytes(6)}, {"b.png", Bytes(5)}},
       {{IssueCode::unpacked_too_large, kError, "b.png", {}, {{"limit", 10}}}}},
      {"no per-file limit", options(std::nullopt, 10, 8), {{"a.png", Bytes(6)}, {"./b.png", Bytes(5)}},
       {{IssueCode::unpacked_too_large, kError, "b.png", {}, {{"limit", 10}}}}},
      {"replaced files count twice", options(std::nullopt, 10, 8), {{"a.png", Bytes(6)}, {"x/../a.png", Bytes(5)}},
       {{IssueCode::unpacked_too_large, kError, "a.png", {}, {{"limit", 10}}}}},
      {"too many entries", options(std::nullopt, 10, 2), {{"a.png", {}}, {"b/", {}}, {"c.png", {}}},
       {{IssueCode::too_many_entries, kError, "", {}, {{"entries", 3}, {"limit", 2}}}}},
      {"unsafe name", options(std::nullopt, 10, 8), {{"a.png", {}}, {"c:\\evil.png", {}}},
       {{IssueCode::unsafe_entry_name, kError, "c:\\evil.png", {{"file", "c:\\evil.png"}}}}},
      // clang-format on
  };
  for (const Case& c : cases) {
    expect_issues(failed_issues(open_named_files(c.files, c.options)), c.issues, c.what);
  }
  // The central directory's CRC does not match the data, so the entry cannot be read. Loose files
  // are read during the open, so this fails it at once, whereas a manifest bundle reports such an
  // entry only when asked for it.
  const Bytes unreadable = build_zip(
      ZipArchiveSpec{.entries = {{.name = "x/./cape.png", .data = "png", .central_crc = 1}}});
  expect_issues(failed_issues(open_container_bytes(unreadable, cosmetic_options())),
                {{IssueCode::entry_unreadable, kError, "x/cape.png", {{"file", "x/cape.png"}}}},
                "unreadable loose entry");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
