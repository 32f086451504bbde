// The batch evaluation behind the MolangRuntime natives, driven directly.
#include "molang/runtime.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "molang/environment.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Returns the program's serial, which is the number evaluate_programs takes in its batch. A failed
// compile is reported and gives -1, a number that names no program.
std::int32_t compile(MolangEnvironment& environment, const std::string& source) {
  const MolangCompileResult result = compile_into_environment(environment, source);
  if (!result) ADD_FAILURE() << source << ": " << result.error().message;
  return result ? static_cast<std::int32_t>(result.program().serial()) : -1;
}

TEST(RandomBucketOfTime, CountsWholeTwentiethsAndSaturates) {
  // The bucket is seconds times 20 rounded down, not toward zero: -0.01 s is -0.2 twentieths and
  // falls in bucket -1, and -0.051 s is -1.02 and falls in -2. Negative buckets are held as their
  // unsigned 64-bit pattern. NaN and the infinities give 0, while finite times too large stop at
  // the signed 64-bit limits.
  const struct {
    double seconds;
    std::uint64_t bucket;
  } cases[] = {
      {0.0, 0},
      {0.049, 0},
      {0.05, 1},
      {1.04, 20},
      {1.05, 21},
      {-0.01, static_cast<std::uint64_t>(-1)},
      {-0.05, static_cast<std::uint64_t>(-1)},
      {-0.051, static_cast<std::uint64_t>(-2)},
      {kNaN, 0},
      {kInf, 0},
      {-kInf, 0},
      {1e300, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())},
      {-1e300, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::min())},
  };
  for (const auto& c : cases) EXPECT_EQ(random_bucket_of_time(c.seconds), c.bucket) << c.seconds;
}

TEST(EvaluatePrograms, RunsABatchWithSharedTempsAndPerProgramAborts) {
  auto environment = std::make_shared<MolangEnvironment>(true);
  const std::int32_t set_temp = compile(*environment, "t.x = 5;");
  const std::int32_t read_temp = compile(*environment, "t.x + v.a");
  // Rolling 5000 dice takes more steps than one run may use, so this program aborts.
  const std::int32_t heavy = compile(*environment, "math.die_roll(5000, 1, 1)");
  // A 1 with 39 zeros fits a double but is above the largest float, about 3.4e38, so the narrowed
  // result is infinity.
  const std::int32_t beyond_float = compile(*environment, "1" + std::string(39, '0'));
  const std::int32_t not_a_number = compile(*environment, "math.sqrt(-1)");
  MolangRuntimeRecord runtime(environment, 7);
  // Only v.a takes a slot here; t.x is a temp and lives outside the record.
  ASSERT_EQ(runtime.variables.size(), 1u);
  runtime.variables[0] = 2.0f;

  const std::vector<std::int32_t> ids{set_temp, read_temp,    heavy,       99,
                                      -1,       beyond_float, not_a_number};
  // Both areas start with values no program here yields, so an entry left unwritten shows up.
  std::vector<float> results(ids.size(), 42.0f);
  std::vector<std::uint8_t> flags(ids.size(), 9);
  // The return value counts aborted programs. One abort does not stop the batch, as the programs
  // after it still give results.
  EXPECT_EQ(evaluate_programs(runtime, *environment, ids, 0, results, flags), 1u);
  const std::vector<std::uint8_t> expected_flags{0, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(flags, expected_flags);
  EXPECT_EQ(results[0], 0.0f);
  EXPECT_EQ(results[1], 7.0f);  // the temp set by the first program of the batch
  EXPECT_EQ(results[2], 0.0f);  // aborted
  EXPECT_EQ(results[3], 0.0f);  // unknown numbers read 0 without an abort
  EXPECT_EQ(results[4], 0.0f);
  EXPECT_EQ(results[5], std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(results[6]));

  // Areas shorter than the batch take what fits; every program still runs and counts.
  std::vector<float> two(2, 42.0f);
  const std::vector<std::int32_t> again{read_temp, heavy, heavy};
  // Two runs abort and both count, though the second has no result slot and no flags are asked
  // for.
  EXPECT_EQ(evaluate_programs(runtime, *environment, again, 0, two, {}), 2u);
  EXPECT_EQ(two[0], 2.0f);  // temps start each batch at 0
  EXPECT_EQ(two[1], 0.0f);
}

TEST(EvaluatePrograms, GrowsVariablesAndSeedsDrawsByRuntimeAndTime) {
  auto environment = std::make_shared<MolangEnvironment>(true);
  const std::int32_t draw = compile(*environment, "math.random(0, 1)");
  MolangRuntimeRecord first(environment, 1);
  MolangRuntimeRecord same_seed(environment, 1);
  MolangRuntimeRecord other_seed(environment, 2);
  // Compiled after the records were made, so their variable arrays do not yet have a slot for
  // v.late; evaluating must add it before the write.
  const std::int32_t later = compile(*environment, "v.late = 3");
  EXPECT_TRUE(first.variables.empty());

  const auto value = [&](MolangRuntimeRecord& runtime, std::int32_t id, std::uint64_t word2) {
    // Starts at -1, outside the range of the draw, so a result that was never written fails the
    // checks.
    float result = -1.0f;
    const std::vector<std::int32_t> ids{id};
    evaluate_programs(runtime, *environment, ids, word2, std::span<float>(&result, 1), {});
    return result;
  };
  EXPECT_EQ(value(first, later, 0), 3.0f);
  ASSERT_EQ(first.variables.size(), 1u);
  EXPECT_EQ(first.variables[0], 3.0f);

  const float drawn = value(first, draw, 20);
  EXPECT_TRUE(drawn >= 0.0f && drawn < 1.0f) << drawn;
  // A draw depends on the runtime's seed and the time word, not on earlier draws: another record
  // with seed 1 and a second run of the first give the same number, while word 21 or seed 2
  // changes it.
  EXPECT_EQ(value(same_seed, draw, 20), drawn);
  EXPECT_EQ(value(first, draw, 20), drawn);
  EXPECT_NE(value(first, draw, 21), drawn);
  EXPECT_NE(value(other_seed, draw, 20), drawn);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
