/*
 * Tests that a thread's scratch storage outlives the hold that gives access to it, that a second
 * hold on the same type gets nothing while the first one lives, and that threads do not share
 * storage. The two helpers take a hold and drop it on return, so calls in sequence see what
 * earlier ones left behind.
 */
#include "util/thread_scratch.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

struct Lists {
  std::vector<int> items;
};

void add_item(int item) {
  ThreadScratchHold<Lists> hold;
  ASSERT_TRUE(hold.held());
  hold.get().items.push_back(item);
}

std::vector<int> items_of_this_thread() {
  ThreadScratchHold<Lists> hold;
  return hold.get().items;
}

TEST(ThreadScratch, KeepsItsStorageFromHoldToHold) {
  // Another test may already have left items in this thread's list, so the checks count from this
  // size instead of assuming an empty one.
  const std::size_t before = items_of_this_thread().size();
  add_item(1);
  add_item(2);
  const std::vector<int> items = items_of_this_thread();
  ASSERT_EQ(items.size(), before + 2);
  EXPECT_EQ(items[before], 1);
  EXPECT_EQ(items[before + 1], 2);
}

TEST(ThreadScratch, ANestedHoldGoesWithoutUntilTheOuterOneEnds) {
  struct Nested {
    int value = 0;
  };
  {
    ThreadScratchHold<Nested> outer;
    ASSERT_TRUE(outer.held());
    outer.get().value = 7;
    {
      ThreadScratchHold<Nested> inner;
      EXPECT_FALSE(inner.held());
      EXPECT_THROW(inner.get(), Fault);
    }
    // The inner hold's end does not release the outer one's storage.
    ThreadScratchHold<Nested> again;
    EXPECT_FALSE(again.held());
    EXPECT_EQ(outer.get().value, 7);
  }
  ThreadScratchHold<Nested> after;
  ASSERT_TRUE(after.held());
  EXPECT_EQ(after.get().value, 7);
}

TEST(ThreadScratch, EachThreadHasItsOwnStorage) {
  add_item(5);
  const std::vector<int> mine = items_of_this_thread();
  std::vector<int> other;
  // The new thread starts with an empty list and sees only 9, although the calling thread's list
  // already holds 5.
  std::thread([&other] {
    add_item(9);
    other = items_of_this_thread();
  }).join();
  EXPECT_EQ(other, std::vector<int>{9});
  EXPECT_EQ(items_of_this_thread(), mine);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
