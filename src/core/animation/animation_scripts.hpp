#pragma once
// Running an animation's statement lists on a wearer's eval state: `initialize` once when the
// wearer's row is made, `pre_animation` every time the animation is sampled.
//
//   run_initialize(eval, animation);      // the frame the wearer's row appears
//   run_pre_animation(eval, animation);   // before each sampling
//
// Each entry is one program, run with its own evaluation budget out of the state's shared
// steps; an entry that runs out of steps leaves what it wrote so far.
#include "animation/animation.hpp"
#include "molang/eval.hpp"

namespace brisklume {

void run_initialize(MolangEvalState& eval, const Animation& animation);
void run_pre_animation(MolangEvalState& eval, const Animation& animation);

}  // namespace brisklume
