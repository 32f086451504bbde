/*
 * Turns the manifest's "variants" into finished NameplateVariant values. read_variants makes one
 * VariantScope with the name lookups and shared lists, then calls read_variant for each accepted
 * member, or once for the default variant. read_variant runs the smaller readers in an order that
 * matters: the background check needs the layer slots, the rule for a moving plate needs the text
 * mode, and the tone tables need the chosen colours. The readers report problems to the context
 * and carry on with a fallback value.
 */
#include "nameplate/format/variants_reader.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "container/bundle_names.hpp"
#include "container/manifest_container.hpp"
#include "json/json_members.hpp"
#include "nameplate/format/colorway_tables.hpp"
#include "nameplate/format/field_readers.hpp"
#include "nameplate/format/layer_entries.hpp"
#include "nameplate/format/letter_program.hpp"
#include "nameplate/format/member_list.hpp"
#include "nameplate/format/variant_params.hpp"
#include "palette/tone_table.hpp"
#include "util/hash.hpp"
#include "util/name_positions.hpp"
#include "util/white_space.hpp"

namespace brisklume {

namespace {

// Slot positions are bytes; the entry list never grows past them.
static_assert(kMaxLayers <= 256);

// One member of "variants", or the default variant, which has no object of its own.
struct VariantInput {
  // A view of the manifest's key or of a literal, so it is good only while that text lives;
  // read_variant copies it into the result.
  std::string_view key;
  std::optional<JsonValue> object;
  IssueLocation location;
  bool is_default = false;

  // Gives none for the default variant, so the readers treat it like a variant that writes no
  // members and need no branch for a missing object.
  std::optional<JsonValue> find(std::string_view member) const {
    return object ? object->find(member) : std::nullopt;
  }
};

static_assert(kMaxVariantChoice == std::numeric_limits<std::uint16_t>::max(),
              "choices are found with NamePositions::first_short");

Issue variant_issue(const IssueLocation& location) {
  return new_error_issue(location, IssueCode::variant);
}

// What every variant of one read looks up or starts from, made once: names found by hashing and
// the lists variants share. A bundle may have tens of thousands of variants.
struct VariantScope {
  VariantScope(NameplateLoadContext& context, const VariantBase& base_in,
               const IssueLocation& location)
      : base(base_in),
        variants_location(child_location(location, "variants")),
        plate_moves(any_animation(base_in.animations, targets_plate)),
        colorways(context.reader.palettes.colorways,
                  [](const Colorway& c) -> std::string_view { return c.name; }),
        flags(context.flags, [](const NameplateFlag& flag) -> std::string_view { return flag.id; }),
        params(context.params),
        tables(context.reader.palettes),
        badge_members(taken_over_members(base_in.badge_object, kBadgeJointKeys)) {}

  // Held by reference, so the caller's settings must outlive the scope. The same goes for the
  // context's parameters, of which `params` keeps a view.
  const VariantBase& base;
  IssueLocation variants_location;
  bool plate_moves = false;  // a track moves the whole plate
  NamePositions colorways;
  NamePositions flags;
  VariantParamReader params;
  ColorwayTables tables;
  // The bundle's badge members that a variant's own are read with.
  MemberList badge_members;
};

// Without a "palette", the default variant takes the first colorway if the bundle has one, while a
// variant listed in the manifest uses none. An unknown name or a value that is no text is an error
// and gives an empty choice, not the first colorway.
ColorwayChoice read_colorway(NameplateLoadContext& context, const VariantScope& scope,
                             const VariantInput& variant) {
  const std::optional<JsonValue> member = variant.find("palette");
  if (!member) {
    return ColorwayChoice{.use = variant.is_default && !context.reader.palettes.colorways.empty(),
                          .index = 0};
  }
  const std::optional<std::string_view> text = member->string_value();
  if (text) {
    if (const std::optional<std::uint16_t> index = scope.colorways.first_short(*text)) {
      return ColorwayChoice{.use = true, .index = *index};
    }
  }
  Issue issue = variant_issue(child_location(variant.location, "palette"));
  if (text) issue = with_name_detail(std::move(issue), "colorway", *text);
  push_error(context, std::move(issue));
  return ColorwayChoice{};
}

// Puts another layer into a slot: {"a": "b"} makes the slot of a draw b, and the slot of b stays
// as it was, so exchanging the two takes both directions. Names are looked up in the bundle's
// layer entries and not in the slots, so swaps do not chain: with {"a": "b", "b": "c"} the slot of
// a draws b, not c.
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
      // `*from` is a position in the layer entries, and `slots` has one element for each entry, so
      // the index is in range.
      slots[*from] = VariantLayerSlot{.shown = 1, .layer = *to};
      continue;
    }
    // The detail names the key in either case, even when it is the value that matches no layer.
    push_error(context, with_name_detail(variant_issue(child_location(swap_location, member.key)),
                                         "layer", member.key));
  }
}

