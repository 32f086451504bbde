// The key of a resolved texture: the same for requests that paint the same pixels, different for
// any change a host could see, and computed by the published recipe.
#include "asset/texture_key.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "util/hash.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using Pairs = std::vector<CustomColor>;

std::uint64_t key_of(std::optional<std::uint32_t> colorway, const Pairs& custom,
                     std::uint64_t identity = 77, std::uint32_t texture = 1) {
  return texture_key(identity, texture, {.colorway = colorway, .custom = custom});
}

TEST(TextureKey, FollowsThePublishedRecipe) {
  // Colorway 3, one pair (slot 2, 0x123456), identity 77, texture 65537 (folded as 1).
  const std::uint64_t g = 0x9E3779B97F4A7C15ULL;
  const std::uint64_t sum = splitmix64_mix(((2ULL << 32) | 0x123456) ^ 0x7465787475726573ULL);
  std::uint64_t h = splitmix64_mix(77 ^ 0x129CF22DF4BCE188ULL) + g;
  h = splitmix64_mix(h ^ 1) + g;
  h = splitmix64_mix(h ^ 4) + g;
  h = splitmix64_mix(h ^ 1) + g;
  EXPECT_EQ(key_of(3, {{2, 0x123456}}, 77, 65537), splitmix64_mix(h ^ sum));
}

TEST(TextureKey, IgnoresPairOrderAndEarlierPairsOfASlot) {
  const std::uint64_t plain = key_of(0, {{1, 0xFF0000}, {4, 0x00FF00}});
  const struct {
    const char* label;
    Pairs pairs;
  } same[] = {
      {"swapped", {{4, 0x00FF00}, {1, 0xFF0000}}},
      {"earlier duplicate", {{1, 0x0000FF}, {4, 0x00FF00}, {1, 0xFF0000}}},
      {"top byte", {{1, 0xAAFF0000}, {4, 0x00FF00}}},
  };
  for (const auto& c : same) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(key_of(0, c.pairs), plain);
  }
}

TEST(TextureKey, ChangesWithEveryPartOfTheRequest) {
  const std::uint64_t plain = key_of(std::nullopt, {});
  const struct {
    const char* label;
    std::uint64_t key;
  } different[] = {
      {"colorway 0", key_of(0, {})},
      {"one pair", key_of(std::nullopt, {{0, 0}})},
      {"identity", key_of(std::nullopt, {}, 78)},
      {"texture", key_of(std::nullopt, {}, 77, 2)},
  };
  for (const auto& c : different) {
    SCOPED_TRACE(c.label);
    EXPECT_NE(c.key, plain);
  }
  EXPECT_NE(key_of(0, {}), key_of(1, {}));
  EXPECT_EQ(key_of(std::nullopt, {{1, 5}, {1, 6}}), key_of(std::nullopt, {{1, 6}}));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
