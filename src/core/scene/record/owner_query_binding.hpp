#pragma once
// Binding compiled Molang to the values a frame feeds it. Once a program set is compiled, these
// find which owner queries, timers, layout queries and parameter strings it uses and under
// which ids, so that per-frame code writes values by id and never looks a name up.
//
//   slot_bindings = bind_slot_owner_queries(names);          // after compiling a slot's Molang
//   QueryBindings plate = bind_owner_queries(names, params);  // after compiling a nameplate's
//
// Both only read the names; each lookup is one probe of a MolangNames table.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "molang/names.hpp"
#include "util/owner_query.hpp"

namespace brisklume {

// One owner query (or the jump, kJumpingQueryIndex) used by a slot's Molang.
struct OwnerQueryBinding {
  std::uint64_t owner_index = 0;
  std::uint16_t query_id = 0;
  bool timer = false;  // the id is the query's "_time" companion

  friend bool operator==(const OwnerQueryBinding&, const OwnerQueryBinding&) = default;
};

// Every owner query, jump and timer the names use, with and without the "owner." prefix: first
// the jump (plain, then prefixed; each name before its timer), then the owner queries in index
// order likewise. A name used with and without the prefix gives two entries.
std::vector<OwnerQueryBinding> bind_slot_owner_queries(const MolangNames& names);

// The queries a nameplate's layout answers, in the order of QueryBindings::layout.
inline constexpr std::size_t kNameplateLayoutQueryCount = 21;
inline constexpr std::array<std::string_view, kNameplateLayoutQueryCount> kNameplateLayoutQueries =
    {"width",   "height",      "line_count",   "frame",  "loop",        "fps",
     "x",       "y",           "name_x",       "name_y", "name_width",  "prefix_width",
     "bg_x0",   "bg_y0",       "bg_x1",        "bg_y1",  "glyph_index", "glyph_count",
     "glyph_x", "glyph_width", "variant_param"};

// A parameter position from this on does not fit a binding word.
inline constexpr std::size_t kMostBoundParameters = 65536;

// Query ids by meaning; none where the names do not use the query.
struct QueryBindings {
  std::array<std::optional<std::uint16_t>, kNameplateLayoutQueryCount> layout{};
  std::array<std::optional<std::uint16_t>, kOwnerQueryCount> owner{};   // plain names only
  std::array<std::optional<std::uint16_t>, kOwnerQueryCount> timers{};  // none for numbers
  // Per parameter name used as a string literal, in parameter order: the string id in the low
  // 16 bits and the parameter's position in the high 16.
  std::vector<std::uint32_t> parameters;
};

QueryBindings bind_owner_queries(const MolangNames& names,
                                 std::span<const std::string> parameter_names);

}  // namespace brisklume
