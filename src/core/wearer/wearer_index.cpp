/*
 * An open-addressing hash table from wearer ids to positions, probed linearly with wraparound.
 * Slot counts are powers of two, so a mask replaces the modulo. Inserting grows the table before
 * it is more than half full, which leaves free slots to end every probe.
 */
#include "wearer/wearer_index.hpp"

#include <algorithm>
#include <bit>

#include "util/fault.hpp"
#include "util/hash.hpp"

namespace brisklume {
namespace {

constexpr std::size_t kInitialSlots = 16;

}  // namespace

WearerIndex::WearerIndex()
    : key_(splitmix64_mix(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this)) +
                          kSplitMix64Gamma)) {}

// Needs a non-empty slot array, since the mask is its size minus one; callers check the size or
// grow first.
std::size_t WearerIndex::home(std::uint64_t id) const {
  return static_cast<std::size_t>(splitmix64_mix(id ^ key_)) & (slots_.size() - 1);
}

std::optional<std::uint32_t> WearerIndex::find(std::uint64_t id) const {
  if (size_ == 0) return std::nullopt;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(id);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.used) return std::nullopt;
    if (slot.id == id) return slot.position;
  }
}

void WearerIndex::insert(std::uint64_t id, std::uint32_t position) {
  // With 16 slots, the ninth id grows the table to 32. This also makes the first allocation.
  if (2 * (size_ + 1) > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(id);; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (!slot.used) {
      slot = Slot{id, position, true};
      ++size_;
      return;
    }
    if (slot.id == id) {
      slot.position = position;
      return;
    }
  }
}

bool WearerIndex::erase(std::uint64_t id) {
  if (size_ == 0) return false;
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = home(id);
  while (true) {
    if (!slots_[hole].used) return false;
    if (slots_[hole].id == id) break;
    hole = (hole + 1) & mask;
  }
  // Move later members of the probe run back into the hole when their home allows it, so that
  // every member stays reachable from its home without tombstones.
  for (std::size_t next = (hole + 1) & mask; slots_[next].used; next = (next + 1) & mask) {
    const std::size_t next_home = home(slots_[next].id);
    // Distances are taken around the ring. With 16 slots, hole 15 and next 1, an entry with home
    // 14 moves (3 >= 2), but one with home 0 stays (1 < 2), as a probe from 0 never passes 15.
    const bool reachable_from_hole = ((next - next_home) & mask) >= ((next - hole) & mask);
    if (reachable_from_hole) {
      slots_[hole] = slots_[next];
      hole = next;
    }
  }
  slots_[hole] = Slot{};
  --size_;
  return true;
}

void WearerIndex::clear() {
  if (size_ == 0) return;
  std::fill(slots_.begin(), slots_.end(), Slot{});
  size_ = 0;
}

void WearerIndex::grow() {
  const std::size_t capacity = slots_.empty() ? kInitialSlots : 2 * slots_.size();
  check(capacity > slots_.size() && std::has_single_bit(capacity), "wearer index too large");
  std::vector<Slot> old(capacity);
  old.swap(slots_);
  size_ = 0;
  // A new mask changes the homes, so entries are inserted afresh; the doubled table has room, so
  // this never grows again.
  for (const Slot& slot : old) {
    if (slot.used) insert(slot.id, slot.position);
  }
}

}  // namespace brisklume