// Hides a slot by the position its name has in the bundle's layer entries, whatever layer a swap
// has put there. With {"a": "b"} swapped and b hidden, the slot of b goes dark but the slot of a
// still draws b.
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
    // Counts refused elements too, so an issue's location matches the element's place in the
    // array.
    ++index;
  }
}

std::vector<VariantLayerSlot> read_layer_slots(NameplateLoadContext& context,
                                               const VariantInput& variant) {
  std::vector<VariantLayerSlot> slots(context.layer_entries.size());
  // Each slot starts with the layer at its own position, which is what a variant without "swap"
  // keeps. The cast loses nothing, as a list of at most 256 entries has positions up to 255.
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i].layer = static_cast<std::uint8_t>(i);
  // The swap has to come first: it writes shown = 1, so after read_hide it would bring back a slot
  // that the variant hides.
  read_swap(context, variant, slots);
  read_hide(context, variant, slots);
  return slots;
}

// Gives the position of the variant's flag, or none. A missing "flag" falls back to the first flag
// when layers need one, but a name that matches nothing does not: that variant ends up without a
// flag.
std::optional<std::uint16_t> read_flag_choice(NameplateLoadContext& context,
                                              const VariantScope& scope,
                                              const VariantInput& variant) {
  const std::optional<JsonValue> member = variant.find("flag");
  if (!member) {
    if (!context.flags_needed || context.flags.empty()) return std::nullopt;
    // Layers paint a flag: without a choice the variant paints the first one.
    raise_excused(context,
                  new_error_issue(variant.is_default ? scope.variants_location : variant.location,
                                  IssueCode::variant_flag_missing));
    // Position 0 exists here, since an empty flag list has already returned none.
    return 0;
  }
  const std::optional<std::string_view> text = member->string_value();
  if (text) {
    if (const std::optional<std::uint16_t> index = scope.flags.first_short(*text)) return index;
  }
  // If the flags file was not read, a name that is not found says nothing about the variant, so no
  // error is raised against it.
  if (context.flags_file_read) {
    Issue issue = new_error_issue(child_location(variant.location, "flag"), IssueCode::flags);
    if (text) issue = with_name_detail(std::move(issue), "flag", *text);
    push_error(context, std::move(issue));
  }
  return std::nullopt;
}

// Looks at the layer a slot draws, not at the slot's own position. A body layer swapped into
// another slot therefore counts, and a body slot that draws some other kind of layer does not.
bool shows_body(const NameplateLoadContext& context, const std::vector<VariantLayerSlot>& slots) {
  for (const VariantLayerSlot& slot : slots) {
    if (slot.shown != 0 && slot.layer < context.layer_entries.size() &&
        context.layer_entries[slot.layer].kind == LayerKind::body) {
      return true;
    }
  }
  return false;
}

// `slots` must already have the variant's swaps and hides applied. The check also covers a value
// taken from the bundle: a variant that only hides the last body layer raises the finding though
// it never writes "ownsBackground". The finding does not change the value returned.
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

