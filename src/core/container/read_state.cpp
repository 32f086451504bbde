/*
 * Records what was read of each entry and adds up the bytes; comparing that total with a limit is
 * left to the caller.
 */
#include "container/read_state.hpp"

#include <utility>

#include "util/fault.hpp"

namespace brisklume {

ContainerReadState::ContainerReadState(std::vector<ContainerEntry> entries)
    : entries_(std::move(entries)) {}

void ContainerReadState::mark_used(std::size_t position) {
  checked_at(entries_, position).used = true;
}

void ContainerReadState::charge(std::size_t position, std::uint64_t bytes) {
  ContainerEntry& entry = checked_at(entries_, position);
  // The first charge fixes the amount: charging an entry 100 and then 300 adds 100.
  if (entry.counted) return;
  entry.counted = true;
  unpacked_used_ += bytes;
}

}  // namespace brisklume
