/*
 * Loads committed archives of one pet and one emote, each packed by several archivers, and expects
 * the same bundle whichever tool made the file. The bytes are read from the test data directory
 * and parsed with parse_cosmetic_asset; load then copies the parts worth comparing into a plain
 * struct. One table row per kind holds the expected values, and the test runs each row against
 * every archiver.
 */
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/asset/asset_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using namespace testing;  // the bundle fixtures

// A committed archive of tests/data/asset/legacy/ (see the README there for the tools).
std::vector<std::uint8_t> legacy_fixture(std::string_view name) {
  // A file that cannot be opened gives an empty vector and no error, which is why load checks for
  // emptiness and names the fixture.
  std::ifstream in(std::string(BRISKLUME_TEST_DATA_DIR) + "/asset/legacy/" + std::string(name),
                   std::ios::binary);
  // The braces still pick the iterator range constructor, because a stream iterator does not
  // convert to a byte.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Holds copies, so it stays valid after the parse result it was filled from is gone at the end of
// load.
struct Loaded {
  AssetStatus status = AssetStatus::invalid;
  BundleKind kind = BundleKind::item;
  std::string id;
  std::string model;
  std::vector<std::string> textures;
  // Runs parallel to textures: entry i is the width of textures[i].
  std::vector<std::uint32_t> widths;
  std::vector<std::string> clips;
  std::vector<std::string> controllers;  // identifier@file
  // An index into clips; the emote expects 0, its only clip, and the pet has none.
  std::optional<std::uint16_t> main;
  std::optional<EmoteRules> rules;
  std::size_t issues = 0;
};

Loaded load(std::string_view fixture) {
  const std::vector<std::uint8_t> bytes = legacy_fixture(fixture);
  EXPECT_FALSE(bytes.empty()) << fixture;
  const CosmeticParseOptions options{
      .capabilities = kAllCapabilities, .identity = 1, .keep_all = false};
  const BundleParseResult result =
      parse_cosmetic_asset(std::span<const std::uint8_t>(bytes), options);
  Loaded loaded;
  loaded.status = asset_status(result);
  loaded.issues = issues_of(result).size();
  const auto* asset = std::get_if<ParsedAsset>(&result);
  // Status and issue count are already set by now, so a failed load still reports them while the
  // other fields keep their defaults.
  if (asset == nullptr) return loaded;
  const CosmeticBundle& bundle = *asset->bundle;
  loaded.kind = bundle.kind;
  loaded.id = bundle.id;
  if (bundle.model) loaded.model = bundle.model->identifier;
  for (const CosmeticTexture& texture : bundle.textures) {
    loaded.textures.push_back(texture.name);
    loaded.widths.push_back(texture.width);
  }
  for (const Animation& animation : bundle.animations) loaded.clips.push_back(animation.name);
  for (const ControllerDef& controller : bundle.controllers.controllers) {
    loaded.controllers.push_back(controller.identifier + "@" + controller.source_file);
  }
  loaded.main = bundle.main;
  loaded.rules = bundle.rules;
  return loaded;
}

TEST(LegacyFixtures, ArchiversAgreeOnTheLoadedBundle) {
  struct Case {
    std::string_view kind;
    BundleKind bundle_kind;
    std::string_view id;
    std::string_view model;
    std::string_view texture;
    std::vector<std::string> clips;
    std::vector<std::string> controllers;
    std::optional<std::uint16_t> main;
    std::optional<EmoteRules> rules;
  };
  EmoteRules walking;
  walking.allow_walking = true;
  const Case cases[] = {
      // clang-format off
      {"pet", BundleKind::pet, "pet", "geometry.pet", "pet",
       {"animation.pet.idle", "animation.pet.walk"},
       {"controller.animation.pet.walking@animation_controllers/pet.animation_controllers.json"},
       std::nullopt, std::nullopt},
      {"emote", BundleKind::emote, "wave", "geometry.wave", "wave", {"animation.wave"}, {}, 0, walking},
      // clang-format on
  };
  for (const Case& c : cases) {
    for (const std::string_view archiver : {"infozip", "7z", "zipfile", "macos"}) {
      // For example "pet" and "7z" give "pet_7z.zip"; two kinds and four archivers make eight
      // archives.
      const std::string fixture = std::string(c.kind) + "_" + std::string(archiver) + ".zip";
      const Loaded loaded = load(fixture);
      // Stops at the first archive that does not load, as the comparisons below would then only
      // look at defaults.
      ASSERT_EQ(loaded.status, AssetStatus::asset) << fixture;
      EXPECT_EQ(loaded.kind, c.bundle_kind) << fixture;
      EXPECT_EQ(loaded.id, c.id) << fixture;
      EXPECT_EQ(loaded.model, c.model) << fixture;
      EXPECT_EQ(loaded.textures, std::vector<std::string>{std::string(c.texture)}) << fixture;
      EXPECT_EQ(loaded.widths, std::vector<std::uint32_t>{4}) << fixture;
      EXPECT_EQ(loaded.clips, c.clips) << fixture;
      EXPECT_EQ(loaded.controllers, c.controllers) << fixture;
      EXPECT_EQ(loaded.main, c.main) << fixture;
      EXPECT_EQ(loaded.rules, c.rules) << fixture;
      // Leftovers of an archiver must not surface as issues, not even as warnings.
      EXPECT_EQ(loaded.issues, 0u) << fixture;
    }
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
