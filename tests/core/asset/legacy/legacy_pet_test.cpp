/*
 * Checks how a pet.json and the loose files around it become a bundle with a manifest. Most tests
 * call convert_legacy_pet on a small set of files and read the result back: the manifest is
 * files[0], the controller it selects is files[1], and geometry_file and texture_file name the
 * chosen model and image. A few tests go on through parse_bundle to see that the loader keeps to
 * those choices. Table tests cover the separate decisions: settings, texture, geometry, ids,
 * animation names, archetype, controller states and anchor. Where a file is to be recognised
 * later, the images differ in size.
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

// A grey image; its size tells which file a loaded texture came from.
std::string grey_png(std::uint32_t width, std::uint32_t height) {
  // One byte per pixel, so 4 x 4 takes 16 bytes.
  return build_png(
      {.width = width, .height = height, .pixels = std::string(width * height, '\x40')});
}

std::string pet_geometry() {
  return geometry(R"({"name":"body","cubes":[{"origin":[0,0,0],"size":[1,1,1]}]})", "geometry.pet");
}

std::string animations(std::string_view names) {
  std::string text = R"({"format_version":"1.8.0","animations":{)";
  bool first = true;
  // Cuts the list at the commas. For "a,b" the first round takes 0 to 1 and goes on at 2, the
  // second finds no comma and takes the rest, and start is then 4, past the end. Names are not
  // trimmed, so the list must have no spaces, and an empty list gives an empty object.
  for (std::size_t start = 0; start < names.size();) {
    std::size_t end = names.find(',', start);
    if (end == std::string_view::npos) end = names.size();
    // The first piece is made a std::string so that the following plus signs join text.
    text += std::string(first ? "" : ",") + "\"" + std::string(names.substr(start, end - start)) +
            R"(":{"loop":true})";
    first = false;
    start = end + 1;
  }
  return text + "}}";
}

// The synthesized manifest, parsed.
JsonDocument manifest_of(const LegacyConversion& conversion) {
  std::optional<JsonDocument> document = parse_json(text_of(conversion.files.at(0))).document;
  // Throws because the fatal assertions of GoogleTest can only be used in functions that return
  // void.
  if (!document) throw std::runtime_error("manifest is not JSON");
  return std::move(*document);
}

BundleFiles walking_pet(std::string_view pet_json) {
  // The texture is 4 x 4 and the glow 2 x 2, so a width of 4 later proves that pet.png was loaded.
  return {{"pet.json", std::string(pet_json)},
          {"pet.geo.json", pet_geometry()},
          {"pet.png", grey_png(4, 4)},
          {"pet_glow.png", grey_png(2, 2)},
          {"pet.animation.json", animations("animation.pet.idle,animation.pet.walk")}};
}

TEST(LegacyPet, ConvertsThePetIntoAManifestBundle) {
  const std::optional<LegacyConversion> pet =
      convert_legacy_pet(named(walking_pet(R"({"leashRadius":" 2.5 "})")));
  ASSERT_TRUE(pet);
  // The radius is given as text with spaces and written as a number. Nothing names an archetype,
  // so it is "walking", and a setting that pet.json lacks, such as the scale, is not written at
  // all.
  EXPECT_EQ(text_of(pet->files[0]), R"({
  "format": 1,
  "kind": "pet",
  "id": "pet",
  "requires": [
    "controllers",
    "pets"
  ],
  "archetype": "walking",
  "leashRadius": 2.5,
  "controllers": [
    "controller.animation.pet.walking"
  ]
})");
  // The pet.json is gone, its contents now being in the manifest. The generated controller is put
  // second, and pet.png is moved into textures/ but keeps its place in the list. The glow stays
  // where it was, as it is not the chosen texture.
  EXPECT_EQ(names_of(*pet),
            (std::vector<std::string>{
                "manifest.json", "animation_controllers/pet.animation_controllers.json",
                "pet.geo.json", "textures/pet.png", "pet_glow.png", "pet.animation.json"}));
  EXPECT_EQ(pet->geometry_file, "pet.geo.json");
  EXPECT_EQ(pet->texture_file, "textures/pet.png");
  // The generated controller plays the bundle's animations, pretty-printed.
  const std::string controller = text_of(pet->files[1]);
  // Looks for line breaks and indentation of two spaces per level, so a compact document would
  // fail here.
  EXPECT_NE(controller.find("\n  \"animation_controllers\": {\n    "
                            "\"controller.animation.pet.walking\": {"),
            std::string::npos);
  EXPECT_NE(controller.find("\"animation.pet.idle\""), std::string::npos);
  EXPECT_NE(controller.find("\"animation.pet.walk\""), std::string::npos);
}

TEST(LegacyPet, LoadsAsAPetWithTheChosenModelAndTexture) {
  BundleFiles files = walking_pet("{}");
  // A glow texture the name classification would take for the pet's own.
  files.push_back({"textures/a_glow.png", grey_png(2, 2)});
  const BundleParseResult result = parse_bundle(files, /*keep_all=*/false);
  const CosmeticBundle* bundle = bundle_of(result);
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->kind, BundleKind::pet);
  EXPECT_EQ(bundle->id, "pet");
  ASSERT_TRUE(bundle->model);
  EXPECT_EQ(bundle->model->identifier, "geometry.pet");
  // Two glow images are in the input as well; only the texture that the conversion chose may reach
  // the bundle.
  ASSERT_EQ(bundle->textures.size(), 1u);
  EXPECT_EQ(bundle->textures[0].name, "pet");
  // A width of 2 would mean that one of the glow images was loaded.
  EXPECT_EQ(bundle->textures[0].width, 4u);
}

