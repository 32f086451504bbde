#pragma once
// Handles cross into Java as a long holding the raw pointer; there is no handle table. A handle
// stays a pointer until it is checked: the free natives take a null handle as a no-op.
#include <jni.h>

#include <cstdint>

namespace brisklume::ffi {

template <class Cell>
Cell* cell_pointer(jlong handle) {
  return reinterpret_cast<Cell*>(static_cast<std::intptr_t>(handle));
}

template <class Cell>
jlong to_java_handle(Cell* cell) {
  return static_cast<jlong>(reinterpret_cast<std::intptr_t>(cell));
}

}  // namespace brisklume::ffi
