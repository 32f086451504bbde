/*
 * Converts the files of a legacy emote into a generated manifest plus the source files it needs.
 * The first usable animation file decides everything else: its first animation becomes the main
 * one, its path leads to the settings file with the rules, and its folder leads to an optional
 * model. Without an animation there is no conversion, while missing rules or a missing model just
 * leave those parts out. Files are searched in the order given, so that order settles ties.
 */
#include "asset/legacy/legacy_emote.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "asset/legacy/legacy_files.hpp"
#include "container/bundle_names.hpp"
#include "container/entry_classification.hpp"
#include "model/geometry_reader.hpp"
#include "util/ascii.hpp"
#include "util/path_pieces.hpp"
#include "util/unicode_lower.hpp"
#include "util/utf8.hpp"

namespace brisklume {
namespace {

constexpr std::string_view kAnimationSuffix = ".animation.json";
constexpr std::string_view kAnimationWord = ".animation";

struct LegacyRuleFlag {
  std::string_view snake;
  std::string_view camel;
};

// The order here is also the order in which the flags appear in the manifest.
constexpr std::array<LegacyRuleFlag, 7> kLegacyRuleFlags = {{
    {"allow_walking", "allowWalking"},
    {"allow_sprinting", "allowSprinting"},
    {"allow_crouching", "allowCrouching"},
    {"allow_falling", "allowFalling"},
    {"allow_elytra_flying", "allowElytraFlying"},
    {"allow_swimming", "allowSwimming"},
    {"allow_vanilla_pose", "allowVanillaPose"},
}};

using LegacyEmoteRules = std::vector<std::pair<std::string_view, bool>>;  // snake name, value

// The file pointer borrows from the caller's list, while the name is owned because the parsed
// document it came from is gone by then.
struct AnimationFile {
  const NamedFile* file = nullptr;
  std::string main;
};

// Names are compared in lower case, and geometry, settings and controller files are passed over
// even though they are JSON too. A file that does not parse or holds no animation is skipped, so a
// later one can still be chosen.
std::optional<AnimationFile> find_animation_file(std::span<const NamedFile* const> sorted) {
  for (const NamedFile* entry : sorted) {
    const std::string lowered = ascii_lower(entry->name);
    if (!lowered.ends_with(kJsonSuffix) || lowered.ends_with(kGeometrySuffix) ||
        lowered.ends_with(kEmoteSettingsSuffix) || is_controller_file_name(lowered)) {
      continue;
    }
    const std::optional<JsonDocument> document = parse_legacy_json(*entry);
    if (!document) continue;
    std::vector<std::string> names = animation_names(*document);
    if (!names.empty()) return AnimationFile{.file = entry, .main = std::move(names.front())};
  }
  return std::nullopt;
}

std::string_view strip_suffix(std::string_view text, std::string_view suffix) {
  if (text.ends_with(suffix)) text.remove_suffix(suffix.size());
  return text;
}

// Keeps the folders: "emotes/wave/wave.animation.json" becomes "emotes/wave/wave", which
// find_rules extends to the settings file's path.
std::string_view animation_stem(std::string_view name) {
  if (name.ends_with(kAnimationSuffix)) return strip_suffix(name, kAnimationSuffix);
  return strip_suffix(name, kJsonSuffix);
}

// Drops the folders as well, so the same path becomes "wave".
std::string_view animation_stem_name(std::string_view name) {
  return strip_suffix(strip_suffix(path_base_name(name), kJsonSuffix), kAnimationWord);
}

// One flag: nothing when absent, false to stop reading the rules, else its value.
struct FlagRead {
  bool stop = false;
  std::optional<bool> value;
};

// The snake spelling wins, and the camel one is looked up just when it is absent, not when it is
// malformed. Text is true if it reads "true" in any letter case and false otherwise; a number is
// false, even 1. Null, arrays and objects stop the reading.
FlagRead read_legacy_flag(JsonValue rules, const LegacyRuleFlag& flag) {
  std::optional<JsonValue> member = rules.find(flag.snake);
  if (!member) member = rules.find(flag.camel);
  if (!member) return {};
  if (const std::optional<bool> value = member->bool_value()) return {.value = *value};
  if (const std::optional<std::string_view> text = member->string_value()) {
    return {.value = unicode_lower_as_ascii(*text) == "true"};
  }
  if (member->is_number()) return {.value = false};
  return {.stop = true, .value = std::nullopt};
}

// The rules of the main animation; nothing when any animation's rules are malformed.
std::optional<LegacyEmoteRules> read_legacy_rules(JsonValue animations, std::string_view main) {
  std::optional<LegacyEmoteRules> main_rules;
  for (const JsonMember member : animations.members()) {
    // An animation that is not an object is passed over and does not count as malformed.
    if (!member.value.is_object()) continue;
    LegacyEmoteRules rules;
    if (const std::optional<JsonValue> rules_value = member.value.find("rules")) {
      if (!rules_value->is_object()) return std::nullopt;
      for (const LegacyRuleFlag& flag : kLegacyRuleFlags) {
        const FlagRead read = read_legacy_flag(*rules_value, flag);
        if (read.stop) return std::nullopt;
        if (read.value) rules.emplace_back(flag.snake, *read.value);
      }
    }
    // The loop goes on after the main animation is found, because a malformed rule in a later one
    // still discards everything. An animation without rules yields an empty list, not nothing.
    if (!main_rules && member.key == main) main_rules = std::move(rules);
  }
  return main_rules;
}

// Every failure, from a missing settings file to malformed rules, ends in an empty list, so the
// emote converts without rules.
LegacyEmoteRules find_rules(std::span<const NamedFile* const> sorted, std::string_view stem,
                            std::string_view main) {
  const std::string exact = std::string(stem) + std::string(kEmoteSettingsSuffix);
  // The leading slash makes the match start at a folder boundary: for the stem "wave", a file
  // whose name merely ends in "bigwave" plus the suffix does not match.
  const std::string nested = "/" + exact;
  const auto settings = std::find_if(sorted.begin(), sorted.end(), [&](const NamedFile* entry) {
    return entry->name == exact || entry->name.ends_with(nested);
  });
  if (settings == sorted.end()) return {};
  const std::optional<JsonDocument> document = parse_legacy_json(**settings);
  if (!document || !document->root().is_object()) return {};
  const std::optional<JsonValue> animations = document->root().find("animations");
  if (!animations || !animations->is_object()) return {};
  return read_legacy_rules(*animations, main).value_or(LegacyEmoteRules{});
}

// The folder an emote lives in when its animation file sits in a folder of the same name
// ("emotes/wave/wave.animation.json" or "wave/wave.json").
std::optional<std::string> emote_folder(std::string_view animation_name) {
  // Just the first folder after the optional emotes prefix is compared.
  // "pack/wave/wave.animation.json" gives "pack", which differs from "wave", so there is no emote
  // folder; a file outside any folder has none either.
  std::string_view text = animation_name;
  if (text.starts_with(kEmotesFolder)) text.remove_prefix(kEmotesFolder.size());
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view folder = text.substr(0, slash);
  if (folder != animation_stem_name(animation_name)) return std::nullopt;
  return std::string(folder);
}

// Looks at the first model alone: cubes in a later model of the same file do not count.
bool has_model_with_cubes(const NamedFile& file) {
  std::string_view text = bytes_text(file.bytes);
  // The encoding is checked on the raw bytes, before the byte-order mark is cut off.
  if (!is_valid_utf8(text)) return false;
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  // Read like the loader reads it: within the JSON limits, then by the geometry reader.
  const std::optional<JsonDocument> document =
      parse_legacy_json(NamedFile{.name = file.name, .bytes = {text.begin(), text.end()}});
  if (!document) return false;
  const GeometryParseResult parsed = read_geometry_document(document->root());
  if (parsed.error || parsed.models.empty()) return false;
  const std::vector<ModelBone>& bones = parsed.models.front().bones;
  return std::any_of(bones.begin(), bones.end(),
                     [](const ModelBone& bone) { return !bone.cubes.empty(); });
}

struct EmoteModel {
  const NamedFile* geometry = nullptr;
  const NamedFile* texture = nullptr;
};

// A model needs both files. The first geometry file that matches is the one judged: if it has no
// cubes, no other is tried.
std::optional<EmoteModel> find_model(std::span<const NamedFile* const> sorted,
                                     const std::string& folder) {
  const std::string loose = folder + std::string(kGeometrySuffix);
  const std::string exact = std::string(kEmotesFolder) + folder + "/" + loose;
  const std::string nested = "/" + exact;
  const auto geometry = std::find_if(sorted.begin(), sorted.end(), [&](const NamedFile* entry) {
    return entry->name == exact || entry->name.ends_with(nested) || entry->name.ends_with(loose);
  });
  if (geometry == sorted.end() || !has_model_with_cubes(**geometry)) return std::nullopt;
  const std::array<std::string, 4> texture_names = {"textures/" + folder + ".png", folder + ".png",
                                                    "textures/emotes/" + folder + ".png",
                                                    "textures/cosmetics/" + folder + ".png"};
  // The list order is the preference, so "textures/wave.png" wins over "wave.png" wherever the two
  // stand among the files. Texture names must match in full.
  for (const std::string& name : texture_names) {
    const auto texture = std::find_if(sorted.begin(), sorted.end(),
                                      [&](const NamedFile* entry) { return entry->name == name; });
    if (texture != sorted.end()) return EmoteModel{.geometry = *geometry, .texture = *texture};
  }
  return std::nullopt;
}

// Flags are written under their snake names whichever spelling was read, and the rules member is
// left out when there are none.
std::string emote_manifest_text(std::string_view id, const LegacyEmoteRules& rules,
                                std::string_view main) {
  JsonNode manifest = legacy_manifest("emote", id);
  if (!rules.empty()) {
    JsonNode& flags = manifest.add("rules", JsonNode::object());
    for (const auto& [name, value] : rules) flags.add(name, JsonNode::boolean(value));
  }
  manifest.add("main", JsonNode::string(main));
  return json_node_text(manifest, JsonLayout::pretty);
}

}  // namespace

// The manifest comes first in the output, followed by the animation file and then, if found, the
// geometry and texture. The files are copied into the result under their own names, and the
// manifest names the main animation.
std::optional<LegacyConversion> convert_legacy_emote(std::span<const NamedFile* const> sorted) {
  const std::optional<AnimationFile> animation = find_animation_file(sorted);
  if (!animation) return std::nullopt;
  const std::string& animation_name = animation->file->name;
  const LegacyEmoteRules rules =
      find_rules(sorted, animation_stem(animation_name), animation->main);
  const std::optional<std::string> folder = emote_folder(animation_name);
  std::optional<EmoteModel> model;
  // A model is looked for just when the animation sits in a folder of its own name, since that
  // name is the key to both model files.
  if (folder) model = find_model(sorted, *folder);
  const std::string id =
      legacy_emote_id(folder ? std::string_view(*folder) : animation_stem_name(animation_name));

  LegacyConversion conversion;
  conversion.files.push_back(
      text_file(kManifestFileName, emote_manifest_text(id, rules, animation->main)));
  conversion.files.push_back(*animation->file);
  if (model) {
    conversion.files.push_back(*model->geometry);
    conversion.files.push_back(*model->texture);
    // These names are set together or not at all, matching the two files added above.
    conversion.geometry_file = model->geometry->name;
    conversion.texture_file = model->texture->name;
  }
  return conversion;
}

}  // namespace brisklume