TEST(LegacyPet, TheChosenTextureReplacesAnEntryOfItsNewName) {
  BundleFiles files = walking_pet("{}");
  // This file already has the name that the chosen pet.png will be moved to, and its size of 8 x 8
  // sets it apart.
  files.push_back({"textures/pet.png", grey_png(8, 8)});
  const std::optional<LegacyConversion> pet = convert_legacy_pet(named(files));
  ASSERT_TRUE(pet);
  int named_like_texture = 0;
  for (const NamedFile& file : pet->files) {
    if (file.name != "textures/pet.png") continue;
    ++named_like_texture;
    // The contents must be those of the 4 x 4 image from the root, so the older entry gives way.
    EXPECT_EQ(text_of(file), grey_png(4, 4));
  }
  // Two entries of one name would leave it to the loader which image is used.
  EXPECT_EQ(named_like_texture, 1);

  const BundleParseResult result = parse_bundle(files, /*keep_all=*/false);
  const CosmeticBundle* bundle = bundle_of(result);
  ASSERT_NE(bundle, nullptr);
  ASSERT_EQ(bundle->textures.size(), 1u);
  EXPECT_EQ(bundle->textures[0].width, 4u);
}

TEST(LegacyPet, FailsWithOneIssueAtPetJson) {
  // The geometry itself is valid and a texture is there; only the name player.geo.json keeps it
  // from being a pet's model.
  const BundleFiles player_only = {
      {"pet.json", "{}"}, {"player.geo.json", pet_geometry()}, {"pet.png", grey_png(4, 4)}};
  // Even when everything is to be kept there is no draft bundle, because the conversion fails
  // before there is anything to load.
  for (const bool keep_all : {false, true}) {
    const BundleParseResult result = parse_bundle(player_only, keep_all);
    ASSERT_EQ(asset_status(result), AssetStatus::invalid);
    const std::vector<Issue>& issues = issues_of(result);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].code, IssueCode::pet_legacy_invalid);
    EXPECT_EQ(issues[0].level, Severity::error);
    EXPECT_EQ(issues[0].path, "pet.json");
    EXPECT_TRUE(issues[0].values.empty());
    ASSERT_EQ(issues[0].names.size(), 1u);
    EXPECT_EQ(issues[0].names[0].key, "file");
    EXPECT_EQ(issues[0].names[0].text, "pet.json");
  }
}