// Only for a variant whose "text" has "motion" or "mode": the program the variant's motion text
// and mode call for, or the bundle's when neither differs from the bundle's own.
void read_variant_letter_program(NameplateLoadContext& context, JsonValue text,
                                 const IssueLocation& text_location, const VariantBase& base,
                                 TextStyle& style) {
  const std::optional<JsonValue> own_motion = text.find("motion");
  const std::optional<std::string_view> bundle_motion = motion_text(base.text_object);
  // A "motion" of null counts as written: it gives none and does not fall back to the bundle's
  // text, so a variant can drop the motion it would otherwise take over.
  const std::optional<std::string_view> motion =
      own_motion ? own_motion->string_value() : bundle_motion;
  // When the motion text is the bundle's, its problems are placed at the bundle's own
  // "text.motion", because the variant has no such member to point at.
  const IssueLocation motion_location =
      own_motion ? child_location(text_location, "motion")
                 : IssueLocation{std::string(kManifestFileName), "text.motion"};
  // The same mode and the same text call for the same program, so the index copied from the bundle
  // stays. A variant that merely repeats the bundle's mode thus reads no program again.
  if (style.mode != base.text.mode || motion != bundle_motion) {
    style.letter_program = read_letter_program(context, motion, style.mode, motion_location);
  }
  // Only motion the variant writes itself is judged; text taken over from the bundle raises
  // nothing here.
  const std::optional<std::string_view> own_text =
      own_motion ? own_motion->string_value() : std::nullopt;
  // Text of nothing but white space counts as no program. The mode tested is the one the variant's
  // text settings gave, as read_variant changes vanilla to motion for a moving plate only
  // afterwards.
  if (own_text && !trim_white_space(*own_text).empty() && style.mode == TextMode::vanilla) {
    raise_excused(context, new_error_issue(motion_location, IssueCode::letter_program));
  }
}

// A variant's override of one of the bundle's objects ("text" or "badge"), checked against that
// object's keys and merged over the bundle's members it is read with; none when it is absent or,
// after its issue, no object (the variant then keeps the bundle's settings).
//
// Only the bundle's members whose reading depends on the variant's own are merged in. Any other
// member read again would give the value the bundle's own reading gave, which the variant starts
// from: a "candidates" of thousands of colours would be resolved again for every variant.
struct Override {
  JsonValue object;
  IssueLocation location;
  MemberList members;
};

std::optional<Override> read_override(NameplateLoadContext& context, const VariantInput& variant,
                                      std::string_view key, IssueCode code,
                                      const MemberList& bundle_members,
                                      std::span<const std::string_view> allowed) {
  const std::optional<JsonValue> object = variant.find(key);
  if (!object) return std::nullopt;
  IssueLocation location = child_location(variant.location, key);
  if (!object->is_object()) {
    push_error(context, new_error_issue(location, code));
    return std::nullopt;
  }
  // Unknown keys are reported but do not stop the override: the members that are known are still
  // read.
  check_unknown_keys(context.report(), location.file_name, location.pointer, *object, allowed);
  MemberList members = merge_members(bundle_members, *object, location);
  // `location` is moved from here, so the key check and the merge, which both use it, have to come
  // before.
  return Override{*object, std::move(location), std::move(members)};
}

void read_variant_text(NameplateLoadContext& context, const VariantInput& variant,
                       const VariantBase& base, NameplateVariant& result) {
  // The copy brings the bundle's letter program index along, so a variant with no "text", or one
  // that is no object, keeps the bundle's text settings whole.
  result.text = base.text;
  result.colors.text = base.text_colors;
  // Each text member is read alone (the letter program, which reads "motion" with "mode", is
  // decided from the bundle's object below): none of the bundle's is read again.
  static const MemberList kNoBundleMembers{};
  const std::optional<Override> text =
      read_override(context, variant, "text", IssueCode::text, kNoBundleMembers, kTextStyleKeys);
  if (!text) return;
  read_text_style(context, text->members, result.text, result.colors.text);
  // Either key can call for another program, since it depends on the motion text and on the mode.
  // read_text_style has to run first, because it sets the mode that is passed on.
  if (text->object.find("motion") || text->object.find("mode")) {
    read_variant_letter_program(context, text->object, text->location, base, result.text);
  }
}

