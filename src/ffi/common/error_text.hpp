#pragma once
// The error text a handle keeps for its last failed call (a renderer, a nameplate set). The
// owner holds a plain std::string; these write it, reusing its storage, so that every handle
// reports the same way.
#include <cstdint>
#include <string>
#include <string_view>

#include "ffi_error.hpp"

namespace brisklume::ffi {

// The first byte of a stored text for a C caller: never null, also for an empty text.
inline const std::uint8_t* text_bytes(const std::string& text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

// Replaces the text by the message. Nothing else changes it: a successful call leaves it.
void replace_error_text(std::string& text, std::string_view message);

// Replaces the text by the error's message and returns the error's status (-1 or -2).
std::int32_t store_error_text(std::string& text, const FfiError& error);

}  // namespace brisklume::ffi
