/*
 * Turns an opened bundle into one finished NameplateBundle. read_nameplate_manifest runs the
 * readers one after another over a shared NameplateLoadContext: each leaves its lists in the
 * context and its problems in the report, and later readers build on what earlier ones left. The
 * text, the badge and the animations are read into locals, which the variants then start from.
 * Only when the report and the slots pass the last check does assemble move the context's lists
 * into the bundle, so a refused parse never builds one.
 */
#include "nameplate/format/nameplate_manifest.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "container/bundle_files.hpp"
#include "container/bundle_names.hpp"
#include "json/json_limited.hpp"
#include "json/json_members.hpp"
#include "nameplate/format/animations_reader.hpp"
#include "nameplate/format/badge_style.hpp"
#include "nameplate/format/closing_checks.hpp"
#include "nameplate/format/field_readers.hpp"
#include "nameplate/format/flag_reader.hpp"
#include "nameplate/format/layer_entries.hpp"
#include "nameplate/format/layer_files.hpp"
#include "nameplate/format/layer_groups.hpp"
#include "nameplate/format/layer_masks.hpp"
#include "nameplate/format/letter_program.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/format/manifest_params.hpp"
#include "nameplate/format/member_list.hpp"
#include "nameplate/format/text_style.hpp"
#include "nameplate/format/variants_reader.hpp"
#include "nameplate/nameplate_limits.hpp"
#include "palette/palettes_file.hpp"

