#pragma once
// The one error that ends an animation document read, and the value-or-error result of the
// reader's steps. The reader raises no issues: its callers turn the error's text into one.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "util/fault.hpp"

namespace brisklume {

enum class AnimationReadErrorKind : std::uint8_t {
  kJson = 0,          // the text is not JSON
  kMolang = 1,        // a Molang text did not compile
  kNoAnimations = 2,  // no "animations" object
  kBadValue = 3,      // a value that cannot be a Molang value or keyframe value
};

struct AnimationReadError {
  AnimationReadErrorKind kind = AnimationReadErrorKind::kJson;
  // kJson: the JSON reader's message; kMolang: the compiler's message; kBadValue: the offending
  // value as compact JSON; kNoAnimations: empty.
  std::string detail;

  friend bool operator==(const AnimationReadError&, const AnimationReadError&) = default;
};

// The text callers show: the JSON message unchanged, "molang: {}", "no `animations` object" or
// "cannot read {} as an animation value".
std::string animation_read_error_text(const AnimationReadError& error);

template <class T>
class AnimationReadResult {
 public:
  AnimationReadResult(T value) : value_(std::move(value)) {}
  AnimationReadResult(AnimationReadError error) : value_(std::move(error)) {}

  bool ok() const { return value_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Each throws a Fault when the result holds the other alternative.
  const T& value() const {
    check(ok(), "animation read result holds an error");
    return std::get<0>(value_);
  }
  T take_value() {
    check(ok(), "animation read result holds an error");
    return std::move(std::get<0>(value_));
  }
  const AnimationReadError& error() const {
    check(!ok(), "animation read result holds a value");
    return std::get<1>(value_);
  }
  AnimationReadError take_error() {
    check(!ok(), "animation read result holds a value");
    return std::move(std::get<1>(value_));
  }

 private:
  std::variant<T, AnimationReadError> value_;
};

}  // namespace brisklume
