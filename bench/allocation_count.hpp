#pragma once
// Counts every allocation through the global operator new, for benchmarks that show that a
// steady per-frame path allocates nothing. Include it in one source file of a benchmark program
// (it replaces the program's operator new and delete).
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

}  // namespace brisklume::bench

// Kept out of line so that the compiler does not pair a caller's new with the free below.
[[gnu::noinline]] void* operator new(std::size_t size) {
  ++brisklume::bench::g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
