#include "animation/animation_scripts.hpp"

#include <span>

namespace brisklume {

namespace {

void run_scripts(MolangEvalState& eval, std::span<const ScriptEntry> scripts) {
  for (const ScriptEntry& script : scripts) run_program(eval, kEmptyMolangHost, script.program);
}

}  // namespace

void run_initialize(MolangEvalState& eval, const Animation& animation) {
  run_scripts(eval, animation.initialize);
}

void run_pre_animation(MolangEvalState& eval, const Animation& animation) {
  run_scripts(eval, animation.pre_animation);
}

}  // namespace brisklume
