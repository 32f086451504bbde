#pragma once
// The library's internal fault: a broken invariant or a failed internal check. Faults are thrown
// by explicit checks and caught only by the guard around each exported call.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace brisklume {

class Fault : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

[[noreturn]] inline void raise_fault(const std::string& what) {
  throw Fault(what);
}

// Throws a Fault with `what` when `condition` is false.
inline void check(bool condition, const char* what) {
  if (!condition) raise_fault(what);
}

// Bounds-checked element access for data whose indices come from a bundle or a caller.
template <class Container>
decltype(auto) checked_at(Container& container, std::size_t index) {
  if (index >= container.size()) raise_fault("index out of range");
  return container[index];
}

}  // namespace brisklume
