/*
 * Checks how a track's keys are read at a frame: which keys the frame falls between, how the value
 * moves from one to the other and how it is rounded. Tables of keys, frames and expected values go
 * through key_value_at, and direct calls to eased_key_value cover lengths that 16-bit key frames
 * cannot give. Constant keys carry their own value, while program keys ask CountingProgramValues,
 * whose record also pins which programs run and at which frame.
 */
#include "nameplate/motion/key_value.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr KeyEase kStep = KeyEase::step;
constexpr KeyEase kLinear = KeyEase::linear;
constexpr KeyEase kEase = KeyEase::ease;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TrackKey constant_key(std::uint16_t frame, std::int32_t value, KeyEase ease = kStep) {
  return {TrackKeyValue::constant, value, frame, ease};
}
// The second field is a program index here and the value itself in constant_key; only the first
// field tells the two apart.
TrackKey program_key(std::uint16_t frame, std::int32_t program, KeyEase ease = kStep) {
  return {TrackKeyValue::program, program, frame, ease};
}

// Answers program p with 10 p and remembers each (program, frame) asked.
class CountingProgramValues final : public ProgramValues {
 public:
  double program_value(std::uint32_t program, std::int32_t frame) override {
    // The order and the number of entries both matter, since the tests compare the whole list: a
    // program asked twice for one read would fail them.
    calls.emplace_back(program, frame);
    return 10.0 * program;
  }
  std::vector<std::pair<std::uint32_t, std::int32_t>> calls;
};

TEST(KeyValueAt, ReadsEveryStretchByTheEaseOfItsLaterKey) {
  using Keys = std::vector<TrackKey>;
  const Keys linear = {constant_key(0, 0), constant_key(10, 100, kLinear)};
  // The eases are swapped against `linear`: the earlier key is linear and the later one steps, so
  // frame 9 still reads 0. Were the earlier key's ease used, it would read 90.
  const Keys stepped = {constant_key(0, 0, kLinear), constant_key(10, 100, kStep)};
  // The expected values follow 3u² - 2u³, with u the part of the stretch covered: at frame 2 of
  // 10, u is 0.2 and 0.12 - 0.016 = 0.104, so 10.4 of 100 rounds to 10.
  const Keys eased = {constant_key(0, 0), constant_key(10, 100, kEase)};
  // Halves round towards positive infinity, not away from zero: midway to 1 is 0.5 and gives 1,
  // while midway to -1 is -0.5 and gives 0.
  const Keys up_one = {constant_key(0, 0), constant_key(2, 1, kLinear)};
  const Keys down_one = {constant_key(0, 0), constant_key(2, -1, kLinear)};
  const Keys late_start = {constant_key(5, 40), constant_key(8, 10, kLinear),
                           constant_key(9, 70, kStep)};
  // The difference between the ends is 2^32 - 1, which does not fit in 32 bits. Over 65535 frames
  // it makes exactly 65537 a frame, so frame 1 reads kMin + 65537 = -2147418111.
  const Keys wide = {constant_key(0, kMin), constant_key(65535, kMax, kLinear)};
  const Keys wide_eased = {constant_key(0, kMin), constant_key(65535, kMax, kEase)};
  const Keys same_frame = {constant_key(0, 3), constant_key(0, 9, kLinear)};
  const struct {
    const char* what;
    const Keys& keys;
    std::int32_t frame;
    std::int32_t expected;
  } cases[] = {
      {"linear middle", linear, 5, 50},
      {"linear at the later key", linear, 10, 100},
      {"linear early", linear, 3, 30},
      {"before the first key", linear, -4, 0},
      {"past the last key", linear, 400, 100},
      {"step holds", stepped, 9, 0},
      {"step reached", stepped, 10, 100},
      {"ease middle", eased, 5, 50},
      {"ease early (10.4)", eased, 2, 10},
      {"ease late (89.6)", eased, 8, 90},
      {"half up rounds up", up_one, 1, 1},
      {"half down rounds up", down_one, 1, 0},
      {"before a first key at 5", late_start, 0, 40},
      {"falling", late_start, 7, 20},
      {"last key", late_start, 9, 70},
      {"no stretch between keys on one frame", same_frame, 0, 9},
      {"wide linear t 1", wide, 1, -2147418111},
      {"wide linear t 2", wide, 2, -2147352574},
      {"wide linear t 32767", wide, 32767, -32769},
      {"wide linear t 32768", wide, 32768, 32768},
      {"wide linear t 65534", wide, 65534, 2147418110},
      {"wide linear end", wide, 65535, kMax},
      {"wide ease t 1", wide_eased, 1, -2147483645},
      {"wide ease t 100", wide_eased, 100, -2147453678},
      {"wide ease t 32767", wide_eased, 32767, -49153},
      {"wide ease t 32768", wide_eased, 32768, 49152},
      {"wide ease t 65000", wide_eased, 65000, 2146629619},
      {"wide ease t 65534", wide_eased, 65534, 2147483644},
  };
  NoProgramValues no_programs;
  for (const auto& c : cases) {
    EXPECT_EQ(key_value_at(c.keys, c.frame, no_programs, ChannelType::count), c.expected) << c.what;
  }
  EXPECT_EQ(key_value_at({}, 5, no_programs, ChannelType::count), 0);
  // A stretch of no length (only hostile records have one) gives its later key.
  EXPECT_EQ(eased_key_value(4, 9, 0, 0, kEase), 9);
  EXPECT_EQ(eased_key_value(4, 9, -3, 0, kLinear), 9);
  EXPECT_EQ(eased_key_value(4, 9, 10, 20, kLinear), 9);  // t past the stretch is its end
  // Stretches longer than 16-bit frames make stay exact (values from exact rationals).
  EXPECT_EQ(eased_key_value(kMin, kMax, kMax, 1073741824, kLinear), 1);
  EXPECT_EQ(eased_key_value(kMin, kMax, kMax, 3, kLinear), -2147483642);
  EXPECT_EQ(eased_key_value(kMin, kMax, kMax, 1073741824, kEase), 1);
  EXPECT_EQ(eased_key_value(kMin, kMax, kMax, 3, kEase), kMin);
}

