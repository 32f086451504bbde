// Interval evaluation must hold every value the evaluator computes. Any text is compiled (strict
// and lenient); when the program is a plain expression with an interval, it is run with many
// seeds and with variable values drawn from the ranges the interval was given (the ends, both
// zeros where a range holds 0, and points between), and every run that does not abort must give
// a value inside the interval.
//
// Input: the Molang text, optionally followed by a NUL byte and parameter bytes: one seed word,
// then for each of the first kRangedVariables variable ids a flag byte (odd: the range is known)
// and two float bit patterns for its ends. Missing bytes read as 0.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "molang/compile.hpp"
#include "molang/eval.hpp"
#include "molang/interval.hpp"
#include "util/hash.hpp"

namespace {

using namespace brisklume;

constexpr std::size_t kRangedVariables = 6;
constexpr int kRunsPerProgram = 48;

class Parameters {
 public:
  explicit Parameters(std::string_view bytes) : bytes_(bytes) {}

  std::uint8_t byte() {
    if (position_ >= bytes_.size()) return 0;
    return static_cast<std::uint8_t>(bytes_[position_++]);
  }
  std::uint64_t word() {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | byte();
    return value;
  }
  float number() {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 8) | byte();
    return std::bit_cast<float>(bits);
  }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

// Float ranges of the first variables, handed to the interval evaluation widened.
class FuzzRanges final : public VariableRanges {
 public:
  struct Range {
    bool known = false;
    float lo = 0.0f;
    float hi = 0.0f;
  };

  explicit FuzzRanges(Parameters& parameters) {
    for (Range& range : ranges_) {
      range.known = (parameters.byte() & 1u) != 0;
      const float a = parameters.number();
      const float b = parameters.number();
      range.lo = std::min(a, b);
      range.hi = std::max(a, b);
      if (!std::isfinite(range.lo) || !std::isfinite(range.hi)) range.known = false;
    }
  }

  std::optional<Interval> variable_range(std::uint16_t id) const override {
    if (id >= ranges_.size() || !ranges_[id].known) return std::nullopt;
    return Interval{ranges_[id].lo, ranges_[id].hi};
  }

  // A value of variable `id` inside its range, chosen by `pick`.
  float sample(std::size_t id, std::uint64_t pick) const {
    const Range& range = ranges_[id];
    if (!range.known) return 0.0f;
    const bool holds_zero = range.lo <= 0.0f && range.hi >= 0.0f;
    switch (pick % 6) {
      case 0:
        return range.lo;
      case 1:
        return range.hi;
      case 2:
        if (holds_zero) return 0.0f;
        break;
      case 3:
        if (holds_zero) return -0.0f;
        break;
      default:
        break;
    }
    const double fraction = static_cast<double>(pick >> 11) * 0x1p-53;
    const auto value = static_cast<float>(range.lo + (double{range.hi} - range.lo) * fraction);
    return std::clamp(value, range.lo, range.hi);
  }

  std::size_t size() const { return ranges_.size(); }

 private:
  std::array<Range, kRangedVariables> ranges_;
};

void check_runs(std::string_view source, const MolangProgram& program, const FuzzRanges& ranges,
                Interval interval, std::uint64_t seed) {
  MolangScope scope;
  std::vector<float> slots(ranges.size());
  std::uint64_t state = seed;
  for (int run = 0; run < kRunsPerProgram; ++run) {
    for (std::size_t id = 0; id < slots.size(); ++id) {
      slots[id] = ranges.sample(id, splitmix64_next(state));
    }
    MolangEvalState eval_state{.scope = scope,
                               .variables = MolangVariableView(std::span<float>(slots)),
                               .seed_word1 = splitmix64_next(state),
                               .seed_word2 = static_cast<std::uint64_t>(run)};
    const MolangRunResult result = run_program(eval_state, kEmptyMolangHost, program);
    if (result.aborted) continue;
    if (!(result.value >= interval.lo && result.value <= interval.hi)) {
      std::fprintf(stderr, "%.*s gave %.17g (sign %d) outside [%.17g, %.17g]\n",
                   static_cast<int>(source.size()), source.data(), result.value,
                   std::signbit(result.value) ? 1 : 0, interval.lo, interval.hi);
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t end = input.find('\0');
  const std::string_view source = input.substr(0, end);
  const std::string_view tail =
      end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  Parameters parameters(tail);
  const std::uint64_t seed = parameters.word();
  const FuzzRanges ranges(parameters);
  for (const bool strict : {true, false}) {
    MolangNames names;
    std::vector<MolangWarning> warnings;
    const MolangCompileResult result = compile_molang(
        source, names, MolangOptions{.query_filter = QueryFilter::all(), .strict = strict},
        warnings);
    if (!result) continue;
    const std::optional<Interval> interval = plain_expression_interval(ranges, result.program());
    if (!interval) continue;
    if (!(std::isfinite(interval->lo) && std::isfinite(interval->hi) &&
          interval->lo <= interval->hi)) {
      std::abort();
    }
    check_runs(source, result.program(), ranges, *interval, seed);
  }
  return 0;
}