namespace brisklume {

namespace {

constexpr std::string_view kFlagsFile = "flags.json";
// The position of a word is the value of its PlatePhase, and read_timing compares against that
// position; reordering the words changes what a manifest means.
constexpr std::array<std::string_view, 2> kPhaseWords = {"global", "per_player"};

// A member the manifest must have: absent is one error at its place, without details.
void require_member(NameplateLoadContext& context, JsonValue manifest, std::string_view key,
                    const IssueLocation& location) {
  // Only reports. The caller still reads the member afterwards, so a missing "fps" does not stop
  // "loop" or "phase" from being checked in the same pass.
  if (manifest.find(key)) return;
  push_issue(context.report(), new_error_issue(child_location(location, key), IssueCode::manifest));
}

// The "fps" and "loop" settings and the phase.
PlatePhase read_timing(NameplateLoadContext& context, JsonValue manifest,
                       const IssueLocation& location) {
  require_member(context, manifest, "fps", location);
  context.fps = static_cast<std::uint8_t>(read_bounded_int(context, manifest, "fps", location,
                                                           IssueCode::manifest, nameplate_fps_min,
                                                           nameplate_fps_max, 1));
  require_member(context, manifest, "loop", location);
  context.loop_frames = static_cast<std::uint16_t>(read_bounded_int(
      context, manifest, "loop", location, IssueCode::manifest, 1, nameplate_loop_frames, 1));
  const std::optional<std::uint8_t> phase =
      read_choice_member(context, manifest, "phase", location, IssueCode::manifest, kPhaseWords);
  // An empty optional never equals 1, so an absent or unusable phase ends up as global, the same
  // as the word "global" itself.
  return phase == 1 ? PlatePhase::per_player : PlatePhase::global;
}

// The members of "variants" that are objects.
template <class Question>
bool any_variant(JsonValue manifest, Question question) {
  // True as soon as one variant answers yes. Missing "variants", a value that is no object, and
  // variants that are no objects count as no here and are not reported.
  const std::optional<JsonValue> variants = manifest.find("variants");
  if (!variants || !variants->is_object()) return false;
  for (const JsonMember member : variants->members()) {
    if (member.value.is_object() && question(member.value)) return true;
  }
  return false;
}

// For a variant the mere presence of "flag" is enough, whatever its type: a variant with "flag": 5
// also causes flags.json to be read.
bool flags_file_needed(const NameplateLoadContext& context, JsonValue manifest) {
  return context.flags_needed ||
         any_variant(manifest, [](JsonValue variant) { return variant.find("flag").has_value(); });
}

// flags.json, read only when a fill or a variant names a flag: an unneeded file stays unread and
// the close of the parse reports it.
void read_flags_file(NameplateLoadContext& context, JsonValue manifest) {
  if (!flags_file_needed(context, manifest)) return;
  // Set before the read is tried, so it stays true when the file is missing, does not parse or has
  // the wrong shape: it records that the file was asked for, not that flags were loaded.
  context.flags_file_read = true;
  ManifestContainer& container = context.reader.container;
  const std::optional<std::vector<std::uint8_t>> bytes =
      read_bundle_file(container, kFlagsFile, kManifestFileName, /*is_json=*/true);
  if (!bytes) return;
  // A view of `bytes`, not a copy; `bytes` lives until the function returns, which covers the
  // parsing and the reading of the list.
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const std::optional<JsonDocument> document =
      parse_json_limited(text, kFlagsFile, context.report());
  if (!document) return;
  const IssueLocation file{std::string(kFlagsFile), ""};
  const JsonValue root = document->root();
  if (!root.is_object()) {
    push_issue(context.report(), new_error_issue(file, IssueCode::flags));
    return;
  }
  // An unknown key at the root is checked for but does not end the reading; only a root that is no
  // object or a "flags" that is no array does.
  check_unknown_keys(context.report(), file.file_name, file.pointer, root, {"flags"});
  const IssueLocation flags_at = child_location(file, "flags");
  const std::optional<JsonValue> flags = root.find("flags");
  if (!flags || !flags->is_array()) {
    push_issue(context.report(), new_error_issue(flags_at, IssueCode::flags));
    return;
  }
  read_flag_list(context, *flags, flags_at);
}

// True for the modes "motion" and "owned". A text without a mode, or with a mode that is no
// string, leaves `word` empty, which equals neither.
bool asks_owned_letters(std::optional<JsonValue> text) {
  if (!text || !text->is_object()) return false;
  const std::optional<JsonValue> mode = text->find("mode");
  const std::optional<std::string_view> word = mode ? mode->string_value() : std::nullopt;
  return word == "motion" || word == "owned";
}

// One variant with such a text is enough, even when the bundle's own text does not ask for it,
// because the answer is kept once for the whole bundle.
bool owned_text_in_use(JsonValue manifest) {
  return asks_owned_letters(manifest.find("text")) || any_variant(manifest, [](JsonValue variant) {
           return asks_owned_letters(variant.find("text"));
         });
}

// The manifest's "text" or "badge" object with its keys checked; none when absent or no object
// (the latter reported with `code`).
std::optional<JsonValue> style_object(NameplateLoadContext& context, JsonValue manifest,
                                      const IssueLocation& at, IssueCode code,
                                      std::span<const std::string_view> keys) {
  // The pointer of `at` serves as the key itself, so `at` has to be the location of a direct
  // member of the manifest root.
  const std::optional<JsonValue> object = manifest.find(at.pointer);
  if (!object) return std::nullopt;
  if (!object->is_object()) {
    push_issue(context.report(), new_error_issue(at, code));
    return std::nullopt;
  }
  check_unknown_keys(context.report(), at.file_name, at.pointer, *object, keys);
  return object;
}

// The capabilities in the order they were recorded, each once.
std::vector<std::string> unique_texts(std::vector<std::string> texts) {
  // The first occurrence wins: a, b, a gives a, b. The search is linear for each text, which suits
  // short lists; a text is moved only after it has been compared.
  std::vector<std::string> unique;
  for (std::string& text : texts) {
    if (std::find(unique.begin(), unique.end(), text) == unique.end()) {
      unique.push_back(std::move(text));
    }
  }
  return unique;
}

// The guard that assemble relies on. Comparing the sizes with the entry and name lists catches a
// list that stopped short, which all_of alone would accept; two empty lists pass, so a nameplate
// without sprites or materials is fine.
bool every_slot_built(const NameplateLoadContext& context) {
  const auto built = [](const std::optional<NameplateLayer>& slot) { return slot.has_value(); };
  const auto loaded = [](const SpriteSheet& sheet) { return sheet.loaded; };
  const auto lowered = [](const std::optional<MaterialGraph>& graph) { return graph.has_value(); };
  return context.layers.size() == context.layer_entries.size() &&
         std::all_of(context.layers.begin(), context.layers.end(), built) &&
         context.sprites.size() == context.sprite_names.size() &&
         std::all_of(context.sprites.begin(), context.sprites.end(), loaded) &&
         context.materials.size() == context.material_names.size() &&
         std::all_of(context.materials.begin(), context.materials.end(), lowered);
}

// Moves everything out of the context into the bundle in one step; the context keeps empty lists.
std::shared_ptr<const NameplateBundle> assemble(NameplateLoadContext& context,
                                                const VariantBase& base,
                                                std::vector<NameplateVariant> variants,
                                                NameplateAnimations animations,
                                                const WearerRecordCounts& record_counts,
                                                PlatePhase phase, std::uint32_t max_out_words) {
  // Filled through a non-const pointer that never leaves this function; callers only get the const
  // one, so nobody sees the bundle while it is being filled.
  auto bundle = std::make_shared<NameplateBundle>();
  bundle->id = context.reader.id;
  bundle->params = std::exchange(context.params, {});
  bundle->palettes = std::exchange(context.reader.palettes, {});
  bundle->variants = std::move(variants);
  bundle->layers.reserve(context.layers.size());
  // Dereferences each slot without a check, so every_slot_built must have returned true for this
  // context. No slot is skipped, which keeps a layer's position equal to its manifest position.
  for (std::optional<NameplateLayer>& slot : context.layers) {
    bundle->layers.push_back(std::move(*slot));
  }
  context.layers = {};
  bundle->groups = std::exchange(context.groups, {});
  bundle->sprites = std::exchange(context.sprites, {});
  bundle->flags = std::exchange(context.flags, {});
  bundle->materials.reserve(context.materials.size());
  for (std::optional<MaterialGraph>& graph : context.materials) {
    bundle->materials.push_back(std::move(*graph));
  }
  // Moving the graphs out leaves optionals that still hold moved-from values; replacing the list
  // makes the context truly empty, as is done for the layers and textures.
  context.materials = {};
  bundle->textures.reserve(context.textures.size());
  for (DecodedTexture& texture : context.textures) {
    bundle->textures.push_back(
        PlateTexture{std::move(texture.rgba), texture.width, texture.height});
  }
  context.textures = {};
  // Copied, not moved: `base` is const here and belongs to the caller.
  bundle->text = base.text;
  bundle->text_colors = base.text_colors;
  bundle->badge = base.badge;
  bundle->badge_colors = base.badge_colors;
  bundle->record_counts = record_counts;
  bundle->animations = std::move(animations);
  bundle->expression_names = std::exchange(context.reader.names, MolangNames{});
  bundle->expression_programs = std::exchange(context.programs, {});
  bundle->required = unique_texts(std::exchange(context.reader.capabilities, {}));
  bundle->colors = context.literal_colors.take();
  bundle->breakpoints = sorted_breakpoints(std::exchange(context.width_thresholds, {}));
  // Computed from the bundle's own id, so the id has to be assigned before this.
  bundle->identity = nameplate_identity(bundle->id);
  bundle->max_out_words = max_out_words;
  bundle->loop_frames = context.loop_frames;
  bundle->phase = phase;
  bundle->fps = context.fps;
  return bundle;
}

}  // namespace

// The order of the calls is part of the contract, since the readers share the context. A new
// reader belongs after the ones whose lists it uses and before the closing checks, which take the
// finished animations and variants.
std::shared_ptr<const NameplateBundle> read_nameplate_manifest(NameplateLoadContext& context) {
  ManifestContainer& container = context.reader.container;
  const JsonValue manifest = container.manifest_object();
  const IssueLocation location{std::string(kManifestFileName), ""};
  check_manifest_keys(container, kNameplateManifestKeys);
  const PlatePhase phase = read_timing(context, manifest, location);
  const bool owns_background = get_bool_member(context.report(), manifest, "ownsBackground",
                                               location, IssueCode::manifest, false);
  context.params = read_manifest_params(context, manifest, location);
  // The one failure that ends the reading early. Problems found later are collected, so that one
  // parse reports as many of them as it can.
  if (!read_palettes_file(container, context.reader.palettes)) return nullptr;

  read_layer_entries(context, manifest);
  load_layer_files(context);
  read_layer_groups(context, manifest);
  read_layer_file(context);
  read_layer_masks(context, manifest);
  // The decision to read flags.json uses context.flags_needed as it stands at this point, so
  // whatever sets it for a fill has to run earlier.
  read_flags_file(context, manifest);
  // Answered from the raw JSON, before the text, badge, animations and variants are read, so that
  // those readers find the answer already in the context.
  context.owned_text = owned_text_in_use(manifest);

  const IssueLocation text_at = child_location(location, "text");
  const IssueLocation badge_at = child_location(location, "badge");
  const std::optional<JsonValue> text_object =
      style_object(context, manifest, text_at, IssueCode::text, kTextStyleKeys);
  const std::optional<JsonValue> badge_object =
      style_object(context, manifest, badge_at, IssueCode::badge, kBadgeKeys);
  NameplateAnimations animations;
  VariantBase base{.owns_background = owns_background,
                   .text_object = text_object,
                   .badge_object = badge_object,
                   .animations = animations};
  // Fills the base that the variants start from; it is called even when the manifest has no
  // "text", with whatever collect_members makes of an empty optional.
  read_text_style(context, collect_members(text_object, text_at), base.text, base.text_colors);
  const MemberList badge_members = collect_members(badge_object, badge_at);
  read_badge(context, badge_members, base.badge, base.badge_colors, badge_read_for(badge_members));
  animations = read_animations(context, manifest, location);
  check_sprite_frames(context);

  const std::optional<std::string_view> motion = motion_text(text_object);
  // Stored in base.text after the style is read, because it needs the final mode, and before
  // read_variants, which receives `base` with the program in place.
  base.text.letter_program =
      read_letter_program(context, motion, base.text.mode, child_location(text_at, "motion"));
  check_letter_program_runs(context, motion, base.text.mode);
  std::vector<NameplateVariant> variants = read_variants(context, manifest, location, base);
  const WearerRecordCounts record_counts = run_closing_checks(context, animations, variants);

  // Has to be taken before assemble, which empties context.layers and context.materials. It may
  // run before the check below because it accepts slots and materials that hold nothing.
  const std::uint32_t max_out_words = nameplate_max_out_words(context.layers, context.materials);
  // Both tests are needed: errors can be excused, and an excused one may still have left a layer,
  // sheet or material without a value, which assemble would dereference.
  if (has_unexcused_errors(context) || !every_slot_built(context)) return nullptr;
  return assemble(context, base, std::move(variants), std::move(animations), record_counts, phase,
                  max_out_words);
}

}  // namespace brisklume
