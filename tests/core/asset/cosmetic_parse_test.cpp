/*
 * Parses small bundles built in memory and checks the status, the issues and the bundle that come
 * out, then tests the steps beneath the parser directly: the load context, the reading of JSON
 * text and the sorting of loose files by name. Keep-all mode decides much of the outcome. With it,
 * errors still leave a draft bundle to inspect, and warnings and stray keys are listed; without
 * it, an error makes the whole result invalid and those extras go unreported. The tests share only
 * a constant geometry text, so they can run in any order.
 */
#include "asset/cosmetic_parse.hpp"

#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "asset/json_text.hpp"
#include "asset/manifest_loader.hpp"
#include "asset/reader_context.hpp"
#include "asset_test_support.hpp"
#include "container/bundle_files.hpp"
#include "json/json_limited.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using namespace testing;  // the bundle fixtures and issue expectations

// One bone is enough for a model to load. The identifier is left to the default of geometry(),
// "geometry.cape", which the first test expects back from the parsed model.
const std::string kCapeGeometry = geometry(R"({"name":"cape","pivot":[0,24,0]})");

// Goes through asset, legacy, skipped and invalid in turn. A draft needs a bundle with errors in
// keep-all mode and has its own test further down.
TEST(CosmeticParse, GivesEachStatus) {
  const BundleParseResult asset =
      parse_bundle({{"manifest.json", manifest("item", R"("geometry":"cape")")},
                    {"models/cape.geo.json", kCapeGeometry}},
                   true);
  // The result is a variant, so the status is asserted before its parts are taken out: std::get on
  // the wrong alternative throws, and bundle_of gives null for a result without a bundle.
  ASSERT_EQ(asset_status(asset), AssetStatus::asset);
  const CosmeticBundle* bundle = bundle_of(asset);
  ASSERT_TRUE(bundle && bundle->model);
  EXPECT_EQ(bundle->model->identifier, "geometry.cape");
  EXPECT_TRUE(issues_of(asset).empty());

  // Bytes that do not start like a zip archive are not an error. They come back whole as a single
  // loose file under the fixed name "asset.bin".
  const std::vector<std::uint8_t> not_zip = {'n', 'o', 't', ' ', 'z', 'i', 'p'};
  const BundleParseResult legacy =
      parse_cosmetic_asset(std::span<const std::uint8_t>(not_zip),
                           CosmeticParseOptions{.capabilities = {}, .keep_all = true});
  ASSERT_EQ(asset_status(legacy), AssetStatus::legacy);
  const LooseFiles& files = std::get<ParseLegacy>(legacy).files;
  ASSERT_EQ(files.files.size(), 1u);
  EXPECT_EQ(files.files[0].name, "asset.bin");
  EXPECT_EQ(files.files[0].bytes, not_zip);

  // A format above the known one is skipped rather than refused, and the reason carries the number
  // that was met, here 2.
  const BundleParseResult skipped =
      parse_bundle({{"manifest.json", R"({"format":2,"kind":"item","id":"cape"})"}}, true);
  ASSERT_EQ(asset_status(skipped), AssetStatus::skipped);
  const auto* format = std::get_if<UnsupportedFormat>(&std::get<ParseSkipped>(skipped).skip.reason);
  ASSERT_TRUE(format);
  EXPECT_EQ(format->format, 2u);

  // The container decides which formats are invalid rather than newer.
  for (const std::string_view bad_format : {"0", "1.0", "\"1\""}) {
    // The text is pasted in as a raw JSON token, so the three cases are the number zero, a number
    // written with a fraction and a string. None of them may end up as skipped, the way format 2
    // does.
    const BundleParseResult invalid =
        parse_bundle({{"manifest.json", R"({"format":)" + std::string(bad_format) +
                                            R"(,"kind":"item","id":"cape"})"}},
                     true);
    EXPECT_EQ(asset_status(invalid), AssetStatus::invalid) << bad_format;
    EXPECT_FALSE(issues_of(invalid).empty()) << bad_format;
  }
}

// In an item, a geometry of 5 and an unknown key each bring issues of their own. Here neither may
// show up, because the kind is refused before the members are looked at.
TEST(CosmeticParse, RefusesNameplatesWithOneIssueWhateverTheManifestHolds) {
  for (const bool keep_all : {true, false}) {
    const BundleParseResult result =
        parse_bundle({{"manifest.json", manifest("nameplate", R"("geometry":5,"bogus":true)")},
                      {"layers/a.json", "{}"}},
                     keep_all);
    ASSERT_EQ(asset_status(result), AssetStatus::invalid);
    std::vector<ExpectedIssue> expected = {
        {IssueCode::asset_kind_unsupported, kError, "manifest.json#kind", {{"kind", "nameplate"}}}};
    // Nothing reads the layer file once the kind is refused, so keep-all mode also warns that it
    // is unreferenced. Without keep-all only the error remains.
    if (keep_all) {
      expected.push_back(
          {IssueCode::unreferenced_file, kWarning, "layers/a.json", {{"file", "layers/a.json"}}});
    }
    expect_issues(issues_of(result), expected, keep_all ? "keep all" : "errors only");
  }
}

