#pragma once
// Counts every allocation through the global operator new, for benchmarks and tests that show
// that a steady per-frame path allocates nothing, and the bytes held, for benchmarks that report
// the peak memory of a step. Include it in one source file of a program (it replaces the
// program's operator new and delete); other files of the program read the counts through
// allocation_counter.hpp.
//
// Every unaligned form is replaced, arrays and the non-throwing ones too: under AddressSanitizer
// a form left alone would come from the sanitizer, whose memory must not reach the free() of
// counted_free.
#include <cstdlib>
#include <new>

#include "allocation_counter.hpp"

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
  brisklume::bench::counted_free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
  brisklume::bench::counted_free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  brisklume::bench::counted_free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
  brisklume::bench::counted_free(p);
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept {
  brisklume::bench::counted_free(p);
}
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept {
  brisklume::bench::counted_free(p);
}
