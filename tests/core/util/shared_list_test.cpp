/*
 * Checks that copies of a SharedList share one block of elements, that equality looks at contents,
 * and that bad indices throw.
 */
#include "util/shared_list.hpp"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

TEST(SharedList, ACopyReadsTheSameElementsInPlace) {
  const SharedList<int> list = std::vector<int>{4, 5, 6};
  const SharedList<int> copy = list;  // NOLINT(performance-unnecessary-copy-initialization)
  // Equal addresses prove sharing; equal elements alone would also pass after a deep copy.
  EXPECT_EQ(copy.data(), list.data());
  EXPECT_TRUE(copy.shares_with(list));
  const std::span<const int> view = copy;
  EXPECT_EQ(view.data(), list.data());
  EXPECT_EQ(std::vector<int>(view.begin(), view.end()), (std::vector<int>{4, 5, 6}));
}

TEST(SharedList, ComparesByElementsSharedOrNot) {
  const SharedList<int> a = {1, 2};
  const SharedList<int> b = std::vector<int>{1, 2};
  // The lists are built separately, so the equality below cannot come from shared storage.
  EXPECT_FALSE(a.shares_with(b));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, (SharedList<int>{1, 3}));
  EXPECT_NE(a, (SharedList<int>{1}));
  EXPECT_EQ(SharedList<int>{}, SharedList<int>(std::vector<int>{}));
  EXPECT_TRUE(SharedList<int>(std::vector<int>{}).empty());
}

TEST(SharedList, AnIndexPastTheEndIsAFault) {
  const SharedList<int> list = {7};
  EXPECT_EQ(list[0], 7);
  // The cast discards the result, since only the throw matters. Index 1 is the first one past a
  // single element.
  EXPECT_THROW(static_cast<void>(list[1]), Fault);
  EXPECT_THROW(static_cast<void>(SharedList<int>{}.at(0)), Fault);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
