/*
 * Turns a pointer and length from C into a borrowed text view, testing the pointer before the
 * bytes are read for their encoding. check_utf8_arg says which test failed, while utf8_text folds
 * both faults into none.
 */
#include "text_args.hpp"

#include <string>

#include "util/utf8.hpp"

namespace brisklume::ffi {

FfiError null_with_length(const char* name, std::size_t length) {
  return FfiError::bad_argument(std::string(name) + " is null with a length of " +
                                std::to_string(length));
}

FfiResult<std::string_view> check_utf8_arg(const std::uint8_t* ptr, std::size_t length,
                                           const char* name, const char* subject) {
  const auto bytes = check_bytes_arg(ptr, length, name);
  if (!bytes.ok()) return bytes.error();
  const std::string_view text(reinterpret_cast<const char*>(bytes.value().data()),
                              bytes.value().size());
  // A subject of "names are" gives "names are not utf-8".
  if (!is_valid_utf8(text)) return FfiError::bad_argument(std::string(subject) + " not utf-8");
  return text;
}

std::optional<std::string_view> utf8_text(const std::uint8_t* ptr, std::size_t length) {
  // Tested ahead of the pointer, so a null pointer with length 0 is an empty text and not a fault.
  if (length == 0) return std::string_view();
  if (ptr == nullptr) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(ptr), length);
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace brisklume::ffi
