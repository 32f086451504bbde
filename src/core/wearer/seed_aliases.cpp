/*
 * Keeps the pairs in a plain vector searched from the front, with new pairs appended at the back
 * so that the front one is the oldest.
 */
#include "wearer/seed_aliases.hpp"

#include <algorithm>

namespace brisklume {

void set_seed_alias(std::vector<SeedAlias>& aliases, std::uint64_t wearer,
                    std::uint64_t seed_wearer) {
  // Removing first keeps one pair per wearer, and lets a full list replace a wearer's pair without
  // dropping another's.
  remove_seed_aliases(aliases, wearer);
  if (seed_wearer == wearer) return;
  if (aliases.size() >= kMaxSeedAliases) aliases.erase(aliases.begin());
  aliases.push_back(SeedAlias{wearer, seed_wearer});
}

// Follows one step only: with pairs 1 to 2 and 2 to 3, the seed of 1 is 2.
std::uint64_t seed_wearer_of(const std::vector<SeedAlias>& aliases, std::uint64_t wearer) {
  for (const SeedAlias& alias : aliases) {
    if (alias.wearer == wearer) return alias.seed_wearer;
  }
  return wearer;
}

bool has_seed_alias(const std::vector<SeedAlias>& aliases, std::uint64_t wearer) {
  return std::any_of(aliases.begin(), aliases.end(),
                     [wearer](const SeedAlias& alias) { return alias.wearer == wearer; });
}

void remove_seed_aliases(std::vector<SeedAlias>& aliases, std::uint64_t wearer) {
  std::erase_if(aliases, [wearer](const SeedAlias& alias) { return alias.wearer == wearer; });
}

}  // namespace brisklume
