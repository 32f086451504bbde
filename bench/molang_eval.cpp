// Evaluating realistic Molang programs (animation channels, controller conditions, variable
// updates, string comparisons, blocks): one program run at a time through the core evaluator,
// and in small batches the way the MolangRuntime natives evaluate them. The counters give the
// time per program and per visited node (each visited node is one step of the budget), the
// median time of one program over the whole set beside the time of one libm sine measured the
// same way, and the allocations of steady evaluation, which must be 0.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "allocation_count.hpp"
#include "molang/compile.hpp"
#include "molang/environment.hpp"
#include "molang/eval.hpp"
#include "molang/math_functions.hpp"
#include "molang/runtime.hpp"
#include "molang_expressions.hpp"

namespace {

using namespace brisklume;

const std::vector<std::string>& expressions() {
  return molang_bench_expressions();
}

// Every query gets a provided value and every variable a start value, so that branches and
// coalesces take varied paths.
double query_value(std::size_t id) {
  return 0.25 * static_cast<double>(id % 7) + 0.1;
}
float variable_value(std::size_t id) {
  return 0.5f * static_cast<float>(id % 5);
}

std::shared_ptr<MolangEnvironment> compiled_environment() {
  auto environment = std::make_shared<MolangEnvironment>(false);
  for (const std::string& line : expressions()) {
    if (!compile_into_environment(*environment, line)) {
      std::fprintf(stderr, "does not compile: %s\n", line.c_str());
      std::abort();
    }
  }
  return environment;
}

void set_counters(benchmark::State& state, std::uint64_t programs, std::uint64_t steps,
                  std::uint64_t aborted) {
  state.counters["per_program"] = benchmark::Counter(
      static_cast<double>(programs), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["per_node"] = benchmark::Counter(
      static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["nodes_per_program"] =
      static_cast<double>(steps) / static_cast<double>(programs == 0 ? 1 : programs);
  state.counters["aborted"] = static_cast<double>(aborted);
}

// What the programs run on: one scope and one set of variables, every query provided.
struct EvalSite {
  explicit EvalSite(const MolangNames& names)
      : scope(names.count(MolangNameTable::kTemps), names.count(MolangNameTable::kQueries)),
        variables(names.count(MolangNameTable::kVariables)) {
    for (std::size_t id = 0; id < scope.query_values.size(); ++id) {
      scope.query_values[id] = query_value(id);
    }
    for (std::size_t id = 0; id < variables.size(); ++id) variables[id] = variable_value(id);
  }

  // One call of one program, with fresh shared steps; gives the steps it took.
  std::uint32_t run(const MolangProgram& program, std::uint64_t& aborted) {
    MolangEvalState eval_state{.scope = scope,
                               .variables = MolangVariableView(std::span<float>(variables)),
                               .seed_word1 = 0x5eed,
                               .seed_word2 = 20};
    const MolangRunResult result = run_program(eval_state, kEmptyMolangHost, program);
    benchmark::DoNotOptimize(result);
    aborted += result.aborted ? 1 : 0;
    return kMolangStepsPerCall - eval_state.shared_steps_left;
  }

  MolangScope scope;
  std::vector<float> variables;
};

// Each program in its own call, one after the other through the whole set.
void BM_RunProgram(benchmark::State& state) {
  const std::shared_ptr<MolangEnvironment> environment = compiled_environment();
  EvalSite site(environment->names);
  std::uint64_t programs = 0;
  std::uint64_t steps = 0;
  std::uint64_t aborted = 0;
  // The temps and the argument stack grow in the first round.
  const std::uint64_t allocations = bench::steady_allocations([&] {
    for (const MolangProgram& program : environment->programs) site.run(program, aborted);
  });
  aborted = 0;
  for (auto _ : state) {
    for (const MolangProgram& program : environment->programs) steps += site.run(program, aborted);
    programs += environment->programs.size();
  }
  set_counters(state, programs, steps, aborted);
  state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_RunProgram);

// The yardstick of the timings below: `calls` sines of degrees as math.sin takes them, one libm
// call each, timed the same way as a program. On a shared machine the figures in nanoseconds
// move with the load; their size against this one moves much less.
std::chrono::steady_clock::duration time_sines(std::size_t seed, int calls) {
  const auto start = std::chrono::steady_clock::now();
  for (int call = 0; call < calls; ++call) {
    double degrees = query_value(seed + static_cast<std::size_t>(call)) * 100.0;
    benchmark::DoNotOptimize(degrees);
    double sine = std::sin(degrees * kDegreesToRadians);
    benchmark::DoNotOptimize(sine);
  }
  return std::chrono::steady_clock::now() - start;
}

bool calls_math(const MolangProgram& program) {
  return std::ranges::any_of(program.node_table(), [](const MolangExpr& node) {
    return node.kind == MolangExprKind::kMathCall;
  });
}

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Each program timed on its own, over a few calls in a row, keeping its fastest timing so that
// a busy neighbour on the machine does not count: the median over the set is the time of a
// typical program, and the sum over the set divided by the nodes visited the time of a node.
void BM_MedianProgram(benchmark::State& state) {
  constexpr int kCallsPerTiming = 32;
  const std::shared_ptr<MolangEnvironment> environment = compiled_environment();
  const std::vector<MolangProgram>& programs = environment->programs;
  EvalSite site(environment->names);
  using Clock = std::chrono::steady_clock;
  struct Fastest {
    Clock::duration time = Clock::duration::max();
    std::uint64_t steps = 0;
  };
  std::vector<Fastest> fastest(programs.size());
  Clock::duration fastest_sines = Clock::duration::max();
  std::uint64_t aborted = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < programs.size(); ++i) {
      std::uint64_t steps = 0;
      const Clock::time_point start = Clock::now();
      for (int call = 0; call < kCallsPerTiming; ++call) steps += site.run(programs[i], aborted);
      const Clock::duration time = Clock::now() - start;
      if (time < fastest[i].time) fastest[i] = {time, steps};
      fastest_sines = std::min(fastest_sines, time_sines(i, kCallsPerTiming));
    }
  }
  std::vector<double> per_program;
  // The same split by whether a program calls a math function, to tell the evaluator's own
  // time from the time spent in libm.
  std::vector<double> per_math_program;
  std::vector<double> per_plain_program;
  double total_ns = 0.0;
  double total_steps = 0.0;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const Fastest& timing = fastest[i];
    const auto ns = static_cast<double>(std::chrono::nanoseconds(timing.time).count());
    per_program.push_back(ns / kCallsPerTiming);
    (calls_math(programs[i]) ? per_math_program : per_plain_program).push_back(per_program.back());
    total_ns += ns;
    total_steps += static_cast<double>(timing.steps);
  }
  state.counters["median_program_ns"] = median(per_program);
  state.counters["median_math_program_ns"] = median(per_math_program);
  state.counters["median_plain_program_ns"] = median(per_plain_program);
  state.counters["mean_program_ns"] =
      total_ns / (kCallsPerTiming * static_cast<double>(programs.size()));
  state.counters["node_ns"] = total_ns / total_steps;
  const double sine_ns =
      static_cast<double>(std::chrono::nanoseconds(fastest_sines).count()) / kCallsPerTiming;
  state.counters["sine_ns"] = sine_ns;
  state.counters["median_in_sines"] = median(per_program) / sine_ns;
  state.counters["aborted"] = static_cast<double>(aborted);
}
BENCHMARK(BM_MedianProgram);

