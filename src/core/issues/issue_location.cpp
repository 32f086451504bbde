/*
 * Forms the text that says where an issue lies: file name, "#", then a pointer of dotted steps and
 * bracketed elements. Each step returns a new location and leaves its parent unchanged for further
 * children. In a.json, the steps layers, element 2 and id give "a.json#layers[2].id".
 */
#include "issues/issue_location.hpp"

namespace brisklume {

std::string path_text(const IssueLocation& location) {
  if (location.pointer.empty()) return location.file_name;
  std::string text;
  text.reserve(location.file_name.size() + 1 + location.pointer.size());
  text += location.file_name;
  text += '#';
  text += location.pointer;
  return text;
}

// Readers make a location for nearly every member they visit: each pointer is built at its
// final size in one allocation.
IssueLocation child_location(const IssueLocation& location, std::string_view step) {
  IssueLocation child{location.file_name, {}};
  child.pointer.reserve(location.pointer.size() + 1 + step.size());
  child.pointer += location.pointer;
  if (!child.pointer.empty()) child.pointer += '.';
  child.pointer += step;
  return child;
}

// Writes the index as a dotted step, "layers.2", where element_location gives "layers[2]".
IssueLocation child_location(const IssueLocation& location, std::size_t index) {
  return child_location(location, std::to_string(index));
}

IssueLocation element_location(const IssueLocation& location, std::size_t index) {
  const std::string digits = std::to_string(index);
  IssueLocation element{location.file_name, {}};
  // The extra 2 is for the brackets.
  element.pointer.reserve(location.pointer.size() + digits.size() + 2);
  element.pointer += location.pointer;
  element.pointer += '[';
  element.pointer += digits;
  element.pointer += ']';
  return element;
}

// Joins like child_location but on bare pointer text without a file name; an empty parent adds no
// leading dot.
std::string child_key_path(std::string_view parent, std::string_view key) {
  if (parent.empty()) return std::string(key);
  std::string path;
  path.reserve(parent.size() + 1 + key.size());
  path += parent;
  path += '.';
  path += key;
  return path;
}

std::string child_index_path(std::string_view parent, std::size_t index) {
  return child_key_path(parent, std::to_string(index));
}

}  // namespace brisklume
