#pragma once
// A location whose text is built only when an issue is recorded there. Readers visit every member
// and element of a document and find fault with few of them; spelling each visited place up
// front (two strings, usually two allocations) cost more than reading the values.
//
// A lazy location is a step below another one: a member key or an array position in brackets,
// spelled as child_location and element_location spell them. It refers to its parent and to the
// key, so both must outlive it: make a step from a named location (a local or a parameter taken
// by reference) and use it while that lives, never from a temporary. The one exception is a
// lazy location of a spelled one with no step yet: a step below it refers to the spelled root
// alone, so `LazyLocation(file).member("rows")` lives as long as `file`.
//
//   void read_items(IssueReport& report, JsonValue list, const LazyLocation& at) {
//     for (std::size_t i = 0; i < list.size(); ++i) {
//       const LazyLocation item = at.element(i);
//       if (!list.at(i).is_number()) push_issue(report, new_issue(code, level, item.path()));
//     }
//   }
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "issues/issue_location.hpp"

namespace brisklume {

class LazyLocation {
 public:
  // The place `root` names; a spelled location converts implicitly, so that readers taking a
  // lazy location are still called with one. `root` must outlive every step made below it.
  LazyLocation(const IssueLocation& root) : root_(&root) {}  // NOLINT(google-explicit-constructor)

  // The member `key` below this place ("a.key"; the key alone under an empty pointer).
  LazyLocation member(std::string_view key) const {
    return LazyLocation(root_, step_parent(), Step::member, key, 0);
  }
  // Element `index` of the array at this place ("a[2]").
  LazyLocation element(std::size_t index) const {
    return LazyLocation(root_, step_parent(), Step::element, {}, index);
  }

  // The file the place lies in, without building anything.
  std::string_view file_name() const { return root_->file_name; }
  // The place as child_location and element_location would have built it.
  IssueLocation spelled() const;
  // path_text of the spelled place.
  std::string path() const;

 private:
  enum class Step : std::uint8_t { none, member, element };

  LazyLocation(const IssueLocation* root, const LazyLocation* parent, Step step,
               std::string_view key, std::size_t index)
      : root_(root), parent_(parent), key_(key), index_(index), step_(step) {}

  // The parent of a step below this place: none below the bare root.
  const LazyLocation* step_parent() const { return step_ == Step::none ? nullptr : this; }
  // Appends this place's steps below the root to `text`, whose pointer starts at
  // `pointer_start`.
  void append_steps(std::string& text, std::size_t pointer_start) const;

  const IssueLocation* root_;
  const LazyLocation* parent_ = nullptr;  // none: the step is right below the root
  std::string_view key_{};
  std::size_t index_ = 0;
  Step step_ = Step::none;
};

}  // namespace brisklume
