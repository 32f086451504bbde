#pragma once
// The storage of one Molang evaluation site, made once and reused by every call at that site.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "molang/eval_host.hpp"

namespace brisklume {

// Temps (0.0 when made), query values (NaN, meaning not provided, when made) and the stack on
// which query calls pass their arguments (empty between calls).
struct MolangScope {
  std::vector<double> temps;
  std::vector<double> query_values;
  std::vector<MolangArg> arguments;

  MolangScope() = default;
  MolangScope(std::size_t temp_count, std::size_t query_count);
};

// A query value that was provided: within the list and not NaN.
inline std::optional<double> provided_query(const MolangScope& scope, std::uint16_t id) {
  if (id < scope.query_values.size()) {
    const double value = scope.query_values[id];
    if (!std::isnan(value)) return value;
  }
  return std::nullopt;
}

}  // namespace brisklume
