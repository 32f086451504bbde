#pragma once
// The section ints a host describes its wearer records with, in this order: parts, queries,
// root, variables, play, role, colorway, part_deltas and, optionally, hold. Counts must not be
// negative and flags must be 0 or 1; the first section that breaks its rule is reported.
//
//   const FfiResult<WearerLayout> layout = parse_wearer_layout(sections);
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/ffi_error.hpp"
#include "scene/frame/wearer_layouts.hpp"

namespace brisklume::ffi {

inline constexpr std::size_t kFewestWearerSections = 8;
inline constexpr std::size_t kMostWearerSections = 9;

// Nothing when `count` ints can hold the sections, else "sections hold {count} ints, not 9".
std::optional<FfiError> check_section_count(std::size_t count);

// "sections hold {count} ints, not 9", "section {name} is {value}, not a count" or
// "section {name} is {value}, not 0 or 1".
FfiResult<WearerLayout> parse_wearer_layout(std::span<const std::int32_t> sections);

}  // namespace brisklume::ffi
