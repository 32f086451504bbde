// The renderer's error text and the slot check every slot call goes through.
#include "renderer/renderer_handle.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/error_text.hpp"

namespace brisklume::ffi {
namespace BRISKLUME_TEST_FILE {

TEST(SlotIndex, AcceptsSlotsUpTo255AndNamesTheRefusedOne) {
  const struct {
    std::uint32_t slot;
    bool accepted;
    const char* message;
  } cases[] = {
      {0, true, ""},
      {5, true, ""},
      {255, true, ""},
      {256, false, "no slot 256, the last is 255"},
      {4294967295u, false, "no slot 4294967295, the last is 255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    Scene renderer;
    const auto index = slot_index(renderer, c.slot);
    ASSERT_EQ(index.has_value(), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(*index, c.slot);
    }
    EXPECT_EQ(renderer.error_text, c.message);
    // The check only reads the number: it grows no slot.
    EXPECT_TRUE(renderer.slots.empty());
  }
}

TEST(SlotIndex, AnAcceptedSlotLeavesTheLastMessage) {
  Scene renderer;
  ASSERT_FALSE(slot_index(renderer, 300));
  ASSERT_TRUE(slot_index(renderer, 2));
  EXPECT_EQ(renderer.error_text, "no slot 300, the last is 255");
}

TEST(ErrorText, EachFailureReplacesTheWholeText) {
  Scene renderer;
  EXPECT_EQ(renderer.error_text, "");
  set_renderer_error(renderer, "no slot 4294967295, the last is 255");
  set_renderer_error(renderer, "no rig 1");
  EXPECT_EQ(renderer.error_text, "no rig 1");

  // The same code keeps any other handle's text and gives the error's status.
  std::string text = "an earlier message";
  EXPECT_EQ(store_error_text(text, FfiError::bad_argument("no motion 3")), -1);
  EXPECT_EQ(text, "no motion 3");
  EXPECT_EQ(store_error_text(text, FfiError::core_failure("the core failed on this frame")), -2);
  EXPECT_EQ(text, "the core failed on this frame");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume::ffi
