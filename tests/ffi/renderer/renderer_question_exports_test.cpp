// The questions a host asks a renderer between frames (a bone's delta, a wearer's controller
// state) and the fault hook of the shaped frame.
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/fault_target.hpp"
#include "ffi/renderer_fixture.hpp"
#include "wearer/record_store.hpp"

extern "C" {
// Declared by hand because the test calls the Java entry point directly. C linkage carries no
// parameter types, so the linker would not notice if this line and the definition drifted apart.
void Java_org_corvinel_brisklume_Renderer_nFault(JNIEnv*, jclass, jlong) noexcept;
}

namespace brisklume::ffi {
namespace BRISKLUME_TEST_FILE {

using RendererQuestions = RendererFixture;

constexpr std::string_view kScarf = "scarf";

TEST_F(RendererQuestions, PartDeltaTurnsTheBonePoseIntoRadiansAndTheHostsY) {
  load_item(2);
  const std::vector<ModelBone>& bones = scene_.slots[2].part_model->bones;
  // Ties the name to bone 0, whose pose is overwritten next. Poses are matched to bones by index,
  // so a different bone order in the item would make the test read the wrong pose.
  ASSERT_EQ(bones.at(0).name, kScarf);
  scene_.slots[2].poses.at(0) = PoseAccumulator{
      .rotation = {90.0f, -45.0f, 0.0f}, .position = {1.0f, 2.5f, -3.0f}, .scale = {1, 2, 3}};

  std::array<float, 9> out{};
  ASSERT_EQ(renderer_part_delta(renderer(), 2, name_bytes(kScarf), name_length(kScarf), out.data()),
            0);
  // The nine floats are position, rotation, scale, although the pose stores its rotation first.
  // Only the y of the position changes sign, 2.5 to -2.5; 90 degrees becomes 1.5707964 and -45
  // becomes -0.7853982, and the scale passes through as it is.
  EXPECT_EQ(out,
            (std::array<float, 9>{1.0f, -2.5f, -3.0f, 1.5707964f, -0.7853982f, 0.0f, 1, 2, 3}));
  EXPECT_TRUE(error().empty());

  // Found nothing: -1 without a message, nothing written.
  const std::array<float, 9> written = out;
  // Loading into slot 2 made the list three long, so 3 is the first slot beyond it. The later
  // check that out still holds the earlier answer means a host can keep its last delta when a
  // lookup fails.
  const struct {
    const char* label;
    std::uint32_t slot;
    std::string_view bone;
  } missing[] = {{"slot beyond the list", 3, kScarf},
                 {"a negative Java slot", 0xFFFFFFFFu, kScarf},
                 {"no such bone", 2, "tail"},
                 {"not utf-8 is the empty name", 2, kNotUtf8}};
  for (const auto& c : missing) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(renderer_part_delta(renderer(), c.slot, name_bytes(c.bone), name_length(c.bone),
                                  out.data()),
              BRISKLUME_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(out, written);
    EXPECT_TRUE(error().empty());
  }
  renderer_play(renderer(), 1, 0.0f);  // an empty slot
  // Slot 1 lies within the list but holds no model, so this goes past the range check and needs
  // the one for a missing model.
  EXPECT_EQ(renderer_part_delta(renderer(), 1, name_bytes(kScarf), 5, out.data()),
            BRISKLUME_STATUS_BAD_ARGUMENT);
  scene_.slots[2].poses.clear();  // no pose for the bone yet
  EXPECT_EQ(renderer_part_delta(renderer(), 2, name_bytes(kScarf), 5, out.data()),
            BRISKLUME_STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(error().empty());

  // The poses are still cleared here, which alone would give a silent refusal. Getting the message
  // shows that the null pointer is reported ahead of the missing pose.
  EXPECT_EQ(renderer_part_delta(renderer(), 2, name_bytes(kScarf), 5, nullptr),
            BRISKLUME_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(error(), "out is null");
}

TEST_F(RendererQuestions, ControllerStateReadsTheWearersRow) {
  constexpr std::uint64_t kWearer = 77;
  std::array<std::uint8_t, 16> name{};
  float elapsed = -1.0f;
  load_item(1);
  EXPECT_EQ(renderer_controller_state(renderer(), 1, kWearer, 0, name.data(), 16, &elapsed),
            BRISKLUME_STATUS_BAD_ARGUMENT);  // no row yet

  const std::optional<WearerTableId> table = wearer_table_id(scene_.slots[1].wearer_table);
  ASSERT_TRUE(table.has_value());
  advance_wearer_tables(scene_.wearers, 20.0);
  std::optional<WearerRowView> row = refresh_wearer_row(scene_.wearers, *table, kWearer);
  ASSERT_TRUE(row.has_value());
  // The row has room for at least two controllers while the item has only controller 0. The
  // refusal of controller 1 below must therefore come from the item's own list, not from the
  // length of the row.
  ASSERT_GE(row->controller_slots.size(), 2u);
  row->controller_slots[0] = 1 | (1u << 8);  // in "sprinting", came from "default"
  // The state was entered 1.5 before the row's time of 20.0, and the tables then move on to 20.25,
  // so the expected elapsed time is 1.5 + 0.25 = 1.75, exact in 32 bits.
  row->controller_slot_times[0] = row->relative_time - 1.5f;
  advance_wearer_tables(scene_.wearers, 20.25);

  EXPECT_EQ(renderer_controller_state(renderer(), 1, kWearer, 0, nullptr, 0, nullptr), 9);
  // The result is the full length of "sprinting", 9, even though only 2 bytes fit. A host can thus
  // ask with no buffer, as the line above does, and then allocate. No terminator is written: both
  // bytes hold letters, and the third keeps its initial zero.
  EXPECT_EQ(renderer_controller_state(renderer(), 1, kWearer, 0, name.data(), 2, &elapsed), 9);
  EXPECT_EQ(std::string(name.begin(), name.begin() + 3), std::string("sp\0", 3));
  EXPECT_EQ(elapsed, 1.75f);
  EXPECT_EQ(renderer_controller_state(renderer(), 1, kWearer, 0, name.data(), 16, nullptr), 9);
  EXPECT_EQ(std::string(name.begin(), name.begin() + 9), "sprinting");

  const struct {
    const char* label;
    std::uint32_t slot;
    std::uint64_t wearer;
    std::uint32_t controller;
  } missing[] = {{"slot beyond the list", 2, kWearer, 0},
                 {"another wearer", 1, kWearer + 1, 0},
                 {"no controller 1", 1, kWearer, 1},
                 {"a negative Java controller", 1, kWearer, 0xFFFFFFFFu}};
  for (const auto& c : missing) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(renderer_controller_state(renderer(), c.slot, c.wearer, c.controller, name.data(), 16,
                                        &elapsed),
              BRISKLUME_STATUS_BAD_ARGUMENT);
  }
  // The item's controller has states 0 and 1, so an index of 2 in the row must be refused and not
  // used to look up a name.
  find_wearer_row(scene_.wearers, *table, kWearer)->controller_slots[0] = 2;  // no state 2
  EXPECT_EQ(renderer_controller_state(renderer(), 1, kWearer, 0, nullptr, 0, nullptr),
            BRISKLUME_STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(error().empty());
}

TEST_F(RendererQuestions, PosingRunsTheHostsPlayerAndLeavesTheErrorText) {
  load_item(1);
  renderer_load_player(renderer(), 0, 0);
  renderer_play_f64(renderer(), 1, 2.0);
  // A genuine refusal leaves a text behind, so the poses that follow can be seen neither to
  // replace nor to clear it.
  ASSERT_EQ(renderer_set_motion(renderer(), 3), BRISKLUME_STATUS_BAD_ARGUMENT);

  EXPECT_EQ(renderer_pose(renderer(), 2.5f), 0);
  EXPECT_EQ(scene_.clock, 2.5);
  EXPECT_EQ(error(), "no motion 3");
  EXPECT_EQ(renderer_pose_f64(renderer(), std::nan("")), 0);  // the clock stays
  EXPECT_EQ(scene_.clock, 2.5);
  EXPECT_EQ(renderer_pose_f64(renderer(), 3.0), 0);
  EXPECT_EQ(scene_.clock, 3.0);
  EXPECT_EQ(error(), "no motion 3");

  // The host's player now has a row in the item's table, in the controller's initial state.
  std::array<std::uint8_t, 16> name{};
  float elapsed = -1.0f;
  // The test never makes this row itself; posing did, under the wearer id UINT64_MAX. The result 7
  // is the length of "default".
  ASSERT_EQ(renderer_controller_state(renderer(), 1, UINT64_MAX, 0, name.data(), 16, &elapsed), 7);
  EXPECT_EQ(std::string(name.begin(), name.begin() + 7), "default");
  const std::optional<WearerTableId> table = wearer_table_id(scene_.slots[1].wearer_table);
  ASSERT_TRUE(table.has_value());
  const std::optional<WearerRowView> row = find_wearer_row(scene_.wearers, *table, UINT64_MAX);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(elapsed, row->relative_time - row->controller_slot_times[0]);
  // The row dates from the pose at 2.5 and the clock has since reached 3.0, so some time must have
  // passed in the initial state.
  EXPECT_GT(elapsed, 0.0f);
}

TEST_F(RendererQuestions, FaultHookAimsAtOneRendererOnThisThread) {
  Scene other;
  Java_org_corvinel_brisklume_Renderer_nFault(nullptr, nullptr, java_handle());
  // Asking for a different scene must not use up the aim, or the aimed renderer would miss its
  // fault whenever another one drew a frame first.
  EXPECT_FALSE(take_fault(&other));  // another renderer leaves the aim
  EXPECT_TRUE(take_fault(&scene_));
  EXPECT_FALSE(take_fault(&scene_));  // taken once

  aim_fault(&scene_);
  aim_fault(&other);  // replaces the aim
  EXPECT_FALSE(take_fault(&scene_));
  EXPECT_TRUE(take_fault(&other));
}

TEST(FaultHook, FreeingTheAimedRendererDropsTheAim) {
  BrisklumeRenderer* renderer = renderer_new();
  const Scene* scene = scene_of(renderer);
  // The address is kept as an integer taken before the free, because the value of a pointer to a
  // destroyed object may no longer be used. Rebuilding a pointer from it stands in for a new
  // renderer placed at the same spot.
  const auto address = reinterpret_cast<std::uintptr_t>(scene);
  aim_fault(scene);
  renderer_free(renderer);
  // Only the address is compared: a renderer made there later must not fail its first frame.
  EXPECT_FALSE(take_fault(reinterpret_cast<const Scene*>(address)));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume::ffi
