/*
 * Checks which slots are picked for drawing and which sheet frame each one shows.
 * collect_visible_slots replaces the given list with an entry for each slot that is visible and
 * has a model, in slot order, and stores the frame for the given clock and motion level. The
 * entries point into the slots instead of holding copies, so they last only as long as the slots
 * stay as they are. sheet_frame is then tested alone on awkward clocks and frame counts.
 */
#include "scene/skin/visible_slots.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "core/scene/pose_test_support.hpp"
#include "scene/record/scene_slots.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using test::model_of;

TEST(CollectVisibleSlots, ListsVisibleInstalledSlotsInOrder) {
  Scene scene;
  slot_at(scene, 0).part_model = model_of({{"a"}});
  slot_at(scene, 1);  // nothing installed
  AssetSlot& hidden = slot_at(scene, 2);
  hidden.part_model = model_of({{"b"}});
  hidden.visible = 0;
  AssetSlot& last = slot_at(scene, 3);
  last.part_model = model_of({{"c"}, {"d"}});
  last.bone_matrices = {kIdentityAffine, translation({1, 2, 3})};
  last.sheet_frames = 3;
  last.sheet_frame_time = 0.5f;
  last.built_in = 0;

  std::vector<VisibleSlot> visible{VisibleSlot{}, VisibleSlot{}, VisibleSlot{}};  // replaced
  collect_visible_slots(scene.slots, 1.0, MotionLevel::full, visible);
  ASSERT_EQ(visible.size(), 2u);
  // Comparing addresses proves that the model is referred to, not copied; the same goes for the
  // bone matrices below.
  EXPECT_EQ(visible[0].model, &*scene.slots[0].part_model);
  EXPECT_EQ(visible[0].slot, 0u);
  EXPECT_TRUE(visible[0].bone_matrices.empty());
  EXPECT_EQ(visible[0].built_in, 1);
  EXPECT_EQ(visible[1].model, &*last.part_model);
  EXPECT_EQ(visible[1].slot, 3u);
  EXPECT_EQ(visible[1].bone_matrices.data(), last.bone_matrices.data());
  EXPECT_EQ(visible[1].bone_matrices.size(), 2u);
  EXPECT_EQ(visible[1].sheet_frames, 3u);
  // Clock 1.0 over a frame time of 0.5 gives frame 2, still within the 3 frames.
  EXPECT_EQ(visible[1].sheet_frame, 2u);
  EXPECT_EQ(visible[1].built_in, 0);
}

TEST(SheetFrame, CountsFramesFromThePlayStartAndWraps) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    MotionLevel motion;
    double clock;
    std::optional<double> start;
    std::uint32_t frames;
    float frame_time;
    std::uint32_t expected;
  };
  // The frame is elapsed time over frame time, rounded down, modulo the count: 1.3 / 0.25 gives 5,
  // and 5 % 4 = 1. With a start of 0.8 only 0.5 has elapsed, so frame 2. Near 1e9 a float could
  // not hold the extra 0.3, hence the case for double. A start in the future, NaN and a count of 0
  // all give frame 0.
  const Case cases[] = {
      {"from time 0 while nothing plays", MotionLevel::full, 1.3, {}, 4, 0.25f, 1},
      {"wraps at the frame count", MotionLevel::full, 1.0, {}, 4, 0.25f, 0},
      {"reduced motion still turns", MotionLevel::reduced, 1.3, {}, 4, 0.25f, 1},
      {"still motion keeps frame 0", MotionLevel::still, 1.3, {}, 4, 0.25f, 0},
      {"from the play start", MotionLevel::full, 1.3, 0.8, 4, 0.25f, 2},
      {"play start in the future", MotionLevel::full, 1.3, 5.0, 4, 0.25f, 0},
      {"elapsed time taken in double", MotionLevel::full, 1e9 + 0.3, 1e9, 4, 0.25f, 1},
      {"clock not a number", MotionLevel::full, kNaN, {}, 4, 0.25f, 0},
      // 4294967295 % 7 = 3
      {"frames past the counter saturate", MotionLevel::full, 1e12, {}, 7, 0.25f, 3},
      {"zero frame time saturates", MotionLevel::full, 1.0, {}, 7, 0.0f, 3},
      {"zero over zero frame time", MotionLevel::full, 0.0, {}, 7, 0.0f, 0},
      {"one frame", MotionLevel::full, 9.9, {}, 1, 0.25f, 0},
      {"no frames stored", MotionLevel::full, 9.9, {}, 0, 0.25f, 0},
  };
  for (const Case& c : cases) {
    AssetSlot slot;
    slot.play_start = c.start;
    slot.sheet_frames = c.frames;
    slot.sheet_frame_time = c.frame_time;
    EXPECT_EQ(sheet_frame(slot, c.clock, c.motion), c.expected) << c.what;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
