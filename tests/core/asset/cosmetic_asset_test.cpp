// The record a host keeps of one parse.
#include "asset/cosmetic_asset.hpp"

#include <gtest/gtest.h>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

TEST(AssetStatusName, NamesTheFiveStatusesAndReadsAnyOtherValueAsInvalid) {
  const struct {
    std::uint8_t value;
    const char* name;
  } cases[] = {{0, "asset"},  {1, "draft"},   {2, "skipped"},  {3, "invalid"},
               {4, "legacy"}, {5, "invalid"}, {255, "invalid"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.value});
    EXPECT_EQ(asset_status_name(static_cast<AssetStatus>(c.value)), c.name);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