// The bytes open with the zip signature "PK\3\4" and then break off. That start is what makes this
// a broken archive with an issue, where bytes without it would count as legacy.
TEST(CosmeticParse, AFailedOpenIsInvalidWithTheContainersIssues) {
  const std::vector<std::uint8_t> truncated = {'P', 'K', 3, 4, 0, 0};
  const BundleParseResult result =
      parse_cosmetic_asset(std::span<const std::uint8_t>(truncated), CosmeticParseOptions{});
  ASSERT_EQ(asset_status(result), AssetStatus::invalid);
  ASSERT_EQ(issues_of(result).size(), 1u);
  EXPECT_EQ(issues_of(result)[0].code, IssueCode::zip_invalid);
}

// Covers the overload that takes files already unpacked. The identity comes from the options, so
// the 99 must reach the bundle unchanged. Offering no capabilities is enough because this manifest
// requires none.
TEST(CosmeticParse, NamedFilesLoadLikeAnArchive) {
  const std::string manifest_text = manifest("item", R"("geometry":"cape")");
  const std::vector<NamedFile> files = {
      {"manifest.json", {manifest_text.begin(), manifest_text.end()}},
      {"models/cape.geo.json", {kCapeGeometry.begin(), kCapeGeometry.end()}}};
  const BundleParseResult result = parse_cosmetic_asset(
      std::span<const NamedFile>(files),
      CosmeticParseOptions{.capabilities = {}, .identity = 99, .keep_all = true});
  ASSERT_EQ(asset_status(result), AssetStatus::asset);
  EXPECT_EQ(bundle_of(result)->identity, 99u);
  EXPECT_TRUE(bundle_of(result)->model);
}

// The identity has all 64 bits set, so passing it through a narrower type or a double on the way
// would change it. The offered capabilities are exactly the required ones, and the bundle must
// list them in the manifest's order. An emote that names neither geometry nor pet data leaves both
// members empty.
TEST(ManifestLoader, CopiesTheHeaderIntoTheBundle) {
  const BundleParseResult result =
      parse_bundle({{"manifest.json", R"({"format":1,"kind":"emote","id":"wave_2",
                             "requires":["pets","springs"],"animations":["wave"]})"},
                    {"animations/wave.animation.json", R"({"animations":{"wave":{}}})"}},
                   false, {"pets", "springs"}, 0xFFFFFFFFFFFFFFFFull);
  ASSERT_EQ(asset_status(result), AssetStatus::asset);
  const CosmeticBundle& bundle = *bundle_of(result);
  EXPECT_EQ(bundle.id, "wave_2");
  EXPECT_EQ(bundle.identity, 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(bundle.kind, BundleKind::emote);
  EXPECT_EQ(bundle.required_capabilities, (std::vector<std::string>{"pets", "springs"}));
  EXPECT_FALSE(bundle.model);
  EXPECT_FALSE(bundle.pet);
}

// Each case mixes keys its kind knows with keys it does not, so a key is judged per kind:
// "archetype" belongs to pets but is unknown to an emote. The match is case-sensitive, which is
// why "Geometry" is reported.
TEST(ManifestLoader, LooksForUnknownTopLevelKeysOnlyInKeepAllMode) {
  const struct {
    std::string kind;
    std::string members;
    std::vector<std::string> unknown;
  } cases[] = {
      {"pet", R"("rules":{},"leashRadius":2)", {"rules"}},
      {"emote", R"("archetype":"walking","requirement":"floor")", {"archetype"}},
      {"effect", R"("roles":[],"trails":[],"Geometry":"x")", {"roles", "Geometry"}},
      {"item", R"("palettes":false,"main":"a")", {"main"}},
  };
  for (const auto& c : cases) {
    for (const bool keep_all : {true, false}) {
      const BundleParseResult result =
          parse_bundle({{"manifest.json", manifest(c.kind, c.members)}}, keep_all);
      std::vector<ExpectedIssue> expected;
      if (keep_all) {
        for (const std::string& key : c.unknown) {
          expected.push_back(
              {IssueCode::unknown_key, kError, "manifest.json#" + key, {{"key", key}}});
        }
      }
      // Pets and items without geometry have geometry_missing besides, emotes without
      // animations animations_invalid, and the placeholder states of a pet's generated
      // controller play no animation.
      std::vector<Issue> issues = issues_of(result);
      // These codes come from the bare manifests, not from the keys under test. Only they are
      // dropped, so an issue with another code still fails the comparison.
      std::erase_if(issues, [](const Issue& i) {
        return i.code == IssueCode::geometry_missing || i.code == IssueCode::animations_invalid ||
               i.code == IssueCode::controller_unknown_animation;
      });
      expect_issues(issues, expected, c.kind + (keep_all ? " keep all" : " errors only"));
    }
  }
  // The counts pin the key list of each of these kinds. Adding or removing a manifest key means
  // updating the number here.
  EXPECT_EQ(known_manifest_keys(BundleKind::pet).size(), 20u);
  EXPECT_EQ(known_manifest_keys(BundleKind::emote).size(), 18u);
  EXPECT_EQ(known_manifest_keys(BundleKind::effect).size(), 13u);
}

