#pragma once
// An immutable list that copies share: a copy takes one more reference to the same elements
// instead of copying them, as records built from one source often hold the same list many times
// over (every variant of a nameplate that keeps the bundle's colours, say). A record that needs
// other elements gets a new list; nothing ever changes the elements of an existing one, so the
// lists may be read from several threads at once.
//
//   SharedList<ColorRef> candidates = std::vector<ColorRef>{1, 2};
//   SharedList<ColorRef> same = candidates;            // same.data() == candidates.data()
//   std::span<const ColorRef> view = candidates;       // what readers take
//
// Two lists compare equal when their elements do, shared or not.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "util/fault.hpp"

namespace brisklume {

template <class T>
class SharedList {
 public:
  using value_type = T;
  using iterator = const T*;
  using const_iterator = const T*;

  SharedList() = default;
  // Implicit: a list is built where a vector of its elements is made.
  SharedList(std::vector<T> items)  // NOLINT(google-explicit-constructor)
      : items_(items.empty() ? nullptr : std::make_shared<const std::vector<T>>(std::move(items))) {
  }
  SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}

  const T* data() const { return items_ ? items_->data() : nullptr; }
  std::size_t size() const { return items_ ? items_->size() : 0; }
  bool empty() const { return size() == 0; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }

  // Fault past the end.
  const T& operator[](std::size_t index) const {
    if (index >= size()) raise_fault("SharedList index past the end");
    return (*items_)[index];
  }
  const T& at(std::size_t index) const { return (*this)[index]; }

  std::span<const T> span() const { return {data(), size()}; }
  operator std::span<const T>() const { return span(); }  // NOLINT(google-explicit-constructor)

  // True when both hold the very same elements, not merely equal ones (two empty lists do).
  bool shares_with(const SharedList& other) const { return items_ == other.items_; }

  friend bool operator==(const SharedList& a, const SharedList& b) {
    return a.items_ == b.items_ || std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::shared_ptr<const std::vector<T>> items_;
};

}  // namespace brisklume