// Where the time of one run goes: programs of a few typical shapes, each run on its own in a
// loop, from the constant (the fixed cost of a run) through one query to a few plain operators
// and math calls, small enough for the direct form and past it; beside them the last shape
// written out by hand in C++ on the same values.
const char* const kShapes[] = {
    "1.5",
    "q.anim_time",
    "q.anim_time * 2",
    "q.anim_time * 2 + v.bob * 3 - q.life_time",
    "q.is_moving && v.bob < 4",
    "math.clamp(q.life_time * 2, 0, 1)",
    "q.life_time * 57.3 * q.anim_time * 20 * q.x",
    "math.sin(q.life_time * 3) * 15",
};

void BM_ProgramShape(benchmark::State& state) {
  const char* const source = kShapes[state.range(0)];
  MolangEnvironment environment(false);
  if (!compile_into_environment(environment, source)) std::abort();
  EvalSite site(environment.names);
  const MolangProgram& program = environment.programs.front();
  std::uint64_t steps = 0;
  std::uint64_t aborted = 0;
  for (auto _ : state) steps += site.run(program, aborted);
  set_counters(state, state.iterations(), steps, aborted);
  state.SetLabel(source);
}
BENCHMARK(BM_ProgramShape)->DenseRange(0, std::size(kShapes) - 1);

