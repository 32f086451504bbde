#include "issues/lazy_location.hpp"

namespace brisklume {

void LazyLocation::append_steps(std::string& text, std::size_t pointer_start) const {
  if (step_ == Step::none) return;
  if (parent_ != nullptr) parent_->append_steps(text, pointer_start);
  if (step_ == Step::member) {
    if (text.size() > pointer_start) text += '.';
    text += key_;
    return;
  }
  text += '[';
  text += std::to_string(index_);
  text += ']';
}

IssueLocation LazyLocation::spelled() const {
  IssueLocation location{root_->file_name, root_->pointer};
  append_steps(location.pointer, 0);
  return location;
}

// Built in one string, as path_text would write the spelled place: every issue of a flood of
// thousands pays for one allocation, not three.
std::string LazyLocation::path() const {
  if (step_ == Step::none) return path_text(*root_);
  std::string text;
  text.reserve(root_->file_name.size() + 1 + root_->pointer.size() + 32);
  text += root_->file_name;
  text += '#';
  const std::size_t pointer_start = text.size();
  text += root_->pointer;
  append_steps(text, pointer_start);
  if (text.size() == pointer_start) text.pop_back();  // no pointer after all: the file alone
  return text;
}

}  // namespace brisklume
