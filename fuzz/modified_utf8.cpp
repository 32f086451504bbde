// Any bytes through both Java text conversions: no crash, valid output, and a round trip that
// keeps every valid UTF-8 text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/modified_utf8.hpp"
#include "util/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brisklume;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string modified = ffi::to_modified_utf8(input);
  if (modified.find('\0') != std::string::npos) std::abort();
  const std::string back = ffi::from_modified_utf8(modified);
  if (!is_valid_utf8(back)) std::abort();
  if (is_valid_utf8(input) && back != input) std::abort();
  if (!is_valid_utf8(ffi::from_modified_utf8(input))) std::abort();
  return 0;
}
