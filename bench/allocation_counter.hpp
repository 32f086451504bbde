#pragma once
// The allocation count of a program whose operator new allocation_count.hpp replaced (in one of
// its source files), and the bytes it holds through it with their peak; without that replacement
// they stay 0. Each block counts at its usable size.
#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace brisklume::bench {

inline std::uint64_t g_allocations = 0;
inline std::size_t g_heap_bytes = 0;
inline std::size_t g_heap_peak = 0;

// The allocations of the second of two runs of `round`: the first lets the scratch storage it
// uses grow to its steady size.
template <class Round>
std::uint64_t steady_allocations(Round&& round) {
  round();
  const std::uint64_t before = g_allocations;
  round();
  return g_allocations - before;
}

// The most bytes held at once while `run` runs, beyond those held when it started.
template <class Run>
std::size_t heap_peak_of(Run&& run) {
  const std::size_t start = g_heap_bytes;
  g_heap_peak = start;
  run();
  return g_heap_peak - start;
}

inline void* counted_allocation(std::size_t size) noexcept {
  ++g_allocations;
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr) {
    g_heap_bytes += malloc_usable_size(p);
    if (g_heap_bytes > g_heap_peak) g_heap_peak = g_heap_bytes;
  }
  return p;
}

inline void counted_free(void* p) noexcept {
  if (p != nullptr) g_heap_bytes -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace brisklume::bench
