/*
 * Reads a list of flags from JSON into the context's flags and reports what is wrong with them.
 * read_flag_list walks the elements and read_flag builds one flag from its bands, axis, overlay
 * and row overrides. A flag is dropped only when it is no object or its id is invalid or taken;
 * after other errors it is kept with what could be read. Order matters: the symmetry check and the
 * overrides need the bands, the overrides also need the axis, and an accepted flag must be in the
 * context before the next is read, because ids are compared there.
 */
#include "nameplate/format/flag_reader.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "container/manifest_container.hpp"
#include "json/json_members.hpp"
#include "nameplate/format/color_ref.hpp"
#include "nameplate/format/field_readers.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/nameplate_limits.hpp"
#include "util/ascii.hpp"

namespace brisklume {

namespace {

constexpr std::array<std::string_view, 6> kFlagKeys = {"id",           "bands",     "overlay",
                                                       "rowsOverride", "symmetric", "axis"};
constexpr std::array<std::string_view, 2> kBandKeys = {"color", "weight"};
constexpr std::array<std::string_view, 3> kOverlayKeys = {"kind", "colors", "width"};

// The position of a name becomes the OverlayKind and also the index into the colour limits below,
// so all three must keep one order.
constexpr std::array<std::string_view, 3> kOverlayKindNames = {"chevron", "triangle", "circle"};
// The most colours each overlay kind draws, in kind order.
constexpr std::array<std::uint32_t, 3> kOverlayKindColors = {nameplate_overlay_colors, 1, 2};
// The position is cast to FlagAxis, so the names must stay in the order of its values.
constexpr std::array<std::string_view, 2> kAxisNames = {"columns", "rows"};

// Rows of a flag and of each of its bands fit 16 bits.
constexpr std::uint32_t kMaxFlagRows = 65535;

void push_flags_issue(IssueReport& report, const LazyLocation& location) {
  push_issue(report, new_error_issue(location, IssueCode::flags));
}

// An error at `location` when `count` is 0 or past `most`, with "count" and the limit details.
void check_count(IssueReport& report, const LazyLocation& location, std::size_t count,
                 std::uint32_t most, bool with_min) {
  // Exactly `most` is still allowed. The check only reports: its callers go on to read all the
  // elements, however many there are.
  if (count != 0 && count <= most) return;
  Issue issue = with_value_detail(new_error_issue(location, IssueCode::flags), "count",
                                  static_cast<double>(count));
  if (with_min) {
    issue = with_value_detail(std::move(issue), "min", 1.0);
    issue = with_value_detail(std::move(issue), "max", static_cast<double>(most));
  } else {
    issue = with_value_detail(std::move(issue), "limit", static_cast<double>(most));
  }
  push_issue(report, std::move(issue));
}

// A palette colour (no literal colours in flags) at `location`, or none after its issue.
std::optional<ColorRef> read_flag_color(NameplateLoadContext& context, std::string_view text,
                                        const LazyLocation& location) {
  return accept_color_ref(context.report(), read_color_ref(context, text, false), location,
                          IssueCode::flags);
}

std::optional<FlagBand> read_band(NameplateLoadContext& context, JsonValue band,
                                  const LazyLocation& band_at) {
  IssueReport& report = context.report();
  if (!band.is_object()) {
    push_flags_issue(report, band_at);
    return std::nullopt;
  }
  check_unknown_keys(report, band_at, band, kBandKeys);
  const LazyLocation color_at = band_at.member("color");
  const std::optional<std::string> text =
      get_string_member(report, band, "color", band_at, IssueCode::flags);
  std::optional<ColorRef> color;
  if (text) {
    color = read_flag_color(context, *text, color_at);
  } else {
    push_flags_issue(report, color_at);
  }
  // Read before a missing colour drops the band, so that errors in both members show in one pass.
  // A bad weight becomes 1 and does not cost the band.
  const std::int64_t weight = read_bounded_int(context, band, "weight", band_at, IssueCode::flags,
                                               1, nameplate_band_weight, 1);
  if (!color) return std::nullopt;
  return FlagBand{.color = *color, .weight = static_cast<std::uint16_t>(weight)};
}

std::vector<FlagBand> read_bands(NameplateLoadContext& context, JsonValue flag,
                                 const LazyLocation& flag_at) {
  const LazyLocation bands_at = flag_at.member("bands");
  const std::optional<JsonValue> member = flag.find("bands");
  std::optional<JsonValue> elements;
  if (member && member->is_array()) {
    elements = member;
  } else if (member) {
    push_flags_issue(context.report(), bands_at);
  }
  // A missing list counts as 0 elements, so the count check reports it too.
  const std::size_t count = elements ? elements->size() : 0;
  check_count(context.report(), bands_at, count, nameplate_flag_bands, /*with_min=*/false);
  std::vector<FlagBand> bands;
  if (!elements) return bands;
  // Counts the elements of the JSON list, not the bands kept: when element 0 is refused, the next
  // one is still reported as element 1, although it becomes bands[0].
  std::size_t index = 0;
  for (const JsonValue element : elements->elements()) {
    if (auto band = read_band(context, element, bands_at.element(index))) {
      bands.push_back(*band);
    }
    ++index;
  }
  return bands;
}

FlagAxis read_axis(NameplateLoadContext& context, JsonValue flag, const LazyLocation& flag_at) {
  const std::optional<std::uint8_t> axis =
      read_choice_member(context, flag, "axis", flag_at, IssueCode::flags, kAxisNames);
  // Rows stand in both for an absent axis and for one already reported as bad.
  return axis ? static_cast<FlagAxis>(*axis) : FlagAxis::rows;
}

// Compares each weight with the one opposite; the middle band of an odd count has no partner.
// Weights 1, 3, 1 mirror and 1, 3, 2 do not, while no band or a single one mirrors trivially.
// Colours play no part.
bool weights_mirror(const std::vector<FlagBand>& bands) {
  for (std::size_t k = 0, n = bands.size(); k < n / 2; ++k) {
    if (bands[k].weight != bands[n - 1 - k].weight) return false;
  }
  return true;
}

std::optional<FlagOverlay> read_overlay(NameplateLoadContext& context, JsonValue flag,
                                        const LazyLocation& flag_at) {
  IssueReport& report = context.report();
  const std::optional<JsonValue> overlay = flag.find("overlay");
  if (!overlay) return std::nullopt;
  const LazyLocation overlay_at = flag_at.member("overlay");
  if (!overlay->is_object()) {
    push_flags_issue(report, overlay_at);
    return std::nullopt;
  }
  check_unknown_keys(report, overlay_at, *overlay, kOverlayKeys);
  const std::optional<JsonValue> kind_member = overlay->find("kind");
  const std::optional<std::string_view> kind_text =
      kind_member ? kind_member->string_value() : std::nullopt;
  const std::optional<std::uint8_t> kind =
      kind_text ? name_index(kOverlayKindNames, *kind_text) : std::nullopt;
  // A missing kind, one that is no text and an unknown name end alike. Without a kind there is no
  // colour limit to check against, so the whole overlay is dropped and its other members are not
  // read.
  if (!kind) {
    push_flags_issue(report, overlay_at.member("kind"));
    return std::nullopt;
  }

  FlagOverlay result{.colors = {}, .kind = static_cast<OverlayKind>(*kind), .width = 1};
  const LazyLocation colors_at = overlay_at.member("colors");
  const std::optional<JsonValue> colors = overlay->find("colors");
  const bool listed = colors && colors->is_array();
  if (colors && !listed) push_flags_issue(report, colors_at);
  // An overlay needs at least one colour, so a missing list is reported as count 0. A circle with
  // three colours gives count 3, min 1 and max 2, and all three are still read.
  check_count(report, colors_at, listed ? colors->size() : 0, kOverlayKindColors.at(*kind),
              /*with_min=*/true);
  if (listed) {
    std::size_t index = 0;
    for (const JsonValue element : colors->elements()) {
      // The index moves on for each element, so a refused colour does not shift the locations of
      // those after it.
      const LazyLocation element_at = colors_at.element(index++);
      const std::optional<std::string_view> text = element.string_value();
      if (!text) {
        push_flags_issue(report, element_at);
      } else if (const auto color = read_flag_color(context, *text, element_at)) {
        result.colors.push_back(*color);
      }
    }
  }
  result.width = static_cast<std::uint8_t>(read_bounded_int(
      context, *overlay, "width", overlay_at, IssueCode::flags, 1, nameplate_overlay_width, 1));
  return result;
}

// An optional "+" and decimal digits (leading zeros allowed), read digit by digit and refused as
// soon as the value passes the row limit, so that no length of digits can overflow.
std::optional<std::uint16_t> parse_rows_key(std::string_view key) {
  // Only one sign is dropped: "+12" gives 12, "++12" fails at its second sign, and a lone "+"
  // leaves nothing and is refused.
  if (key.starts_with('+')) key.remove_prefix(1);
  if (key.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : key) {
    if (!ascii_is_digit(c)) return std::nullopt;
    // The value is at most 65535 before this step, so the result is at most 655359 and fits 32
    // bits. "70000" is refused at its fifth digit, when 7000 becomes 70000.
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > kMaxFlagRows) return std::nullopt;
  }
  // A key of 0 gets this far; for a flag with bands the sum check in read_rows_override refuses
  // it, since each band has at least one row.
  return static_cast<std::uint16_t>(value);
}

// The rows of one override: the key as the total and every band's rows, when they agree.
std::optional<RowsOverride> read_rows_override(std::string_view key, JsonValue value,
                                               std::size_t band_count) {
  const std::optional<std::uint16_t> rows = parse_rows_key(key);
  // An override has to list one number for each band, so its length is tested before any element
  // is read.
  if (!rows || !value.is_array() || value.size() != band_count) return std::nullopt;
  RowsOverride result{.band_rows = {}, .rows = *rows};
  result.band_rows.reserve(band_count);
  // 64 bits: however many bands, the sum cannot wrap round to the key.
  std::uint64_t sum = 0;
  for (const JsonValue element : value.elements()) {
    const std::optional<std::int64_t> band_rows = element.i64_value();
    // Each band keeps at least one row, and the upper bound lets the cast to 16 bits below keep
    // the value.
    if (!band_rows || *band_rows < 1 || *band_rows > kMaxFlagRows) return std::nullopt;
    sum += static_cast<std::uint64_t>(*band_rows);
    result.band_rows.push_back(static_cast<std::uint16_t>(*band_rows));
  }
  // With two bands, "5": [2, 3] is kept, because 2 + 3 is 5, while "6": [2, 3] is refused.
  if (sum != *rows) return std::nullopt;
  return result;
}

std::vector<RowsOverride> read_rows_overrides(IssueReport& report, JsonValue flag,
                                              const LazyLocation& flag_at, FlagAxis axis,
                                              std::size_t band_count) {
  std::vector<RowsOverride> overrides;
  const std::optional<JsonValue> member = flag.find("rowsOverride");
  if (!member) return overrides;
  const LazyLocation overrides_at = flag_at.member("rowsOverride");
  // Overrides go with the rows axis only: on a columns flag even an empty object is an error.
  if (axis == FlagAxis::columns || !member->is_object()) {
    push_flags_issue(report, overrides_at);
    return overrides;
  }
  for (const JsonMember entry : member->members()) {
    // A refused entry is reported with the number of bands it had to match, and the other entries
    // are still read.
    if (auto rows = read_rows_override(entry.key, entry.value, band_count)) {
      overrides.push_back(std::move(*rows));
      continue;
    }
    push_issue(report,
               with_value_detail(new_error_issue(overrides_at.member(entry.key), IssueCode::flags),
                                 "bands", static_cast<double>(band_count)));
  }
  return overrides;
}

bool id_taken(const NameplateLoadContext& context, std::string_view id) {
  // The list holds the flags accepted so far, so of two flags with the same id the first stays and
  // the later one is refused.
  for (const NameplateFlag& flag : context.flags) {
    if (flag.id == id) return true;
  }
  return false;
}

}  // namespace

