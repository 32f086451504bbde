/*
 * Stores a renderer's error text and checks slot numbers: one up to and including kLastSlot passes
 * unchanged, a larger one leaves a message and gives no index.
 */
#include "renderer_handle.hpp"

#include <string>

#include "error_text.hpp"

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
  return slot;
}

}  // namespace brisklume::ffi
