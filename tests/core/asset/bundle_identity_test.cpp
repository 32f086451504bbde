// The identity of a bundle's bytes, as a host that computes it itself would.
#include "asset/bundle_identity.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "util/hash.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(BundleIdentity, IsFnvOfTheBytesMixedWithTheLength) {
  EXPECT_EQ(bundle_identity({}), splitmix64_mix(0xCBF29CE484222325ULL));
  // FNV-1a of "PK" worked by hand: (((offset ^ 'P') * prime) ^ 'K') * prime.
  std::uint64_t h = 0xCBF29CE484222325ULL;
  h = (h ^ 0x50) * 0x100000001B3ULL;
  h = (h ^ 0x4B) * 0x100000001B3ULL;
  EXPECT_EQ(bundle_identity(bytes_of("PK")), splitmix64_mix(h ^ 2));
}

TEST(BundleIdentity, MovesWithAChangedOrAppendedByte) {
  const std::uint64_t base = bundle_identity(bytes_of("manifest"));
  EXPECT_NE(bundle_identity(bytes_of("manifesu")), base);
  EXPECT_NE(bundle_identity(bytes_of(std::string_view("manifest\0", 9))), base);
  EXPECT_EQ(bundle_identity(bytes_of("manifest")), base);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
