#pragma once
// Running an animation's statement lists on a wearer's eval state: `initialize` once when the
// wearer's row is made, `pre_animation` every time the animation is sampled.
//
//   run_initialize(eval, animation);      // the frame the wearer's row appears
//   run_pre_animation(eval, animation);   // before each sampling
//
// Each entry is one program, run with its own evaluation budget out of the state's shared
// steps; an entry that runs out of steps leaves what it wrote so far.
#include <span>

#include "animation/animation.hpp"
#include "molang/eval.hpp"

namespace brisklume {

// Runs the entries in order.
void run_animation_scripts(MolangEvalState& eval, std::span<const ScriptEntry> scripts);

inline void run_initialize(MolangEvalState& eval, const Animation& animation) {
  run_animation_scripts(eval, animation.initialize);
}

// Inline, so that the commonest case, an animation without pre_animation scripts, costs only
// the check.
inline void run_pre_animation(MolangEvalState& eval, const Animation& animation) {
  if (!animation.pre_animation.empty()) run_animation_scripts(eval, animation.pre_animation);
}

}  // namespace brisklume
