/*
 * Copies a stored byte list to a C caller, with the size check ahead of the copy so that a short
 * buffer is never partly filled.
 */
#include "copy_bytes_out.hpp"

#include <cstring>
#include <string>

#include "ffi_error.hpp"
#include "thread_buffers.hpp"
#include "util/saturate.hpp"

namespace brisklume::ffi {

std::int32_t copy_bytes_out(std::span<const std::uint8_t> bytes, std::string_view name,
                            std::uint8_t* buffer, std::uint32_t capacity) {
  if (buffer != nullptr) {
    if (capacity < bytes.size()) {
      return store_cosmetic_error(
          FfiError::bad_argument(std::string(name) + " holds " + std::to_string(capacity) +
                                 " bytes, the file needs " + std::to_string(bytes.size())));
    }
    // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  }
  return saturate_cast<std::int32_t>(bytes.size());
}

}  // namespace brisklume::ffi
