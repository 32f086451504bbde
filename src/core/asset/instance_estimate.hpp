#pragma once
// How many instances of one effect entry can be alive at once in a wearer's record, bounded from
// the bundle's static content before any wearer exists. Every count saturates at its type's
// largest value instead of wrapping.
#include <cstdint>

namespace brisklume {

struct InstanceEstimate {
  std::uint64_t runs = 2;    // starts overlapping within one lifetime from the worst one source
  std::uint64_t starts = 2;  // starts of all sources together within one lifetime, >= runs
  std::uint64_t live = 2;    // sustained starts, between runs and starts

  friend bool operator==(const InstanceEstimate&, const InstanceEstimate&) = default;
};

}  // namespace brisklume
