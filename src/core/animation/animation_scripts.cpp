/*
 * Runs script programs one after another on one shared eval state, without a host.
 */
#include "animation/animation_scripts.hpp"

namespace brisklume {

void run_animation_scripts(MolangEvalState& eval, std::span<const ScriptEntry> scripts) {
  for (const ScriptEntry& script : scripts) run_program(eval, kEmptyMolangHost, script.program);
}

}  // namespace brisklume
