#pragma once
// The fault guard around the core work of an export: an internal fault becomes the operation's
// fixed core-failure error and one line on the standard error stream; nothing crosses into the
// caller.
#include <exception>
#include <type_traits>

#include "ffi_error.hpp"

namespace brisklume::ffi {

// Writes one line describing a caught fault to the standard error stream.
void report_fault(const char* operation_text, const char* description) noexcept;

namespace detail {
template <class T>
struct IsFfiResult : std::false_type {};
template <class T>
struct IsFfiResult<FfiResult<T>> : std::true_type {};
}  // namespace detail

// Runs `work` and returns its result. A work that returns an FfiResult<T> gives that result; any
// other work returning T gives FfiResult<T> (Unit for void). A Fault or std::exception thrown by
// the work gives the core-failure error with `operation_text`. Anything else escapes.
template <class Work>
auto guarded(const char* operation_text, Work&& work) {
  using Raw = std::invoke_result_t<Work&>;
  using Value = std::conditional_t<std::is_void_v<Raw>, Unit, Raw>;
  using Result = std::conditional_t<detail::IsFfiResult<Value>::value, Value, FfiResult<Value>>;
  try {
    if constexpr (std::is_void_v<Raw>) {
      work();
      return Result(Unit{});
    } else {
      return Result(work());
    }
  } catch (const Fault& fault) {
    report_fault(operation_text, fault.what());
  } catch (const std::exception& error) {
    report_fault(operation_text, error.what());
  }
  return Result(FfiError::core_failure(operation_text));
}

}  // namespace brisklume::ffi
