/*
 * Sizes a site's storage, using NaN for query values so that a provided 0.0 still counts as
 * present.
 */
#include "molang/eval_scope.hpp"

#include <cmath>

namespace brisklume {

MolangScope::MolangScope(std::size_t temp_count, std::size_t query_count)
    : temps(temp_count, 0.0), query_values(query_count, std::nan("")) {}

}  // namespace brisklume