std::optional<NameplateFlag> read_flag(NameplateLoadContext& context, JsonValue element,
                                       const LazyLocation& flags_location, std::size_t index) {
  IssueReport& report = context.report();
  const LazyLocation index_at = flags_location.element(index);
  if (!element.is_object()) {
    push_flags_issue(report, index_at);
    return std::nullopt;
  }
  const std::optional<JsonValue> id_member = element.find("id");
  // An id that is missing or no text becomes an empty view, so one validity check covers these
  // cases as well.
  const std::string_view id =
      id_member ? id_member->string_value().value_or(std::string_view{}) : std::string_view{};
  const bool id_valid = is_valid_bundle_id(id);
  // Issues name the flag by its id when that is valid and by its position in the list otherwise.
  const LazyLocation flag_at = id_valid ? flags_location.member(id) : index_at;
  // Done before the id can end the reading, so unknown keys are reported for a refused flag too.
  check_unknown_keys(report, flag_at, element, kFlagKeys);
  if (!id_valid) {
    push_issue(report, with_name_detail(
                           new_error_issue(flag_at.member("id"), IssueCode::id_invalid), "id", id));
    return std::nullopt;
  }
  if (id_taken(context, id)) {
    push_issue(report,
               with_name_detail(new_error_issue(flag_at.member("id"), IssueCode::flags), "id", id));
    return std::nullopt;
  }

  // From here on nothing drops the flag; the readers below report their errors and leave defaults
  // or shorter lists.
  NameplateFlag flag{.id = std::string(id)};
  flag.bands = read_bands(context, element, flag_at);
  flag.axis = read_axis(context, element, flag_at);
  flag.symmetric = get_bool_member(report, element, "symmetric", flag_at, IssueCode::flags, false);
  // Works on the bands that were read, without the refused ones. A mismatch is only reported, and
  // `symmetric` stays true.
  if (flag.symmetric && !weights_mirror(flag.bands)) {
    push_flags_issue(report, flag_at.member("symmetric"));
  }
  flag.overlay = read_overlay(context, element, flag_at);
  // The overrides are matched against the number of bands kept, not the number listed: if one of
  // three bands was refused, an override needs two numbers.
  flag.rows_overrides = read_rows_overrides(report, element, flag_at, flag.axis, flag.bands.size());
  return flag;
}

void read_flag_list(NameplateLoadContext& context, JsonValue flags,
                    const LazyLocation& flags_location) {
  // An empty list or one past the limit gives one issue here, and the flags in it are read all the
  // same.
  check_count(context.report(), flags_location, flags.size(), nameplate_flags, /*with_min=*/false);
  std::size_t index = 0;
  for (const JsonValue element : flags.elements()) {
    if (auto flag = read_flag(context, element, flags_location, index)) {
      context.flags.push_back(std::move(*flag));
    }
    // Refused flags count as well, so the index stays the position in the JSON list.
    ++index;
  }
}

}  // namespace brisklume
