#pragma once
// Where an issue is: a file of the bundle plus a pointer into its JSON. Member keys are joined by
// "."; an array position is either a dotted step (the cosmetic readers: "layers.2") or a bracket
// after its member (the palette and nameplate readers: "layers[2]"). The path text is "file" or
// "file#pointer".
#include <cstddef>
#include <string>
#include <string_view>

namespace brisklume {

struct IssueLocation {
  std::string file_name;
  std::string pointer;  // empty: the file as a whole
};

// The file name alone for an empty pointer, else file name, "#" and pointer.
std::string path_text(const IssueLocation& location);

// The location one step deeper: the step alone under an empty pointer, else pointer "." step.
IssueLocation child_location(const IssueLocation& location, std::string_view step);

// The same with an array position as the step.
IssueLocation child_location(const IssueLocation& location, std::size_t index);

// Element `index` of the array at `location`, written after it in brackets: "slots[2]".
IssueLocation element_location(const IssueLocation& location, std::size_t index);

// Dotted paths of child members (a full path or a bare pointer): the parent, a dot and the key;
// the key alone under an empty parent.
std::string child_key_path(std::string_view parent, std::string_view key);
// The same with an array index as the key.
std::string child_index_path(std::string_view parent, std::size_t index);

}  // namespace brisklume
