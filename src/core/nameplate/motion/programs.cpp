/*
 * Runs stored Molang programs at a given frame and turns their raw doubles into the integers,
 * floats and colours the animation code reads. Both evaluation paths look the program up by index,
 * write the frame query and zero the temps before the run, because one scope serves program after
 * program. The wearer path spends the step budget of the state it was given, so an expensive
 * program leaves less for the next; the raster path gives each run a fresh one. The program
 * adapters at the end fetch a value through the interface and leave rounding and clamping to the
 * conversion functions.
 */
#include "nameplate/motion/programs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "molang/flat_run.hpp"
#include "nameplate/format/program_names.hpp"
#include "util/fault.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

constexpr std::size_t kProgramFrameQuery = 3;
// The index is fixed above, so a reordered name list stops the build here instead of sending frame
// numbers to another query.
static_assert(kNameplateQueryNames[kProgramFrameQuery] == "frame");
static_assert(kNameplateLayoutQueryCount == kNameplateQueryCount);

// Null for an index past the list; both evaluators turn that into 0 before they touch the scope.
const MolangProgram* stored_program(const NameplateBundle& bundle, std::uint32_t program) {
  return program < bundle.expression_programs.size() ? &bundle.expression_programs[program].program
                                                     : nullptr;
}

// Clears the lent mark however the evaluation ends.
class ScopeLoan {
 public:
  explicit ScopeLoan(bool& lent) : lent_(lent) {
    // A constructor that throws runs no destructor, so the mark set by the outer evaluation
    // survives the refused one.
    if (lent_) throw Fault("a nameplate evaluation scope was used by two evaluations at once");
    lent_ = true;
  }
  ~ScopeLoan() { lent_ = false; }
  ScopeLoan(const ScopeLoan&) = delete;
  ScopeLoan& operator=(const ScopeLoan&) = delete;

 private:
  bool& lent_;
};

}  // namespace

void grow_and_set_plate_query(MolangScope& scope, std::uint16_t id, double value) {
  if (id >= scope.query_values.size()) {
    scope.query_values.resize(std::size_t{id} + 1, std::numeric_limits<double>::quiet_NaN());
  }
  scope.query_values[id] = value;
}

void set_plate_frame_query(const QueryBindings& binding, MolangScope& scope, std::int32_t frame) {
  if (const std::optional<std::uint16_t> id = binding.layout[kProgramFrameQuery]) {
    set_plate_query(scope, *id, static_cast<double>(frame));
  }
}

double eval_molang_field(const MolangProgram& program, MolangEvalState& state,
                         const NameplateQueryHost& host) {
  // A constant program needs no run and so spends no steps.
  if (const std::optional<double> constant = program.constant_value()) return *constant;
  MolangEvalState fresh{state.scope, state.variables, state.seed_word1, state.seed_word2,
                        kMolangStepsPerCall};
  const MolangRunResult result = run_program(fresh, host, program);
  return result.aborted ? 0.0 : result.value;
}

double eval_wearer_program(WearerPrograms& programs, std::uint32_t program, std::int32_t frame) {
  return programs.program_value(program, frame);
}

// Here rather than in eval_wearer_program: track sampling calls it through the interface for
// every program key, and a second call level costs as much as the checks around the run.
double WearerPrograms::program_value(std::uint32_t program, std::int32_t frame) {
  const MolangProgram* found = stored_program(bundle, program);
  if (found == nullptr) return 0.0;
  const ScopeLoan loan(scope_lent);
  MolangScope& scope = state.scope;
  set_plate_frame_query(host.binding(), scope, frame);
  // The scope outlives the run, so without this a program could read temps left by the one before
  // it.
  std::fill(scope.temps.begin(), scope.temps.end(), 0.0);
  const MolangRunResult result = run_program(state, host, *found);
  if (result.aborted) {
    if (std::find(over_budget.begin(), over_budget.end(), program) == over_budget.end()) {
      over_budget.push_back(program);
    }
    return 0.0;
  }
  return std::isfinite(result.value) ? result.value : 0.0;
}

double eval_program_at_frame(RasterPrograms& programs, std::uint32_t program, std::int32_t frame) {
  const MolangProgram* found = stored_program(programs.bundle, program);
  if (found == nullptr) return 0.0;
  MolangScope& scope = programs.state.scope;
  set_plate_frame_query(programs.host.binding(), scope, frame);
  std::fill(scope.temps.begin(), scope.temps.end(), 0.0);
  const double value = eval_molang_field(*found, programs.state, programs.host);
  // Programs run later over the same scope would otherwise read the sampled frame; the early
  // return above wrote nothing and has nothing to undo.
  set_plate_frame_query(programs.host.binding(), scope, programs.current_frame);
  return value;
}

double RasterPrograms::program_value(std::uint32_t program, std::int32_t frame) {
  return eval_program_at_frame(*this, program, frame);
}

std::int32_t round_program_value(double value) {
  // Halves round up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
  return saturate_cast<std::int32_t>(saturating_floor(value + 0.5));
}

double float_from_program(double value) {
  return std::isfinite(value) ? value : 0.0;
}

std::uint32_t color_from_program(double value) {
  // Tested before the clamp, which would turn positive infinity into white.
  if (!std::isfinite(value)) return kOpaqueBlack;
  // Clamping first keeps the cast in range: -5 gives black, 255.9 gives 0xFF0000FF and anything
  // above 0xFFFFFF gives white.
  const double rgb = std::clamp(value, 0.0, static_cast<double>(kLargestProgramRgb));
  return kOpaqueBlack | static_cast<std::uint32_t>(std::floor(rgb));
}

double program_float(ProgramValues& programs, std::uint32_t program, std::int32_t frame) {
  return float_from_program(programs.program_value(program, frame));
}

std::uint32_t program_color(ProgramValues& programs, std::uint32_t program, std::int32_t frame) {
  return color_from_program(programs.program_value(program, frame));
}

std::int32_t program_int(ProgramValues& programs, std::uint32_t program, std::int32_t frame,
                         ChannelType type) {
  return int_from_program(programs.program_value(program, frame), type);
}

std::uint32_t constant_black(ProgramValues&, std::uint32_t, std::int32_t) {
  return kOpaqueBlack;
}

}  // namespace brisklume
