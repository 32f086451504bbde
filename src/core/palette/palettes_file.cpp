/*
 * Turns the text of palettes.json into a PaletteSet, reporting problems as error issues while it
 * carries on with the remaining elements. Slots are read before colorways, because a colorway
 * entry names its slot by id and is stored with that slot's index. Each level extends the
 * IssueLocation it was given by a key or an index, so an issue carries the full path of its
 * element. The result is built in a local set and replaces the caller's only after the whole
 * document has been walked.
 */
#include "palette/palettes_file.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "container/bundle_files.hpp"
#include "container/bundle_names.hpp"
#include "issues/issue.hpp"
#include "json/json_limited.hpp"
#include "json/json_members.hpp"
#include "palette/tone_table.hpp"
#include "util/ascii.hpp"

namespace brisklume {
namespace {

constexpr std::array<std::string_view, 3> kReservedSlotIds = {"auto", "none", "base"};

// The base of the issues built in this file; callers wrap it with details such as a count and its
// limit.
Issue error_at(IssueCode code, const IssueLocation& location) {
  return new_issue(code, Severity::error, path_text(location));
}

// The step count of a valid "interpolate" member, else nothing after its issue.
std::optional<std::uint8_t> read_interpolate(IssueReport& report, JsonValue value,
                                             std::size_t ramp_length, const IssueLocation& at) {
  const std::optional<std::int64_t> steps = value.i64_value();
  // cmp_less_equal compares by value across signedness: with a plain comparison, a step count of
  // -1 would turn into a huge unsigned number and pass this half of the test. A ramp of 3 colours
  // accepts 3 to 16 steps, and a single colour accepts none, as there is nothing to interpolate.
  if (steps && ramp_length >= 2 && std::cmp_less_equal(ramp_length, *steps) &&
      *steps <= static_cast<std::int64_t>(kTonesPerSlot)) {
    return static_cast<std::uint8_t>(*steps);
  }
  Issue issue = with_value_detail(error_at(IssueCode::palette, at), "stops",
                                  static_cast<double>(ramp_length));
  issue = with_value_detail(std::move(issue), "limit", static_cast<double>(kPaletteMaxRampColors));
  // Present only when the member held an integer; for another type the issue carries just the ramp
  // length and the limit.
  if (steps) issue = with_value_detail(std::move(issue), "value", static_cast<double>(*steps));
  push_issue(report, std::move(issue));
  return std::nullopt;
}

// One element of "slots"; appends the slot and its tone count when it reads without error.
void read_slot(IssueReport& report, JsonValue element, const IssueLocation& at,
               PaletteSet& palettes) {
  if (!element.is_object()) {
    push_issue(report, error_at(IssueCode::palette, at));
    return;
  }
  check_unknown_keys(report, at.file_name, at.pointer, element,
                     {"id", "name", "ramp", "interpolate", "customizable"});

  const IssueLocation id_at = child_location(at, "id");
  const std::optional<JsonValue> id_value = element.find("id");
  const std::optional<std::string_view> id =
      id_value ? id_value->string_value() : std::optional<std::string_view>();
  if (!id || !is_valid_bundle_id(*id)) {
    push_issue(report,
               with_name_detail(error_at(IssueCode::id_invalid, id_at), "id", id.value_or("")));
    return;
  }
  const bool reserved =
      std::find(kReservedSlotIds.begin(), kReservedSlotIds.end(), *id) != kReservedSlotIds.end();
  // Only slots already accepted are compared, so the first of two equal ids wins, while the id of
  // a slot that was dropped stays free for a later one.
  const bool taken = std::any_of(palettes.slots.begin(), palettes.slots.end(),
                                 [&](const PaletteSlot& slot) { return slot.id == *id; });
  if (reserved || taken) {
    push_issue(report, with_name_detail(error_at(IssueCode::palette, id_at), "id", *id));
    return;
  }

  PaletteSlot slot;
  slot.id = std::string(*id);
  slot.name = get_string_member(report, element, "name", at, IssueCode::palette).value_or(slot.id);
  slot.customizable =
      get_bool_member(report, element, "customizable", at, IssueCode::palette, false);
  // The ramp has to be read before "interpolate", whose valid range starts at the ramp's length.
  std::optional<std::vector<std::uint32_t>> ramp =
      read_color_list(report, element.find("ramp"), child_location(at, "ramp"), IssueCode::palette);
  if (!ramp) return;
  slot.ramp = std::move(*ramp);
  if (const std::optional<JsonValue> interpolate = element.find("interpolate")) {
    const std::optional<std::uint8_t> steps =
        read_interpolate(report, *interpolate, slot.ramp.size(), child_location(at, "interpolate"));
    slot.interpolate = steps.has_value();
    slot.steps = steps.value_or(0);
  }
  // With 3 colours and 7 steps the ramp is resampled to 7 tones; with 3 steps it already has the
  // right length and is used as written.
  slot.tones = slot.interpolate && slot.ramp.size() < slot.steps
                   ? resample_gradient(slot.ramp, slot.steps)
                   : slot.ramp;
  // Both lists are extended together and after the last early return, which keeps tone_counts[i]
  // the length of slots[i].tones. The cast fits, as a ramp and a step count both end at 16.
  palettes.tone_counts.push_back(static_cast<std::uint8_t>(slot.tones.size()));
  palettes.slots.push_back(std::move(slot));
}

// Step 4 of the file: true when "slots" held at least one element and every element read became
// a slot. Elements past the slot limit are not read.
bool read_slots(IssueReport& report, JsonValue root, const IssueLocation& file,
                PaletteSet& palettes) {
  const IssueLocation at = child_location(file, "slots");
  const std::optional<JsonValue> slots = root.find("slots");
  if (!slots) {
    push_issue(report, error_at(IssueCode::palette, at));
    return false;
  }
  // A value that is not an array gets this issue and, counted as 0 elements, the count issue below
  // as well.
  if (!slots->is_array()) push_issue(report, error_at(IssueCode::palette, at));
  const std::size_t count = slots->is_array() ? slots->size() : 0;
  if (count == 0 || count > kPaletteMaxSlots) {
    push_issue(report, with_value_detail(with_value_detail(error_at(IssueCode::palette, at),
                                                           "count", static_cast<double>(count)),
                                         "limit", static_cast<double>(kPaletteMaxSlots)));
  }
  const std::size_t readable = std::min(count, kPaletteMaxSlots);
  for (std::size_t i = 0; i < readable; ++i) {
    read_slot(report, slots->at(i), element_location(at, i), palettes);
  }
  // Each element adds at most one slot to a set that started empty, so equal sizes mean none was
  // dropped. Of 40 elements 32 are read, and if all 32 become slots the result is true beside the
  // limit error.
  return count > 0 && palettes.slots.size() == readable;
}

void read_colorway(IssueReport& report, JsonValue value, const IssueLocation& at,
                   Colorway& colorway, const PaletteSet& palettes) {
  for (const JsonMember entry : value.members()) {
    const IssueLocation entry_at = child_location(at, entry.key);
    const auto slot = std::find_if(palettes.slots.begin(), palettes.slots.end(),
                                   [&](const PaletteSlot& s) { return s.id == entry.key; });
    // A slot that was dropped for an error is unknown here too, so colorway entries that name it
    // are reported and skipped.
    if (slot == palettes.slots.end()) {
      push_issue(report,
                 with_name_detail(error_at(IssueCode::colorway, entry_at), "slot", entry.key));
      continue;
    }
    std::optional<std::vector<std::uint32_t>> given =
        read_color_list(report, entry.value, entry_at, IssueCode::colorway);
    if (!given) continue;
    ColorwayTones tones;
    // A single colour stays one tone even for an interpolating slot, so a colorway may have fewer
    // tones than the slot itself. For a slot with 5 steps, 2 colours are resampled to 5 tones,
    // while 7 colours stay 7.
    tones.tones = given->size() > 1 && slot->interpolate && given->size() < slot->steps
                      ? resample_gradient(*given, slot->steps)
                      : *given;
    tones.given = std::move(*given);
    // The position in the accepted slots, not in the file: when the first element was dropped, the
    // second one has index 0. At most 32 slots are read, so it fits a byte.
    tones.slot = static_cast<std::uint8_t>(slot - palettes.slots.begin());
    colorway.entries.push_back(std::move(tones));
  }
}

void read_colorways(IssueReport& report, JsonValue root, const IssueLocation& file,
                    PaletteSet& palettes) {
  const std::optional<JsonValue> colorways = root.find("colorways");
  // Colorways are optional, so their absence is no issue.
  if (!colorways) return;
  const IssueLocation at = child_location(file, "colorways");
  if (!colorways->is_object()) {
    push_issue(report, error_at(IssueCode::colorway, at));
    return;
  }
  for (const JsonMember member : colorways->members()) {
    const IssueLocation member_at = child_location(at, member.key);
    if (!is_valid_bundle_id(member.key)) {
      push_issue(report,
                 with_name_detail(error_at(IssueCode::id_invalid, member_at), "id", member.key));
      continue;
    }
    if (!member.value.is_object()) {
      push_issue(report, error_at(IssueCode::colorway, member_at));
      continue;
    }
    Colorway colorway{std::string(member.key), {}};
    read_colorway(report, member.value, member_at, colorway, palettes);
    // The colorway is kept even if none of its entries could be read; it then gives no slot
    // another ramp.
    palettes.colorways.push_back(std::move(colorway));
  }
}

}  // namespace

// "#FF8000" gives 0xFFFF8000 and "#80FF8000" gives 0x80FF8000. The length is tested first, so
// text[0] exists and at most 8 digits are shifted in, which just fill the 32 bits.
std::optional<std::uint32_t> parse_hex_color(std::string_view text) {
  if (text.size() != 7 && text.size() != 9) return std::nullopt;
  if (text[0] != '#') return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text.substr(1)) {
    const int digit = ascii_hex_value(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return text.size() == 7 ? 0xFF000000u | value : value;
}

std::optional<std::vector<std::uint32_t>> read_color_list(IssueReport& report,
                                                          std::optional<JsonValue> value,
                                                          const IssueLocation& location,
                                                          IssueCode code) {
  if (!value || !value->is_array()) {
    push_issue(report, error_at(code, location));
    return std::nullopt;
  }
  if (value->size() == 0 || value->size() > kPaletteMaxRampColors) {
    push_issue(report, with_value_detail(with_value_detail(error_at(code, location), "count",
                                                           static_cast<double>(value->size())),
                                         "limit", static_cast<double>(kPaletteMaxRampColors)));
    return std::nullopt;
  }
  std::vector<std::uint32_t> colors;
  bool failed = false;
  for (std::size_t i = 0; i < value->size(); ++i) {
    const JsonValue element = value->at(i);
    const std::optional<std::string_view> text = element.string_value();
    const std::optional<std::uint32_t> color = text ? parse_hex_color(*text) : std::nullopt;
    if (color) {
      colors.push_back(*color);
      continue;
    }
    failed = true;
    Issue issue = error_at(code, element_location(location, i));
    // The offending text is attached only when the element was a string.
    if (text) issue = with_name_detail(std::move(issue), "color", *text);
    push_issue(report, std::move(issue));
  }
  // A list without its bad elements would move the later colours to other tone positions, so one
  // bad element fails the whole list.
  if (failed) return std::nullopt;
  return colors;
}

bool read_palettes_text(std::string_view text, IssueReport& report, PaletteSet& palettes) {
  const std::optional<JsonDocument> document = parse_json_limited(text, kPalettesFileName, report);
  if (!document) return false;
  const IssueLocation file{std::string(kPalettesFileName), ""};
  const JsonValue root = document->root();
  if (!root.is_object()) {
    push_issue(report, error_at(IssueCode::palette, file));
    return false;
  }
  check_unknown_keys(report, file.file_name, file.pointer, root, {"slots", "colorways"});

  // A separate set, so that nothing from an earlier read mixes with the new slots and the
  // duplicate check sees this file's ids alone.
  PaletteSet read;
  const bool slots_present = root.find("slots").has_value();
  const bool complete = read_slots(report, root, file, read);
  // Without "slots" every colorway entry would name an unknown slot, so the one issue for the
  // missing member stands instead of a long series.
  if (slots_present) read_colorways(report, root, file, read);
  // Reached even when some slots failed: the caller then gets the readable part of the palette
  // together with false.
  palettes = std::move(read);
  return complete;
}

bool read_palettes_file(ManifestContainer& container, PaletteSet& palettes) {
  const std::optional<std::vector<std::uint8_t>> bytes =
      read_bundle_file(container, kPalettesFileName, kManifestFileName, true);
  if (!bytes) return false;
  // The view points into bytes, which outlives the call below; the PaletteSet holds its own
  // strings.
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  return read_palettes_text(text, container.report, palettes);
}

}  // namespace brisklume
