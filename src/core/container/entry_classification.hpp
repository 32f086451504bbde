#pragma once
// Recognises the parts of a bundle without manifest by file names alone: the geometry, the
// animation, the texture, the texture sheet and the animation controllers. Nothing here reads
// file contents.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brisklume {

// Positions in the list of names that was classified.
struct BundleParts {
  std::optional<std::size_t> geometry_entry;
  std::optional<std::size_t> animation_entry;
  std::optional<std::size_t> texture_entry;
  std::optional<std::size_t> sheet_entry;
  std::vector<std::size_t> controller_entries;  // in classification order
};

BundleParts classify_bundle_entries(std::span<const std::string> names);

// Case-sensitive; the classification applies them to lower-cased names.
bool is_controller_file_name(std::string_view name);
bool is_animation_file_name(std::string_view name);

// Resource-fork files ("._" base names), which classification and conversions pass over.
bool is_resource_fork_name(std::string_view name);

// Walks a list of names, handing out the animation files one by one.
struct AnimationFileCursor {
  std::span<const std::string> names;
  std::size_t position = 0;
};

// The next name from the cursor on that is an animation file once lower-cased, spelt as given;
// the cursor moves past it. Empty names are skipped.
std::optional<std::string> next_animation_file_name(AnimationFileCursor& cursor);

}  // namespace brisklume
