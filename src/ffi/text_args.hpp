#pragma once
// Checking the text arguments of the C functions: a pointer and a byte length.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ffi_error.hpp"

namespace brisklume::ffi {

// Length 0 is the empty text whatever the pointer; a null pointer with a length is a bad
// argument naming `name`; bytes that are not UTF-8 are a bad argument "{subject} not utf-8",
// where `subject` ends in "is" or "are". The text borrows the caller's bytes.
FfiResult<std::string_view> check_utf8_arg(const std::uint8_t* ptr, std::size_t length,
                                           const char* name, const char* subject);

}  // namespace brisklume::ffi
