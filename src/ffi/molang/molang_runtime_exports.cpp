// The natives of org.corvinel.brisklume.MolangRuntime: the variables of one evaluating object
// and batch evaluation of its environment's programs.
#include <jni.h>

#include <algorithm>
#include <cstdint>
#include <shared_mutex>
#include <span>
#include <vector>

#include "common/guard.hpp"
#include "common/java_conversions.hpp"
#include "molang/runtime.hpp"
#include "molang_handles.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

// The cell behind a MolangRuntime handle, which must not be null.
MolangRuntimeCell& runtime_cell(jlong handle) {
  return *cell_pointer<MolangRuntimeCell>(handle);
}

// Copies the first `count` ints of `array` into `out`. A null array fails; a copy the virtual
// machine refuses (the array is shorter) fails with its exception pending. `out` never grows
// beyond the array's real length, so a huge count cannot make it allocate.
bool copy_program_ids(JNIEnv* env, jintArray array, std::size_t count,
                      std::vector<std::int32_t>& out) {
  if (array == nullptr) return false;
  const auto length = static_cast<std::size_t>(env->GetArrayLength(array));
  // Resizing keeps the vector's capacity, so repeated batches of a steady size reuse the same
  // memory.
  out.resize(std::min(count, length));
  jint unused = 0;
  // The region asks for the full `count`, not the shortened length: with count 5 and an array of
  // 3, `out` holds 3 entries and the virtual machine raises its bounds exception instead of
  // copying. `unused` gives the call a real address when `out` is empty.
  env->GetIntArrayRegion(array, 0, static_cast<jsize>(count),
                         out.empty() ? &unused : reinterpret_cast<jint*>(out.data()));
  return !env->ExceptionCheck();
}

