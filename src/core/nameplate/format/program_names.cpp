/*
 * Decides which names a program of a given kind may use: built-in names from a table, some limited
 * to one kind, then owner queries, then timed owner queries with the timer suffix.
 */
#include "nameplate/format/program_names.hpp"

#include <optional>

#include "util/owner_query.hpp"

namespace brisklume {

namespace {

// The built-in names that only one kind may read: x and y, then the four glyph names.
constexpr std::size_t kPointFirst = 6;
// Positions in kNameplateQueryNames with the end excluded, so reordering that table would shift
// which names are limited.
constexpr std::size_t kPointEnd = 8;
constexpr std::size_t kGlyphFirst = 16;
constexpr std::size_t kGlyphEnd = 20;

bool builtin_allowed(std::size_t index, std::optional<ProgramKind> kind) {
  if (!kind) return true;
  if (index >= kPointFirst && index < kPointEnd) return *kind == ProgramKind::point_expr;
  if (index >= kGlyphFirst && index < kGlyphEnd) return *kind == ProgramKind::letter_expr;
  return true;
}

// No kind: every built-in name is allowed.
bool classify_name_for(std::string_view name, std::optional<ProgramKind> kind) {
  for (std::size_t i = 0; i < kNameplateQueryCount; ++i) {
    // A built-in name is settled here; a refused one is not tried as an owner query.
    if (kNameplateQueryNames[i] == name) return builtin_allowed(i, kind);
  }
  if (owner_query_index(name)) return true;
  if (!name.ends_with(kOwnerTimerSuffix)) return false;
  const std::optional<std::uint8_t> signal =
      owner_query_index(name.substr(0, name.size() - kOwnerTimerSuffix.size()));
  // The suffix is accepted only after an owner query that has a timer.
  return signal && owner_query_has_timer(*signal);
}

}  // namespace

bool classify_program_name(std::string_view name, ProgramKind kind) {
  return classify_name_for(name, kind);
}

bool classify_any_kind_name(std::string_view name) {
  return classify_name_for(name, std::nullopt);
}

QueryFilter program_query_filter(ProgramKind kind) {
  // kind is captured by value, so the filter can be used after this call returns.
  return QueryFilter::callable(
      [kind](std::string_view name) { return classify_name_for(name, kind); });
}

}  // namespace brisklume