TEST(LegacyPet, ReadsSettingsOrRefusesThePet) {
  struct Case {
    std::string_view pet_json;
    std::optional<std::string_view> archetype;  // nothing: the conversion fails
    // Nothing here means that the manifest lacks the member, although the pet itself is converted.
    std::optional<double> leash_radius = std::nullopt;
    std::optional<double> scale = std::nullopt;
  };
  // A number may be written as text and may have Unicode spaces around it, such as U+3000 and
  // U+00A0. A value that reads well but is zero, negative or not finite is left out: "-1e1" is -10
  // and is dropped, "+4E-1" is 0.4 and stays. Range is that of a float: 1e39 is too large and
  // 3e-46 rounds to zero, while 1e-45 still rounds to the smallest positive float. A wrong type or
  // text such as "0x10" refuses the whole pet.
  const Case cases[] = {
      {R"({"leashRadius":" 2.5 ","scale":0.5})", "walking", 2.5, 0.5},
      {"{\"leashRadius\":\"\\u3000-1e1\\u00a0\",\"scale\":\"+4E-1\"}", "walking", std::nullopt,
       0.4},
      {R"({"leashRadius":0,"scale":-1})", "walking"},
      {R"({"leashRadius":"inf","scale":"NaN"})", "walking"},
      {R"({"leashRadius":"-Infinity","scale":1e39})", "walking"},
      {R"({"leashRadius":3e-46,"scale":1e-45})", "walking", std::nullopt, 1e-45},
      {R"({"leashRadius":7})", "walking", 7},
      {R"({"leashRadius":true})", std::nullopt},
      {R"({"scale":null})", std::nullopt},
      {R"({"leashRadius":"0x10"})", std::nullopt},
      {R"({"leashRadius":"1 0"})", std::nullopt},
      {R"({"leashRadius":"1.5f"})", std::nullopt},
      {R"({"leashRadius":""})", std::nullopt},
      {R"({"archetype":"Flying"})", "flying"},
      {R"({"archetype":"LAND"})", "walking"},
      {"{\"archetype\":\"WAL\\u212a\"}", "walking"},  // Kelvin sign
      {R"({"archetype":"sHoUlDeR"})", "shoulder"},
      {R"({"archetype":"fly "})", std::nullopt},
      {R"({"archetype":"swim"})", std::nullopt},
      {R"({"archetype":1})", std::nullopt},
      {R"({"states":[]})", std::nullopt},
      {R"({"states":{"idle":1,"sit":"animation.pet.idle"}})", "walking"},
      {R"({"controller":5})", "walking"},
      {"[]", std::nullopt},
      {"{", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<LegacyConversion> pet = convert_legacy_pet(named(walking_pet(c.pet_json)));
    ASSERT_EQ(pet.has_value(), c.archetype.has_value()) << c.pet_json;
    // A refused pet has no manifest to look at, and the line before has already checked that it
    // was meant to be refused.
    if (!pet) continue;
    const JsonDocument manifest = manifest_of(*pet);
    const JsonValue root = manifest.root();
    // Case is ignored, so "sHoUlDeR" gives "shoulder". Other words stand for the same archetype:
    // "LAND" gives "walking", and so does "WAL" with a Kelvin sign, whose lower case is the letter
    // k.
    EXPECT_EQ(root.find("archetype")->string_value(), c.archetype) << c.pet_json;
    // Turns a missing member into nothing, so that left out and present can be compared in one
    // step below.
    const auto number = [&](std::string_view key) -> std::optional<double> {
      const std::optional<JsonValue> member = root.find(key);
      return member ? member->number_value() : std::nullopt;
    };
    EXPECT_EQ(number("leashRadius"), c.leash_radius) << c.pet_json;
    EXPECT_EQ(number("scale"), c.scale) << c.pet_json;
  }
}

TEST(LegacyPet, PicksTheTextureByTheGeometryStem) {
  struct Case {
    std::vector<std::string> pngs;
    std::optional<std::string_view> texture;
  };
  // A file named like the geometry wins, whatever its case and folder: with Fox.geo.json that is
  // skins/FOX.PNG, ahead of fox_red.png. Without such a file b_red.png is taken before a.png, so
  // being first in the list is not enough. Glow images are never the texture, and fox.png.txt is
  // no image, so the last row has nothing to offer and the pet is refused. The chosen file keeps
  // its own spelling when it moves into textures/.
  const Case cases[] = {
      {{"a.png", "fox_red.png", "skins/FOX.PNG"}, "textures/FOX.PNG"},
      {{"a.png", "fox_glow.png", "b_red.png", "c_red.png"}, "textures/b_red.png"},
      {{"textures/z.png", "a_glow.png"}, "textures/z.png"},
      {{"fox_glow.png", "fox.png.txt"}, std::nullopt},
  };
  for (const Case& c : cases) {
    // The stem is written with a capital so that matching it to lower-case names is tested too.
    BundleFiles files = {{"pet.json", "{}"}, {"Fox.geo.json", pet_geometry()}};
    for (const std::string& png : c.pngs) files.push_back({png, grey_png(2, 2)});
    const std::optional<LegacyConversion> pet = convert_legacy_pet(named(files));
    ASSERT_EQ(pet.has_value(), c.texture.has_value()) << c.pngs[0];
    if (pet) {
      EXPECT_EQ(pet->texture_file, c.texture);
    }
  }
}

TEST(LegacyPet, PicksTheGeometryAndItsId) {
  struct Case {
    std::vector<std::string> geometries;
    std::optional<std::string_view> chosen;
    std::string_view id = "";
  };
  // Player models are passed over, also when the name merely ends in "player". Of b.geo.json and
  // a.geo.json the second is taken, so the listing order does not decide. The suffix must be in
  // lower case, which rules out a.GEO.JSON. The id comes from the file name without its folder: in
  // the fourth row the two-byte letter and the hyphen each become one "_".
  const Case cases[] = {
      {{"player.geo.json", "models/Cat.geo.json"}, "models/Cat.geo.json", "cat"},
      {{"b.geo.json", "a.geo.json"}, "a.geo.json", "a"},
      {{".geo.json"}, ".geo.json", "pet"},
      {{"Sm\xC3\xB6r-Hund.geo.json"}, "Sm\xC3\xB6r-Hund.geo.json", "sm_r_hund"},
      {{"a.GEO.JSON", "steveplayer.geo.json"}, std::nullopt},
  };
  for (const Case& c : cases) {
    BundleFiles files = {{"pet.json", "{}"}, {"skin.png", grey_png(2, 2)}};
    for (const std::string& name : c.geometries) files.push_back({name, pet_geometry()});
    const std::optional<LegacyConversion> pet = convert_legacy_pet(named(files));
    ASSERT_EQ(pet.has_value(), c.chosen.has_value()) << c.geometries[0];
    // A pet without a usable geometry is not converted, so there is no id to compare.
    if (!pet) continue;
    EXPECT_EQ(pet->geometry_file, c.chosen);
    EXPECT_EQ(manifest_of(*pet).root().find("id")->string_value(), c.id);
  }
}

TEST(LegacyPet, MakesIdsFromFileNames) {
  struct Case {
    std::string name;
    std::string pet_id;
    std::string emote_id;
  };
  // The two functions differ only in what they return for an empty name. The Kelvin sign becomes
  // "_" here, although the archetype accepts it as a k. Long names are cut, so 70 letters leave
  // 64.
  const Case cases[] = {
      {"", "pet", "emote"},
      {"Big Wave-2", "big_wave_2", "big_wave_2"},
      {"\xE2\x84\xAA\xFF", "__", "__"},  // one "_" per character, and per stray byte
      {std::string(70, 'A'), std::string(64, 'a'), std::string(64, 'a')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(legacy_pet_id(c.name), c.pet_id) << c.name;
    EXPECT_EQ(legacy_emote_id(c.name), c.emote_id) << c.name;
  }
}

TEST(LegacyPet, ResolvesAnimationsWithinTheGeometryStem) {
  const std::vector<std::string> names = {"animation.fox.walk", "animation.cat.walk",
                                          "animation.fox.sit", "walk", "animation.cat.fly"};
  // No name here holds ".fox.", so the search with that stem falls back to all names.
  const std::vector<std::string> no_stem = {"a.run", "b.run", "c.idle"};
  struct Case {
    const std::vector<std::string>* names;
    std::string_view wanted;
    std::string_view stem;
    std::optional<std::string_view> found;
  };
  // If some names hold the stem, only those are searched: "sit" with the stem "cat" finds nothing,
  // although animation.fox.sit exists. Otherwise an exact name or a single name with that ending
  // will do, and two candidates count as none. The ending must start after a dot, so "dle" does
  // not match c.idle.
  const Case cases[] = {
      {&names, "walk", "fox", "animation.fox.walk"},
      {&names, "walk", "dog", "walk"},  // no name holds .dog.: exact match among all
      {&names, "fly", "fox", std::nullopt},
      {&names, "sit", "cat", std::nullopt},
      {&no_stem, "run", "fox", std::nullopt},  // two names end with .run
      {&no_stem, "idle", "fox", "c.idle"},
      {&no_stem, "dle", "fox", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_pet_animation(*c.names, c.wanted, c.stem), c.found) << c.wanted;
  }
}

TEST(LegacyPet, WritesTheControllerItChooses) {
  struct Case {
    std::string_view pet_json;
    BundleFiles extra;
    std::string_view archetype;
    std::string_view controller;
    std::string_view controller_file;
  };
  // The controller's body is empty, because the choice depends on its name being present and not
  // on its states.
  const std::string own = R"({"animation_controllers":{"controller.animation.fox.custom":{}}})";
  // A generated file steps past names in use: with the plain name and pet_2 taken it becomes
  // pet_3. The pet's own controller is used only when pet.json gives its exact name, so the
  // leading space in the last row leads to the generated one. No row fails for want of the named
  // controller; the walking controller stands in.
  const Case cases[] = {
      // Without "archetype" an animation ".fly" under the geometry stem makes the pet fly.
      {"{}",
       {{"fox.animation.json", animations("animation.fox.fly,animation.fox.idle")}},
       "flying",
       "controller.animation.pet.flying",
       "animation_controllers/pet.animation_controllers.json"},
      {"{}",
       {{"animation_controllers/pet.animation_controllers.json", "{}"},
        {"animation_controllers/pet_2.animation_controllers.json", "{}"}},
       "walking",
       "controller.animation.pet.walking",
       "animation_controllers/pet_3.animation_controllers.json"},
      {R"({"controller":"controller.animation.fox.custom"})",
       {{"fox.animation_controllers.json", own}},
       "walking",
       "controller.animation.fox.custom",
       "animation_controllers/fox.animation_controllers.json"},
      {R"({"controller":"controller.animation.fox.custom"})",
       {{"x/fox.animation_controllers.json", own},
        {"animation_controllers/fox.animation_controllers.json", "{}"}},
       "walking",
       "controller.animation.pet.walking",  // only the first controller file is looked at
       "animation_controllers/pet.animation_controllers.json"},
      {R"({"controller":" controller.animation.fox.custom"})",
       {{"fox.animation_controllers.json", own}},
       "walking",
       "controller.animation.pet.walking",
       "animation_controllers/pet.animation_controllers.json"},
  };
  for (const Case& c : cases) {
    BundleFiles files = {{"pet.json", std::string(c.pet_json)},
                         {"fox.geo.json", pet_geometry()},
                         {"fox.png", grey_png(2, 2)}};
    files.insert(files.end(), c.extra.begin(), c.extra.end());
    const std::optional<LegacyConversion> pet = convert_legacy_pet(named(files));
    ASSERT_TRUE(pet) << c.controller_file;
    const JsonDocument manifest = manifest_of(*pet);
    EXPECT_EQ(manifest.root().find("archetype")->string_value(), c.archetype);
    // The manifest selects a controller by its identifier, while the next check is about the file
    // that holds it.
    EXPECT_EQ(manifest.root().find("controllers")->at(0).string_value(), c.controller);
    // The selected controller's file comes right after the manifest, whether it was generated or
    // was the pet's own.
    EXPECT_EQ(pet->files.at(1).name, c.controller_file);
    int copies = 0;
    // A file that is moved must not stay behind as a second entry, and a generated name must not
    // meet one already there.
    for (const NamedFile& file : pet->files) copies += file.name == c.controller_file ? 1 : 0;
    EXPECT_EQ(copies, 1) << c.controller_file;
  }
}

// What a state of the generated controller plays; nothing when the state is left out.
std::optional<std::vector<std::string>> played_by(const LegacyConversion& pet,
                                                  std::string_view controller,
                                                  std::string_view state) {
  const std::optional<JsonDocument> document = parse_json(text_of(pet.files.at(1))).document;
  if (!document) throw std::runtime_error("controller is not JSON");
  // Each value() throws if a level is missing, so a document of the wrong shape is an error, and
  // only a missing state gives an empty result.
  const std::optional<JsonValue> found = document->root()
                                             .find("animation_controllers")
                                             .value()
                                             .find(controller)
                                             .value()
                                             .find("states")
                                             .value()
                                             .find(state);
  if (!found) return std::nullopt;
  std::vector<std::string> animations;
  const JsonValue list = found->find("animations").value();
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The placeholder keeps the length of the list right and cannot match an expected name, so an
    // entry that is not text shows up in the comparison.
    animations.emplace_back(list.at(i).string_value().value_or("(not a name)"));
  }
  return animations;
}

TEST(LegacyPet, FillsIdleAndMoveFromAliasesAndFallbacks) {
  using Played = std::vector<std::string>;
  struct Case {
    std::string_view pet_json;
    std::string_view animations;
    std::string_view controller;
    Played idle;
    Played move;
  };
  // The third row shows the fallback of a flying pet: it has no fly animation, so it moves with
  // walk.
  const Case cases[] = {
      // A flying pet moves by flying before walking; the others only walk.
      {R"({"archetype":"flying"})",
       "animation.fox.walk,animation.fox.fly,animation.fox.idle",
       "controller.animation.pet.flying",
       {"animation.fox.idle"},
       {"animation.fox.fly"}},
      {R"({"archetype":"walking"})",
       "animation.fox.walk,animation.fox.fly,animation.fox.idle",
       "controller.animation.pet.walking",
       {"animation.fox.idle"},
       {"animation.fox.walk"}},
      {R"({"archetype":"flying"})",
       "animation.fox.walk,animation.fox.idle",
       "controller.animation.pet.flying",
       {"animation.fox.idle"},
       {"animation.fox.walk"}},
      // Without an idle animation a shoulder pet idles (and so moves) with its first one.
      {R"({"archetype":"shoulder"})",
       "animation.fox.perch_a,animation.fox.wave",
       "controller.animation.pet.shoulder",
       {"animation.fox.perch_a"},
       {"animation.fox.perch_a"}},
      {R"({"archetype":"walking"})",
       "animation.fox.perch_a,animation.fox.wave",
       "controller.animation.pet.walking",
       {},
       {}},
      // The first state pair stands in for both.
      {R"({"archetype":"walking","states":{"sit":"animation.fox.wave"}})",
       "animation.fox.perch_a,animation.fox.wave",
       "controller.animation.pet.walking",
       {"animation.fox.wave"},
       {"animation.fox.wave"}},
  };
  for (const Case& c : cases) {
    const BundleFiles files = {{"pet.json", std::string(c.pet_json)},
                               {"fox.geo.json", pet_geometry()},
                               {"fox.png", grey_png(2, 2)},
                               {"fox.animation.json", animations(c.animations)}};
    const std::optional<LegacyConversion> pet = convert_legacy_pet(named(files));
    ASSERT_TRUE(pet) << c.pet_json;
    // An empty list is not the same as no state. For the walking pet without usable names both
    // states must exist and play nothing; a state left out would fail here.
    EXPECT_EQ(played_by(*pet, c.controller, "idle"), c.idle) << c.pet_json << " " << c.animations;
    EXPECT_EQ(played_by(*pet, c.controller, "move"), c.move) << c.pet_json << " " << c.animations;
  }
}

TEST(LegacyPet, WritesTheAnchorOfAShoulderPetOnly) {
  struct Case {
    std::string_view pet_json;
    std::optional<std::string_view> anchor;
  };
  // Case and underscores do not matter, so "Left_ARM" gives "leftArm", and "helmet" is another
  // word for "hat".
  const Case cases[] = {
      {R"({"archetype":"shoulder","anchor":"Left_ARM"})", "leftArm"},
      {R"({"archetype":"shoulder","anchor":"helmet"})", "hat"},
      {R"({"archetype":"shoulder","anchor":"tail"})", std::nullopt},
      {R"({"archetype":"shoulder","anchor":3})", std::nullopt},
      {R"({"archetype":"walking","anchor":"Left_ARM"})", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<LegacyConversion> pet = convert_legacy_pet(named(walking_pet(c.pet_json)));
    // An unknown or non-text anchor is just left out. It does not refuse the pet, as a bad
    // archetype does.
    ASSERT_TRUE(pet);
    const JsonDocument manifest = manifest_of(*pet);
    const std::optional<JsonValue> anchor = manifest.root().find("anchor");
    EXPECT_EQ(anchor ? anchor->string_value() : std::nullopt, c.anchor) << c.pet_json;
  }
}

TEST(LegacyPet, TextFromTheBundleCannotBreakTheGeneratedDocuments) {
  // A state's animation name that closes strings and objects is written as a string.
  const std::string pet_json =
      R"({"states":{"idle":")" + std::string("a\\\",\\\"kind\\\":1}") + R"("}})";
  // As JSON text the name is a\",\"kind\":1} and it decodes to a","kind":1}, which would end the
  // string and add a member if it were pasted in raw.
  const std::optional<LegacyConversion> pet = convert_legacy_pet(named(walking_pet(pet_json)));
  ASSERT_TRUE(pet);
  const std::optional<JsonDocument> controller = parse_json(text_of(pet->files[1])).document;
  ASSERT_TRUE(controller);
  const JsonValue idle = controller->root()
                             .find("animation_controllers")
                             ->find("controller.animation.pet.walking")
                             ->find("states")
                             ->find("idle")
                             .value();
  // The decoded name comes back unchanged and as one entry, so it was escaped when the controller
  // was written.
  EXPECT_EQ(idle.find("animations")->at(0).string_value(), "a\",\"kind\":1}");

  // A name that "idle" and "move" both play: the generated controller would outgrow the JSON
  // limit that reading it back applies, though pet.json is within it.
  const std::string long_name(140000, 'x');
  // The name stands once in pet.json, about 140,000 bytes, but twice in the controller, which
  // makes at least 280,000.
  const BundleFiles files = {{"pet.json", R"({"states":{"idle":")" + long_name + R"("}})"},
                             {"fox.geo.json", pet_geometry()},
                             {"fox.png", grey_png(2, 2)}};
  EXPECT_FALSE(convert_legacy_pet(named(files)));
  // Keeping everything does not help, as the refusal comes from the conversion and leaves no draft
  // behind.
  EXPECT_EQ(asset_status(parse_bundle(files, /*keep_all=*/true)), AssetStatus::invalid);
}

TEST(LegacyPet, ResourceForkFilesAreNeverPicked) {
  // The length is given because the first byte is zero; without it the string would end there and
  // be empty.
  const std::string apple_double("\x00\x05\x16\x07", 4);
  BundleFiles files = walking_pet("{}");
  // Put in front of the real files, with names that end like a geometry and like textures, so a
  // search by suffix alone would meet them first.
  files.insert(files.begin(), {{"__MACOSX/._pet.geo.json", apple_double},
                               {"__MACOSX/._pet.png", apple_double},
                               {"__MACOSX/._a.png", apple_double}});
  // The list goes in without a call to sorted_without_resource_forks, so passing over these files
  // is up to the conversion.
  const std::optional<LegacyConversion> pet = convert_legacy_pet(named(files));
  ASSERT_TRUE(pet);
  EXPECT_EQ(pet->geometry_file, "pet.geo.json");
  EXPECT_EQ(pet->texture_file, "textures/pet.png");
  // The id is made from the geometry's name, so a wrongly picked "._pet" would show here as well.
  EXPECT_EQ(manifest_of(*pet).root().find("id")->string_value(), "pet");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