TEST(ManifestLoader, WithoutKeepAllAStrayKeyIsNoProblem) {
  const BundleParseResult result =
      parse_bundle({{"manifest.json", manifest("effect", R"("stray":[1,2])")}}, false);
  EXPECT_EQ(asset_status(result), AssetStatus::asset);
  // issues_of also gives an empty list for skipped and legacy results, so the status check before
  // this is what shows that the bundle really loaded.
  EXPECT_TRUE(issues_of(result).empty());
}

// One bad geometry value gives two issues: the value is of the wrong type, and the item is then
// left without a model. Both come after the unread file, although the manifest itself caused them.
TEST(ManifestLoader, ListsContainerIssuesThenUnreadFilesThenSectionIssues) {
  const BundleParseResult result = parse_bundle(
      {{"manifest.json", manifest("item", R"("zzz":1,"geometry":5)")}, {"notes.txt", "hello"}},
      true);
  ASSERT_EQ(asset_status(result), AssetStatus::draft);
  expect_issues(issues_of(result),
                {{IssueCode::unknown_key, kError, "manifest.json#zzz", {{"key", "zzz"}}},
                 {IssueCode::unreferenced_file, kWarning, "notes.txt", {{"file", "notes.txt"}}},
                 {IssueCode::geometry_invalid, kError, "manifest.json#geometry"},
                 {IssueCode::geometry_missing, kError, "manifest.json#geometry"}},
                "issue order");
}

// The same files are parsed in both modes, so the difference in status comes from the mode alone.
TEST(ManifestLoader, ErrorsGiveADraftInKeepAllModeAndInvalidOtherwise) {
  const BundleFiles files = {{"manifest.json", manifest("pet")}};
  const BundleParseResult draft = parse_bundle(files, true);
  ASSERT_EQ(asset_status(draft), AssetStatus::draft);
  EXPECT_FALSE(bundle_of(draft)->model);
  // The placeholder states of the pet's generated controller warn that they play nothing.
  std::vector<Issue> errors = issues_of(draft);
  std::erase_if(errors, [](const Issue& i) { return i.level != Severity::error; });
  expect_issues(errors, {{IssueCode::geometry_missing, kError, "manifest.json#geometry"}}, "draft");

  // The list is compared unfiltered here: without keep-all the controller warnings are absent, and
  // only the error is left.
  const BundleParseResult invalid = parse_bundle(files, false);
  ASSERT_EQ(asset_status(invalid), AssetStatus::invalid);
  expect_issues(issues_of(invalid),
                {{IssueCode::geometry_missing, kError, "manifest.json#geometry"}}, "invalid");

  // Warnings alone never make a draft.
  const BundleParseResult warned =
      parse_bundle({{"manifest.json", manifest("effect")}, {"extra.png", "x"}}, true);
  ASSERT_EQ(asset_status(warned), AssetStatus::asset);
  ASSERT_EQ(issues_of(warned).size(), 1u);
  EXPECT_EQ(issues_of(warned)[0].level, Severity::warning);
}

