#pragma once
// The state a Molang evaluation carries: what the programs of one call share (MolangEvalState)
// and what one program run owns (MolangEvalContext), with the step limits that bound both.
//
// Each program run gets kMolangStepsPerEvaluation steps of its own and draws on the call's
// shared steps; every visited node costs one step of both, and running out of either aborts the
// run. An evaluation counts its steps locally and takes them from both counters when it returns,
// so the counters are up to date between evaluation calls, not during one.
#include <cstdint>

#include "molang/eval_host.hpp"
#include "molang/eval_scope.hpp"
#include "molang/eval_variables.hpp"
#include "molang/program.hpp"

namespace brisklume {

// Steps of one program run; published as "molang_steps_per_evaluation".
inline constexpr std::uint32_t kMolangStepsPerEvaluation = 2000;
// The shared steps that this library's evaluation sites give one call.
inline constexpr std::uint32_t kMolangStepsPerCall = 4000;

// What the programs of one call share.
struct MolangEvalState {
  MolangScope& scope;
  MolangVariableView variables = {};
  std::uint64_t seed_word1 = 0;
  std::uint64_t seed_word2 = 0;
  std::uint32_t shared_steps_left = kMolangStepsPerCall;
};

// One program run. Starts with draw counter 0, kMolangStepsPerEvaluation steps, not aborted;
// once aborted it stays aborted and every further node evaluates to 0.0 at once.
struct MolangEvalContext {
  MolangEvalContext(MolangEvalState& state, const MolangHost& host, const MolangProgram& program)
      : state(state),
        host(host),
        program(program),
        nodes(program.node_table().data()),
        program_serial(program.serial()) {}
  // The context refers to the program for the whole run: a temporary would not live long enough.
  MolangEvalContext(MolangEvalState&, const MolangHost&, MolangProgram&&) = delete;

  MolangEvalState& state;
  const MolangHost& host;
  const MolangProgram& program;
  const MolangExpr* nodes;  // the program's node table, kept at hand for the walk
  std::uint32_t program_serial;
  std::uint32_t draw_counter = 0;
  std::uint32_t steps_left = kMolangStepsPerEvaluation;
  bool aborted = false;
};

}  // namespace brisklume
