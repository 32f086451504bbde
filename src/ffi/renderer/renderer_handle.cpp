/*
 * Turns a refused call into text stored in the scene's error_text plus a failure result for the
 * caller to pass on.
 */
#include "renderer_handle.hpp"

#include <string>

#include "common/error_text.hpp"

namespace brisklume::ffi {

void set_renderer_error(Scene& renderer, std::string_view message) {
  replace_error_text(renderer.error_text, message);
}

std::optional<std::size_t> slot_index(Scene& renderer, std::uint32_t slot) {
  if (slot > kLastSlot) {
    set_renderer_error(
        renderer, "no slot " + std::to_string(slot) + ", the last is " + std::to_string(kLastSlot));
    return std::nullopt;
  }
  // An accepted slot leaves older error text in place, so text alone is no sign that the latest
  // call failed.
  return slot;
}

std::int32_t refuse_error(Scene& renderer, const FfiError& error) {
  return store_error_text(renderer.error_text, error);
}

std::int32_t refuse_argument(Scene& renderer, std::string_view message) {
  set_renderer_error(renderer, message);
  return BRISKLUME_STATUS_BAD_ARGUMENT;
}

std::int32_t refuse_value(Scene& renderer, std::string_view what, std::int64_t value) {
  // The 64-bit value prints both 4294967295 and -1 as the caller gave them.
  return refuse_argument(renderer, std::string(what) + " " + std::to_string(value));
}

}  // namespace brisklume::ffi
