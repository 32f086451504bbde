// The per-thread text and error of the cosmetic C functions: which call changes which buffer,
// that threads never share them, and that a finished thread leaves nothing behind (the
// sanitizer builds watch the threaded tests).
#include "common/thread_buffers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <barrier>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace brisklume::ffi {
namespace BRISKLUME_TEST_FILE {

// Each case starts from a thread that has never touched its buffers.
template <class Work>
void on_fresh_thread(Work work) {
  std::thread(work).join();
}

// Longer than any string kept inside the string object, so that the text owns heap storage.
std::string long_text(const std::string& label) {
  return label + std::string(48, '.') + label;
}

TEST(ThreadBuffers, StartEmptyOnEveryThread) {
  store_cosmetic_error(FfiError::bad_argument("left on the main thread"));
  store_cosmetic_text(std::string("main text"));
  on_fresh_thread([] {
    EXPECT_EQ(thread_text_buffer().text, "");
    EXPECT_EQ(thread_error_buffer().text, "");
  });
}

TEST(ThreadBuffers, AFailureChangesOnlyTheErrorAndASuccessOnlyTheText) {
  const struct {
    FfiError error;
    std::int32_t status;
  } failures[] = {
      {FfiError::bad_argument("bundle is null with a length of 5"), -1},
      {FfiError::core_failure("the core failed on this bundle"), -2},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(std::string(failure.error.text()));
    on_fresh_thread([&] {
      const std::string report = long_text("earlier report");
      ASSERT_EQ(store_cosmetic_text(std::string(report)), std::int32_t(report.size()));
      const char* text_before = thread_text_buffer().text.data();

      // A failing text call keeps the earlier text, in the same storage.
      EXPECT_EQ(store_cosmetic_text(FfiError(failure.error)), failure.status);
      EXPECT_EQ(thread_text_buffer().text, report);
      EXPECT_EQ(thread_text_buffer().text.data(), text_before);
      EXPECT_EQ(thread_error_buffer().text, failure.error.text());

      // A later success keeps the old error readable.
      EXPECT_EQ(store_cosmetic_text(std::string("{}")), 2);
      EXPECT_EQ(thread_text_buffer().text, "{}");
      EXPECT_EQ(thread_error_buffer().text, failure.error.text());

      // An empty report is a success of length 0.
      EXPECT_EQ(store_cosmetic_text(std::string()), 0);
      EXPECT_EQ(thread_text_buffer().text, "");
      EXPECT_EQ(thread_error_buffer().text, failure.error.text());
    });
  }
}

TEST(ThreadBuffers, AShorterErrorReplacesALongerOneInItsStorage) {
  on_fresh_thread([] {
    EXPECT_EQ(store_cosmetic_error(FfiError::bad_argument(long_text("first"))), -1);
    const char* storage = thread_error_buffer().text.data();
    EXPECT_EQ(store_cosmetic_error(FfiError::core_failure("short")), -2);
    EXPECT_EQ(thread_error_buffer().text, "short");
    EXPECT_EQ(thread_error_buffer().text.data(), storage);
  });
}

TEST(ThreadBuffers, ThreadsNeverSeeEachOthersTexts) {
  constexpr std::size_t kThreads = 4;
  constexpr int kRounds = 200;
  std::barrier sync(static_cast<std::ptrdiff_t>(kThreads));
  std::array<int, kThreads> mismatches{};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const std::string mine =
            long_text("thread " + std::to_string(t) + " round " + std::to_string(round));
        store_cosmetic_text(std::string(mine));
        store_cosmetic_error(FfiError::bad_argument(mine));
        // Everyone has written before anyone reads.
        sync.arrive_and_wait();
        if (thread_text_buffer().text != mine) ++mismatches[t];
        if (thread_error_buffer().text != mine) ++mismatches[t];
        sync.arrive_and_wait();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// Every thread fills both buffers with heap storage and ends; a buffer not freed at thread end
// shows as a leak when the program exits under LeakSanitizer. ThreadSanitizer finds no leaks and
// starts threads slowly, so there a few hundred threads check the thread-exit path for races.
#if defined(__SANITIZE_THREAD__)
constexpr int kThreadCount = 400;
#else
constexpr int kThreadCount = 10000;
#endif

TEST(ThreadBuffers, ManyShortThreadsLeaveNothingBehind) {
  constexpr int kWave = 8;
  for (int first = 0; first < kThreadCount; first += kWave) {
    std::array<std::thread, kWave> wave;
    for (int i = 0; i < kWave; ++i) {
      wave[i] = std::thread([n = first + i] {
        store_cosmetic_text(long_text("text " + std::to_string(n)));
        store_cosmetic_error(FfiError::bad_argument(long_text("error " + std::to_string(n))));
      });
    }
    for (std::thread& thread : wave) thread.join();
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume::ffi
