#include "nameplate/format/variants_reader.hpp"

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "container/bundle_names.hpp"
#include "container/manifest_container.hpp"
#include "json/json_members.hpp"
#include "nameplate/format/field_readers.hpp"
#include "nameplate/format/layer_entries.hpp"
#include "nameplate/format/letter_program.hpp"
#include "nameplate/format/member_list.hpp"
#include "palette/tone_table.hpp"
#include "util/hash.hpp"
#include "util/white_space.hpp"

namespace brisklume {

namespace {

// Slot positions are bytes; the entry list never grows past them.
static_assert(kMaxLayers <= 256);

// One member of "variants", or the default variant, which has no object of its own.
struct VariantInput {
  std::string_view key;
  std::optional<JsonValue> object;
  IssueLocation location;
  bool is_default = false;

  std::optional<JsonValue> find(std::string_view member) const {
    return object ? object->find(member) : std::nullopt;
  }
};

Issue variant_issue(const IssueLocation& location) {
  return new_error_issue(location, IssueCode::variant);
}

// The first position below kMaxVariantChoice + 1 whose name is `text`, or none.
template <class Items, class NameOf>
std::optional<std::uint16_t> find_choice(const Items& items, std::string_view text,
                                         NameOf name_of) {
  for (std::size_t i = 0; i < items.size() && i <= kMaxVariantChoice; ++i) {
    if (name_of(items[i]) == text) return static_cast<std::uint16_t>(i);
  }
  return std::nullopt;
}

ColorwayChoice read_colorway(NameplateLoadContext& context, const VariantInput& variant) {
  const std::vector<Colorway>& colorways = context.reader.palettes.colorways;
  const std::optional<JsonValue> member = variant.find("palette");
  if (!member) {
    return ColorwayChoice{.use = variant.is_default && !colorways.empty(), .index = 0};
  }
  const std::optional<std::string_view> text = member->string_value();
  if (text) {
    const std::optional<std::uint16_t> index =
        find_choice(colorways, *text, [](const Colorway& c) -> std::string_view { return c.name; });
    if (index) return ColorwayChoice{.use = true, .index = *index};
  }
  Issue issue = variant_issue(child_location(variant.location, "palette"));
  if (text) issue = with_name_detail(std::move(issue), "colorway", *text);
  push_error(context, std::move(issue));
  return ColorwayChoice{};
}

void read_swap(NameplateLoadContext& context, const VariantInput& variant,
               std::vector<VariantLayerSlot>& slots) {
  const std::optional<JsonValue> swap = variant.find("swap");
  if (!swap) return;
  const IssueLocation swap_location = child_location(variant.location, "swap");
  if (!swap->is_object()) {
    push_error(context, variant_issue(swap_location));
    return;
  }
  for (const JsonMember member : swap->members()) {
    const std::optional<std::uint8_t> from = find_target_layer(context.layer_entries, member.key);
    const std::optional<std::string_view> text = member.value.string_value();
    const std::optional<std::uint8_t> to =
        text ? find_target_layer(context.layer_entries, *text) : std::nullopt;
    if (from && to) {
      slots[*from] = VariantLayerSlot{.shown = 1, .layer = *to};
      continue;
    }
    push_error(context, with_name_detail(variant_issue(child_location(swap_location, member.key)),
                                         "layer", member.key));
  }
}

void read_hide(NameplateLoadContext& context, const VariantInput& variant,
               std::vector<VariantLayerSlot>& slots) {
  const std::optional<JsonValue> hide = variant.find("hide");
  if (!hide) return;
  const IssueLocation hide_location = child_location(variant.location, "hide");
  if (!hide->is_array()) {
    push_error(context, variant_issue(hide_location));
    return;
  }
  std::size_t index = 0;
  for (const JsonValue element : hide->elements()) {
    const std::optional<std::string_view> text = element.string_value();
    const std::optional<std::uint8_t> layer =
        text ? find_target_layer(context.layer_entries, *text) : std::nullopt;
    if (layer) {
      slots[*layer].shown = 0;
    } else {
      Issue issue = variant_issue(element_location(hide_location, index));
      if (text) issue = with_name_detail(std::move(issue), "layer", *text);
      push_error(context, std::move(issue));
    }
    ++index;
  }
}

std::vector<VariantLayerSlot> read_layer_slots(NameplateLoadContext& context,
                                               const VariantInput& variant) {
  std::vector<VariantLayerSlot> slots(context.layer_entries.size());
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i].layer = static_cast<std::uint8_t>(i);
  read_swap(context, variant, slots);
  read_hide(context, variant, slots);
  return slots;
}

std::optional<std::uint16_t> read_flag_choice(NameplateLoadContext& context,
                                              const VariantInput& variant,
                                              const IssueLocation& variants_location) {
  const std::optional<JsonValue> member = variant.find("flag");
  if (!member) {
    if (!context.flags_needed || context.flags.empty()) return std::nullopt;
    // Layers paint a flag: without a choice the variant paints the first one.
    raise_excused(context,
                  new_error_issue(variant.is_default ? variants_location : variant.location,
                                  IssueCode::variant_flag_missing));
    return 0;
  }
  const std::optional<std::string_view> text = member->string_value();
  if (text) {
    const std::optional<std::uint16_t> index =
        find_choice(context.flags, *text,
                    [](const NameplateFlag& flag) -> std::string_view { return flag.id; });
    if (index) return index;
  }
  if (context.flags_file_read) {
    Issue issue = new_error_issue(child_location(variant.location, "flag"), IssueCode::flags);
    if (text) issue = with_name_detail(std::move(issue), "flag", *text);
    push_error(context, std::move(issue));
  }
  return std::nullopt;
}

bool shows_body(const NameplateLoadContext& context, const std::vector<VariantLayerSlot>& slots) {
  for (const VariantLayerSlot& slot : slots) {
    if (slot.shown != 0 && slot.layer < context.layer_entries.size() &&
        context.layer_entries[slot.layer].kind == LayerKind::body) {
      return true;
    }
  }
  return false;
}

bool read_owns_background(NameplateLoadContext& context, const VariantInput& variant,
                          bool bundle_value, const std::vector<VariantLayerSlot>& slots) {
  const bool owns = variant.object
                        ? get_bool_member(context.report(), *variant.object, "ownsBackground",
                                          variant.location, IssueCode::variant, bundle_value)
                        : bundle_value;
  if (owns && !shows_body(context, slots)) {
    raise_excused(context, new_error_issue(child_location(variant.location, "ownsBackground"),
                                           IssueCode::background_without_body));
  }
  return owns;
}

std::vector<double> read_params(NameplateLoadContext& context, const VariantInput& variant) {
  std::vector<double> values;
  values.reserve(context.params.size());
  for (const NameplateParam& param : context.params) values.push_back(param.value);
  const std::optional<JsonValue> params = variant.find("params");
  if (!params) return values;
  const IssueLocation params_location = child_location(variant.location, "params");
  if (!params->is_object()) {
    push_error(context, variant_issue(params_location));
    return values;
  }
  for (const JsonMember member : params->members()) {
    const IssueLocation location = child_location(params_location, member.key);
    std::size_t index = 0;
    while (index < context.params.size() && context.params[index].name != member.key) ++index;
    if (index == context.params.size()) {
      push_error(context, with_name_detail(variant_issue(location), "param", member.key));
      continue;
    }
    const NameplateParam& param = context.params[index];
    const std::optional<double> value = member.value.number_value();
    const bool finite = value && std::isfinite(*value);
    if (finite && *value >= param.min && *value <= param.max) {
      values[index] = *value;
      continue;
    }
    Issue issue = with_value_detail(variant_issue(location), "min", param.min);
    issue = with_value_detail(std::move(issue), "max", param.max);
    if (finite) issue = with_value_detail(std::move(issue), "value", *value);
    push_error(context, std::move(issue));
  }
  return values;
}

// Only for a variant whose "text" has "motion" or "mode": the program the variant's motion text
// and mode call for, or the bundle's when neither differs from the bundle's own.
void read_variant_letter_program(NameplateLoadContext& context, JsonValue text,
                                 const IssueLocation& text_location, const VariantBase& base,
                                 TextStyle& style) {
  const std::optional<JsonValue> own_motion = text.find("motion");
  const std::optional<std::string_view> bundle_motion = motion_text(base.text_object);
  const std::optional<std::string_view> motion =
      own_motion ? own_motion->string_value() : bundle_motion;
  const IssueLocation motion_location =
      own_motion ? child_location(text_location, "motion")
                 : IssueLocation{std::string(kManifestFileName), "text.motion"};
  if (style.mode != base.text.mode || motion != bundle_motion) {
    style.letter_program = read_letter_program(context, motion, style.mode, motion_location);
  }
  const std::optional<std::string_view> own_text =
      own_motion ? own_motion->string_value() : std::nullopt;
  if (own_text && !trim_white_space(*own_text).empty() && style.mode == TextMode::vanilla) {
    raise_excused(context, new_error_issue(motion_location, IssueCode::letter_program));
  }
}

// A variant's override of one of the bundle's objects ("text" or "badge"), checked against that
// object's keys and merged over the bundle's; none when it is absent or, after its issue, no
// object (the variant then keeps the bundle's settings).
struct Override {
  JsonValue object;
  IssueLocation location;
  MemberList members;
};

std::optional<Override> read_override(NameplateLoadContext& context, const VariantInput& variant,
                                      std::string_view key, IssueCode code,
                                      std::optional<JsonValue> bundle_object,
                                      std::span<const std::string_view> allowed) {
  const std::optional<JsonValue> object = variant.find(key);
  if (!object) return std::nullopt;
  IssueLocation location = child_location(variant.location, key);
  if (!object->is_object()) {
    push_error(context, new_error_issue(location, code));
    return std::nullopt;
  }
  check_unknown_keys(context.report(), location.file_name, location.pointer, *object, allowed);
  MemberList members = merge_members(bundle_object, *object, location);
  return Override{*object, std::move(location), std::move(members)};
}

void read_variant_text(NameplateLoadContext& context, const VariantInput& variant,
                       const VariantBase& base, NameplateVariant& result) {
  result.text = base.text;
  result.colors.text = base.text_colors;
  const std::optional<Override> text =
      read_override(context, variant, "text", IssueCode::text, base.text_object, kTextStyleKeys);
  if (!text) return;
  read_text_style(context, text->members, result.text, result.colors.text);
  if (text->object.find("motion") || text->object.find("mode")) {
    read_variant_letter_program(context, text->object, text->location, base, result.text);
  }
}

void read_variant_badge(NameplateLoadContext& context, const VariantInput& variant,
                        const VariantBase& base, NameplateVariant& result) {
  result.badge = base.badge;
  result.colors.badge = base.badge_colors;
  const std::optional<Override> badge =
      read_override(context, variant, "badge", IssueCode::badge, base.badge_object, kBadgeKeys);
  if (!badge) return;
  read_badge(context, badge->members, result.badge, result.colors.badge,
             badge_read_for(badge->members));
}

NameplateVariant read_variant(NameplateLoadContext& context, const VariantInput& variant,
                              const IssueLocation& variants_location, const VariantBase& base,
                              bool plate_moves) {
  if (variant.object) {
    check_unknown_keys(context.report(), variant.location.file_name, variant.location.pointer,
                       *variant.object, kVariantKeys);
  }
  NameplateVariant result{.key = std::string(variant.key)};
  result.colors.colorway = read_colorway(context, variant);
  result.layers = read_layer_slots(context, variant);
  result.flag = read_flag_choice(context, variant, variants_location);
  result.owns_background =
      read_owns_background(context, variant, base.owns_background, result.layers);
  read_variant_text(context, variant, base, result);
  // A track that moves the whole plate moves the name with it, which the game cannot do.
  if (plate_moves && result.text.mode == TextMode::vanilla) result.text.mode = TextMode::motion;
  read_variant_badge(context, variant, base, result);
  result.params = read_params(context, variant);
  const PaletteSet& palettes = context.reader.palettes;
  result.colors.tones = tone_table(palettes, result.colors.colorway);
  result.colors.ramps = slot_ramps(palettes, result.colors.colorway);
  result.identity = variant_identity(context.reader.id, variant.key);
  return result;
}

}  // namespace

