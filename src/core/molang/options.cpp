/*
 * Decides whether a compile may use a query, trying each filter form in turn.
 */
#include "molang/options.hpp"

#include <algorithm>

namespace brisklume {

bool QueryFilter::allows(std::string_view query_name) const {
  if (std::holds_alternative<AllQueries>(form_)) return true;
  if (const auto* names = std::get_if<std::vector<std::string>>(&form_)) {
    return std::find(names->begin(), names->end(), query_name) != names->end();
  }
  // Calling an empty std::function would throw, so it is tested first.
  const Callable& accept = std::get<Callable>(form_);
  return accept && accept(query_name);
}

}  // namespace brisklume
