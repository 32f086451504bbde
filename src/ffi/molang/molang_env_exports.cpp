// The natives of org.corvinel.brisklume.MolangEnv: compile Molang text against one set of name
// tables, look names up and read the warnings.
#include <jni.h>

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "common/guard.hpp"
#include "common/java_conversions.hpp"
#include "molang_handles.hpp"
#include "util/fault.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

// The id of a host-spelled name, or -1. A null or unreadable name is the empty name.
template <class Finder>
jint find_name_id(JNIEnv* env, jlong handle, jstring name, Finder finder) {
  // The name is converted before the lock is taken, so the call into the virtual machine does not
  // hold up a compile.
  const std::string text = java_string_to_utf8(env, name).value_or("");
  const MolangEnvironment& environment = environment_of(handle);
  // Lookups share the lock with each other but wait for a running compile, which takes it
  // exclusively and may add names.
  std::shared_lock lock(environment.lock);
  const auto id = finder(environment, text);
  // The braces forbid a narrowing conversion, so an id type that does not fit a jint would stop
  // the build instead of turning ids negative.
  return id ? jint{*id} : -1;
}

// Stands for an append that fails, when the test probe asks for it.
void fail_append(const MolangProgram&) {
  // Raised inside the guard of nCompile, so it reaches Java as an exception with
  // kMolangCoreFailure and not with this text.
  raise_fault("forced fault in a Molang compile");
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_org_corvinel_brisklume_MolangEnv_nCreate(JNIEnv*, jclass,
                                                                      jboolean strict) noexcept {
  // The cell belongs to the Java object until nFree deletes it. Any non-zero jboolean counts as
  // strict.
  auto* cell = new MolangEnvCell(std::make_shared<MolangEnvironment>(strict != JNI_FALSE));
  return to_java_handle(cell);
}

JNIEXPORT void JNICALL Java_org_corvinel_brisklume_MolangEnv_nFree(JNIEnv*, jclass,
                                                                   jlong handle) noexcept {
  // Nothing here waits for other calls, and they reach the cell through the same raw handle, so
  // the host must not free it while another native is using it.
  delete cell_pointer<MolangEnvCell>(handle);
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_MolangEnv_nCompile(JNIEnv* env, jclass,
                                                                      jlong handle,
                                                                      jstring source) noexcept {
  // An unreadable source is an error here, whereas a name lookup takes it as the empty text.
  const auto text = java_string_to_utf8(env, source);
  if (!text) {
    throw_into_java(env, FfiError::bad_argument("source is not a string"));
    return -1;
  }
  MolangEnvCell& cell = *cell_pointer<MolangEnvCell>(handle);
  MolangEnvironment& environment = *cell.environment;
  // Called on the spot, so that the lock is released before any exception is thrown into Java. The
  // guard sits inside the lock: a fault comes back as an ordinary result and the lock is freed on
  // that way too.
  const FfiResult<jint> result = [&]() -> FfiResult<jint> {
    std::unique_lock lock(environment.lock);
    return guarded(kMolangCoreFailure, [&]() -> FfiResult<jint> {
      const MolangBeforeAppend before_append = cell.fault_next_compile ? fail_append : nullptr;
      // Cleared before the compile starts, so a forced fault hits one compile and the next one
      // runs normally even though this one failed.
      cell.fault_next_compile = false;
      const MolangCompileResult compiled =
          compile_into_environment(environment, *text, before_append);
      // Bad Molang is the caller's mistake and carries the formatted compile error; a fault caught
      // by the guard carries the fixed text instead.
      if (!compiled) return FfiError::bad_argument(fmt_molang_error(compiled.error()));
      return static_cast<jint>(compiled.program().serial());
    });
  }();
  if (!result.ok()) {
    // Java sees the exception and not the -1, which merely fills the return value.
    throw_into_java(env, result.error());
    return -1;
  }
  return result.value();
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_MolangEnv_nQueryCount(JNIEnv*, jclass,
                                                                         jlong handle) noexcept {
  const MolangEnvironment& environment = environment_of(handle);
  // A snapshot: a compile on another thread may add queries as soon as the lock is released.
  std::shared_lock lock(environment.lock);
  return static_cast<jint>(environment.names.count(MolangNameTable::kQueries));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_MolangEnv_nVariableCount(JNIEnv*, jclass,
                                                                            jlong handle) noexcept {
  const MolangEnvironment& environment = environment_of(handle);
  std::shared_lock lock(environment.lock);
  return static_cast<jint>(environment.names.count(MolangNameTable::kVariables));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_MolangEnv_nQueryId(JNIEnv* env, jclass,
                                                                      jlong handle,
                                                                      jstring name) noexcept {
  // The finder runs while find_name_id holds the read lock, so it can be passed the environment as
  // it is.
  return find_name_id(env, handle, name, environment_query_id);
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_MolangEnv_nVariableId(JNIEnv* env, jclass,
                                                                         jlong handle,
                                                                         jstring name) noexcept {
  return find_name_id(env, handle, name, environment_variable_id);
}

JNIEXPORT jstring JNICALL Java_org_corvinel_brisklume_MolangEnv_nWarnings(JNIEnv* env, jclass,
                                                                          jlong handle) noexcept {
  const MolangEnvironment& environment = environment_of(handle);
  std::string text;
  {
    std::shared_lock lock(environment.lock);
    // The warnings are turned into a text of our own under the lock, and the Java string is made
    // after it is released, so an allocation in the virtual machine cannot delay a compile.
    text = format_warnings(environment.warnings);
  }
  return new_java_string(env, text);
}

}  // extern "C"
