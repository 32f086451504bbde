#pragma once
// Evaluating a bundle's stored programs at a frame, in the two settings that do: the frame step
// for one wearer, and the CPU raster drivers for a preview frame. Both implement ProgramValues,
// the interface through which track sampling, palette animation and schedules read a program as
// an integer, a float or a colour, so those never care which setting they run in.
//
//   WearerPrograms programs(bundle, binding, variant.params, wearer_state, over_budget);
//   std::int32_t alpha = program_int(programs, key.value, frame, ChannelType::alpha);
//
// Program results may be anything: a value that is not finite gives the adapter's own value,
// never a saturated one, and integers are floor(v + 0.5) saturated to 32 bits before clamping.
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "molang/eval_context.hpp"
#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/motion/query_host.hpp"

namespace brisklume {

inline constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
inline constexpr std::uint32_t kLargestProgramRgb = 0xFFFFFFu;

// Grows the query values with NaN (not provided) to hold `id`, then sets it.
void grow_and_set_plate_query(MolangScope& scope, std::uint16_t id, double value);

// Sets a query value by id, growing the list with NaN as far as the id.
inline void set_plate_query(MolangScope& scope, std::uint16_t id, double value) {
  if (id < scope.query_values.size()) {
    scope.query_values[id] = value;
  } else {
    grow_and_set_plate_query(scope, id, value);
  }
}

// Sets the frame query to `frame` when the bundle's programs read it.
void set_plate_frame_query(const QueryBindings& binding, MolangScope& scope, std::int32_t frame);

// One run of a program with the nameplate host: kMolangStepsPerEvaluation steps of its own and a
// fresh kMolangStepsPerCall shared ones over the state's scope, variables and seeds (the state's
// own shared steps are left alone). 0 when it ran out of steps.
double eval_molang_field(const MolangProgram& program, MolangEvalState& state,
                         const NameplateQueryHost& host);

// A program's value at a frame, however the caller evaluates it.
class ProgramValues {
 public:
  virtual double program_value(std::uint32_t program, std::int32_t frame) = 0;

 protected:
  ProgramValues() = default;
  ProgramValues(const ProgramValues&) = default;
  ProgramValues& operator=(const ProgramValues&) = default;
  ~ProgramValues() = default;
};

// For callers that must not run programs: every program reads 0, so integers are 0, flags false
// and colours opaque black.
class NoProgramValues final : public ProgramValues {
 public:
  double program_value(std::uint32_t, std::int32_t) override { return 0.0; }
};

// What both families evaluate with: the bundle, the host over the bundle's binding and the
// active variant's params, and the scope, variables and seeds of `state`.
class PlateProgramEvaluator : public ProgramValues {
 public:
  const NameplateBundle& bundle;
  const NameplateQueryHost host;
  MolangEvalState& state;

 protected:
  PlateProgramEvaluator(const NameplateBundle& bundle, const QueryBindings& binding,
                        std::span<const double> params, MolangEvalState& state)
      : bundle(bundle), host(binding, params), state(state) {}
  PlateProgramEvaluator(const PlateProgramEvaluator&) = default;
  ~PlateProgramEvaluator() = default;
};

// The frame step's evaluations of one tag: the wearer's scope and variables, the tag's one
// shared step budget (in `state`), and the list of programs that ran out of steps, each once.
class WearerPrograms final : public PlateProgramEvaluator {
 public:
  WearerPrograms(const NameplateBundle& bundle, const QueryBindings& binding,
                 std::span<const double> params, MolangEvalState& state,
                 std::vector<std::uint32_t>& over_budget)
      : PlateProgramEvaluator(bundle, binding, params, state), over_budget(over_budget) {}
  double program_value(std::uint32_t program, std::int32_t frame) override;

  std::vector<std::uint32_t>& over_budget;
  // Set while an evaluation uses the scope: a second one started meanwhile would see its temps
  // and queries half written.
  bool scope_lent = false;
};

// 0 for an index past the program list. Otherwise sets the frame query (when the bundle uses it),
// zeroes the temps and runs the program on the tag's shared budget; a program that runs out is
// listed in over_budget (once) and gives 0, a result that is not finite gives 0. Throws a Fault
// when called while the scope is lent to another evaluation.
double eval_wearer_program(WearerPrograms& programs, std::uint32_t program, std::int32_t frame);

// The raster drivers' evaluations of one preview frame: each evaluation has a fresh shared
// budget, and the frame query is put back to the preview's frame after it.
class RasterPrograms final : public PlateProgramEvaluator {
 public:
  RasterPrograms(const NameplateBundle& bundle, const QueryBindings& binding,
                 std::span<const double> params, MolangEvalState& state, std::int32_t current_frame)
      : PlateProgramEvaluator(bundle, binding, params, state), current_frame(current_frame) {}
  double program_value(std::uint32_t program, std::int32_t frame) override;

  std::int32_t current_frame;
};

// The raw result (NaN and infinities pass); 0 for an index past the program list.
double eval_program_at_frame(RasterPrograms& programs, std::uint32_t program, std::int32_t frame);

// What a channel makes of a program's value.
enum class ChannelType : std::uint8_t {
  count = 0,   // round(v), negatives 0, no upper bound (sprite frames)
  offset = 1,  // round(v) within -64..64 (pixels)
  alpha = 2,   // round(v * 255) within 0..255
  flag = 3,    // 1 when v is finite and not zero, else 0
};

// floor(v + 0.5) saturated to 32 bits; the caller has ruled out values that are not finite.
std::int32_t round_program_value(double value);

// std::clamp(round_program_value(v), low, high) for a finite v and low <= high, with the bounds
// tested before the conversion: within them a 32-bit truncation and one correction give the
// floor. Runs for every program key and letter output of every frame.
inline std::int32_t round_program_value_within(double value, std::int32_t low, std::int32_t high) {
  const double shifted = value + 0.5;
  if (!(shifted >= low)) return low;
  if (shifted >= high) return high;
  const auto whole = static_cast<std::int32_t>(shifted);
  return static_cast<double>(whole) > shifted ? whole - 1 : whole;
}

// The pixels an offset channel moves at most either way, and the scale of an alpha channel.
inline constexpr std::int32_t kLargestProgramOffset = 64;
inline constexpr double kProgramAlphaScale = 255.0;

// The conversions of the adapters below, from a value already evaluated. int_from_program is
// inline so that a caller with a fixed channel type keeps only that type's conversion.
double float_from_program(double value);
std::uint32_t color_from_program(double value);
inline std::int32_t int_from_program(double value, ChannelType type) {
  if (!std::isfinite(value)) return 0;
  switch (type) {
    case ChannelType::count:
      return round_program_value_within(value, 0, std::numeric_limits<std::int32_t>::max());
    case ChannelType::offset:
      return round_program_value_within(value, -kLargestProgramOffset, kLargestProgramOffset);
    case ChannelType::alpha:
      return round_program_value_within(value * kProgramAlphaScale, 0, 255);
    case ChannelType::flag:
      return value != 0.0 ? 1 : 0;
  }
  return 0;
}

double program_float(ProgramValues& programs, std::uint32_t program, std::int32_t frame);
std::uint32_t program_color(ProgramValues& programs, std::uint32_t program, std::int32_t frame);
std::int32_t program_int(ProgramValues& programs, std::uint32_t program, std::int32_t frame,
                         ChannelType type);
// The colour adapter of callers that must not run programs.
std::uint32_t constant_black(ProgramValues& programs, std::uint32_t program, std::int32_t frame);

}  // namespace brisklume
