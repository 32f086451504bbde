/*
 * Finds a guard's position by binary search, then uses that position to compare and update the
 * wearer's stored fire time. A lookup that finds nothing leaves the caller with no time to check.
 */
#include "effects/engine/trigger_guard_table.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brisklume {

std::optional<std::size_t> find_trigger_guard(std::span<const TriggerGuard> guards,
                                              std::size_t entry, std::uint32_t key,
                                              std::uint32_t sub) {
  // Narrowing without this check would turn entry 65536 into 0 and match a guard of entry 0.
  if (entry > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
  const TriggerGuard wanted{key, static_cast<std::uint16_t>(entry), sub};
  const auto order = [](const TriggerGuard& x, const TriggerGuard& y) {
    if (x.entry != y.entry) return x.entry < y.entry;
    if (x.key != y.key) return x.key < y.key;
    return x.sub < y.sub;
  };
  const auto found = std::lower_bound(guards.begin(), guards.end(), wanted, order);
  if (found == guards.end() || !(*found == wanted)) return std::nullopt;
  return static_cast<std::size_t>(found - guards.begin());
}

bool TriggerGuardTable::admit(std::size_t guard, double window, float time) const {
  if (guard >= last_fires_.size()) return true;
  float& last = last_fires_[guard];
  // The distance is absolute, so a time that jumps back by at least the window is let through
  // instead of being refused until it catches up.
  const double since = std::fabs(static_cast<double>(time) - static_cast<double>(last));
  if (std::isfinite(last) && window > since) return false;
  last = time;
  return true;
}

}  // namespace brisklume
