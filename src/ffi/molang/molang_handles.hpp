#pragma once
// What the MolangEnv and MolangRuntime handles point at. A MolangEnv handle is a heap cell that
// owns one reference to the environment; every runtime owns another, so an environment outlives
// its handle while runtimes use it.
#include <jni.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/java_handle.hpp"
#include "molang/environment.hpp"
#include "molang/runtime.hpp"

namespace brisklume::ffi {

struct MolangEnvCell {
  explicit MolangEnvCell(std::shared_ptr<MolangEnvironment> shared)
      : environment(std::move(shared)) {}

  std::shared_ptr<MolangEnvironment> environment;
  // Set by the test probe to make the next compile fail where its program is appended; nothing
  // else sets it. Read and cleared under the environment's write lock.
  bool fault_next_compile = false;
};

// A runtime and the scratch lists of its batch natives, kept between calls so that a steady
// batch allocates nothing.
struct MolangRuntimeCell {
  MolangRuntimeCell(std::shared_ptr<MolangEnvironment> environment, std::uint64_t seed)
      : runtime(std::move(environment), seed) {}

  MolangRuntimeRecord runtime;
  std::vector<std::int32_t> program_ids;
  std::vector<float> query_values;
  std::vector<float> results;
  std::vector<std::uint8_t> aborted_flags;
};

// The environment behind a MolangEnv handle, which must not be null.
inline MolangEnvironment& environment_of(jlong handle) {
  return *cell_pointer<MolangEnvCell>(handle)->environment;
}

inline constexpr const char* kMolangCoreFailure = "the MoLang core failed";

}  // namespace brisklume::ffi
