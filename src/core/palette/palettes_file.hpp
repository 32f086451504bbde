#pragma once
// Reading a bundle's palettes.json into a PaletteSet. Like every reader it turns each problem
// into an error issue of the parse and reads on: a slot, colorway or colorway entry with a
// problem is left out, nothing else. Issue paths write an array index in brackets after its
// member (palettes.json#slots[2].ramp[0]).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "container/manifest_container.hpp"
#include "issues/issue_code.hpp"
#include "issues/issue_location.hpp"
#include "issues/issue_report.hpp"
#include "json/json_value.hpp"
#include "palette/palette_set.hpp"

namespace brisklume {

inline constexpr std::string_view kPalettesFileName = "palettes.json";

// "#" and exactly 6 (RRGGBB, opaque) or 8 (AARRGGBB) hex digits; nothing else.
std::optional<std::uint32_t> parse_hex_color(std::string_view text);

// An array of 1 to 16 colour strings at `location`. Every problem is an error with `code`; all
// elements are examined before the list fails.
std::optional<std::vector<std::uint32_t>> read_color_list(IssueReport& report,
                                                          std::optional<JsonValue> value,
                                                          const IssueLocation& location,
                                                          IssueCode code);

// Reads palettes.json of the container into `palettes` and reports into the container's report.
// True when "slots" held at least one slot and every element read became a slot; colorway
// problems never make it false. A missing, unreadable or invalid file gives false and leaves
// `palettes` unchanged. Only the first 32 elements of "slots" are read: more is an error.
bool read_palettes_file(ManifestContainer& container, PaletteSet& palettes);

// The same for the text of a palettes.json already fetched: JSON limits and all.
bool read_palettes_text(std::string_view text, IssueReport& report, PaletteSet& palettes);

}  // namespace brisklume
