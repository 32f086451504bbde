#pragma once
// Counts every allocation through the global operator new, for benchmarks and tests that show
// that a steady per-frame path allocates nothing. Include it in one source file of a program (it
// replaces the program's operator new and delete).
//
// Every unaligned form is replaced, arrays and the non-throwing ones too: under AddressSanitizer
// a form left alone would come from the sanitizer, whose memory must not reach the free() below.
#include <cstdint>
#include <cstdlib>
#include <new>

namespace brisklume::bench {

inline std::uint64_t g_allocations = 0;

// The allocations of the second of two runs of `round`: the first lets the scratch storage it
// uses grow to its steady size.
template <class Round>
std::uint64_t steady_allocations(Round&& round) {
  round();
  const std::uint64_t before = g_allocations;
  round();
  return g_allocations - before;
}

inline void* counted_allocation(std::size_t size) noexcept {
  ++g_allocations;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace brisklume::bench

// Kept out of line so that the compiler does not pair a caller's new with the free below.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (void* p = brisklume::bench::counted_allocation(size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
  if (void* p = brisklume::bench::counted_allocation(size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return brisklume::bench::counted_allocation(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return brisklume::bench::counted_allocation(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
