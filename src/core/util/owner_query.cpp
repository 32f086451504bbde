#include "util/owner_query.hpp"

namespace brisklume {

std::optional<std::uint8_t> owner_query_index(std::string_view name) {
  // Twenty-three names: a linear scan of whole-name comparisons is as fast as any table here.
  for (std::size_t i = 0; i < kOwnerQueries.size(); ++i) {
    if (kOwnerQueries[i].name == name) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

}  // namespace brisklume
