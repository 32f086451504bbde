#pragma once
// The calling thread's text and error of the cosmetic C functions. A C function that produces a
// text leaves it in the thread's ThreadTextBuffer and returns its length; a failing one leaves
// its message in the thread's ThreadErrorBuffer and returns its status. The host then reads the
// bytes through cosmetic_text, or cosmetic_error and cosmetic_error_len:
//
//   const std::int32_t length = store_cosmetic_text(build_report(...));
//   // host: length >= 0 ? read cosmetic_text() : read cosmetic_error()
//
// Each thread has its own pair, made on the thread's first use and freed when it ends, so calls
// on different threads never see each other's texts. The text changes only when a call
// succeeds and the error only when one fails. The nameplate calls keep a pair of their own.
#include <cstdint>
#include <string>

#include "ffi_error.hpp"

namespace brisklume::ffi {

struct ThreadTextBuffer {
  std::string text;
};

struct ThreadErrorBuffer {
  std::string text;
};

ThreadTextBuffer& thread_text_buffer();
ThreadErrorBuffer& thread_error_buffer();

// A text replaces the thread's text (releasing the old one) and gives its byte length, clamped
// to the largest int32; an error goes to store_cosmetic_error and the old text stays.
std::int32_t store_cosmetic_text(FfiResult<std::string>&& result);

// Copies the message into the thread's error, reusing its storage, and gives -1 for a bad
// argument, -2 for a core failure.
std::int32_t store_cosmetic_error(const FfiError& error);

}  // namespace brisklume::ffi
