// Several threads evaluating runtimes of one environment while another compiles into it, under
// the locking the boundary uses: batches and runtime creation read-lock the environment, compiles
// write-lock it. The ThreadSanitizer build watches this test for races.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "molang/environment.hpp"
#include "molang/runtime.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

TEST(MolangConcurrency, RuntimesEvaluateWhileAnotherThreadCompiles) {
  auto environment = std::make_shared<MolangEnvironment>(false);
  std::int32_t counter = -1;
  {
    std::unique_lock lock(environment->lock);
    const MolangCompileResult result =
        compile_into_environment(*environment, "v.n = v.n + 1; return v.n * 2 + math.random(0, 1)");
    ASSERT_TRUE(result);
    counter = static_cast<std::int32_t>(result.program().serial());
  }

  constexpr int kEvaluators = 3;
  constexpr int kBatches = 300;
  constexpr int kCompiles = 150;
  std::atomic<int> finished{0};
  std::vector<float> last(kEvaluators, 0.0f);
  std::vector<std::thread> threads;
  for (int t = 0; t < kEvaluators; ++t) {
    threads.emplace_back([&, t] {
      std::unique_ptr<MolangRuntimeRecord> runtime;
      {
        std::shared_lock lock(environment->lock);
        runtime = std::make_unique<MolangRuntimeRecord>(environment, 5 + t);
      }
      // The counter, then whatever the compiling thread has added so far.
      std::vector<std::int32_t> ids{counter, 1, 2, 3};
      std::vector<float> results(ids.size());
      std::vector<std::uint8_t> flags(ids.size());
      for (int batch = 0; batch < kBatches; ++batch) {
        std::shared_lock lock(environment->lock);
        // The newest program, once there is one besides the counter; -1 reads 0.
        ids[1] = static_cast<std::int32_t>(environment->programs.size()) - 1;
        if (ids[1] == counter) ids[1] = -1;
        evaluate_programs(*runtime, *environment, ids, static_cast<std::uint64_t>(batch), results,
                          flags);
      }
      last[t] = results[0];
      finished.fetch_add(1);
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < kCompiles; ++i) {
      std::unique_lock lock(environment->lock);
      const std::string source = "v.fresh_" + std::to_string(i) + " = q.speed_" +
                                 std::to_string(i % 7) + " + " + std::to_string(i);
      ASSERT_TRUE(compile_into_environment(*environment, source));
    }
  });
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(finished.load(), kEvaluators);
  EXPECT_EQ(environment->programs.size(), std::size_t{kCompiles} + 1);
  for (std::size_t i = 0; i < environment->programs.size(); ++i) {
    EXPECT_EQ(environment->programs[i].serial(), i);
  }
  // Each runtime counted its own batches: the last gives 2 × kBatches plus a draw in [0, 1).
  for (const float value : last) {
    EXPECT_GE(value, 2.0f * kBatches);
    EXPECT_LT(value, 2.0f * kBatches + 1.0f);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