// Starts from the bundle's badge and, unlike the text, reads the variant's members merged with
// some of the bundle's, which the scope has gathered once for all variants. An absent or refused
// "badge" leaves the bundle's settings.
void read_variant_badge(NameplateLoadContext& context, const VariantScope& scope,
                        const VariantInput& variant, NameplateVariant& result) {
  result.badge = scope.base.badge;
  result.colors.badge = scope.base.badge_colors;
  const std::optional<Override> badge =
      read_override(context, variant, "badge", IssueCode::badge, scope.badge_members, kBadgeKeys);
  if (!badge) return;
  read_badge(context, badge->members, result.badge, result.colors.badge,
             badge_read_for(badge->members));
}

NameplateVariant read_variant(NameplateLoadContext& context, VariantScope& scope,
                              const VariantInput& variant) {
  if (variant.object) {
    check_unknown_keys(context.report(), variant.location.file_name, variant.location.pointer,
                       *variant.object, kVariantKeys);
  }
  NameplateVariant result{.key = std::string(variant.key)};
  result.colors.colorway = read_colorway(context, scope, variant);
  result.layers = read_layer_slots(context, variant);
  result.flag = read_flag_choice(context, scope, variant);
  result.owns_background =
      read_owns_background(context, variant, scope.base.owns_background, result.layers);
  read_variant_text(context, variant, scope.base, result);
  // A track that moves the whole plate moves the name with it, which the game cannot do.
  if (scope.plate_moves && result.text.mode == TextMode::vanilla) {
    // Set after read_variant_text, which assigns the whole style and would undo it. The modes
    // motion and owned are left as they are.
    result.text.mode = TextMode::motion;
  }
  read_variant_badge(context, scope, variant, result);
  result.params = scope.params.read(context, variant.find("params"), variant.location);
  // The colorway, text and badge parts of result.colors are assigned by the readers above, so the
  // tables are filled once those have run.
  scope.tables.fill(result.colors);
  // Built from the two names alone, so changing what a variant holds, or its place in the
  // manifest, keeps its identity.
  result.identity = variant_identity(context.reader.id, variant.key);
  return result;
}

}  // namespace

std::uint64_t variant_identity(std::string_view bundle_id, std::string_view key) {
  // Read from the inside out: each hash is the starting value of the next, so bundle "ab" with key
  // "c" hashes the text "ab#c". The "#" keeps that pair apart from bundle "a" with key "bc", which
  // would otherwise join to the same text.
  return splitmix64_mix(fnv1a64(key, fnv1a64("#", fnv1a64(bundle_id))));
}

std::vector<NameplateVariant> read_variants(NameplateLoadContext& context, JsonValue manifest,
                                            const IssueLocation& location,
                                            const VariantBase& base) {
  VariantScope scope(context, base, location);
  const IssueLocation& variants_location = scope.variants_location;
  const std::optional<JsonValue> variants = manifest.find("variants");
  std::vector<NameplateVariant> result;
  if (!variants || !variants->is_object() || variants->size() == 0) {
    // A missing or empty "variants" is accepted silently; only a value of the wrong type is
    // reported, and the default variant is built in each of these cases.
    if (variants && !variants->is_object()) push_error(context, variant_issue(variants_location));
    const VariantInput fallback{
        .key = "default",
        .object = std::nullopt,
        .location = child_location(variants_location, "default"),
        .is_default = true,
    };
    result.push_back(read_variant(context, scope, fallback));
    return result;
  }
  result.reserve(variants->size());
  for (const JsonMember member : variants->members()) {
    // is_default stays false even for a member whose key is "default", so it gets no colorway
    // unless it writes "palette".
    const VariantInput variant{
        .key = member.key,
        .object = member.value,
        .location = child_location(variants_location, member.key),
    };
    // This check and the next come before read_variant, so a refused member gives one error and
    // none about its contents.
    if (!is_valid_bundle_id(member.key)) {
      push_error(context, with_name_detail(new_error_issue(variant.location, IssueCode::id_invalid),
                                           "id", member.key));
      continue;
    }
    if (!member.value.is_object()) {
      push_error(context, variant_issue(variant.location));
      continue;
    }
    result.push_back(read_variant(context, scope, variant));
  }
  return result;
}

}  // namespace brisklume
