// Any bytes after the first as the manifest's "variants" member, read over a fixed bundle: three
// layers (a body among them), two palette slots with two colorways, two flags, two parameters
// and the bundle's own text (motion letters with a program) and badge (placed at an anchor). The
// first byte's bits choose the report mode (0), whether layers paint a flag (1), whether a track
// moves the whole plate (2) and the bundle's "ownsBackground" (3).
// Every variant has a valid key (or "default") and the identity of that key, one slot per layer
// naming a layer, a colorway and flag among the bundle's, its tones and ramps those of its
// colorway, parameter values within their bounds, a letter program among the context's programs
// and a badge offset within range; excused errors exist only in full reports; and every issue is a
// valid UTF-8 error. Each variant's text and badge settings, and the literal colours, are those
// that the whole of the bundle's objects merged under the variant's own give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "../tests/core/nameplate/format/nameplate_context_fixture.hpp"
#include "../tests/core/nameplate/format/variant_bundle_fixture.hpp"
#include "container/manifest_container.hpp"
#include "json/json_limited.hpp"
#include "nameplate/format/variants_reader.hpp"
#include "palette/tone_table.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

void require(bool condition) {
  if (!condition) std::abort();
}

constexpr char kBundleStyles[] =
    R"({"text":{"mode":"motion","motion":"v.x = q.glyph_index;","color":"#102030"},)"
    R"("badge":{"placement":"placed","anchor":"top_left","offset":[4,-2],"tint":"#ff0000"},)"
    R"("variants":)";

void check_variant(const NameplateLoadContext& context, const NameplateVariant& variant) {
  require(variant.key == "default" || is_valid_bundle_id(variant.key));
  require(variant.identity == variant_identity(context.reader.id, variant.key));
  require(variant.layers.size() == context.layer_entries.size());
  for (const VariantLayerSlot& slot : variant.layers) {
    require(slot.shown <= 1 && slot.layer < context.layer_entries.size());
  }
  const PaletteSet& palettes = context.reader.palettes;
  const ColorwayChoice colorway = variant.colors.colorway;
  require(!colorway.use || colorway.index < palettes.colorways.size());
  require(variant.colors.tones == tone_table(palettes, colorway));
  require(variant.colors.ramps == slot_ramps(palettes, colorway));
  require(!variant.flag || *variant.flag < context.flags.size());
  require(variant.params.size() == context.params.size());
  for (std::size_t i = 0; i < variant.params.size(); ++i) {
    require(variant.params[i] >= context.params[i].min &&
            variant.params[i] <= context.params[i].max);
  }
  require(variant.text.mode <= TextMode::owned);
  require(variant.text.formatting <= TextFormatting::override);
  require(!variant.text.letter_program || *variant.text.letter_program < context.programs.size());
  require(variant.badge.placement <= BadgePlacement::carried);
  require(variant.badge.offset.x >= -kMaxBadgeOffset && variant.badge.offset.x <= kMaxBadgeOffset);
  require(variant.badge.offset.y >= -kMaxBadgeOffset && variant.badge.offset.y <= kMaxBadgeOffset);
  require(!variant.badge.of || *variant.badge.of < context.layer_entries.size());
}

bool same_text_colors(const TextColorSettings& a, const TextColorSettings& b) {
  return a.candidates == b.candidates && a.backdrop_hint == b.backdrop_hint &&
         a.color.kind == b.color.kind && a.color.color == b.color.color &&
         a.shadow.kind == b.shadow.kind && a.shadow.color == b.shadow.color &&
         a.outline.kind == b.outline.kind && a.outline.color == b.outline.color;
}

bool same_badge_colors(const BadgeColorSettings& a, const BadgeColorSettings& b) {
  return a.candidates == b.candidates && a.tint == b.tint && a.decoration == b.decoration &&
         a.decoration_color == b.decoration_color;
}

void check_against_whole_merge(const NameplateVariant& variant,
                               const testing::WholeMergeStyles& want, bool plate_moves) {
  require(plate_moves || variant.text.mode == want.text.mode);
  require(variant.text.formatting == want.text.formatting);
  require(same_text_colors(variant.colors.text, want.text_colors));
  require(variant.badge == want.badge);
  require(same_badge_colors(variant.colors.badge, want.badge_colors));
}

// The same variants read in a context of their own, each over the whole of the bundle's objects.
void check_whole_merge(const NameplateLoadContext& context, const JsonDocument& document,
                       const std::vector<NameplateVariant>& variants, std::uint8_t flags,
                       const NameplateAnimations& animations) {
  testing::NameplateContextFixture whole((flags & 1) != 0);
  testing::add_variant_bundle(whole.context, {.flags_needed = (flags & 2) != 0});
  const VariantBase base = testing::read_bundle_styles(whole.context, document.root(), animations);
  const bool plate_moves = (flags & 4) != 0;
  const std::optional<JsonValue> member = document.root().find("variants");
  if (!member || !member->is_object() || member->size() == 0) {
    check_against_whole_merge(
        variants.at(0), {base.text, base.text_colors, base.badge, base.badge_colors}, plate_moves);
  } else {
    std::size_t i = 0;
    for (const JsonMember own : member->members()) {
      if (!is_valid_bundle_id(own.key) || !own.value.is_object()) continue;
      check_against_whole_merge(
          variants.at(i++), testing::read_over_whole_bundle_objects(whole.context, base, own.value),
          plate_moves);
    }
    require(i == variants.size());
  }
  require(context.literal_colors.colors() == whole.context.literal_colors.colors());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool keep_all = (data[0] & 1) != 0;
  const std::string text =
      kBundleStyles + std::string(reinterpret_cast<const char*>(data + 1), size - 1) + "}";
  testing::NameplateContextFixture fixture(keep_all);
  NameplateLoadContext& context = fixture.context;
  const std::optional<JsonDocument> document =
      parse_json_limited(text, "manifest.json", context.report());
  if (!document) return 0;
  testing::add_variant_bundle(context, {.flags_needed = (data[0] & 2) != 0});
  NameplateAnimations animations{};
  if ((data[0] & 4) != 0) {
    animations.loop.tracks.push_back({.target_kind = TrackTargetKind::plate});
  }
  VariantBase base = testing::read_bundle_styles(context, document->root(), animations);
  base.owns_background = (data[0] & 8) != 0;

  const std::vector<NameplateVariant> variants =
      read_variants(context, document->root(), {"manifest.json", ""}, base);
  const std::optional<JsonValue> member = document->root().find("variants");
  if (!member || !member->is_object() || member->size() == 0) require(variants.size() == 1);
  for (const NameplateVariant& variant : variants) check_variant(context, variant);
  check_whole_merge(context, *document, variants, data[0], animations);
  require(keep_all || context.excused_errors == 0);
  for (const Issue& issue : context.report().issues()) {
    require(issue.level == Severity::error);
    require(is_valid_utf8(issue.path));
    for (const IssueName& name : issue.names) require(is_valid_utf8(name.text));
  }
  return 0;
}
