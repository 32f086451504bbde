#include "thread_buffers.hpp"

#include <utility>

#include "error_text.hpp"
#include "util/saturate.hpp"

namespace brisklume::ffi {

// Function-local thread_local objects are built when a thread first passes here and destroyed
// when it ends, so a thread that never makes a cosmetic call pays nothing.
ThreadTextBuffer& thread_text_buffer() {
  thread_local ThreadTextBuffer buffer;
  return buffer;
}

ThreadErrorBuffer& thread_error_buffer() {
  thread_local ThreadErrorBuffer buffer;
  return buffer;
}

std::int32_t store_cosmetic_text(FfiResult<std::string>&& result) {
  if (!result.ok()) return store_cosmetic_error(result.error());
  std::string& text = thread_text_buffer().text;
  text = std::move(result.value());
  return saturate_cast<std::int32_t>(text.size());
}

std::int32_t store_cosmetic_error(const FfiError& error) {
  return store_error_text(thread_error_buffer().text, error);
}

}  // namespace brisklume::ffi
