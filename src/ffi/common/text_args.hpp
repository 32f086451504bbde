#pragma once
// Checking the byte and text arguments of the C functions: a pointer and a byte length.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "ffi_error.hpp"

namespace brisklume::ffi {

// "{name} is null with a length of {length}".
FfiError null_with_length(const char* name, std::size_t length);

// Length 0 is the empty sequence whatever the pointer (which is then not read); a null pointer
// with a length is a bad argument "{name} is null with a length of {length}", the length counted
// in elements. The elements are the caller's.
template <class T>
FfiResult<std::span<const T>> check_array_arg(const T* ptr, std::size_t length, const char* name) {
  if (length == 0) return std::span<const T>();
  if (ptr == nullptr) return null_with_length(name, length);
  return std::span<const T>(ptr, length);
}

inline FfiResult<std::span<const std::uint8_t>> check_bytes_arg(const std::uint8_t* ptr,
                                                                std::size_t length,
                                                                const char* name) {
  return check_array_arg(ptr, length, name);
}

// The bytes as check_bytes_arg takes them, which must also be UTF-8: otherwise a bad argument
// "{subject} not utf-8", where `subject` ends in "is" or "are". The text borrows the caller's
// bytes.
FfiResult<std::string_view> check_utf8_arg(const std::uint8_t* ptr, std::size_t length,
                                           const char* name, const char* subject);

// The text when check_utf8_arg takes it; none for a null pointer with a length or bytes that are
// not UTF-8, for the calls that treat such a text alike whatever its fault.
std::optional<std::string_view> utf8_text(const std::uint8_t* ptr, std::size_t length);

}  // namespace brisklume::ffi
