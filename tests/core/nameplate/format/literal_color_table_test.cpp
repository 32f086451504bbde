#include "nameplate/format/literal_color_table.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Colours that differ only in the bits a plain modulo would drop, met in two rounds: the second
// round finds each at the position of its first use.
TEST(LiteralColorTable, KeepsFirstUseOrderAndFindsEveryColourAgain) {
  std::vector<std::uint32_t> colors;
  for (std::uint32_t i = 0; i < 4096; ++i) colors.push_back(0xFF000000u | (i << 12));
  LiteralColorTable table;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    ASSERT_EQ(table.position_of(colors[i]), i) << i;
  }
  for (std::size_t i = colors.size(); i-- > 0;) ASSERT_EQ(table.position_of(colors[i]), i) << i;
  EXPECT_EQ(table.colors(), colors);
  EXPECT_EQ(table.take(), colors);
  EXPECT_TRUE(table.empty());
  // A taken table starts again from position 0.
  EXPECT_EQ(table.position_of(colors[5]), 0u);
  EXPECT_EQ(table.position_of(colors[0]), 1u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
