/*
 * Reads the JSON object of a fill into a packed FillRef and leaves marks on the context for later
 * steps. read_fill_layer counts the ways to paint that the object names, goes on only when there
 * is exactly one, and then reads the value of that kind. Slots of gradient and sweep fills join
 * the gradient slots, which the colorway check later takes out. Errors in the chosen kind's own
 * value end in kNoFill, while an axis on a fill that is no sweep is reported without dropping the
 * fill.
 */
#include "nameplate/format/fill_ref.hpp"

#include "nameplate/format/load_context.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "json/json_members.hpp"
#include "nameplate/format/color_ref.hpp"
#include "nameplate/format/field_readers.hpp"

namespace brisklume {

namespace {

constexpr std::array<std::string_view, 6> kFillKeys = {"color", "gradient", "blend",
                                                       "sweep", "flag",     "axis"};
// The keys that name a kind, in the order their kinds are numbered.
constexpr std::array<std::string_view, 4> kKindKeys = {"color", "gradient", "blend", "sweep"};

void push_layer_issue(NameplateLoadContext& context, const LazyLocation& at) {
  push_issue(context.report(), new_error_issue(at, IssueCode::layer));
}

// An absent axis, one that is no text and any other text all give none; an empty optional compares
// unequal to both letters.
std::optional<SweepAxis> sweep_axis(std::optional<JsonValue> axis) {
  const std::optional<std::string_view> text = axis ? axis->string_value() : std::nullopt;
  if (text == "x") return SweepAxis::x;
  if (text == "y") return SweepAxis::y;
  return std::nullopt;
}

FillRef read_color_fill(NameplateLoadContext& context, JsonValue value, const LazyLocation& at) {
  const std::optional<std::string_view> text = value.string_value();
  if (!text) {
    push_layer_issue(context, at);
    return kNoFill;
  }
  const ColorRefRead read = read_color_ref(context, *text, false);
  const std::optional<ColorRef> color =
      accept_color_ref(context.report(), read, at, IssueCode::layer);
  if (!color) return kNoFill;
  // Slot and axis are passed as zeros only to reach the colour argument, so equal colours give
  // equal bits.
  return FillRef::make(FillKind::color, 0, SweepAxis::x, *color);
}

}  // namespace

std::optional<std::uint8_t> read_palette_slot_ref(NameplateLoadContext& context, JsonValue value,
                                                  const LazyLocation& location) {
  const std::optional<std::string_view> text = value.string_value();
  if (!text) {
    push_layer_issue(context, location);
    return std::nullopt;
  }
  if (const auto slot = find_palette_slot(context.reader.palettes, *text)) return slot;
  push_issue(context.report(),
             with_name_detail(new_error_issue(location, IssueCode::layer), "slot", *text));
  return std::nullopt;
}

void note_gradient_slot(NameplateLoadContext& context, std::uint8_t slot) {
  std::vector<std::uint8_t>& slots = context.gradient_slots;
  // A new slot goes to the end, which keeps the slots in the order of their first use.
  if (std::find(slots.begin(), slots.end(), slot) == slots.end()) slots.push_back(slot);
}

FillRef read_fill_layer(NameplateLoadContext& context, JsonValue value,
                        const LazyLocation& location) {
  if (!value.is_object()) {
    push_layer_issue(context, location);
    return kNoFill;
  }
  check_unknown_keys(context.report(), location, value, kFillKeys);
  const bool flag =
      get_bool_member(context.report(), value, "flag", location, IssueCode::layer, false);

  // A flag counts only when it is true: {"flag": false, "color": "primary[2]"} names one kind and
  // is a colour fill.
  std::size_t kinds = flag ? 1 : 0;
  FillKind kind = FillKind::flag;
  for (std::size_t k = 0; k < kKindKeys.size(); ++k) {
    if (!value.find(kKindKeys[k])) continue;
    // The first key found decides the kind, and its position is cast straight to FillKind, so k =
    // 2 means blend. With a true flag, kinds is already 1 and the kind stays flag; a further key
    // then makes the count 2, which is refused below.
    if (kinds == 0) kind = static_cast<FillKind>(k);
    ++kinds;
  }
  if (kinds != 1) {
    push_issue(context.report(), with_value_detail(new_error_issue(location, IssueCode::layer),
                                                   "kinds", static_cast<double>(kinds)));
    return kNoFill;
  }
  const std::optional<JsonValue> axis = value.find("axis");
  const LazyLocation axis_at = location.member("axis");
  if (axis && kind != FillKind::sweep) push_layer_issue(context, axis_at);

  // The kind was chosen because its key was found, so the lookups by that key below cannot come
  // back empty.
  switch (kind) {
    case FillKind::color:
      return read_color_fill(context, *value.find("color"), location.member("color"));
    case FillKind::gradient:
    case FillKind::blend: {
      const std::string_view key = kKindKeys[static_cast<std::size_t>(kind)];
      const std::optional<std::uint8_t> slot =
          read_palette_slot_ref(context, *value.find(key), location.member(key));
      if (!slot) return kNoFill;
      // A blend does not note its slot, so it does not make the colorway check compare that slot's
      // tone counts.
      if (kind == FillKind::gradient) note_gradient_slot(context, *slot);
      return FillRef::make(kind, *slot);
    }
    case FillKind::sweep: {
      const std::optional<std::uint8_t> slot =
          read_palette_slot_ref(context, *value.find("sweep"), location.member("sweep"));
      // The slot's tones are used whatever becomes of the axis.
      if (slot) note_gradient_slot(context, *slot);
      const std::optional<SweepAxis> sweep = sweep_axis(axis);
      if (!sweep) push_layer_issue(context, axis_at);
      // Tested only after both parts have been read, so a bad slot and a bad axis are reported in
      // one pass.
      if (!slot || !sweep) return kNoFill;
      return FillRef::make(kind, *slot, *sweep);
    }
    case FillKind::flag:
      context.flags_needed = true;
      return FillRef::make(FillKind::flag);
    // Not reached, since the kind is flag or a position below 4; it leads to the same kNoFill as
    // the end.
    case FillKind::none:
      break;
  }
  return kNoFill;
}

}  // namespace brisklume
