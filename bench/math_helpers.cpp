// The inline float helpers beside the libm calls they replace (the references), on the same
// inputs in the same run: min and max against std::fmin and std::fmax, the remainder against
// std::fmod for quotients below one, below two, of angles wrapped at 360 and of a few thousand;
// then the Molang functions built on them. Each timing is for one pass over 1024 inputs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "molang/math_functions.hpp"
#include "util/float_math.hpp"

namespace {

using namespace brisklume;

constexpr std::size_t kInputs = 1024;

// Values from lo to hi, a fixed draw.
std::vector<double> uniform(double lo, double hi, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> draw(lo, hi);
  std::vector<double> values(kInputs);
  for (double& value : values) value = draw(random);
  return values;
}

template <class Function>
void over_pairs(benchmark::State& state, const std::vector<double>& a, const std::vector<double>& b,
                Function function) {
  for (auto _ : state) {
    for (std::size_t i = 0; i < kInputs; ++i) {
      double result = function(a[i], b[i]);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kInputs));
}

void BM_Clamp(benchmark::State& state) {
  const std::vector<double> x = uniform(-2.0, 2.0, 1);
  const std::vector<double> hi = uniform(0.0, 1.0, 2);
  if (state.range(0) == 0) {
    over_pairs(state, x, hi, [](double v, double h) { return nan_max(nan_min(v, h), 0.0); });
  } else {
    over_pairs(state, x, hi, [](double v, double h) { return std::fmax(std::fmin(v, h), 0.0); });
  }
  state.SetLabel(state.range(0) == 0 ? "nan_max(nan_min)" : "std::fmax(std::fmin)");
}
BENCHMARK(BM_Clamp)->Arg(0)->Arg(1);

// Dividends for quotients below range(1): 1, 2, then 360-degree angles of up to 14 turns, then
// a few thousand.
void BM_Fmod(benchmark::State& state) {
  const double y = state.range(1) == 14 ? 360.0 : 1.7;
  const std::vector<double> x = uniform(-y * state.range(1), y * state.range(1), 3);
  const std::vector<double> divisor(kInputs, y);
  if (state.range(0) == 0) {
    over_pairs(state, x, divisor, [](double a, double b) { return fast_fmod(a, b); });
  } else {
    over_pairs(state, x, divisor, [](double a, double b) { return std::fmod(a, b); });
  }
  state.SetLabel(state.range(0) == 0 ? "fast_fmod" : "std::fmod");
}
BENCHMARK(BM_Fmod)->ArgsProduct({{0, 1}, {1, 2, 14, 4000}});

// Hues from one turn drawn at random, and the same hue every time as a program with steady
// inputs gives it.
void BM_Hsv(benchmark::State& state) {
  const std::vector<double> h =
      state.range(0) == 0 ? uniform(0.0, 360.0, 4) : std::vector<double>(kInputs, 200.0);
  const std::vector<double> s = uniform(0.0, 1.0, 5);
  over_pairs(state, h, s,
             [](double hue, double saturation) { return math_hsv(hue, saturation, 1.0); });
  state.SetLabel(state.range(0) == 0 ? "random hues" : "one hue");
}
BENCHMARK(BM_Hsv)->Arg(0)->Arg(1);

void BM_Lerprotate(benchmark::State& state) {
  const std::vector<double> a = uniform(-720.0, 720.0, 6);
  const std::vector<double> b = uniform(-720.0, 720.0, 7);
  over_pairs(state, a, b, [](double from, double to) { return math_lerprotate(from, to, 0.25); });
}
BENCHMARK(BM_Lerprotate);

void BM_FloorMod(benchmark::State& state) {
  const std::vector<double> a = uniform(-100.0, 100.0, 8);
  const std::vector<double> b = uniform(1.0, 30.0, 9);
  over_pairs(state, a, b, [](double x, double m) { return math_floor_mod(x, m); });
}
BENCHMARK(BM_FloorMod);

}  // namespace