void BM_ProgramShapeByHand(benchmark::State& state) {
  std::vector<double> queries{query_value(0), query_value(1)};
  for (auto _ : state) {
    benchmark::DoNotOptimize(queries.data());
    const double value = std::sin(queries[1] * 3 * kDegreesToRadians) * 15;
    benchmark::DoNotOptimize(value);
  }
  state.SetLabel(kShapes[std::size(kShapes) - 1]);
}
BENCHMARK(BM_ProgramShapeByHand);

// Batches of a few programs per call through evaluate_programs, with the query values copied
// in per call, as a host evaluating one object's channels per frame does.
void BM_EvaluatePrograms(benchmark::State& state) {
  const auto batch = static_cast<std::size_t>(state.range(0));
  const std::shared_ptr<MolangEnvironment> environment = compiled_environment();
  MolangRuntimeRecord runtime(environment, 0x5eed);
  std::vector<float> queries(environment->names.count(MolangNameTable::kQueries));
  for (std::size_t id = 0; id < queries.size(); ++id) {
    queries[id] = static_cast<float>(query_value(id));
  }
  for (std::size_t id = 0; id < runtime.variables.size(); ++id) {
    runtime.variables[id] = variable_value(id);
  }
  const std::size_t count = environment->programs.size();
  std::vector<std::int32_t> ids(count);
  for (std::size_t i = 0; i < count; ++i) ids[i] = static_cast<std::int32_t>(i);
  std::vector<float> results(batch);
  std::vector<std::uint8_t> flags(batch);
  std::uint64_t programs = 0;
  std::uint64_t steps = 0;
  std::uint64_t aborted = 0;
  // The temps and the argument stack grow in the first round.
  const std::uint64_t allocations = bench::steady_allocations([&] {
    for (std::size_t first = 0; first < count; first += batch) {
      const std::size_t size = std::min(batch, count - first);
      set_runtime_query_values(runtime, queries);
      evaluate_programs(runtime, *environment,
                        std::span<const std::int32_t>(ids).subspan(first, size), 20, results,
                        flags);
    }
  });
  for (auto _ : state) {
    for (std::size_t first = 0; first < count; first += batch) {
      const std::size_t size = std::min(batch, count - first);
      set_runtime_query_values(runtime, queries);
      aborted += evaluate_programs(runtime, *environment,
                                   std::span<const std::int32_t>(ids).subspan(first, size), 20,
                                   results, flags);
      benchmark::DoNotOptimize(results.data());
    }
    programs += count;
  }
  // The steps of one round, counted once outside the timing.
  MolangScope scope(environment->names.count(MolangNameTable::kTemps), queries.size());
  for (std::size_t id = 0; id < queries.size(); ++id) scope.query_values[id] = queries[id];
  std::uint64_t round_steps = 0;
  for (std::size_t first = 0; first < count; first += batch) {
    MolangEvalState eval_state{.scope = scope,
                               .variables = MolangVariableView(std::span<float>(runtime.variables)),
                               .seed_word1 = runtime.seed,
                               .seed_word2 = 20};
    for (std::size_t i = first; i < std::min(first + batch, count); ++i) {
      run_program(eval_state, kEmptyMolangHost, environment->programs[i]);
    }
    round_steps += kMolangStepsPerCall - eval_state.shared_steps_left;
  }
  steps = round_steps * state.iterations();
  set_counters(state, programs, steps, aborted);
  state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_EvaluatePrograms)->Arg(8);

}  // namespace
