/*
 * Reads one optional two-number member of an art object and accepts it only if both ends are
 * ordered and within the sprite's width.
 */
#include "nameplate/format/art_span.hpp"

#include "nameplate/format/load_context.hpp"

#include "nameplate/format/field_readers.hpp"

namespace brisklume {

std::optional<ArtSpan> read_art_span(NameplateLoadContext& context, JsonValue art,
                                     std::uint8_t width, const LazyLocation& art_location,
                                     std::string_view key) {
  const std::optional<JsonValue> member = art.find(key);
  if (!member) return std::nullopt;
  if (member->is_array() && member->size() == 2) {
    const std::optional<std::vector<std::int64_t>> ends = integer_list(member->elements());
    // Both ends may be equal and the end may equal the width: for width 24, [4, 24] passes while
    // [4, 25] and [8, 4] are reported. These bounds also make the narrowing to bytes lossless.
    if (ends && (*ends)[0] >= 0 && (*ends)[0] <= (*ends)[1] && (*ends)[1] <= width) {
      return ArtSpan{static_cast<std::uint8_t>((*ends)[0]), static_cast<std::uint8_t>((*ends)[1])};
    }
  }
  push_issue(context.report(),
             with_value_detail(new_error_issue(art_location.member(key), IssueCode::body_art),
                               "width", width));
  return std::nullopt;
}

}  // namespace brisklume
