#pragma once
// Conversions between core results and Java values shared by the Java native methods: throwing
// an FfiError, Java strings in and out, the custom colour array and int results written into a
// caller's array.
#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ffi_error.hpp"

namespace brisklume::ffi {

// Throws the error into Java unless an exception is already pending, which then stands. A
// failure to find the class or to throw is dropped.
void throw_into_java(JNIEnv* env, const FfiError& error) noexcept;

// throw_into_java, then the -1 that a failing native returns beside the exception.
jint throw_failure(JNIEnv* env, const FfiError& error) noexcept;

// A new Java string of the UTF-8 text, or null (with the virtual machine's exception pending)
// when it cannot be made.
jstring new_java_string(JNIEnv* env, std::string_view utf8);

// The UTF-8 text of a Java string; nothing for a null reference or when reading it fails.
std::optional<std::string> java_string_to_utf8(JNIEnv* env, jstring text);

// The same for the calls that take a missing text as the empty one.
std::string java_string_or_empty(JNIEnv* env, jstring text);

jstring string_result_to_java(JNIEnv* env, const FfiResult<std::string>& result);
jint int_result_to_java(JNIEnv* env, const FfiResult<std::uint32_t>& result);

// The elements of a Java array; 0 for a null array.
std::size_t java_array_length(JNIEnv* env, jarray array);

// The bytes of a Java array; a null array, or one that cannot be read, gives the bad argument
// `failure`.
FfiResult<std::vector<std::uint8_t>> read_java_bytes(JNIEnv* env, jbyteArray bytes,
                                                     const char* failure);

// The ints of a Java array; a null array, or one that cannot be read, gives the bad argument
// `failure`.
FfiResult<std::vector<jint>> read_java_ints(JNIEnv* env, jintArray ints, const char* failure);

// A null or empty array gives an empty list; each int is taken as its unsigned bits.
FfiResult<std::vector<std::uint32_t>> read_custom_colors(JNIEnv* env, jintArray colors);

// Overwrites the first `count` ints of `target`; a null target writes nothing and is no error.
FfiResult<Unit> write_java_ints(JNIEnv* env, jintArray target, const std::int32_t* values,
                                std::size_t count, std::string_view name);

}  // namespace brisklume::ffi
