/*
 * Turns small sets of loose files into emotes and checks what comes out at two levels. The convert
 * helper calls convert_legacy_emote directly, so a test can inspect the manifest text, the file
 * list and the chosen geometry and texture; parse_bundle and parse_cosmetic_asset take the same
 * kind of input through the whole parser. The converter puts the manifest it writes at files[0],
 * which is why the tests read that entry back as JSON. Most cases share one two-clip animation
 * document and one single-cube model, and vary the file names and folders, since the outcome
 * depends on those as much as on the contents.
 */
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "asset/legacy/legacy_emote.hpp"
#include "asset/legacy/legacy_files.hpp"
#include "asset/legacy/legacy_pet.hpp"
#include "core/asset/legacy/legacy_test_support.hpp"
#include "core/texture/png_builder.hpp"
#include "json/json_reader.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using namespace testing;  // the bundle fixtures

std::string wave_png() {
  // One byte per pixel, so a 2 x 2 image needs exactly 4 bytes.
  return build_png({.width = 2, .height = 2, .pixels = std::string(4, '\x40')});
}

std::string cube_geometry() {
  // The cube matters: a geometry whose bones hold no cubes is not taken as an emote's model, as
  // the case "model without cubes" shows.
  return geometry(R"({"name":"body","cubes":[{"origin":[0,0,0],"size":[1,1,1]}]})",
                  "geometry.wave");
}

std::string wave_animations() {
  // Order matters here. "animation.wave.main" is listed first and is the clip the manifest names
  // as "main"; the second clip is there to show that it is not chosen and that its rules are not
  // used.
  return R"({"format_version":"1.8.0","animations":{"animation.wave.main":{"loop":true},)"
         R"("animation.wave.end":{}}})";
}

std::optional<LegacyConversion> convert(const BundleFiles& files) {
  // The converter gets the list after sorting and without resource forks, so the order in which a
  // case lists its files is not what the converter sees.
  const std::vector<NamedFile> entries = named(files);
  return convert_legacy_emote(sorted_without_resource_forks(entries));
}

TEST(LegacyEmote, ConvertsAnEmoteFolderWithItsModel) {
  const BundleFiles files = {
      {"emotes/wave/wave.animation.json", wave_animations()},
      {"emotes/wave/wave.emote.json",
       R"({"animations":{"animation.wave.main":{"rules":{"allow_walking":"TRUE",)"
       R"("allowSprinting":1,"allowFalling":false,"allow_falling":true}}}})"},
      {"emotes/wave/wave.geo.json", "\xEF\xBB\xBF" + cube_geometry()},
      {"textures/wave.png", wave_png()},
      {"textures/other.png", wave_png()},
  };
  const std::optional<LegacyConversion> emote = convert(files);
  ASSERT_TRUE(emote);
  // The text is compared whole, so key order and indentation count too. The text "TRUE" is read as
  // true, while the number 1 is read as false. The falling flag is given in both spellings, first
  // false and then true, and comes out true.
  EXPECT_EQ(text_of(emote->files[0]), R"({
  "format": 1,
  "kind": "emote",
  "id": "wave",
  "rules": {
    "allow_walking": true,
    "allow_sprinting": false,
    "allow_falling": true
  },
  "main": "animation.wave.main"
})");
  // The settings file is not carried over, as its rules now stand in the manifest, and
  // textures/other.png is dropped because only the chosen texture goes along.
  EXPECT_EQ(names_of(*emote),
            (std::vector<std::string>{"manifest.json", "emotes/wave/wave.animation.json",
                                      "emotes/wave/wave.geo.json", "textures/wave.png"}));
  EXPECT_EQ(emote->geometry_file, "emotes/wave/wave.geo.json");
  EXPECT_EQ(emote->texture_file, "textures/wave.png");

  const BundleParseResult result = parse_bundle(files, /*keep_all=*/false);
  const CosmeticBundle* bundle = bundle_of(result);
  // An assertion that ends the test, because the pointer is dereferenced below.
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->kind, BundleKind::emote);
  EXPECT_EQ(bundle->id, "wave");
  // The geometry begins with a UTF-8 byte order mark, so a loaded model also shows that the mark
  // does not stop the JSON from being read.
  EXPECT_TRUE(bundle->model);
  EXPECT_EQ(bundle->textures.size(), 1u);
}

