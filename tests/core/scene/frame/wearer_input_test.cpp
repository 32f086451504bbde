/*
 * Checks how a flat record of floats is decoded into a frame input. A full record is built for a
 * case, a few of its floats are overwritten at offsets that follow from the layout, and the
 * decoded fields are compared with a table of expected values. The tables dwell on the edges of
 * the number range: fractions, negative zero, NaN, the infinities and values too large for the
 * target type. The offsets are written by hand, so a change to the order or width of a block has
 * to be carried into them.
 */
#include "scene/frame/wearer_input.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// parts 1, queries 1, variables 2 and every input block: owner block at 13, root at 38,
// variables at 50, play at 52, role at 54, hold at 59, stride 60.
const WearerLayout kFull{.parts = 1,
                         .queries = 1,
                         .variables = 2,
                         .root = true,
                         .play = true,
                         .role = true,
                         .hold = true};

std::vector<float> full_record() {
  std::vector<float> record(60, 0.0f);
  // The twelve root floats become 100 to 111, so element 0 has to read 100 and element 11 has to
  // read 111. An offset that is wrong by one float shows at once.
  std::iota(record.begin() + 38, record.begin() + 50, 100.0f);  // the root
  record[50] = 7.0f;
  record[51] = 8.0f;
  return record;
}

TEST(DecodeWearerInput, BorrowsTheOwnerBlockVariablesAndRoot) {
  std::vector<float> record = full_record();
  record[13] = 0.75f;
  const FrameInput input = decode_wearer_input(record, kFull, 4, 99);
  ASSERT_EQ(input.fixed_block.size(), 25u);
  EXPECT_EQ(input.fixed_block.data(), record.data() + 13);
  ASSERT_EQ(input.variables.size(), 2u);
  EXPECT_EQ(input.variables.data(), record.data() + 50);
  EXPECT_EQ(input.root[0], 100.0f);
  EXPECT_EQ(input.root[11], 111.0f);
  EXPECT_EQ(input.wearer_ordinal, 4u);
  EXPECT_EQ(input.wearer_id, 99u);
  // Without a root block the root is the identity and the record is 12 floats shorter.
  WearerLayout no_root = kFull;
  no_root.root = false;
  EXPECT_EQ(wearer_input_stride(no_root), 48u);
  // The vector is a temporary that dies at the end of this statement. Afterwards only the length
  // of the variables view may be checked, not its contents.
  const FrameInput identity = decode_wearer_input(std::vector<float>(48, 5.0f), no_root, 0, 1);
  EXPECT_EQ(identity.root, kIdentityAffine);
  EXPECT_EQ(identity.variables.size(), 2u);
}

TEST(DecodeWearerInput, SignalBitsAndMotionLevels) {
  struct Case {
    float signals;
    float motion;
    std::uint32_t bits;
    MotionLevel level;
  };
  // Signals are cut to a whole number, so 5.9 gives 5. Negative, NaN and infinite signals give 0,
  // while the finite 1e10 stops at the largest 32-bit value. Motion is reduced at 0.5 and still at
  // 1.5, and NaN falls back to full.
  const Case cases[] = {
      {5.9f, 0.49f, 5, MotionLevel::full},  {0.0f, 0.5f, 0, MotionLevel::reduced},
      {-3.0f, 1.5f, 0, MotionLevel::still}, {kInf, 7.0f, 0, MotionLevel::still},
      {kNaN, kNaN, 0, MotionLevel::full},   {1e10f, kInf, 4294967295u, MotionLevel::still},
      {1.0f, -kInf, 1, MotionLevel::full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.signals << " " << c.motion);
    std::vector<float> record = full_record();
    // Signals and motion are the last two of the owner block's 25 floats, at 13 + 23 = 36 and 13 +
    // 24 = 37.
    record[13 + 23] = c.signals;
    record[13 + 24] = c.motion;
    const FrameInput input = decode_wearer_input(record, kFull, 0, 0);
    EXPECT_EQ(input.signal_bits, c.bits);
    EXPECT_EQ(input.motion, c.level);
  }
}

TEST(DecodeWearerInput, PlayNeedsAClipThatIsFiniteAndNotNegative) {
  struct Case {
    float clip;
    float age;
    std::optional<std::uint64_t> clip_id;
    double played_age;
  };
  // A bad clip drops the whole play, but a bad age is only reset to 0: clip 2 with an infinite age
  // still plays clip 2. Negative zero counts as clip 0.
  const Case cases[] = {
      {3.7f, 1.25f, 3, 1.25}, {-0.0f, kNaN, 0, 0.0}, {2.0f, kInf, 2, 0.0},
      {-1.0f, 1.0f, {}, 0.0}, {kNaN, 1.0f, {}, 0.0}, {kInf, 1.0f, {}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    std::vector<float> record = full_record();
    record[52] = c.clip;
    record[53] = c.age;
    const FrameInput input = decode_wearer_input(record, kFull, 0, 0);
    ASSERT_EQ(input.play.has_value(), c.clip_id.has_value());
    if (!c.clip_id) continue;
    EXPECT_EQ(input.play->clip_id, *c.clip_id);
    EXPECT_EQ(input.play->age, c.played_age);
  }
  WearerLayout no_play = kFull;
  no_play.play = false;
  EXPECT_FALSE(decode_wearer_input(full_record(), no_play, 0, 0).play);
}

TEST(DecodeWearerInput, RoleIndexUpTo65535AndFinitePlacement) {
  struct Case {
    float index;
    std::optional<std::uint16_t> role;
  };
  const Case cases[] = {{2.9f, 2},  {65535.0f, 65535}, {70000.0f, {}}, {-1.0f, {}},
                        {kNaN, {}}, {-0.0f, 0},        {kInf, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    std::vector<float> record = full_record();
    record[54] = c.index;
    // Placement floats are repaired one by one: NaN and minus infinity become 0 while 1.5 and 90
    // stay. A bad placement does not drop the role, as a bad index does.
    record[55] = kNaN;
    record[56] = 1.5f;
    record[57] = -kInf;
    record[58] = 90.0f;
    const FrameInput input = decode_wearer_input(record, kFull, 0, 0);
    ASSERT_EQ(input.role.has_value(), c.role.has_value());
    if (!c.role) continue;
    EXPECT_EQ(input.role->index, *c.role);
    EXPECT_EQ(input.role->place, (std::array<float, 4>{0.0f, 1.5f, 0.0f, 90.0f}));
  }
}

TEST(DecodeWearerInput, HoldFromHalfUp) {
  // Infinity passes here, unlike in the clip and the role index, and NaN reads as not held.
  const struct {
    float value;
    bool hold;
  } cases[] = {{0.5f, true}, {0.49f, false}, {kNaN, false}, {kInf, true}};
  for (const auto& c : cases) {
    std::vector<float> record = full_record();
    record[59] = c.value;
    EXPECT_EQ(decode_wearer_input(record, kFull, 0, 0).hold, c.hold) << c.value;
  }
}

TEST(DecodeWearerInput, ARecordShorterThanItsLayoutIsABrokenCall) {
  // One float short of the 60 that the full layout asks for.
  const std::vector<float> record(59, 0.0f);
  EXPECT_THROW(decode_wearer_input(record, kFull, 0, 0), Fault);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
