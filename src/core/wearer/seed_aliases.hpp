#pragma once
// Seed aliases let one wearer take another wearer's random phases: the frame hashes the seed
// wearer in place of the wearer's own id. The list is short and ordered (oldest first), holds at
// most one pair per wearer and at most kMaxSeedAliases pairs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brisklume {

inline constexpr std::size_t kMaxSeedAliases = 64;

struct SeedAlias {
  std::uint64_t wearer = 0;
  std::uint64_t seed_wearer = 0;

  friend bool operator==(const SeedAlias&, const SeedAlias&) = default;
};

// Replaces the wearer's pair. A wearer seeded by itself has no pair; a full list drops its
// oldest pair first.
void set_seed_alias(std::vector<SeedAlias>& aliases, std::uint64_t wearer,
                    std::uint64_t seed_wearer);

// The seed of the wearer's pair, else the wearer itself.
std::uint64_t seed_wearer_of(const std::vector<SeedAlias>& aliases, std::uint64_t wearer);

bool has_seed_alias(const std::vector<SeedAlias>& aliases, std::uint64_t wearer);

// Removes the pairs of the wearer (not those that only name it as the seed), keeping the order.
void remove_seed_aliases(std::vector<SeedAlias>& aliases, std::uint64_t wearer);

}  // namespace brisklume
