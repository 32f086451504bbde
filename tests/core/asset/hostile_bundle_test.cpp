/*
 * Feeds the parser bundles whose files are corrupt, oversized, nested far too deep or named
 * thousands of times, and checks that a usable bundle still comes out. The first test builds the
 * zip itself, because its cases need entry headers that disagree with the data; the others pass
 * plain name and content pairs to parse_bundle. Each test first makes sure that there is a bundle
 * and then looks at what was loaded. The first two also compare the issues reported, while the
 * last two check that repeated names do not multiply the stored data.
 */
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asset_test_support.hpp"
#include "core/texture/png_builder.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using namespace testing;  // the bundle fixtures and issue expectations

// Colour type 6 is RGBA, here with 8 bits a channel, so the single pixel takes exactly four bytes.
// The image itself is valid: in the cases with a false size or checksum, only the zip header is at
// fault.
std::string one_pixel_png() {
  return build_png({.width = 1, .height = 1, .color_type = 6, .pixels = std::string(4, 'a')});
}

// Bundles built to hurt: each file problem becomes its issue, the rest of the bundle loads.
TEST(HostileBundles, GiveTheirIssuesAndLoadTheRest) {
  // One byte over the limit for an item, so the case sits right at the boundary.
  const std::string bomb(item_unpacked_bytes + 1, '\0');
  const std::string a = "textures/a.png";
  const struct {
    std::string name;
    ZipEntrySpec entry;  // textures/a.png
    std::vector<ExpectedIssue> expected;
  } cases[] = {
      {"bomb",
       {.name = a, .data = bomb},
       {{IssueCode::unpacked_too_large, kError, a, {}, {{"limit", item_unpacked_bytes}}}}},
      {"smaller than it says",
       {.name = a, .data = one_pixel_png(), .declared_size = 1u << 20},
       {{IssueCode::entry_unreadable, kError, a, {{"file", a}}}}},
      {"larger than it says",
       {.name = a, .data = one_pixel_png(), .declared_size = 10},
       {{IssueCode::entry_unreadable, kError, a, {{"file", a}}}}},
      {"wrong checksum",
       {.name = a, .data = one_pixel_png(), .central_crc = 1},
       {{IssueCode::entry_unreadable, kError, a, {{"file", a}}}}},
      {"not a png",
       {.name = a, .data = "\x89PNG\r\n\x1a\n broken"},
       {{IssueCode::png_invalid, kError, a}}},
  };
  for (const auto& c : cases) {
    ZipArchiveSpec spec;
    // The manifest names b before a, while the archive stores the bad a before b, so loading b
    // also needs the reader to get past the bad entry.
    spec.entries.push_back({.name = "manifest.json",
                            .data = manifest("item", R"("geometry":"cape","textures":["b","a"])")});
    spec.entries.push_back({.name = "models/cape.geo.json", .data = geometry(R"({"name":"a"})")});
    spec.entries.push_back(c.entry);
    spec.entries.push_back({.name = "textures/b.png", .data = one_pixel_png()});
    // The parser gets a span, which does not own its bytes, so the archive stays in a named local.
    const std::vector<std::uint8_t> archive = build_zip(spec);
    const BundleParseResult result = parse_cosmetic_asset(
        std::span<const std::uint8_t>(archive),
        CosmeticParseOptions{.capabilities = kAllCapabilities, .identity = 0, .keep_all = true});
    const CosmeticBundle* bundle = bundle_of(result);
    ASSERT_TRUE(bundle) << c.name;
    EXPECT_TRUE(bundle->model) << c.name;
    // The refused image leaves no placeholder behind: of the two names in the manifest only b has
    // a texture.
    ASSERT_EQ(bundle->textures.size(), 1u) << c.name;
    EXPECT_EQ(bundle->textures[0].name, "b") << c.name;
    expect_issues(issues_of(result), c.expected, c.name);
  }
}

