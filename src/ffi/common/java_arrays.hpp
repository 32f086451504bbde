#pragma once
// New Java arrays holding copies of native lists, for the natives that hand a buffer to Java
// whole. Each gives null, without an exception of its own, when the array cannot be made or
// filled; an exception the virtual machine raised (out of memory) then stays pending.
#include <jni.h>

#include <cstdint>
#include <span>

namespace brisklume::ffi {

jfloatArray new_java_floats(JNIEnv* env, std::span<const float> values);
jintArray new_java_ints(JNIEnv* env, std::span<const std::int32_t> values);
// Each word crosses as the int of the same 32 bits.
jintArray new_java_ints(JNIEnv* env, std::span<const std::uint32_t> values);
// Each byte crosses as the Java byte of the same 8 bits: 200 reads -56.
jbyteArray new_java_bytes(JNIEnv* env, std::span<const std::uint8_t> values);

}  // namespace brisklume::ffi
