#pragma once
// What the MolangEnv and MolangRuntime handles point at. A MolangEnv handle is a heap cell that
// owns one reference to the environment; every runtime owns another, so an environment outlives
// its handle while runtimes use it.
#include <jni.h>

#include <memory>

#include "molang/environment.hpp"

namespace brisklume::ffi {

using MolangEnvCell = std::shared_ptr<MolangEnvironment>;

inline MolangEnvCell& env_cell(jlong handle) {
  return *reinterpret_cast<MolangEnvCell*>(static_cast<std::intptr_t>(handle));
}

inline constexpr const char* kMolangCoreFailure = "the MoLang core failed";

}  // namespace brisklume::ffi
