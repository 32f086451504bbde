/*
 * Loads the pet and emote archives that four zip tools wrote and expects the same bundle from each
 * of them. The bytes go from disk through the public parser, and the compared fields are copied
 * into a plain struct, so a case never touches the parse result itself. A new archiver needs one
 * archive per bundle, named like the others.
 */
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/asset/asset_test_support.hpp"

namespace brisklume {
namespace {

using namespace testing;  // the bundle fixtures

// A committed archive of tests/data/asset/legacy/ (see the README there for the tools).
std::vector<std::uint8_t> legacy_fixture(std::string_view name) {
  // Binary mode keeps newline translation away from the zip bytes. A file that can't be opened
  // yields an empty vector rather than an exception, which load() then reports.
  std::ifstream in(std::string(BRISKLUME_TEST_DATA_DIR) + "/asset/legacy/" + std::string(name),
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Status and issues are filled for every outcome; the other fields keep their defaults unless an
// asset was parsed.
struct Loaded {
  AssetStatus status = AssetStatus::invalid;
  BundleKind kind = BundleKind::item;
  std::string id;
  std::string model;
  std::vector<std::string> textures;
  std::vector<std::uint32_t> widths;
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
  // Taken before the variant is examined, so that a refused archive still shows its status and
  // issue count.
  loaded.status = asset_status(result);
  loaded.issues = issues_of(result).size();
  const auto* asset = std::get_if<ParsedAsset>(&result);
  if (asset == nullptr) return loaded;
  const CosmeticBundle& bundle = *asset->bundle;
  loaded.kind = bundle.kind;
  loaded.id = bundle.id;
  if (bundle.model) loaded.model = bundle.model->identifier;
  for (const CosmeticTexture& texture : bundle.textures) {
    loaded.textures.push_back(texture.name);
    loaded.widths.push_back(texture.width);
  }
  return loaded;
}

TEST(LegacyFixtures, ArchiversAgreeOnTheLoadedBundle) {
  struct Case {
    std::string_view kind;
    BundleKind bundle_kind;
    std::string_view id;
    std::string_view model;
    std::string_view texture;
  };
  const Case cases[] = {
      {"pet", BundleKind::pet, "pet", "geometry.pet", "pet"},
      {"emote", BundleKind::emote, "wave", "geometry.wave", "wave"},
  };
  for (const Case& c : cases) {
    for (const std::string_view archiver : {"infozip", "7z", "zipfile", "macos"}) {
      // For example "emote_7z.zip": the prefix is the bundle kind, while the expected id of that
      // bundle is "wave".
      const std::string fixture = std::string(c.kind) + "_" + std::string(archiver) + ".zip";
      const Loaded loaded = load(fixture);
      ASSERT_EQ(loaded.status, AssetStatus::asset) << fixture;
      EXPECT_EQ(loaded.kind, c.bundle_kind) << fixture;
      EXPECT_EQ(loaded.id, c.id) << fixture;
      EXPECT_EQ(loaded.model, c.model) << fixture;
      EXPECT_EQ(loaded.textures, std::vector<std::string>{std::string(c.texture)}) << fixture;
      EXPECT_EQ(loaded.widths, std::vector<std::uint32_t>{4}) << fixture;
      EXPECT_EQ(loaded.issues, 0u) << fixture;
    }
  }
}

}  // namespace
}  // namespace brisklume