TEST(HostileBundles, DocumentsNestedTooDeepAreRefusedUnread) {
  // The brackets balance, so the text is well-formed JSON and only its depth, 100000 against a
  // limit of 32, can be the reason for refusal.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const BundleParseResult result =
      parse_bundle({{"manifest.json", manifest("item", R"("geometry":"cape","palettes":true)")},
                    {"models/cape.geo.json", deep},
                    {"palettes.json", R"({"slots":)" + deep + "}"}},
                   true);
  const CosmeticBundle* bundle = bundle_of(result);
  ASSERT_TRUE(bundle);
  EXPECT_FALSE(bundle->model);
  EXPECT_TRUE(bundle->palette.slots.empty());
  expect_issues(issues_of(result),
                {{IssueCode::json_too_deep, kError, "models/cape.geo.json", {}, {{"limit", 32}}},
                 {IssueCode::json_too_deep, kError, "palettes.json", {}, {{"limit", 32}}}},
                "deep documents");
}

TEST(HostileBundles, AnImageListedThousandsOfTimesIsDecodedOnce) {
  // A few bytes of manifest per entry against 4 MiB of pixels per decode.
  const std::string large =
      build_png({.width = 1024,
                 .height = 1024,
                 .color_type = 6,
                 .pixels = std::string(std::size_t{1024} * 1024 * 4, '\x7f')});
  // The list starts with one name and the loop adds 19999, which makes 20000. Decoding 4 MiB for
  // each would come to about 78 GiB.
  std::string list = R"("a")";
  for (int i = 1; i < 20000; ++i) list += R"(,"a")";
  const BundleParseResult result =
      parse_bundle({{"manifest.json", manifest("effect", R"("textures":[)" + list + "]")},
                    {"textures/a.png", large}},
                   false);
  ASSERT_EQ(asset_status(result), AssetStatus::asset);
  ASSERT_EQ(bundle_of(result)->textures.size(), 1u);
  EXPECT_EQ(bundle_of(result)->textures[0].width, 1024u);
}

TEST(HostileBundles, EffectFilesNamedThousandsOfTimesAreReadOnce) {
  // A few bytes of manifest per trail or sound against megabytes per read and per copy: the
  // image carries 6 MiB of an ancillary chunk that decoders skip and the zip packs small.
  const std::string image = build_png(
      {.width = 1024,
       .height = 1024,
       .color_type = 6,
       .pixels = std::string(std::size_t{1024} * 1024 * 4, '\x7f'),
       .after_data = {{.type = "zzZz", .data = std::string(std::size_t{6} << 20, '\0')}}});
  // Binary mode keeps platforms that translate line endings from altering the audio bytes.
  std::ifstream in(std::string(BRISKLUME_TEST_DATA_DIR) + "/effects/ogg/stereo_48000_3s.ogg",
                   std::ios::binary);
  const std::string sound{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A file that cannot be opened gives an empty string rather than an exception, so it has to be
  // caught here.
  ASSERT_FALSE(sound.empty());
  std::string trails = R"({"texture":"a"})";
  std::string sounds = R"("d")";
  for (int i = 1; i < 10000; ++i) {
    trails += R"(,{"texture":"a"})";
    sounds += R"(,"d")";
  }
  const BundleParseResult result = parse_bundle(
      {{"manifest.json",
        manifest("effect", R"("trails":[)" + trails + R"(],"sounds":[)" + sounds + "]")},
       {"textures/a.png", image},
       {"sounds/d.ogg", sound}},
      false);
  ASSERT_EQ(asset_status(result), AssetStatus::asset);
  const CosmeticBundle& bundle = *bundle_of(result);
  EXPECT_EQ(bundle.effects.trails.size(), 10000u);
  // Repeated sound names collapse into one entry, whereas each trail above stays an entry of its
  // own.
  ASSERT_EQ(bundle.effects.sounds.size(), 1u);
  ASSERT_EQ(bundle.sound_data.size(), 1u);
  EXPECT_EQ(bundle.sound_data[0].size(), sound.size());
  // There is one texture record per trail, so a separate 4 MiB of pixels in each would add up to
  // about 39 GiB.
  ASSERT_EQ(bundle.effect_textures.size(), 10000u);
  EXPECT_EQ(bundle.effect_textures.front().pixels, bundle.effect_textures.back().pixels);
  EXPECT_EQ(bundle.effect_textures.back().width, 1024u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
