// cosmetic_texture_key and cosmetic_resolve_texture called as a host calls them: the checks in
// their order, the key's promises and the painted pixels of the complete item bundle.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asset/texture_key.hpp"
#include "asset/texture_resolution.hpp"
#include "brisklume/brisklume.h"
#include "ffi/cosmetic_asset_fixture.hpp"

namespace brisklume::ffi {
namespace BRISKLUME_TEST_FILE {

const Parsed& item() {
  // Parsed on first use and then shared by the tests below, which only read it. The identity 99
  // goes into the texture keys, so the direct texture_key call below must pass the same number.
  static const Parsed parsed(testing::full_bundle_files("item"), 1, kItemCapabilities, 99);
  return parsed;
}

// A pattern to put in the key beforehand: if a refused call writes even a zero, the comparison
// shows it.
constexpr std::uint64_t kUntouched = 0x5A5A5A5A5A5A5A5AULL;

TEST(CosmeticTextureKey, RefusesBadRequestsInOrderWithoutAKey) {
  const Parsed skipped({{"manifest.json", testing::manifest("effect", R"("format":2)")}}, 0,
                       std::nullopt);
  // This manifest loads, so there is a bundle, but it lists no texture. That separates a missing
  // texture from a missing bundle.
  const Parsed bare({{"manifest.json", testing::manifest("effect")}}, 0, std::nullopt);
  ASSERT_EQ(bare.record().status, AssetStatus::asset);
  // The first slot is valid and the second is one past the last, 255, so a check of the first
  // entry alone would miss it.
  const std::uint32_t slots[] = {1, 256};
  const std::uint32_t every_bit[] = {0xFFFFFFFFu};  // what a Java host's -1 arrives as
  const std::uint32_t rgb[] = {0xFF0000, 0x00FF00};
  const struct {
    const char* label;
    const BrisklumeCosmeticAsset* asset;
    std::uint32_t texture;
    std::int32_t colorway;
    const std::uint32_t* slots;
    const std::uint32_t* rgb;
    std::uint32_t count;
    bool key_out;
    const char* message;
  } cases[] = {
      {"key_out first", nullptr, 0, -5, nullptr, nullptr, 3, false, "key_out is null"},
      {"slots before the asset", nullptr, 0, -1, nullptr, rgb, 2, true,
       "custom_slots is null with a length of 2"},
      {"colours", nullptr, 0, -1, slots, nullptr, 2, true, "custom_rgb is null with a length of 2"},
      {"no bundle", skipped.handle(), 0, -1, nullptr, nullptr, 0, true,
       "the bundle did not load: it is skipped"},
      {"no texture", item().handle(), 1, -1, nullptr, nullptr, 0, true,
       "no texture 1, the bundle has 1"},
      {"colorway past the list", item().handle(), 0, 1, nullptr, nullptr, 0, true,
       "no colorway 1, the bundle has 1"},
      {"negative colorway", item().handle(), 0, -2, slots, rgb, 2, true,
       "no colorway -2, the bundle has 1"},
      {"slot past 255", item().handle(), 0, 0, slots, rgb, 2, true, "no palette slot 256"},
      {"slot with every bit set, signed", item().handle(), 0, 0, every_bit, rgb, 1, true,
       "no palette slot -1"},
  };
  // Several rows break more than one rule, and the message tells which check runs first: key_out,
  // then the two lists, the bundle, the texture, the colorway and last the slot values. The row
  // with colorway -2 also passes slot 256, yet the colorway is named.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::uint64_t key = kUntouched;
    // Written straight into the buffer behind cosmetic_text, so the check at the end of the loop
    // sees whether a refusal touched it.
    thread_text_buffer().text = "earlier text";
    EXPECT_EQ(cosmetic_texture_key(c.asset, c.texture, c.colorway, c.slots, c.rgb, c.count,
                                   c.key_out ? &key : nullptr),
              -1);
    EXPECT_EQ(last_error(), c.message);
    EXPECT_EQ(key, kUntouched);
    EXPECT_EQ(thread_text_buffer().text, "earlier text");
  }
  // A bundle without colorways has none to name.
  std::uint64_t key = 0;
  EXPECT_EQ(cosmetic_texture_key(bare.handle(), 0, 0, nullptr, nullptr, 0, &key), -1);
  // Texture 0 is already out of range with 0 textures, and the texture is checked before the
  // colorway, so the message names the texture.
  EXPECT_EQ(last_error(), "no texture 0, the bundle has 0");
}

// Both lists must be equally long, since the count is taken from slots alone. A refused call fails
// the expectation and returns 0.
std::uint64_t c_key(std::int32_t colorway, const std::vector<std::uint32_t>& slots,
                    const std::vector<std::uint32_t>& rgb) {
  std::uint64_t key = 0;
  EXPECT_EQ(cosmetic_texture_key(item().handle(), 0, colorway, slots.data(), rgb.data(),
                                 static_cast<std::uint32_t>(slots.size()), &key),
            0);
  return key;
}

TEST(CosmeticTextureKey, NamesThePaintedResult) {
  // Count 0 accepts null lists.
  std::uint64_t none = 0;
  // The key of the texture with no colorway and no custom colours, which the comparisons below are
  // measured against.
  ASSERT_EQ(cosmetic_texture_key(item().handle(), 0, -1, nullptr, nullptr, 0, &none), 0);
  const CustomColor pairs[] = {{0, 0x00FF00}, {1, 0x0000FF}};
  // The pairs arrive as slot 1 then slot 0, and one colour has 0xAA in its top byte. The key still
  // equals that of the pairs sorted by slot with plain 24-bit colours, so neither the order nor
  // the top byte counts.
  EXPECT_EQ(c_key(0, {1, 0}, {0x0000FF, 0xAA00FF00}),
            texture_key(99, 0, {.colorway = 0, .custom = pairs}));
  // Slot 0 is given twice, first 0x123456 and then 0x00FF00. The later one wins, so the key is
  // that of the two pairs without the repeat.
  EXPECT_EQ(c_key(0, {0, 1, 0}, {0x123456, 0x0000FF, 0x00FF00}),
            c_key(0, {0, 1}, {0x00FF00, 0x0000FF}));
  EXPECT_EQ(c_key(-1, {}, {}), none);
  // Naming colorway 0 differs from naming none, even with no custom colour.
  EXPECT_NE(c_key(0, {}, {}), none);
  // A pair for a slot that is not customizable paints nothing new but is part of the request.
  EXPECT_NE(c_key(-1, {1}, {0x0000FF}), none);
}

// The painted item texture through the C function.
std::vector<std::uint8_t> c_paint(std::int32_t colorway, const std::vector<std::uint32_t>& slots,
                                  const std::vector<std::uint32_t>& rgb) {
  // The texture is 32 by 16 with 4 bytes a pixel, 2048 bytes, and the call returns that length
  // when it succeeds.
  std::vector<std::uint8_t> rgba(4 * 32 * 16, 0xEE);
  EXPECT_EQ(cosmetic_resolve_texture(item().handle(), 0, colorway, slots.data(), rgb.data(),
                                     static_cast<std::uint32_t>(slots.size()), rgba.data(),
                                     static_cast<std::uint32_t>(rgba.size())),
            4 * 32 * 16);
  return rgba;
}

TEST(CosmeticResolveTexture, PaintsTheItemTextureInItsColorwayAndCustomColours) {
  const CosmeticTexture& stored = item().record().bundle->textures.at(0);
  // A texture without an index map comes back as stored whatever the colours, so the differences
  // expected below need one.
  ASSERT_TRUE(stored.indices.has_value());
  const std::vector<std::uint8_t> own = c_paint(-1, {}, {});
  const std::vector<std::uint8_t> icy = c_paint(0, {}, {});
  // The custom colour is laid over colorway 0, so it is compared with icy and not only with the
  // stored colours.
  const std::vector<std::uint8_t> custom = c_paint(0, {0}, {0xFF4000});
  EXPECT_NE(icy, own);
  EXPECT_NE(custom, icy);
  const CustomColor pair{0, 0xFF4000};
  std::vector<std::uint8_t> expected(own.size());
  // The same request made directly to resolve_texture. Equal pixels show that the C function
  // passes on the palette, the colorway and the pair unchanged.
  resolve_texture(item().record().bundle->palette, stored, {.colorway = 0, .custom = {&pair, 1}},
                  expected);
  EXPECT_EQ(custom, expected);
}

TEST(CosmeticResolveTexture, GivesTheLengthAndRefusesAShortBuffer) {
  // A null buffer with length 0 asks only for the size: 4 * 32 * 16 = 2048. A host can allocate
  // from that and call again.
  EXPECT_EQ(cosmetic_resolve_texture(item().handle(), 0, 0, nullptr, nullptr, 0, nullptr, 0), 2048);
  // One byte short of the 2048 needed. The call must refuse before painting, so all the 0xEE bytes
  // have to survive.
  std::vector<std::uint8_t> rgba(2047, 0xEE);
  EXPECT_EQ(cosmetic_resolve_texture(item().handle(), 0, 0, nullptr, nullptr, 0, rgba.data(), 2047),
            -1);
  EXPECT_EQ(last_error(), "rgba_out holds 2047 bytes, the texture needs 2048");
  EXPECT_EQ(rgba, std::vector<std::uint8_t>(2047, 0xEE));
  // Asking only for the length doesn't skip the checks: a bad colorway fails here too, so a host
  // never gets a size for a request that can't be painted.
  EXPECT_EQ(cosmetic_resolve_texture(item().handle(), 0, 3, nullptr, nullptr, 0, nullptr, 0), -1);
  EXPECT_EQ(last_error(), "no colorway 3, the bundle has 1");
  // The resolution checks the slots as the key does, signed.
  const std::uint32_t every_bit[] = {0xFFFFFFFFu};
  const std::uint32_t rgb[] = {0xFF0000};
  EXPECT_EQ(cosmetic_resolve_texture(item().handle(), 0, 0, every_bit, rgb, 1, nullptr, 0), -1);
  EXPECT_EQ(last_error(), "no palette slot -1");
}

TEST(CosmeticResolveTexture, ATextureWithoutIndexMapIsReturnedAsStored) {
  const Parsed plain({{"manifest.json", testing::manifest("effect", R"("textures":["a"])")},
                      {"textures/a.png", rgba_png(2, 2)}},
                     0, std::nullopt);
  // A 2 by 2 texture takes 2 * 2 * 4 = 16 bytes, so this buffer fits exactly.
  std::vector<std::uint8_t> rgba(16);
  EXPECT_EQ(cosmetic_resolve_texture(plain.handle(), 0, -1, nullptr, nullptr, 0, rgba.data(), 16),
            16);
  EXPECT_EQ(rgba, plain.record().bundle->textures.at(0).pixels);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume::ffi
