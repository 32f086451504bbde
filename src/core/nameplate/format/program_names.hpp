#pragma once
// The query names a nameplate expression may read, by program kind: the 21 built-in names (some
// only in one kind), the 23 owner-query signals, and "_time" after an on/off signal. Matching is
// exact on the lower-case name without its root, as the Molang compiler hands it to a filter.
//
//   MolangOptions options{program_query_filter(ProgramKind::letter_expr), /*strict=*/true};
#include <array>
#include <cstddef>
#include <string_view>

#include "molang/options.hpp"
#include "nameplate/nameplate_program.hpp"

namespace brisklume {

inline constexpr std::size_t kNameplateQueryCount = 21;

// In their fixed index order; the runtime binds them by this index.
inline constexpr std::array<std::string_view, kNameplateQueryCount> kNameplateQueryNames = {
    "width",   "height",      "line_count",   "frame",  "loop",        "fps",
    "x",       "y",           "name_x",       "name_y", "name_width",  "prefix_width",
    "bg_x0",   "bg_y0",       "bg_x1",        "bg_y1",  "glyph_index", "glyph_count",
    "glyph_x", "glyph_width", "variant_param"};

// The index of the call that reads a param of the active variant.
inline constexpr std::size_t kVariantParamQuery = 20;

// Whether an expression of `kind` may read the query `name`.
bool classify_program_name(std::string_view name, ProgramKind kind);

// The same with every built-in name allowed whatever the kind: tells a name that is merely out
// of place from one that no nameplate expression may read.
bool classify_any_kind_name(std::string_view name);

// classify_program_name for `kind` as the compiler's query filter. The material reader takes
// program_query_filter(ProgramKind::material_expr) for its Expr nodes.
QueryFilter program_query_filter(ProgramKind kind);

}  // namespace brisklume
