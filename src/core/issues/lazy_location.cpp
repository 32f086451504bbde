#include "issues/lazy_location.hpp"

namespace brisklume {

void LazyLocation::append_steps(std::string& pointer) const {
  if (step_ == Step::none) return;
  if (parent_ != nullptr) parent_->append_steps(pointer);
  if (step_ == Step::member) {
    if (!pointer.empty()) pointer += '.';
    pointer += key_;
    return;
  }
  pointer += '[';
  pointer += std::to_string(index_);
  pointer += ']';
}

IssueLocation LazyLocation::spelled() const {
  IssueLocation location{root_->file_name, root_->pointer};
  append_steps(location.pointer);
  return location;
}

std::string LazyLocation::path() const {
  if (step_ == Step::none) return path_text(*root_);
  return path_text(spelled());
}

}  // namespace brisklume
