/*
 * Turns a caller's pointer and length into a view of the same bytes, or into a bad-argument error
 * whose message the renderer exports store as the renderer's error text.
 */
#include "text_args.hpp"

#include <string>

#include "util/utf8.hpp"

namespace brisklume::ffi {

FfiResult<std::string_view> check_utf8_arg(const std::uint8_t* ptr, std::size_t length,
                                           const char* name, const char* subject) {
  // Tested before the pointer, so a null pointer with length 0 passes.
  if (length == 0) return std::string_view();
  if (ptr == nullptr) {
    return FfiError::bad_argument(std::string(name) + " is null with a length of " +
                                  std::to_string(length));
  }
  const std::string_view text(reinterpret_cast<const char*>(ptr), length);
  if (!is_valid_utf8(text)) return FfiError::bad_argument(std::string(subject) + " not utf-8");
  return text;
}

}  // namespace brisklume::ffi
