#pragma once
// The allocation count of a program whose operator new allocation_count.hpp replaced (in one of
// its source files); without that replacement the count stays 0.
#include <cstdint>
#include <cstdlib>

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
