#pragma once
// Times our work and its reference in turns, a few runs of each per benchmark iteration, on the
// thread's own CPU clock: a busy neighbour on the machine slows both alike, time spent waiting
// for a CPU counts for neither, and each still runs with its memory warm, as in a run of its own.
//
//   const TurnTimes times = time_in_turns(state, 8, [&] { read_ours(); }, [&] { read_theirs(); });
//   state.counters["ratio"] = times.ours_ns / times.reference_ns;
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>

namespace brisklume::bench {

struct TurnTimes {
  double ours_ns = 0.0;       // per run
  double reference_ns = 0.0;  // per run
};

inline std::int64_t thread_cpu_ns() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

template <class Ours, class Reference>
TurnTimes time_in_turns(benchmark::State& state, int runs_per_turn, Ours&& ours,
                        Reference&& reference) {
  std::int64_t ours_total = 0;
  std::int64_t reference_total = 0;
  for (auto _ : state) {
    const std::int64_t start = thread_cpu_ns();
    for (int i = 0; i < runs_per_turn; ++i) ours();
    const std::int64_t middle = thread_cpu_ns();
    for (int i = 0; i < runs_per_turn; ++i) reference();
    ours_total += middle - start;
    reference_total += thread_cpu_ns() - middle;
  }
  const double runs = static_cast<double>(state.iterations()) * runs_per_turn;
  return {static_cast<double>(ours_total) / runs, static_cast<double>(reference_total) / runs};
}

// The per-run times in microseconds under the two names given, and their ratio as "ratio".
inline void set_turn_counters(benchmark::State& state, const TurnTimes& times, const char* ours,
                              const char* reference) {
  state.counters[ours] = times.ours_ns / 1000.0;
  state.counters[reference] = times.reference_ns / 1000.0;
  state.counters["ratio"] = times.ours_ns / times.reference_ns;
}

}  // namespace brisklume::bench
