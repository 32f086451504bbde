// The C functions that read the calling thread's cosmetic text and error.
#include <cstdint>

#include "brisklume/brisklume.h"
#include "common/error_text.hpp"
#include "common/thread_buffers.hpp"
#include "util/saturate.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

extern "C" {

BRISKLUME_API const std::uint8_t* cosmetic_text() noexcept {
  return text_bytes(thread_text_buffer().text);
}

BRISKLUME_API const std::uint8_t* cosmetic_error() noexcept {
  return text_bytes(thread_error_buffer().text);
}

BRISKLUME_API std::int32_t cosmetic_error_len() noexcept {
  return saturate_cast<std::int32_t>(thread_error_buffer().text.size());
}

}  // extern "C"