// Runs the batch under the environment's read lock and the fault guard. Nothing when it faulted
// (the exception is thrown).
std::optional<std::uint32_t> run_batch(JNIEnv* env, MolangRuntimeCell& cell,
                                       std::span<const float> queries, std::uint64_t seed_word2,
                                       bool with_outputs) {
  MolangRuntimeRecord& runtime = cell.runtime;
  const MolangEnvironment& environment = *runtime.environment;
  const std::size_t count = cell.program_ids.size();
  // Sized by the ids actually copied and filled with zeros, so no value of an earlier batch can
  // show through. Without outputs both lists are left empty.
  cell.results.assign(with_outputs ? count : 0, 0.0f);
  cell.aborted_flags.assign(with_outputs ? count : 0, 0);
  // Runtimes that share an environment can evaluate side by side, while a compile waits. The lock
  // does not cover the cell and its scratch lists, so one runtime must be used by one thread at a
  // time.
  std::shared_lock lock(environment.lock);
  // The query values must be in the runtime before the programs run; an empty span is what
  // nInitialize passes.
  set_runtime_query_values(runtime, queries);
  const auto aborted = guarded(kMolangCoreFailure, [&] {
    return evaluate_programs(runtime, environment, cell.program_ids, seed_word2, cell.results,
                             cell.aborted_flags);
  });
  if (!aborted.ok()) {
    throw_into_java(env, aborted.error());
    return std::nullopt;
  }
  return aborted.value();
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_org_corvinel_brisklume_MolangRuntime_nCreate(JNIEnv*, jclass,
                                                                          jlong env_handle,
                                                                          jlong seed) noexcept {
  // This copy keeps the environment, and with it the lock, alive during the call. The lock is
  // declared after it and so is released before the reference is dropped.
  std::shared_ptr<MolangEnvironment> environment =
      cell_pointer<MolangEnvCell>(env_handle)->environment;
  std::shared_lock lock(environment->lock);
  // The cell receives its own reference. The seed keeps its bits, so a Java seed of -1 becomes
  // 18446744073709551615.
  auto* cell = new MolangRuntimeCell(environment, static_cast<std::uint64_t>(seed));
  return to_java_handle(cell);
}

JNIEXPORT void JNICALL Java_org_corvinel_brisklume_MolangRuntime_nFree(JNIEnv*, jclass,
                                                                       jlong handle) noexcept {
  // Gives up the runtime's reference as well; the environment goes too if its own handle and the
  // other runtimes are already gone.
  delete cell_pointer<MolangRuntimeCell>(handle);
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_MolangRuntime_nEvaluate(
    JNIEnv* env, jclass, jlong handle, jintArray programs, jint count, jfloatArray queries,
    jdouble time, jfloatArray out, jbooleanArray aborted) noexcept {
  MolangRuntimeCell& cell = runtime_cell(handle);
  // A negative count is taken as 0, which keeps the conversion to an unsigned size from producing
  // a huge number.
  const auto n = static_cast<std::size_t>(std::max<jint>(count, 0));
  // A -1 from here has an exception pending if the array was too short, but none if it was null.
  if (!copy_program_ids(env, programs, n, cell.program_ids)) return -1;

  cell.query_values.clear();
  // The scratch list was cleared above, so a null array means no query values and not those of the
  // last batch.
  if (queries != nullptr) {
    cell.query_values.resize(static_cast<std::size_t>(env->GetArrayLength(queries)));
    env->GetFloatArrayRegion(queries, 0, static_cast<jsize>(cell.query_values.size()),
                             cell.query_values.data());
    if (env->ExceptionCheck()) return -1;
  }

  // The time enters the batch solely as the seed word made from it; programs that need the time as
  // a value must get it through the queries.
  const auto aborted_count =
      run_batch(env, cell, cell.query_values, random_bucket_of_time(time), true);
  // run_batch has already thrown the exception that goes with this -1.
  if (!aborted_count) return -1;

  if (out == nullptr) return -1;
  // The results hold exactly `n` values, since copy_program_ids failed if it could not copy that
  // many ids. A longer `out` keeps its tail, a shorter one raises the bounds exception.
  env->SetFloatArrayRegion(out, 0, static_cast<jsize>(n), cell.results.data());
  if (env->ExceptionCheck()) return -1;
  if (aborted != nullptr) {
    // jboolean is an unsigned byte holding 0 or 1, the layout of the flags.
    env->SetBooleanArrayRegion(aborted, 0, static_cast<jsize>(n),
                               reinterpret_cast<const jboolean*>(cell.aborted_flags.data()));
    if (env->ExceptionCheck()) return -1;
  }
  // Counts the aborted programs, so 0 means none aborted and -1 is left free to mean failure.
  return static_cast<jint>(*aborted_count);
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_MolangRuntime_nInitialize(JNIEnv* env, jclass,
                                                                             jlong handle,
                                                                             jintArray programs,
                                                                             jint count) noexcept {
  MolangRuntimeCell& cell = runtime_cell(handle);
  const auto n = static_cast<std::size_t>(std::max<jint>(count, 0));
  if (!copy_program_ids(env, programs, n, cell.program_ids)) return -1;
  // No queries, a zero seed word and no output lists: the programs' values are not reported, just
  // how many aborted.
  const auto aborted_count = run_batch(env, cell, {}, 0, false);
  return aborted_count ? static_cast<jint>(*aborted_count) : -1;
}

JNIEXPORT void JNICALL Java_org_corvinel_brisklume_MolangRuntime_nReset(JNIEnv*, jclass,
                                                                        jlong handle) noexcept {
  reset_runtime(runtime_cell(handle).runtime);
}

JNIEXPORT void JNICALL Java_org_corvinel_brisklume_MolangRuntime_nSetVariable(
    JNIEnv*, jclass, jlong handle, jint index, jfloat value) noexcept {
  const auto slot = static_cast<std::uint32_t>(index);
  // A negative index has become a large unsigned number, -1 for instance 4294967295, so this one
  // test refuses both ends.
  if (slot > kMolangMaxVariableIndex) return;
  MolangRuntimeRecord& runtime = runtime_cell(handle).runtime;
  {
    // The environment is read to size the variables, so a compile must be kept out; growing first
    // lets a variable that was added after the runtime was created be stored.
    std::shared_lock lock(runtime.environment->lock);
    grow_runtime_variables(runtime, *runtime.environment);
  }
  // An index still beyond the list is ignored without an error.
  if (slot < runtime.variables.size()) runtime.variables[slot] = value;
}

JNIEXPORT jfloat JNICALL Java_org_corvinel_brisklume_MolangRuntime_nVariable(JNIEnv*, jclass,
                                                                             jlong handle,
                                                                             jint index) noexcept {
  const auto slot = static_cast<std::uint32_t>(index);
  const MolangRuntimeRecord& runtime = runtime_cell(handle).runtime;
  // Reading does not grow the list as setting does, so a variable not yet held reads as 0, the
  // same answer as for an index out of range.
  if (slot > kMolangMaxVariableIndex || slot >= runtime.variables.size()) return 0.0f;
  return runtime.variables[slot];
}

}  // extern "C"
