/*
 * Finds routes by a linear scan over the entries and stamps each lookup, so that the smallest
 * stamp marks the entry to evict.
 */
#include "nameplate/place/route_cache.hpp"

#include <algorithm>
#include <utility>

namespace brisklume {

std::shared_ptr<const Route> route_from_cache(RouteCache& cache, const RouteKey& key) {
  const std::uint64_t stamp = ++cache.uses;
  for (RouteCacheEntry& entry : cache.entries) {
    if (entry.key == key) {
      entry.stamp = stamp;
      return entry.route;
    }
  }
  std::vector<RouteCacheEntry>& entries = cache.entries;
  if (entries.size() >= kRouteCacheEntries) {
    const auto oldest = std::min_element(
        entries.begin(), entries.end(),
        [](const RouteCacheEntry& a, const RouteCacheEntry& b) { return a.stamp < b.stamp; });
    // Lookups need no order, so the last entry fills the gap; the test avoids moving an entry onto
    // itself.
    if (oldest != entries.end() - 1) *oldest = std::move(entries.back());
    entries.pop_back();
  }
  auto route = std::make_shared<const Route>(compute_route(key));
  entries.push_back({route, key, stamp});
  return route;
}

}  // namespace brisklume
