#pragma once
// The error value of every export, and the result type that carries it. A core failure is a
// fixed text chosen by the operation; a bad argument is a text formatted from the arguments.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "brisklume/brisklume.h"
#include "util/fault.hpp"

namespace brisklume::ffi {

class FfiError {
 public:
  enum class Kind : std::uint8_t { core_failure, bad_argument };

  // `fixed_text` must outlive the error: it is one of the operations' literal texts.
  static FfiError core_failure(const char* fixed_text) {
    return FfiError(Kind::core_failure, fixed_text, {});
  }
  static FfiError bad_argument(std::string text) {
    return FfiError(Kind::bad_argument, nullptr, std::move(text));
  }

  Kind kind() const { return kind_; }
  std::string_view text() const { return fixed_ != nullptr ? std::string_view(fixed_) : owned_; }
  // -2 for a core failure, -1 for a bad argument.
  std::int32_t status() const {
    return kind_ == Kind::core_failure ? BRISKLUME_STATUS_CORE_FAILURE
                                       : BRISKLUME_STATUS_BAD_ARGUMENT;
  }
  // The Java exception class this error is thrown as.
  const char* java_class() const {
    return kind_ == Kind::core_failure ? "java/lang/IllegalStateException"
                                       : "java/lang/IllegalArgumentException";
  }

 private:
  FfiError(Kind kind, const char* fixed, std::string owned)
      : kind_(kind), fixed_(fixed), owned_(std::move(owned)) {}

  Kind kind_;
  const char* fixed_;
  std::string owned_;
};

// A value or the FfiError that stands in its place.
template <class T>
class FfiResult {
 public:
  FfiResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  FfiResult(FfiError error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() {
    check(ok(), "FfiResult holds an error");
    return std::get<0>(state_);
  }
  const T& value() const {
    check(ok(), "FfiResult holds an error");
    return std::get<0>(state_);
  }
  FfiError& error() {
    check(!ok(), "FfiResult holds a value");
    return std::get<1>(state_);
  }
  const FfiError& error() const {
    check(!ok(), "FfiResult holds a value");
    return std::get<1>(state_);
  }

 private:
  std::variant<T, FfiError> state_;
};

struct Unit {};

}  // namespace brisklume::ffi
