#pragma once
// A flat hash map from wearer ids to 32-bit positions, for lookups once per row per frame.
//
// Wearer ids come from the host, which may choose them to collide. Ids are mixed with a key that
// differs from map to map (taken from where the map was made) before SplitMix64 spreads them, so
// that a set of ids colliding in one map does not collide in another run. Open addressing with
// linear probing and backward-shift removal: no tombstones, no allocation once the slots have
// grown, and a load of at most one half.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace brisklume {

class WearerIndex {
 public:
  WearerIndex();
  WearerIndex(const WearerIndex&) = default;
  WearerIndex& operator=(const WearerIndex&) = default;

  std::optional<std::uint32_t> find(std::uint64_t id) const;
  // Adds the id or replaces its position.
  void insert(std::uint64_t id, std::uint32_t position);
  // Whether the id was there.
  bool erase(std::uint64_t id);
  // Removes every id and keeps the slots.
  void clear();
  std::size_t size() const { return size_; }

 private:
  struct Slot {
    std::uint64_t id = 0;
    std::uint32_t position = 0;
    bool used = false;
  };

  std::size_t home(std::uint64_t id) const;
  void grow();

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  std::uint64_t key_ = 0;
};

}  // namespace brisklume
