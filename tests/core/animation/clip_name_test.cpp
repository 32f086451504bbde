/*
 * Checks that a prebuilt ClipNameIndex answers clip lookups just as find_clip_position does when
 * it fetches the names by position. Both get the same queries over one list, and must agree on
 * whether there is a match and where. A query matches a whole name or, failing that, the part
 * after a dot when a single name ends that way. The last expectations pin fixed positions, so the
 * two cannot pass there by sharing a mistake.
 */
#include "animation/clip_name.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

TEST(ClipNameIndex, FindsWhatTheWalkFinds) {
  // Positions in this list are the answers, so inserting or reordering names shifts the numbers
  // expected at the end.
  const std::vector<std::string_view> names = {"animation.pet.walk",
                                               "animation.pet.flying",
                                               "walk2",
                                               "a.run",
                                               "b.run",
                                               "run",
                                               "x.swim",
                                               "y.swim",
                                               "x.swim",
                                               "..dots",
                                               ".",
                                               "",
                                               "animation.wave",
                                               "animation.bigwave",
                                               "a.b.c.d",
                                               "c.d",
                                               "wave"};
  const std::vector<std::string_view> queries = {"walk",
                                                 "pet.walk",
                                                 "animation.pet.flying",
                                                 "run",
                                                 "swim",
                                                 "alk",
                                                 "flying",
                                                 "wave",
                                                 "bigwave",
                                                 "d",
                                                 "c.d",
                                                 "b.c.d",
                                                 ".dots",
                                                 "dots",
                                                 "",
                                                 ".",
                                                 "x.swim",
                                                 "nothing",
                                                 "animation.pet.walk.",
                                                 "walk2"};
  const ClipNameIndex index(names);
  const auto name_at = [&](std::size_t i) { return names[i]; };
  for (const std::string_view query : queries) {
    const std::optional<std::size_t> walked = find_clip_position(names.size(), name_at, query);
    const std::optional<std::uint32_t> indexed = index.find(query);
    // Presence is compared first and a mismatch ends the test, so neither optional is read while
    // empty.
    ASSERT_EQ(indexed.has_value(), walked.has_value()) << query;
    if (walked) {
      EXPECT_EQ(*indexed, *walked) << query;
    }
  }
  // A few answers spelled out.
  EXPECT_EQ(index.find("walk"), 0u);
  EXPECT_EQ(index.find("run"), 5u);             // the whole name beats two tails
  EXPECT_EQ(index.find("swim"), std::nullopt);  // three tails
  // "animation.wave" also ends in ".wave", but the whole name at 16 wins; "animation.bigwave" has
  // no dot before "wave".
  EXPECT_EQ(index.find("wave"), 16u);
  // The whole name at 15 beats the tail of "a.b.c.d" at 14, though that one comes earlier.
  EXPECT_EQ(index.find("c.d"), 15u);
  EXPECT_EQ(index.find("d"), std::nullopt);  // "a.b.c.d" and "c.d"
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
