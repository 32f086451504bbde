// alloc and dealloc: blocks the host fills for, or takes from, the C functions, from the same
// heap the library uses.
#include <cstdint>
#include <cstdlib>

#include "brisklume/brisklume.h"

extern "C" {

BRISKLUME_API void* alloc(std::uint32_t len) noexcept {
  if (len == 0) return nullptr;
  // malloc reports a refused request as null, which is what the host gets.
  return std::malloc(len);
}

BRISKLUME_API void dealloc(void* ptr, std::uint32_t len) noexcept {
  if (ptr == nullptr || len == 0) return;
  std::free(ptr);
}

}  // extern "C"
