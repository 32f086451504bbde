/*
 * Parses colour texts into ColorRef values and reads the members that hold them. A text goes
 * through read_color_ref, which either resolves it against the literal table or the palette slots,
 * or returns a refusal as data without reporting it. The accept functions then turn that refusal
 * into an issue, or drop it when the member has no location. The list and text colour readers
 * combine both steps and apply the caller's fallback.
 */
#include "nameplate/format/color_ref.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "container/manifest_container.hpp"
#include "nameplate/format/field_readers.hpp"
#include "palette/palettes_file.hpp"
#include "util/ascii.hpp"

namespace brisklume {

namespace {

// Slot positions past this do not fit a slot byte.
constexpr std::size_t kMaxColorRefSlots = 256;

// The text comes from the file, so it is passed through sanitize_text before it goes into an
// issue.
ColorRefRefusal refuse_with_name(std::string_view key, std::string_view text) {
  return ColorRefRefusal{.names = {{std::string(key), sanitize_text(text)}}};
}

ColorRef literal_color_ref(NameplateLoadContext& context, std::uint32_t color) {
  return custom_color_ref(static_cast<std::uint32_t>(context.literal_colors.position_of(color)));
}

}  // namespace

std::optional<ColorRef> accept_member_color(IssueReport& report, const ColorRefRead& read,
                                            const std::optional<IssueLocation>& location,
                                            IssueCode code) {
  if (location) return accept_color_ref(report, read, *location, code);
  if (const ColorRef* color = std::get_if<ColorRef>(&read)) return *color;
  return std::nullopt;
}

std::optional<std::uint8_t> find_palette_slot(const PaletteSet& palettes, std::string_view id) {
  // Without this cap, slot 256 would narrow to 0 and name the wrong slot. An id found only past
  // position 255 counts as not found.
  const std::size_t count = std::min(palettes.slots.size(), kMaxColorRefSlots);
  for (std::size_t slot = 0; slot < count; ++slot) {
    if (palettes.slots[slot].id == id) return static_cast<std::uint8_t>(slot);
  }
  return std::nullopt;
}

std::optional<IndexedTarget> parse_indexed_target(std::string_view text) {
  IndexedTarget target{.name = text, .index = 0};
  const std::size_t open = text.find('[');
  if (open != std::string_view::npos) {
    // Finding '[' proves the text is not empty, and a final ']' must stand after it, so the length
    // below cannot go under zero. For "primary[3]", open is 7 and the size 10, which leaves one
    // digit.
    if (text.back() != ']') return std::nullopt;
    const std::string_view digits = text.substr(open + 1, text.size() - open - 2);
    // Two digits give at most 99, so the value fits the byte it is stored in. A leading zero is
    // accepted: "[07]" is 7.
    if (digits.empty() || digits.size() > kMaxToneDigits) return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
      if (!ascii_is_digit(c)) return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    target.name = text.substr(0, open);
    target.index = static_cast<std::uint8_t>(value);
  }
  // Checked after the brackets are cut off, so both forms go through the same id rule.
  if (!is_valid_bundle_id(target.name)) return std::nullopt;
  return target;
}

ColorRefRead read_color_ref(NameplateLoadContext& context, std::string_view text,
                            bool literals_allowed) {
  // With literals not allowed, a "#" text is not special and goes on to the id parse below.
  if (literals_allowed && text.starts_with('#')) {
    const std::optional<std::uint32_t> color = parse_hex_color(text);
    if (!color) return refuse_with_name("color", text);
    return literal_color_ref(context, *color);
  }
  const std::optional<IndexedTarget> target = parse_indexed_target(text);
  if (!target) return refuse_with_name("color", text);
  const PaletteSet& palettes = context.reader.palettes;
  const std::optional<std::uint8_t> slot = find_palette_slot(palettes, target->name);
  if (!slot) return refuse_with_name("slot", target->name);
  // tone_counts may be shorter than the slot list. A slot without a count has 0 tones, so even its
  // tone 0 is refused below.
  const std::uint8_t tones = *slot < palettes.tone_counts.size() ? palettes.tone_counts[*slot] : 0;
  // Tones count from 0: a slot with 4 tones takes 0 to 3, and index 4 is refused with tone 4 and
  // tones 4.
  if (target->index >= tones) {
    ColorRefRefusal refusal = refuse_with_name("slot", target->name);
    refusal.values = {{"tone", static_cast<double>(target->index)},
                      {"tones", static_cast<double>(tones)}};
    return refusal;
  }
  // Slot 2 with tone 3 becomes 2 * 16 + 3 = 35.
  return tone_color_ref(*slot, target->index);
}

std::optional<ColorRef> accept_color_ref(IssueReport& report, const ColorRefRead& read,
                                         const LazyLocation& location, IssueCode code) {
  if (const ColorRef* color = std::get_if<ColorRef>(&read)) return *color;
  const ColorRefRefusal& refusal = std::get<ColorRefRefusal>(read);
  Issue issue = new_error_issue(location, code);
  issue.names = refusal.names;
  issue.values = refusal.values;
  push_issue(report, std::move(issue));
  return std::nullopt;
}

SharedList<ColorRef> read_color_ref_list(NameplateLoadContext& context, const MemberList& members,
                                         std::string_view key, IssueCode code, bool empty_allowed,
                                         SharedList<ColorRef> fallback) {
  const MemberEntry* member = members.find(key);
  if (member == nullptr) return fallback;
  const JsonValue value = member->value;
  if (!value.is_array() || (value.size() == 0 && !empty_allowed)) {
    push_at_member(context.report(), member->location, code);
    return fallback;
  }
  std::vector<ColorRef> list;
  list.reserve(value.size());
  std::size_t index = 0;
  for (const JsonValue element : value.elements()) {
    std::optional<IssueLocation> at;
    // Elements inherit the member's lack of a location, which keeps their problems silent as well.
    if (member->location) at = element_location(*member->location, index);
    // Advanced before any continue, so a bad element does not shift the positions reported for
    // later ones.
    ++index;
    const std::optional<std::string_view> text = element.string_value();
    if (!text) {
      push_at_member(context.report(), at, code);
      continue;
    }
    const ColorRefRead read = read_color_ref(context, *text, true);
    // Refused elements are left out, so the list can be shorter than the array. It can even be
    // empty when empty_allowed is false, since that flag only concerns the array as written.
    if (const auto color = accept_member_color(context.report(), read, at, code)) {
      list.push_back(*color);
    }
  }
  return list;
}

TextColorSetting read_text_color(NameplateLoadContext& context, const MemberList& members,
                                 std::string_view key, IssueCode code, TextColorSetting fallback) {
  const MemberEntry* member = members.find(key);
  if (member == nullptr) return fallback;
  const std::optional<std::string_view> text = member->value.string_value();
  if (!text) {
    push_at_member(context.report(), member->location, code);
    return fallback;
  }
  // These words are matched before any palette lookup, so a slot with the id "none" or "auto"
  // cannot be reached by its bare name here.
  if (*text == "none") return {.kind = 0, .color = fallback.color};
  if (*text == "auto") return {.kind = 1, .color = fallback.color};
  const ColorRefRead read = read_color_ref(context, *text, true);
  if (const auto color = accept_member_color(context.report(), read, member->location, code)) {
    return {.kind = 2, .color = *color};
  }
  return fallback;
}

}  // namespace brisklume
