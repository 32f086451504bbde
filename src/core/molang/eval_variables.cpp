#include "molang/eval_variables.hpp"

#include "util/float_math.hpp"

namespace brisklume {

void MolangVariableView::write(std::uint16_t id, double value) {
  if (list_ != nullptr) {
    if (id >= list_->size()) list_->resize(std::size_t{id} + 1, 0.0);
    (*list_)[id] = value;
  } else if (id < slot_count_) {
    slots_[id] = narrow_to_float(value);
  }
}

}  // namespace brisklume