std::uint64_t variant_identity(std::string_view bundle_id, std::string_view key) {
  return splitmix64_mix(fnv1a64(key, fnv1a64("#", fnv1a64(bundle_id))));
}

std::vector<NameplateVariant> read_variants(NameplateLoadContext& context, JsonValue manifest,
                                            const IssueLocation& location,
                                            const VariantBase& base) {
  const IssueLocation variants_location = child_location(location, "variants");
  const std::optional<JsonValue> variants = manifest.find("variants");
  const bool plate_moves = any_animation(base.animations, targets_plate);
  std::vector<NameplateVariant> result;
  if (!variants || !variants->is_object() || variants->size() == 0) {
    if (variants && !variants->is_object()) push_error(context, variant_issue(variants_location));
    const VariantInput fallback{
        .key = "default",
        .object = std::nullopt,
        .location = child_location(variants_location, "default"),
        .is_default = true,
    };
    result.push_back(read_variant(context, fallback, variants_location, base, plate_moves));
    return result;
  }
  for (const JsonMember member : variants->members()) {
    const VariantInput variant{
        .key = member.key,
        .object = member.value,
        .location = child_location(variants_location, member.key),
    };
    if (!is_valid_bundle_id(member.key)) {
      push_error(context, with_name_detail(new_error_issue(variant.location, IssueCode::id_invalid),
                                           "id", member.key));
      continue;
    }
    if (!member.value.is_object()) {
      push_error(context, variant_issue(variant.location));
      continue;
    }
    result.push_back(read_variant(context, variant, variants_location, base, plate_moves));
  }
  return result;
}

}  // namespace brisklume
