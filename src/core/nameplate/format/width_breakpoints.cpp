/*
 * Turns the JSON list of width ranges into WidthBreakpoint values, reporting bad input as issues
 * on the context instead of stopping. read_sprite_widths checks the list, then reads the elements
 * in order and passes a sprite to read_breakpoint_sprite. The bounds also go to
 * context.width_thresholds as they are read, so the context gathers them across calls.
 */
#include "nameplate/format/width_breakpoints.hpp"

#include <string_view>
#include <utility>

#include "json/json_members.hpp"
#include "nameplate/format/field_readers.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/format/sprite_sheet_reader.hpp"
#include "util/fault.hpp"

namespace brisklume {

namespace {

// The breakpoint's sprite, when it names a usable sheet.
std::optional<std::uint16_t> read_breakpoint_sprite(NameplateLoadContext& context,
                                                    JsonValue element, const LazyLocation& location,
                                                    bool sprites_allowed,
                                                    std::size_t expected_frames) {
  const std::optional<JsonValue> member = element.find("sprite");
  if (!member) return std::nullopt;
  const LazyLocation at = location.member("sprite");
  const std::optional<std::string_view> name = member->string_value();
  // A sprite that is not a string and a sprite where none is allowed give the same issue; a
  // missing one is no error.
  if (!name || !sprites_allowed) {
    push_error(context, new_error_issue(at, IssueCode::widths));
    return std::nullopt;
  }
  const SpriteSheetRef sheet = read_sprite_sheet(context, *name, at);
  if (!sheet.loaded || !sheet.index) return std::nullopt;
  const std::size_t frames = checked_at(context.sprites, *sheet.index).frames.size();
  // A mismatch is reported with both counts, such as frames 4 and expected 8, and then falls
  // through to the return.
  if (frames != expected_frames) {
    Issue issue = new_error_issue(at, IssueCode::widths);
    issue = with_value_detail(std::move(issue), "frames", static_cast<double>(frames));
    push_error(context, with_value_detail(std::move(issue), "expected",
                                          static_cast<double>(expected_frames)));
  }
  return sheet.index;
}

}  // namespace

std::vector<WidthBreakpoint> read_sprite_widths(NameplateLoadContext& context, JsonValue value,
                                                const LazyLocation& location, bool sprites_allowed,
                                                std::size_t expected_frames) {
  std::vector<WidthBreakpoint> breakpoints;
  if (!value.is_array()) {
    push_error(context, new_error_issue(location, IssueCode::widths));
    return breakpoints;
  }
  const std::size_t count = value.size();
  // There is no return here: 0 elements give the error and an empty loop, 9 give the error and
  // nine reads.
  if (count == 0 || count > kMaxBreakpoints) {
    Issue issue = new_error_issue(location, IssueCode::widths);
    issue = with_value_detail(std::move(issue), "count", static_cast<double>(count));
    push_error(context,
               with_value_detail(std::move(issue), "limit", static_cast<double>(kMaxBreakpoints)));
  }
  for (std::size_t i = 0; i < count; ++i) {
    const JsonValue element = value.at(i);
    const LazyLocation at = location.element(i);
    // A skipped element leaves no entry, so positions in the result can differ from positions in
    // the JSON.
    if (!element.is_object()) {
      push_error(context, new_error_issue(at, IssueCode::widths));
      continue;
    }
    check_unknown_keys(context.report(), at, element, {"min", "max", "sprite"});
    WidthBreakpoint breakpoint;
    const std::int64_t min =
        read_bounded_int(context, element, "min", at, IssueCode::widths, 0, kMaxBreakpointWidth, 0);
    breakpoint.min = static_cast<std::uint32_t>(min);
    // Reading max without this test would always set the optional, and a range without an upper
    // bound could not be told apart.
    if (element.find("max")) {
      breakpoint.max = static_cast<std::uint32_t>(
          read_bounded_int(context, element, "max", at, IssueCode::widths, min + 1,
                           kMaxBreakpointWidth, kMaxBreakpointWidth));
    }
    breakpoint.sprite =
        read_breakpoint_sprite(context, element, at, sprites_allowed, expected_frames);
    // No width lies below 0, so a min of 0 changes nothing: min 0 with max 120 adds only 120.
    if (breakpoint.min > 0) {
      context.width_thresholds.push_back(static_cast<std::int32_t>(breakpoint.min));
    }
    if (breakpoint.max)
      context.width_thresholds.push_back(static_cast<std::int32_t>(*breakpoint.max));
    breakpoints.push_back(breakpoint);
  }
  return breakpoints;
}

}  // namespace brisklume
