#pragma once
// Issue pointers of a material's nodes: nodes.<id>, then a step ("type", "in", "set") and a key
// (a socket or setting). Ids are checked before they are placed in a pointer; keys the document
// wrote are placed as written, an empty key too. Pointers are built only when an issue is pushed.
#include <string>
#include <string_view>

namespace brisklume {

inline std::string node_pointer(std::string_view id) {
  std::string pointer = "nodes.";
  pointer += id;
  return pointer;
}

inline std::string node_pointer(std::string_view id, std::string_view step) {
  std::string pointer = node_pointer(id);
  pointer += '.';
  pointer += step;
  return pointer;
}

inline std::string node_pointer(std::string_view id, std::string_view step, std::string_view key) {
  std::string pointer = node_pointer(id, step);
  pointer += '.';
  pointer += key;
  return pointer;
}

}  // namespace brisklume
