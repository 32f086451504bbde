/*
 * Pins the offsets and strides computed for the input and output records, as word lists whose
 * positions are part of the contract. Offsets are running sums of the block widths before them. A
 * word that outgrows 32 bits stops at the largest value, while the stride itself is kept in 64
 * bits.
 */
#include "scene/frame/wearer_layouts.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr std::int32_t kMostWord = std::numeric_limits<std::int32_t>::max();

TEST(InputLayoutWords, PlaceEveryBlockOfTheRecord) {
  const WearerLayout layout{.parts = 2,
                            .queries = 3,
                            .variables = 4,
                            .root = true,
                            .play = true,
                            .role = true,
                            .hold = true};
  // The owner block starts at 12 * 2 + 3 = 27 and is 25 floats long, so the root starts at 52,
  // variables at 64, play at 68, role at 70 and hold at 75. The stride, 76, stands before the hold
  // offset in the list.
  EXPECT_EQ(input_layout_words(layout), (InputLayoutWords{27, 50, 51, 52, 64, 68, 70, 76, 75}));
  EXPECT_EQ(wearer_input_stride(layout), 76u);
  // Without the optional blocks the record ends after the owner block.
  const WearerLayout plain{.parts = 2, .queries = 3};
  EXPECT_EQ(input_layout_words(plain), (InputLayoutWords{27, 50, 51, 52, 52, 52, 52, 52, 52}));
  EXPECT_EQ(wearer_input_stride(plain), 52u);
}

TEST(InputLayoutWords, SaturateWhereTheRecordOutgrowsThirtyTwoBits) {
  const WearerLayout layout{.parts = 2147483647, .queries = 2147483647, .hold = true};
  const InputLayoutWords words = input_layout_words(layout);
  for (const std::int32_t word : words) EXPECT_EQ(word, kMostWord);
  // The `ull` suffix makes the product 64 bits wide; in 32 bits the expected value itself would
  // overflow.
  EXPECT_EQ(wearer_input_stride(layout), 13ull * 2147483647 + 25 + 1);
  // Counts past 64 bits stop at the largest stride instead of wrapping to a small one.
  const WearerLayout huge{.parts = std::numeric_limits<std::uint64_t>::max()};
  EXPECT_EQ(wearer_input_stride(huge), std::numeric_limits<std::uint64_t>::max());
}

TEST(OutputLayoutWords, PlaceEveryBlockOfTheRecord) {
  const OutputRecordSizes sizes{
      .bones = 10, .runs = 2, .locators = 3, .part_deltas = 2, .colorway = true, .play = true};
  // Ten bones take 120 floats, two runs 2, three locators 36, the colorway 1, two part deltas 20
  // and play 1, which adds up to 180.
  EXPECT_EQ(output_layout_words(sizes),
            (OutputLayoutWords{10, 2, 3, 1, 2, 120, 122, 158, 159, 180, 1, 179}));
  EXPECT_EQ(wearer_output_stride(sizes), 180u);
  const OutputRecordSizes plain{.bones = 10, .runs = 2};
  EXPECT_EQ(output_layout_words(plain),
            (OutputLayoutWords{10, 2, 0, 0, 0, 120, 122, 122, 122, 122, 0, 122}));
}

TEST(OutputLayoutWords, SaturateAtTheLargestWord) {
  const OutputRecordSizes sizes{.bones = 1, .part_deltas = 2147483647, .play = true};
  const OutputLayoutWords words = output_layout_words(sizes);
  EXPECT_EQ(words[4], kMostWord);
  // The deltas start after one bone's 12 floats, so this offset stays exact although everything
  // behind the deltas saturates.
  EXPECT_EQ(words[8], 12);
  EXPECT_EQ(words[9], kMostWord);
  EXPECT_EQ(words[11], kMostWord);
  EXPECT_EQ(wearer_output_stride(sizes), 12ull + 10ull * 2147483647 + 1);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
