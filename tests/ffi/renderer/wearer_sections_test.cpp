/*
 * Tests parse_wearer_layout, which turns a flat list of ints into a WearerLayout or an error that
 * names the offending section. One test reads accepted lists back field by field; the other pins
 * the message and status of each refusal.
 */
#include "renderer/wearer_sections.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brisklume::ffi {
namespace BRISKLUME_TEST_FILE {

TEST(ParseWearerLayout, TakesEightOrNineSections) {
  // The order is parts, queries, root, variables, play, role, colorway, part_deltas, then the
  // optional hold. The counts 2, 3 and 4 differ so that a swapped pair shows; with eight ints,
  // hold reads false.
  const FfiResult<WearerLayout> eight = parse_wearer_layout(std::vector{2, 3, 1, 4, 1, 0, 1, 1});
  ASSERT_TRUE(eight.ok());
  const WearerLayout& layout = eight.value();
  EXPECT_EQ(layout.parts, 2u);
  EXPECT_EQ(layout.queries, 3u);
  EXPECT_EQ(layout.variables, 4u);
  EXPECT_TRUE(layout.root);
  EXPECT_TRUE(layout.play);
  EXPECT_FALSE(layout.role);
  EXPECT_TRUE(layout.colorway);
  EXPECT_TRUE(layout.part_deltas);
  EXPECT_FALSE(layout.hold);
  const FfiResult<WearerLayout> nine = parse_wearer_layout(std::vector{0, 0, 0, 0, 0, 1, 0, 0, 1});
  ASSERT_TRUE(nine.ok());
  EXPECT_TRUE(nine.value().role);
  EXPECT_TRUE(nine.value().hold);
}

TEST(ParseWearerLayout, ReportsTheFirstBadSection) {
  // Sections are checked in list order: the row starting -5, -1, 7 has three bad values but
  // reports parts.
  const struct {
    std::vector<std::int32_t> sections;
    const char* message;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0}, "sections hold 7 ints, not 9"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "sections hold 10 ints, not 9"},
      {{}, "sections hold 0 ints, not 9"},
      {{0, 0, 2, 0, 0, 0, 0, 0}, "section root is 2, not 0 or 1"},
      {{0, 0, 0, -1, 0, 0, 0, 0}, "section variables is -1, not a count"},
      {{-5, -1, 7, 0, 0, 0, 0, 0}, "section parts is -5, not a count"},
      {{0, 0, 0, 0, 0, 0, 0, -1}, "section part_deltas is -1, not 0 or 1"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 2}, "section hold is 2, not 0 or 1"},
  };
  for (const auto& c : cases) {
    const FfiResult<WearerLayout> layout = parse_wearer_layout(c.sections);
    ASSERT_FALSE(layout.ok()) << c.message;
    EXPECT_EQ(layout.error().text(), c.message);
    EXPECT_EQ(layout.error().status(), -1);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume::ffi
