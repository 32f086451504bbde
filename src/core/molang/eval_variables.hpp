#pragma once
// The variables a Molang evaluation reads and writes, owned by the caller.
//
//   std::vector<float> slots(environment_variable_count);
//   MolangVariableView view(std::span<float>(slots));   // or MolangVariableView(list_of_doubles)
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "util/float_math.hpp"

namespace brisklume {

// Either external slots (32-bit floats, read widened and written narrowed; an id at or beyond
// the count reads 0.0 and ignores writes) or a growable list of 64-bit floats (reads 0.0 beyond
// its length, grows on writes). A default view has no variables at all: it reads 0.0 and ignores
// writes.
class MolangVariableView {
 public:
  MolangVariableView() = default;
  explicit MolangVariableView(std::span<float> slots)
      : slots_(slots.data()), slot_count_(slots.size()) {}
  explicit MolangVariableView(std::vector<double>& list) : list_(&list) {}

  double read(std::uint16_t id) const {
    if (list_ != nullptr) return id < list_->size() ? (*list_)[id] : 0.0;
    return id < slot_count_ ? static_cast<double>(slots_[id]) : 0.0;
  }
  void write(std::uint16_t id, double value) {
    if (list_ != nullptr) {
      // Stores within the list stay inline: programs write their variables every run.
      if (id < list_->size()) {
        (*list_)[id] = value;
      } else {
        write_list(id, value);
      }
    } else if (id < slot_count_) {
      slots_[id] = narrow_to_float(value);
    }
  }

  bool has_external_slots() const { return list_ == nullptr; }
  // Ids below this read what was stored; ids from it on read 0.0.
  std::size_t count() const { return list_ != nullptr ? list_->size() : slot_count_; }

 private:
  void write_list(std::uint16_t id, double value);

  float* slots_ = nullptr;
  std::size_t slot_count_ = 0;
  std::vector<double>* list_ = nullptr;
};

// Stores a variable: narrowed into an external slot below the count, else nothing; into the
// list after growing it to id + 1 entries (new ones 0.0).
inline void write_variable(MolangVariableView& view, std::uint16_t id, double value) {
  view.write(id, value);
}

}  // namespace brisklume
