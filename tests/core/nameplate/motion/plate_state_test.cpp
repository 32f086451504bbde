/*
 * Pins down the start values of a wearer's nameplate state, the bit layout of a packed layer
 * channel and the table that turns a motion level and a detail into gates. The channel tests work
 * on one 64-bit word, so a default layer and a packed one can be compared by a single number.
 */
#include "nameplate/motion/plate_state.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "nameplate/motion/motion_gates.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

TEST(WearerNameplateState, AFreshBlockHoldsTheStartValues) {
  const WearerNameplateState state{};
  for (const LetterStyle& letter : state.letters) {
    EXPECT_EQ(letter, (LetterStyle{0, 0, 0, 0, 0, 0, 255, 4}));
  }
  for (const std::uint32_t color : state.palette.colors) EXPECT_EQ(color, 0u);
  EXPECT_EQ(state.palette.tone_counts, SlotToneCounts{});
  EXPECT_EQ(state.palette.animated_slots, 0u);
  EXPECT_EQ(state.plate_offset, PlateOffset{});
  for (const LayerChannelState& layer : state.layers) {
    // The top byte 01 is the visible flag and the FF below it is opacity 255; both offsets and the
    // frame are zero.
    EXPECT_EQ(layer.word(), std::uint64_t{0x01FF000000000000});
  }
  EXPECT_EQ(state.badge, (BadgeState{0, 0, 255, true}));
  EXPECT_EQ(layer_channel(state, 40), LayerChannelState{});
}

TEST(LayerChannelState, PacksEachFieldIntoItsBits) {
  const struct {
    std::int16_t dx, dy;
    std::uint16_t frame;
    std::uint8_t opacity;
    bool visible;
    std::uint64_t word;
  } cases[] = {
      {0, 0, 0, 255, true, 0x01FF000000000000},
      {-1, 0, 0, 0, false, 0x000000000000FFFF},
      {0, -32768, 0, 0, false, 0x0000000080000000},
      {32767, 1, 65535, 128, true, 0x0180FFFF00017FFF},
  };
  // From the low end the word holds dx, dy and frame in 16 bits each, then opacity in 8 and
  // visible at bit 56. The negative rows catch sign extension: dx -1 must fill just the low FFFF,
  // and dy -32768 must set bit 31 without spilling into the frame. The last row reads 01, 80,
  // FFFF, 0001, 7FFF from the top.
  for (const auto& c : cases) {
    const LayerChannelState state =
        LayerChannelState::pack(c.dx, c.dy, c.frame, c.opacity, c.visible);
    EXPECT_EQ(state.word(), c.word);
    EXPECT_EQ(state.dx(), c.dx);
    EXPECT_EQ(state.dy(), c.dy);
    EXPECT_EQ(state.frame(), c.frame);
    EXPECT_EQ(state.opacity(), c.opacity);
    EXPECT_EQ(state.visible(), c.visible);
  }
}

TEST(MotionGates, FollowTheMotionLevelAndTheDetail) {
  const struct {
    std::uint8_t level;
    std::int32_t detail;
    MotionGates gates;
  } cases[] = {
      {0, 0, {kClockExact, 10, false, false, true, true, true, true, true, true}},
      {0, 1, {kClockExact, 10, false, false, true, true, true, false, false, true}},
      {0, 2, {kClockQuantised, 10, false, false, true, true, true, false, false, false}},
      {1, 0, {kClockExact, 10, false, true, true, false, false, false, false, true}},
      {1, 5, {kClockQuantised, 10, false, true, true, false, false, false, false, false}},
      {2, 0, {kClockStill, 10, true, true, false, false, false, false, false, false}},
  };
  // A higher detail takes gates away: at level 0, detail 1 clears two flags, and detail 2 also
  // clears the last flag and makes the clock quantised. In these rows the last flag is set exactly
  // where the clock is exact.
  for (const auto& c : cases) {
    EXPECT_EQ(build_motion_gates(c.level, c.detail), c.gates)
        << "level " << int{c.level} << ", detail " << c.detail;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
