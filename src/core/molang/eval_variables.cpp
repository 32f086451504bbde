/*
 * Out-of-line growth path for list-backed variable writes.
 */
#include "molang/eval_variables.hpp"

namespace brisklume {

// Dereferences list_ unchecked; write() calls it only once list_ is known to be non-null.
void MolangVariableView::write_list(std::uint16_t id, double value) {
  // Writing id 5 to a 2-entry list makes 6 entries, with ids 2 to 4 at 0.0.
  if (id >= list_->size()) list_->resize(std::size_t{id} + 1, 0.0);
  (*list_)[id] = value;
}

}  // namespace brisklume