TEST(KeyValueAt, EvaluatesBothProgramKeysOfAStretchAtTheFrameRead) {
  // Programs are asked at the frame read, not at their key's frame. Frame 4 lies 0.4 of the way
  // from 70 to 80 and gives 74; frame 15 lies midway from 80 to 5, and 42.5 rounds to 43. Frame 25
  // is past the last key, a constant, so nothing is asked.
  const std::vector<TrackKey> keys = {program_key(0, 7), program_key(10, 8, kLinear),
                                      constant_key(20, 5, kLinear)};
  const struct {
    std::int32_t frame;
    std::int32_t expected;
    std::vector<std::pair<std::uint32_t, std::int32_t>> calls;
  } cases[] = {
      {-3, 70, {{7, -3}}},
      {4, 74, {{7, 4}, {8, 4}}},
      {15, 43, {{8, 15}}},  // from 80 at 10 towards the constant 5 at 20
      {25, 5, {}},
  };
  for (const auto& c : cases) {
    CountingProgramValues programs;
    EXPECT_EQ(key_value_at(keys, c.frame, programs, ChannelType::count), c.expected)
        << "frame " << c.frame;
    EXPECT_EQ(programs.calls, c.calls) << "frame " << c.frame;
  }
}

TEST(KeyValueAt, ConvertsEachProgramKeyAsItsChannelTypeBeforeEasing) {
  // Programs 3 and 10 read 30 and 100; midway through the stretch between them.
  const std::vector<TrackKey> keys = {program_key(0, 3), program_key(10, 10, kLinear)};
  // The offset row shows the order: 100 is first limited to 64, so midway is (30 + 64) / 2 = 47.
  // Easing first would give 65, limited to 64.
  const struct {
    ChannelType type;
    std::int32_t first, midway, last;
  } cases[] = {
      {ChannelType::count, 30, 65, 100},
      {ChannelType::offset, 30, 47, 64},
      {ChannelType::alpha, 255, 255, 255},
      {ChannelType::flag, 1, 1, 1},
  };
  for (const auto& c : cases) {
    CountingProgramValues programs;
    const int type = static_cast<int>(c.type);
    EXPECT_EQ(key_value_at(keys, 0, programs, c.type), c.first) << "type " << type;
    EXPECT_EQ(key_value_at(keys, 5, programs, c.type), c.midway) << "type " << type;
    EXPECT_EQ(key_value_at(keys, 10, programs, c.type), c.last) << "type " << type;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
