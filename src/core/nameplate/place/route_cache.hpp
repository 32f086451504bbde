#pragma once
// The last routes an asset's placement looked up, so that laying out a plate again does not
// trace the same shapes again. Least recently used goes first when it is full.
//
//   std::shared_ptr<const Route> route = route_from_cache(cache, key);
//
// Lookups return shared routes: placement looks further routes up while it still uses one, and
// an eviction then only drops the cache's own reference.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "nameplate/place/route.hpp"

namespace brisklume {

inline constexpr std::size_t kRouteCacheEntries = 64;

struct RouteCacheEntry {
  std::shared_ptr<const Route> route{};
  RouteKey key{};
  std::uint64_t stamp = 0;
};

struct RouteCache {
  std::vector<RouteCacheEntry> entries{};  // at most kRouteCacheEntries
  std::uint64_t uses = 0;                  // the stamp of the latest lookup
};

// The cached route of `key`, built and cached on a miss (evicting the entry used longest ago,
// the first of equal stamps, when full).
std::shared_ptr<const Route> route_from_cache(RouteCache& cache, const RouteKey& key);

}  // namespace brisklume
