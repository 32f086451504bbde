/*
 * Loads small bundles built in memory and checks what becomes of their textures, index images and
 * palettes. Helpers write the PNG files and palettes.json, the manifest is given as text, and the
 * tests run the loader over the whole bundle, so they also see issues from steps beyond the
 * textures, such as files nobody refers to. An index image gives a byte per pixel, where 0 selects
 * nothing and any other value is 1 + 16 * slot + tone. Palettes have to be known before such bytes
 * can be judged, which is why the tests of index images mostly bring a palettes.json along.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asset/manifest_loader.hpp"
#include "asset/sections/capabilities.hpp"
#include "core/asset/asset_test_support.hpp"
#include "core/texture/png_builder.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using namespace testing;  // the bundle fixtures and issue expectations

// An RGBA image whose pixel i is (i, 2i, 3i, 255).
std::string rgba_png(std::uint32_t width, std::uint32_t height) {
  testing::PngSpec spec{.width = width, .height = height, .color_type = 6};
  // Values wrap at 256, so in a wide image the pattern repeats; the tests that look at pixels stay
  // far below that.
  for (std::uint32_t i = 0; i < width * height; ++i) {
    spec.pixels += {static_cast<char>(i), static_cast<char>(2 * i), static_cast<char>(3 * i),
                    static_cast<char>(255)};
  }
  return testing::build_png(spec);
}

// A grey image of the given index bytes, row by row.
std::string index_png(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> values) {
  // Missing values become 0, the byte that selects no colour, so a test lists only the pixels it
  // cares about and an empty list gives a blank index image.
  values.resize(std::size_t{width} * height, 0);
  // Colour type 0 is greyscale with one byte per pixel, so the grey value is the index itself.
  return testing::build_png({.width = width,
                             .height = height,
                             .color_type = 0,
                             .pixels = std::string(values.begin(), values.end())});
}

// A palettes.json of slots s0, s1, ... with the given numbers of ramp colours; a count above 2
// interpolates two colours to that many tones.
std::string palettes_json(const std::vector<int>& tones, std::string colorways = "{}") {
  // A count of 1 writes a ramp of one colour, 2 writes black and white, and 16 writes these two
  // plus "interpolate":16. The colorways text is pasted in as it is and must be valid JSON.
  std::string out = R"({"slots":[)";
  for (std::size_t i = 0; i < tones.size(); ++i) {
    if (i > 0) out += ",";
    out += R"({"id":"s)" + std::to_string(i) + R"(","ramp":["#000000")";
    if (tones[i] >= 2) out += R"(,"#FFFFFF")";
    out += "]";
    if (tones[i] > 2) out += R"(,"interpolate":)" + std::to_string(tones[i]);
    out += "}";
  }
  return out + R"(],"colorways":)" + colorways + "}";
}

// The good case, with a texture given as a plain id and one given as an object with an index
// image. The manifest declares just the capabilities that the content needs, so keep-all mode
// finds nothing to report.
TEST(TexturesSection, LoadsTexturesWithTheirIndicesAndThePalettes) {
  const BundleParseResult result =
      parse_bundle({{"manifest.json",
                     manifest("item", R"("geometry":"cape","requires":["palettes","custom_colors"],
                 "textures":["cape",{"id":"cape2","palette":true}],"palettes":true)")},
                    {"models/cape.geo.json", testing::geometry(R"({"name":"cape"})")},
                    {"textures/cape.png", rgba_png(4, 2)},
                    {"textures/cape2.png", rgba_png(2, 2)},
                    {"textures/cape2.idx.png", index_png(2, 2, {1, 2, 0, 17})},
                    {"palettes.json", R"({"slots":[{"id":"main","ramp":["#000000","#FFFFFF"]},
                           {"id":"trim","ramp":["#FF0000"],"customizable":true}]})"}},
                   true);
  ASSERT_EQ(asset_status(result), AssetStatus::asset);
  EXPECT_TRUE(issues_of(result).empty());
  const CosmeticBundle& bundle = *bundle_of(result);
  EXPECT_TRUE(bundle.model);
  ASSERT_EQ(bundle.textures.size(), 2u);
  EXPECT_EQ(bundle.textures[0].name, "cape");
  EXPECT_EQ(bundle.textures[0].width, 4u);
  EXPECT_EQ(bundle.textures[0].height, 2u);
  const std::string pixels = rgba_png(4, 2);
  // Four bytes for each of 4 x 2 pixels; it must stop the test on failure, since the next line
  // reads byte 21.
  ASSERT_EQ(bundle.textures[0].pixels.size(), 32u);
  // Byte 4 * 5 + 1 is the green of pixel 5, which rgba_png sets to 2 * 5.
  EXPECT_EQ(bundle.textures[0].pixels[4 * 5 + 1], 10);
  EXPECT_FALSE(bundle.textures[0].indices);
  EXPECT_EQ(bundle.textures[1].name, "cape2");
  // Indices 1 and 2 are the two tones of slot main, 0 selects nothing, and 17 is tone 0 of slot
  // trim, so each one fits the palettes.
  EXPECT_EQ(bundle.textures[1].indices, (std::vector<std::uint8_t>{1, 2, 0, 17}));
  ASSERT_EQ(bundle.palette.slots.size(), 2u);
  EXPECT_EQ(bundle.palette.slots[1].id, "trim");
  // The index image accounts for "palettes" and the customizable slot for "custom_colors".
  EXPECT_EQ(derive_capabilities(bundle), (std::vector<std::string>{"palettes", "custom_colors"}));
}

// Trouble with an entry is reported at its place in the manifest, trouble with the image itself at
// the file's path. One bad entry makes the result invalid, even if another, such as "ok", can be
// read.
TEST(TexturesSection, LeavesOutEntriesThatCannotBeRead) {
  const std::string m = "manifest.json#textures";
  testing::PngSpec broken{.width = 2, .height = 2, .color_type = 6, .pixels = std::string(16, 'x')};
  // Replaces the compressed image data with text that is no zlib stream, so decoding fails
  // although the width, height and colour type are fine.
  broken.idat = "not zlib";
  // The two size rows keep the rules apart: 2048 x 1 has powers of two on both sides and breaks
  // only the limit of 1024, while 3 x 2 is small enough and fails only on its width of 3.
  const struct {
    std::string name;
    std::string textures;
    std::vector<ExpectedIssue> expected;
  } cases[] = {
      {"not an array", R"({"id":"a"})", {{IssueCode::texture, kError, m}}},
      {"a number", R"([7])", {{IssueCode::texture, kError, m + ".0"}}},
      {"id not a string", R"([{"id":5}])", {{IssueCode::texture, kError, m + ".0"}}},
      {"no id", R"([{"palette":true}])", {{IssueCode::texture, kError, m + ".0"}}},
      {"palette not a boolean",
       R"([{"id":"a","palette":1}])",
       {{IssueCode::texture, kError, m + ".0"}}},
      {"bad id", R"(["ok","A b"])", {{IssueCode::id_invalid, kError, m + ".1", {{"id", "A b"}}}}},
      {"missing file",
       R"(["gone"])",
       {{IssueCode::missing_file, kError, m + ".0", {{"file", "textures/gone.png"}}}}},
      {"broken png", R"(["broken"])", {{IssueCode::png_invalid, kError, "textures/broken.png"}}},
      {"too large",
       R"(["wide"])",
       {{IssueCode::texture_too_large,
         kError,
         "textures/wide.png",
         {},
         {{"width", 2048}, {"height", 1}, {"limit", 1024}}}}},
      {"not a power of two",
       R"(["odd"])",
       {{IssueCode::texture_not_power_of_two,
         kError,
         "textures/odd.png",
         {},
         {{"width", 3}, {"height", 2}}}}},
  };
  for (const auto& c : cases) {
    // All image files are present in every row, used or not. That works because unused files raise
    // only a warning, which this mode leaves out.
    const BundleParseResult result =
        parse_bundle({{"manifest.json", manifest("effect", R"("textures":)" + c.textures)},
                      {"textures/ok.png", rgba_png(1, 1)},
                      {"textures/broken.png", testing::build_png(broken)},
                      {"textures/wide.png", rgba_png(2048, 1)},
                      {"textures/odd.png", rgba_png(3, 2)}},
                     false);
    ASSERT_EQ(asset_status(result), AssetStatus::invalid) << c.name;
    expect_issues(issues_of(result), c.expected, c.name);
  }
}

// An unknown key is an error only in keep-all mode, and in neither mode does it cost the texture
// its place in the bundle.
TEST(TexturesSection, ChecksTheKeysOfTextureObjectsInKeepAllMode) {
  for (const bool keep_all : {true, false}) {
    const BundleParseResult result =
        parse_bundle({{"manifest.json", manifest("effect", R"("textures":[{"id":"a","tint":1}])")},
                      {"textures/a.png", rgba_png(1, 1)}},
                     keep_all);
    ASSERT_EQ(bundle_of(result) != nullptr, true);
    EXPECT_EQ(bundle_of(result)->textures.size(), 1u);
    std::vector<ExpectedIssue> expected;
    if (keep_all) {
      expected.push_back(
          {IssueCode::unknown_key, kError, "manifest.json#textures.0.tint", {{"key", "tint"}}});
    }
    expect_issues(issues_of(result), expected, keep_all ? "keep all" : "errors only");
  }
}

// Entry 3 asks for an index image, but id "a" was settled by entry 0, so the texture has no
// indices and a.idx.png ends up as a file nobody refers to. An id that failed counts as seen too:
// "gone" is reported at entry 4 and not again at 5.
TEST(TexturesSection, ReadsEachIdOnceAndKeepsItsFirstEntry) {
  // Later entries of an id are never read: neither its file nor its index image again.
  const BundleParseResult result = parse_bundle(
      {{"manifest.json",
        manifest("effect", R"("textures":["a","b","a",{"id":"a","palette":true},"gone","gone"])")},
       {"textures/a.png", rgba_png(1, 1)},
       {"textures/a.idx.png", index_png(1, 1, {0})},
       {"textures/b.png", rgba_png(2, 1)}},
      true);
  const CosmeticBundle* bundle = bundle_of(result);
  // The bundle is there despite the missing file; stopping on null keeps the lines below from
  // reading through it.
  ASSERT_TRUE(bundle);
  ASSERT_EQ(bundle->textures.size(), 2u);
  EXPECT_EQ(bundle->textures[0].name, "a");
  EXPECT_FALSE(bundle->textures[0].indices);
  EXPECT_EQ(bundle->textures[1].name, "b");
  expect_issues(issues_of(result),
                {{IssueCode::missing_file,
                  kError,
                  "manifest.json#textures.4",
                  {{"file", "textures/gone.png"}}},
                 {IssueCode::unreferenced_file,
                  kWarning,
                  "textures/a.idx.png",
                  {{"file", "textures/a.idx.png"}}}},
                "repeated ids");
}

// The index image must exist, decode, match the texture in width and height, and be grey
// throughout. Each row expects a single issue, so a refused index image must not set off
// complaints about the palettes as well.
TEST(TexturesSection, KeepsATextureWithoutIndicesWhenItsIndexImageDoesNotFit) {
  const std::string idx = "textures/a.idx.png";
  const struct {
    std::string name;
    // Without a value the file is left out of the bundle altogether, unlike the last row, where it
    // exists but is no PNG. The 2 x 4 image has as many pixels as the 4 x 2 texture, so comparing
    // the pixel count alone would let it through.
    std::optional<std::string> index_image;
    std::vector<ExpectedIssue> expected;
  } cases[] = {
      {"missing",
       std::nullopt,
       {{IssueCode::missing_file, kError, "manifest.json#textures.0", {{"file", idx}}}}},
      {"other size",
       index_png(2, 4, {}),
       {{IssueCode::texture,
         kError,
         idx,
         {{"file", idx}},
         {{"width", 4}, {"height", 2}, {"index_width", 2}, {"index_height", 4}}}}},
      {"not grey",
       [] {
         // Colour type 2 is RGB, three bytes per pixel, so 4 x 2 pixels take 24 bytes. With all of
         // them equal the image would still be grey.
         testing::PngSpec spec{.width = 4, .height = 2, .color_type = 2};
         spec.pixels = std::string(24, '\x05');
         spec.pixels[3 * 6 + 2] = 6;  // blue of pixel (2, 1)
         // Pixel 7, at (3, 1), is off as well, but the issue names only pixel 6, the first one in
         // row order: 6 = 4 * 1 + 2.
         spec.pixels[3 * 7 + 1] = 6;
         return testing::build_png(spec);
       }(),
       {{IssueCode::texture, kError, idx, {{"file", idx}}, {{"x", 2}, {"y", 1}}}}},
      {"broken", "not a png", {{IssueCode::png_invalid, kError, idx}}},
  };
  for (const auto& c : cases) {
    BundleFiles files = {
        {"manifest.json", manifest("effect", R"("textures":[{"id":"a","palette":true}],
                                               "palettes":true)")},
        {"textures/a.png", rgba_png(4, 2)},
        {"palettes.json", palettes_json({2})}};
    if (c.index_image) files.push_back({idx, *c.index_image});
    const BundleParseResult result = parse_bundle(files, false);
    ASSERT_EQ(asset_status(result), AssetStatus::invalid) << c.name;
    expect_issues(issues_of(result), c.expected, c.name);
  }
}

// With a legacy source the texture comes from the file it names and not from the manifest, so the
// number under "textures" raises no issue, although it would be an error otherwise. The name is
// the file's without its folder and both ".png" endings.
TEST(TexturesSection, NamesTheTextureOfALegacyBundleByItsFile) {
  const std::vector<std::uint8_t> archive =
      testing::zip_of({{"manifest.json", manifest("effect", R"("textures":5)")},
                       {"textures/Cape.png.png", rgba_png(2, 2)}});
  LegacySource legacy;
  legacy.texture_file = "textures/Cape.png.png";
  // The loader is called directly because the legacy source is passed beside the archive.
  const BundleParseResult result =
      load_manifest_asset(testing::open_manifest(archive, true), &legacy, 1);
  ASSERT_EQ(asset_status(result), AssetStatus::asset);
  EXPECT_TRUE(issues_of(result).empty());
  ASSERT_EQ(bundle_of(result)->textures.size(), 1u);
  EXPECT_EQ(bundle_of(result)->textures[0].name, "Cape");
  EXPECT_FALSE(bundle_of(result)->textures[0].indices);
}

// A slot has 16 values of the byte, starting at 1 + 16 * slot. Slot 15 starts at 241, so its tone
// 14 is 255 and a sixteenth tone would need 256; hence the limit of 15 for that slot alone. The
// other checks compare the bytes in use with the slots and tones that exist.
TEST(PalettesSection, ChecksPalettesAgainstTheRoomOfAnIndexByte) {
  const std::string at = "manifest.json#palettes";
  const std::string idx = "textures/a.idx.png";
  std::vector<int> sixteen(16, 2);
  // Fills the last slot with one tone too many, while the fifteen before it stay at two.
  sixteen[15] = 16;
  std::vector<int> seventeen(17, 1);
  // The ramps themselves all fit, so the issue can only come from the colorway, which gives slot
  // s15 sixteen colours.
  std::vector<int> sixteen_plain(16, 2);
  // A bad index is reported once, at the first pixel that has it. In {0, 0, 0, 0, 2, 3, 3, 1} the
  // 3 first stands at position 5, which is (1, 1) in a width of 4, and it means tone 2 of a ramp
  // with two. With no palettes.json no slot exists, so every index but 0 is bad. With sixteen
  // tones in slot 0, 16 is its last tone and valid, while 17 already belongs to slot 1.
  const struct {
    std::string name;
    std::string member;                   // the manifest's "palettes" member
    std::optional<std::string> palettes;  // palettes.json
    std::vector<std::uint8_t> indices;    // of textures/a.idx.png, 4 x 2
    std::vector<ExpectedIssue> expected;
  } cases[] = {
      // clang-format off
      {"no palettes.json", "true", std::nullopt, {0, 1, 17, 1},
       {{IssueCode::missing_file, kError, "manifest.json", {{"file", "palettes.json"}}},
        {IssueCode::palette, kError, idx, {{"file", idx}},
         {{"index", 1}, {"slot", 0}, {"tone", 0}, {"x", 1}, {"y", 0}}},
        {IssueCode::palette, kError, idx, {{"file", idx}},
         {{"index", 17}, {"slot", 1}, {"tone", 0}, {"x", 2}, {"y", 0}}}}},
      {"not asked for", "false", palettes_json({2}), {1},
       {{IssueCode::unreferenced_file, kWarning, "palettes.json", {{"file", "palettes.json"}}},
        {IssueCode::texture_index_invalid, kError, at, {{"texture", "a"}}}}},
      {"not a boolean", R"("yes")", std::nullopt, {1},
       {{IssueCode::palette, kError, at},
        {IssueCode::texture_index_invalid, kError, at, {{"texture", "a"}}}}},
      {"last slot with sixteen tones", "true", palettes_json(sixteen), {},
       {{IssueCode::palette, kError, at, {}, {{"slot", 15}, {"count", 16}, {"limit", 15}}}}},
      {"a colorway with sixteen tones in the last slot", "true",
       palettes_json(sixteen_plain, R"({"wide":{"s15":["#000000","#FFFFFF","#FF0000","#00FF00",
          "#000000","#FFFFFF","#FF0000","#00FF00","#000000","#FFFFFF","#FF0000","#00FF00",
          "#000000","#FFFFFF","#FF0000","#00FF00"]}})"), {},
       {{IssueCode::palette, kError, at, {}, {{"slot", 15}, {"count", 16}, {"limit", 15}}}}},
      {"seventeen slots", "true", palettes_json(seventeen), {},
       {{IssueCode::palette, kError, at, {}, {{"count", 17}, {"limit", 16}}}}},
      {"only zeros", "true", palettes_json({1}), {0, 0, 0}, {}},
      {"a tone past the ramp, used twice", "true", palettes_json({2}), {0, 0, 0, 0, 2, 3, 3, 1},
       {{IssueCode::palette, kError, idx, {{"file", idx}},
         {{"index", 3}, {"slot", 0}, {"tone", 2}, {"x", 1}, {"y", 1}}}}},
      {"a slot past the slots", "true", palettes_json({16}), {17, 17, 16},
       {{IssueCode::palette, kError, idx, {{"file", idx}},
         {{"index", 17}, {"slot", 1}, {"tone", 0}, {"x", 0}, {"y", 0}}}}},
      // clang-format on
  };
  for (const auto& c : cases) {
    // The texture always asks for an index image, so a row whose manifest does not ask for
    // palettes also gets texture_index_invalid, reported at "palettes" and not at the image.
    BundleFiles files = {{"manifest.json", manifest("effect",
                                                    R"("textures":[{"id":"a","palette":true}],
                                    "palettes":)" + c.member)},
                         {"textures/a.png", rgba_png(4, 2)},
                         {idx, index_png(4, 2, c.indices)}};
    if (c.palettes) files.push_back({"palettes.json", *c.palettes});
    // Keep-all mode is needed for the row that expects a warning about an unused palettes.json.
    const BundleParseResult result = parse_bundle(files, true);
    // A copy, since the manifest issues are removed from it before the comparison.
    std::vector<Issue> issues = issues_of(result);
    // The used capabilities are beside the point here.
    std::erase_if(issues, [](const Issue& i) { return i.code == IssueCode::manifest; });
    expect_issues(issues, c.expected, c.name);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