// The context refers to the container instead of copying it, so the container must outlive the
// context.
TEST(ReaderContext, CopiesTheIdAndModeAndSharesTheContainer) {
  for (const bool keep_all : {true, false}) {
    const std::vector<std::uint8_t> archive =
        testing::zip_of({{"manifest.json", manifest("item")}, {"a.png", "x"}});
    ManifestContainer container = testing::open_manifest(archive, keep_all);
    ReaderContext context = new_load_context(container);
    EXPECT_EQ(context.id, "cape");
    EXPECT_EQ(context.keep_all, keep_all);
    // The manifest requires nothing and open_manifest offers no capabilities, so this entry comes
    // from neither of them.
    EXPECT_EQ(context.capabilities, (std::vector<std::string>{"nameplate"}));
    EXPECT_EQ(context.names.program_count(), 0u);
    // Comparing addresses shows that both use one report: an issue added through the context lands
    // in the container's list.
    EXPECT_EQ(&context.report(), &container.report);
    EXPECT_TRUE(read_bundle_file(context.container, "a.png", "manifest.json", false));
    // Entry 1 is a.png, the second file put into the archive. Reading it through the context must
    // mark it as used in the container itself, since that mark keeps it from being reported as
    // unreferenced.
    EXPECT_TRUE(container.read_state.entries()[1].used);
  }
}

TEST(ReadJsonText, GivesCompactTextOrNothingAfterItsIssue) {
  const std::string at = "manifest.json#geometry";
  const struct {
    std::string name;
    std::string file;  // the contents of a.json
    std::optional<std::string> expected;
    std::vector<ExpectedIssue> issues;
  } cases[] = {
      // clang-format off
      {"whitespace and a byte-order mark",
       "\xEF\xBB\xBF { \"b\" : [ 1 , 2.5 ] ,\n \"a\" : \"x y\" }", R"({"b":[1,2.5],"a":"x y"})",
       {}},
      {"not JSON", "{\"a\":\n ]", std::nullopt,
       {{IssueCode::json_invalid, kError, "a.json", {}, {{"line", 2}, {"column", 2}}}}},
      {"text after the value", "{} {}", std::nullopt,
       {{IssueCode::json_invalid, kError, "a.json", {}, {{"line", 1}, {"column", 4}}}}},
      {"too deep", std::string(40, '[') + std::string(40, ']'), std::nullopt,
       {{IssueCode::json_too_deep, kError, "a.json", {}, {{"limit", json_max_depth}}}}},
      {"too large", "[" + std::string(json_max_bytes, ' ') + "]", std::nullopt,
       {{IssueCode::json_too_large, kError, "a.json", {}, {{"limit", json_max_bytes}}}}},
      // clang-format on
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> archive =
        testing::zip_of({{"manifest.json", manifest("item")}, {"a.json", c.file}});
    ManifestContainer container = testing::open_manifest(archive, true);
    EXPECT_EQ(read_json_text(container, "a.json", at), c.expected) << c.name;
    // A missing file is reported at the place that named it, passed as the last argument, while
    // faults in a file's contents are reported under the file's own name.
    EXPECT_FALSE(read_json_text(container, "b.json", at)) << c.name;
    std::vector<ExpectedIssue> issues = c.issues;
    issues.push_back({IssueCode::missing_file, kError, at, {{"file", "b.json"}}});
    // The file was read, so it is not reported as unreferenced.
    expect_issues(close_load_context(std::move(container)).kept, issues, c.name);
  }
}

TEST(CollectLooseParts, ClassifiesTheNamesOfAConvertedBundle) {
  // The files are given no bytes, so the sorting can rest on their names alone.
  const auto named = [](std::vector<std::string> names) {
    std::vector<NamedFile> files;
    for (std::string& name : names) files.push_back({std::move(name), {}});
    return files;
  };
  const LegacySource source = collect_loose_parts(
      named({"manifest.json", "z.animation.json", "Wave.json", "models/wing.geo.json",
             "player.geo.json", "skins/cape.png", "a.animation_controllers.json", "pet.json",
             "dance.emote.json", "._x.json", "b/animation_controllers/c.json", "notes.txt"}));
  // The names come back sorted, not in the order given. A plain .json such as Wave.json counts as
  // an animation, but the manifest, pet.json, the .emote.json file and names starting with "._" do
  // not.
  EXPECT_EQ(source.animation_files, (std::vector<std::string>{"Wave.json", "z.animation.json"}));
  // A controller is recognised by its suffix or by lying in an animation_controllers folder.
  EXPECT_EQ(source.controller_files, (std::vector<std::string>{"a.animation_controllers.json",
                                                               "b/animation_controllers/c.json"}));
  EXPECT_EQ(source.geometry_file, "models/wing.geo.json");
  EXPECT_EQ(source.texture_file, "skins/cape.png");

  // The "._" prefix rules out a geometry file as well, and without a match the single-file members
  // stay empty.
  const LegacySource empty = collect_loose_parts(named({"manifest.json", "._a.geo.json"}));
  EXPECT_TRUE(empty.animation_files.empty());
  EXPECT_FALSE(empty.geometry_file);
  EXPECT_FALSE(empty.texture_file);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
