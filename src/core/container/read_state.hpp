#pragma once
// What the readers of one open bundle have done so far: which entries they asked for, which
// entries were charged to the unpacked budget, how much of it is used and whether it ran out.
// This state only grows, so it changes only through the operations below: an entry once used or
// charged stays so, the bytes used never shrink, and an exhausted budget stays exhausted.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "container/zip_reader.hpp"

namespace brisklume {

class ContainerReadState {
 public:
  ContainerReadState() = default;
  // The entries as listed: nothing used or charged yet.
  explicit ContainerReadState(std::vector<ContainerEntry> entries);

  std::span<const ContainerEntry> entries() const { return entries_; }
  std::uint64_t unpacked_used() const { return unpacked_used_; }
  bool budget_exhausted() const { return budget_exhausted_; }

  // `position` is the entry's place in entries(); a place beyond it is a Fault.
  void mark_used(std::size_t position);
  // Adds the entry's byte count to the budget used, once: an entry already charged is not
  // charged again.
  void charge(std::size_t position, std::uint64_t bytes);
  void exhaust_budget() { budget_exhausted_ = true; }

 private:
  std::vector<ContainerEntry> entries_;  // every entry, directories included
  std::uint64_t unpacked_used_ = 0;
  bool budget_exhausted_ = false;
};

}  // namespace brisklume