TEST(LegacyEmote, UsesAModelOnlyInItsOwnFolderAndWithATexture) {
  struct Case {
    std::string_view what;
    BundleFiles files;
    std::string_view id;
    // Geometry and texture come as a pair: this one flag stands for both, and no case has one
    // without the other.
    bool model;
  };
  const std::string animation = wave_animations();
  const std::string model = cube_geometry();
  const std::string no_cubes = geometry(R"({"name":"body"})");
  // What counts is the folder of the animation file, not that of the model:
  // wave/wave.animation.json is given a wave.geo.json and wave.png from the root, while wave.json
  // at the root gets neither. The folder must also carry the emote's name, so emotes/hi/wave.json
  // keeps the id "wave" but no model. The geometry is read, as missing cubes or a stray 0xFF byte
  // rule it out; the texture "x" is no image, yet it is accepted at this stage.
  const Case cases[] = {
      {"root-level emote",
       {{"wave.json", animation}, {"wave.geo.json", model}, {"wave.png", "x"}},
       "wave",
       false},
      {"folder without emotes/",
       {{"wave/wave.animation.json", animation}, {"wave.geo.json", model}, {"wave.png", "x"}},
       "wave",
       true},
      {"folder of another name",
       {{"emotes/hi/wave.json", animation}, {"emotes/hi/hi.geo.json", model}, {"hi.png", "x"}},
       "wave",
       false},
      {"no texture",
       {{"emotes/wave/wave.json", animation}, {"emotes/wave/wave.geo.json", model}},
       "wave",
       false},
      {"model without cubes",
       {{"emotes/wave/wave.json", animation},
        {"emotes/wave/wave.geo.json", no_cubes},
        {"textures/cosmetics/wave.png", "x"}},
       "wave",
       false},
      {"model not UTF-8",
       {{"emotes/wave/wave.json", animation},
        {"emotes/wave/wave.geo.json", model + "\xFF"},
        {"textures/emotes/wave.png", "x"}},
       "wave",
       false},
      {"Capitals in the folder",
       {{"emotes/Big Wave/Big Wave.json", animation},
        {"emotes/Big Wave/Big Wave.geo.json", model},
        {"textures/emotes/Big Wave.png", "x"}},
       "big_wave",
       true},
  };
  for (const Case& c : cases) {
    const std::optional<LegacyConversion> emote = convert(c.files);
    // A model that cannot be used is left out and does not fail the conversion, so there must be
    // an emote in every case.
    ASSERT_TRUE(emote) << c.what;
    const std::optional<JsonDocument> manifest = parse_json(text_of(emote->files[0])).document;
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->root().find("id")->string_value(), c.id) << c.what;
    EXPECT_EQ(emote->geometry_file.has_value(), c.model) << c.what;
    EXPECT_EQ(emote->texture_file.has_value(), c.model) << c.what;
    // With a model: manifest, animation, geometry and texture. Without one: manifest and
    // animation, even when the input held geometry or texture files.
    EXPECT_EQ(emote->files.size(), c.model ? 4u : 2u) << c.what;
  }
}

TEST(LegacyEmote, ReadsTheRulesOfTheMainAnimation) {
  struct Case {
    std::string_view settings;
    std::optional<std::string_view> rules;  // the manifest's "rules" as compact JSON
  };
  const Case cases[] = {
      {R"({"animations":{"animation.wave.main":{"rules":{"allowSwimming":"TrUe"}}}})",
       R"({"allow_swimming":true})"},
      {R"({"animations":{"animation.wave.main":{"rules":{"allow_vanilla_pose":"yes",)"
       R"("allow_crouching":0}}}})",
       R"({"allow_crouching":false,"allow_vanilla_pose":false})"},
      // A bad flag or rules object anywhere drops every rule.
      {R"({"animations":{"animation.wave.main":{"rules":{"allow_walking":true,)"
       R"("allow_swimming":null}}}})",
       std::nullopt},
      {R"({"animations":{"animation.wave.main":{"rules":{"allow_walking":true}},)"
       R"("animation.wave.end":{"rules":[]}}})",
       std::nullopt},
      {R"({"animations":{"animation.wave.main":{"rules":{"allow_walking":true}},)"
       R"("animation.wave.end":{"rules":{"allowFalling":{}}}}})",
       std::nullopt},
      // Members that are not objects are passed over.
      {R"({"animations":{"x":1,"animation.wave.main":{"rules":{"allowWalking":true}}}})",
       R"({"allow_walking":true})"},
      {R"({"animations":{"animation.wave.end":{"rules":{"allowWalking":true}}}})", std::nullopt},
      {R"({"animations":{"animation.wave.main":{"rules":{}}}})", std::nullopt},
      {R"({"animations":[]})", std::nullopt},
      {"{", std::nullopt},
  };
  for (const Case& c : cases) {
    // The settings file lies in another folder than the animation and is still found.
    const std::optional<LegacyConversion> emote =
        convert({{"wave.animation.json", wave_animations()},
                 {"pack/wave.emote.json", std::string(c.settings)}});
    ASSERT_TRUE(emote);
    const std::optional<JsonDocument> manifest = parse_json(text_of(emote->files[0])).document;
    ASSERT_TRUE(manifest);
    // A missing "rules" leaves compact empty, which differs from "{}". An empty rules object in
    // the settings is expected to leave the member out altogether.
    const std::optional<JsonValue> rules = manifest->root().find("rules");
    std::optional<std::string> compact;
    if (rules) {
      compact = "{";
      for (const JsonMember member : rules->members()) {
        // The opening brace makes the size 1, so anything longer already holds a member and needs
        // a comma.
        if (compact->size() > 1) *compact += ",";
        *compact += "\"" + std::string(member.key) +
                    "\":" + (member.value.bool_value().value() ? "true" : "false");
      }
      *compact += "}";
    }
    // The order of the manifest is not that of the settings: allow_vanilla_pose is given before
    // allow_crouching but written after it. In that same case "yes" and 0 both turn into false;
    // they are not bad flags in the way null or an object is.
    EXPECT_EQ(compact, c.rules) << c.settings;
  }
}

