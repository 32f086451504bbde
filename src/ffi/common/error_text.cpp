#include "error_text.hpp"

namespace brisklume::ffi {

void replace_error_text(std::string& text, std::string_view message) {
  // assign keeps the storage when it is large enough.
  text.assign(message);
}

std::int32_t store_error_text(std::string& text, const FfiError& error) {
  replace_error_text(text, error.text());
  return error.status();
}

}  // namespace brisklume::ffi