TEST(LegacyEmote, TakesTheFirstFileWithAnimations) {
  // The first three files hold good animations but are passed over for their names. d.json has no
  // clips and e.json is not JSON, so f.JSON is reached, its capital extension being accepted, and
  // g.json comes too late.
  const std::optional<LegacyConversion> emote =
      convert({{"a.emote.json", wave_animations()},
               {"animation_controllers/b.json", wave_animations()},
               {"c.geo.json", wave_animations()},
               {"d.json", R"({"animations":{}})"},
               {"e.json", "not json"},
               {"f.JSON", R"({"animations":{"animation.f":{}}})"},
               {"g.json", wave_animations()}});
  ASSERT_TRUE(emote);
  // Entry 0 is the manifest, so entry 1 is the animation file that was picked.
  EXPECT_EQ(emote->files.at(1).name, "f.JSON");
  const std::optional<JsonDocument> manifest = parse_json(text_of(emote->files[0])).document;
  EXPECT_EQ(manifest->root().find("main")->string_value(), "animation.f");
  // Without a single clip there is no emote, and the conversion returns nothing.
  EXPECT_FALSE(convert({{"d.json", R"({"animations":{}})"}, {"x.png", "x"}}));
}

TEST(LegacyEmote, DecidesBetweenEmoteAndLooseFiles) {
  struct Case {
    std::string_view what;
    BundleFiles files;
    AssetStatus status;
  };
  const std::string animation = wave_animations();
  const std::string model = cube_geometry();
  // A geometry such as cat.geo.json next to an animation suggests something other than an emote,
  // so the files stay loose unless a .emote.json file or an emotes/ folder settles it. A player
  // model raises no such doubt. A pet.json in a subfolder keeps the files loose too, but its
  // resource fork does not count.
  const Case cases[] = {
      {"player model and an animation",
       {{"steve_player.geo.json", model}, {"dance.json", animation}},
       AssetStatus::asset},
      {"emote settings beside another model",
       {{"cat.geo.json", model}, {"dance.json", animation}, {"dance.emote.json", "{}"}},
       AssetStatus::asset},
      {"emotes folder beside another model",
       {{"cat.geo.json", model}, {"emotes/dance.json", animation}},
       AssetStatus::asset},
      {"another model", {{"cat.geo.json", model}, {"dance.json", animation}}, AssetStatus::legacy},
      {"pet.json in a folder",
       {{"pets/pet.json", "{}"}, {"dance.json", animation}},
       AssetStatus::legacy},
      {"resource fork of pet.json",
       {{"__MACOSX/._pet.json", "{}"}, {"dance.json", animation}},
       AssetStatus::asset},
      {"no animation", {{"readme.txt", "hi"}}, AssetStatus::legacy},
  };
  for (const Case& c : cases) {
    const BundleParseResult result = parse_bundle(c.files, /*keep_all=*/false);
    EXPECT_EQ(asset_status(result), c.status) << c.what;
    if (const auto* legacy = std::get_if<ParseLegacy>(&result)) {
      // Files that are not converted are handed back in full, none dropped.
      EXPECT_EQ(legacy->files.files.size(), c.files.size()) << c.what;
    }
  }
}

TEST(LegacyEmote, BytesThatAreNoZipStayLooseFiles) {
  const std::vector<std::uint8_t> bytes = {'n', 'o', 't', ' ', 'z', 'i', 'p'};
  const BundleParseResult result =
      parse_cosmetic_asset(std::span<const std::uint8_t>(bytes), CosmeticParseOptions{});
  // The test must stop here on another status, since std::get below throws when the variant holds
  // something else.
  ASSERT_EQ(asset_status(result), AssetStatus::legacy);
  const LooseFiles& loose = std::get<ParseLegacy>(result).files;
  ASSERT_EQ(loose.files.size(), 1u);
  // Plain bytes bring no file name, so the single loose file gets this one.
  EXPECT_EQ(loose.files[0].name, "asset.bin");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
