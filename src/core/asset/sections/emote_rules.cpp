/*
 * Reads an emote's rules, requirement, fallback and main clip from the manifest, and works out for
 * every bundle kind which clips may play. Clips are given by name in the manifest and kept as
 * positions in the animation list. load_emote_rules stores the settings of an emote first, then
 * passes the bundle's state to playable_clip_set. That second step relies on animations,
 * controllers, roles and effect moments being loaded already.
 */
#include "asset/sections/emote_rules.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "asset/bundle_load.hpp"
#include "asset/clip_lookup.hpp"
#include "container/bundle_names.hpp"
#include "controller/controller_set.hpp"
#include "issues/issue_location.hpp"
#include "json/json_members.hpp"

namespace brisklume {
namespace {

constexpr std::string_view kEmoteRoleQuery = "emote_role";
constexpr std::string_view kEmoteFallbackQuery = "emote_fallback";

struct RuleFlag {
  std::string_view snake_key;
  std::string_view camel_key;
  // The member that read_rules writes through, so a new rule needs a row in kRuleFlags but no
  // branch of its own.
  bool EmoteRules::*flag;
};

constexpr std::array<RuleFlag, 8> kRuleFlags = {{
    {"allow_walking", "allowWalking", &EmoteRules::allow_walking},
    {"allow_sprinting", "allowSprinting", &EmoteRules::allow_sprinting},
    {"allow_crouching", "allowCrouching", &EmoteRules::allow_crouching},
    {"allow_falling", "allowFalling", &EmoteRules::allow_falling},
    {"allow_elytra_flying", "allowElytraFlying", &EmoteRules::allow_elytra_flying},
    {"allow_swimming", "allowSwimming", &EmoteRules::allow_swimming},
    {"allow_vanilla_pose", "allowVanillaPose", &EmoteRules::allow_vanilla_pose},
    {"absolute_head", "absoluteHead", &EmoteRules::absolute_head},
}};

Issue invalid_at(std::string_view pointer) {
  return new_issue(IssueCode::emote_rules_invalid, Severity::error,
                   path_text({std::string(kManifestFileName), std::string(pointer)}));
}

// Flags that the manifest leaves out, or gives with a value that is not a boolean, keep the
// default of EmoteRules. One bad flag does not stop the others from being read.
EmoteRules read_rules(JsonValue manifest, IssueReport& report) {
  EmoteRules rules;
  const std::optional<JsonValue> object = manifest.find("rules");
  if (!object) return rules;
  if (!object->is_object()) {
    push_issue(report, invalid_at("rules"));
    return rules;
  }
  // Both spellings of a rule count as known keys. Row i fills places 2i and 2i + 1, so row 1 puts
  // allow_sprinting at 2 and allowSprinting at 3.
  std::array<std::string_view, 2 * kRuleFlags.size()> keys{};
  for (std::size_t i = 0; i < kRuleFlags.size(); ++i) {
    keys[2 * i] = kRuleFlags[i].snake_key;
    keys[2 * i + 1] = kRuleFlags[i].camel_key;
  }
  check_unknown_keys(report, kManifestFileName, "rules", *object, keys);
  for (const RuleFlag& rule : kRuleFlags) {
    // The snake-case key wins when both are given.
    std::string_view key = rule.snake_key;
    std::optional<JsonValue> value = object->find(key);
    // The camel-case key is tried only when the snake-case one is absent. A snake-case key with a
    // wrong type is reported and does not fall through to the other spelling. `key` follows the
    // spelling found, so the issue points at what the manifest really holds.
    if (!value) {
      key = rule.camel_key;
      value = object->find(key);
    }
    if (!value) continue;
    if (const std::optional<bool> flag = value->bool_value()) {
      rules.*rule.flag = *flag;
    } else {
      push_issue(report, invalid_at("rules." + std::string(key)));
    }
  }
  return rules;
}

// The position of the matching word is cast to the enum, so kEmoteRequirementWords has to stay in
// the order of EmoteRequirement. A missing key gives floor without an issue; a value that is not a
// string skips the loop and, like an unknown word, gives floor with one.
EmoteRequirement read_requirement(JsonValue manifest, IssueReport& report) {
  const std::optional<JsonValue> value = manifest.find("requirement");
  if (!value) return EmoteRequirement::floor;
  const std::optional<std::string_view> text = value->string_value();
  for (std::size_t i = 0; text && i < kEmoteRequirementWords.size(); ++i) {
    if (kEmoteRequirementWords[i] == *text) return static_cast<EmoteRequirement>(i);
  }
  push_issue(report, invalid_at("requirement"));
  return EmoteRequirement::floor;
}

// A clip given by name; an error at `key` (with the given text when it is one) when it names none.
std::optional<std::size_t> read_clip(JsonValue manifest, std::string_view key,
                                     std::span<const std::string> clip_names, bool storable_only,
                                     IssueReport& report) {
  const std::optional<JsonValue> value = manifest.find(key);
  if (!value) return std::nullopt;
  const std::optional<std::string_view> name = value->string_value();
  if (!name) {
    push_issue(report, invalid_at(key));
    return std::nullopt;
  }
  const ClipMatch match = find_animation_by_name(clip_names, *name);
  // With storable_only a match must also be storable, which the fallback asks for. read_main
  // accepts any match here and passes the index through storable() itself.
  if (match.found && (match.storable() || !storable_only)) return match.index;
  push_issue(report, with_name_detail(invalid_at(key), "animation", *name));
  return std::nullopt;
}

// The main clip when the manifest names none: the first clip that is not the fallback, or the
// only clip even when it is the fallback.
std::optional<std::size_t> default_main(std::size_t clips, std::optional<std::uint16_t> fallback) {
  // With three clips, a fallback at 0 gives clip 1, while a fallback at 2 or none at all gives
  // clip 0.
  if (clips == 0) return std::nullopt;
  if (clips == 1 || !fallback) return 0;
  return *fallback == 0 ? 1 : 0;
}

// The limit is tested before the cast to 16 bits, so an index at or above kClipIndexLimit becomes
// "no clip" rather than a narrowed number.
std::optional<std::uint16_t> storable(std::optional<std::size_t> index) {
  if (!index || *index >= kClipIndexLimit) return std::nullopt;
  return static_cast<std::uint16_t>(*index);
}

std::optional<std::uint16_t> read_main(JsonValue manifest, std::span<const std::string> clip_names,
                                       std::optional<std::uint16_t> fallback, IssueReport& report) {
  const std::size_t clips = clip_names.size();
  const std::optional<std::size_t> fallback_main = default_main(clips, fallback);
  if (!manifest.find("main")) {
    // The fallback is no candidate for the main clip. Two clips of which one is the fallback leave
    // one candidate and nothing to report; three clips with a fallback leave two, so the choice is
    // ambiguous and a keep-all parse reports it along with the clip picked. A fallback is a
    // position in clip_names, so the subtraction cannot go below zero.
    const std::size_t candidates = clips - (fallback ? 1 : 0);
    if (fallback_main && candidates >= 2 && report.keep_all()) {
      Issue issue =
          with_value_detail(new_issue(IssueCode::emote_main_unnamed, Severity::error,
                                      path_text({std::string(kManifestFileName), "main"})),
                            "clips", static_cast<double>(clips));
      push_issue(report,
                 with_name_detail(std::move(issue), "animation", clip_names[*fallback_main]));
    }
    return storable(fallback_main);
  }
  const std::optional<std::size_t> named = read_clip(manifest, "main", clip_names, false, report);
  // read_clip has already reported the unusable name; the default choice takes its place.
  if (!named) return storable(fallback_main);
  // Naming the fallback as the main clip is allowed, but a validating parse points it out.
  if (fallback && clips >= 2 && *named == *fallback && report.keep_all()) {
    push_issue(report, with_name_detail(invalid_at("main"), "animation", clip_names[*named]));
  }
  return storable(named);
}

void sort_without_repeats(std::vector<std::uint64_t>& clips) {
  // std::unique drops only equal neighbours, so the sort has to come first.
  std::sort(clips.begin(), clips.end());
  clips.erase(std::unique(clips.begin(), clips.end()), clips.end());
}

// Whether a selected controller, or an animation one of its states plays, reads `query`.
bool controllers_read_query(const BundleLoad& load, std::string_view query) {
  // The states are searched by id, so a query name that the bundle's table does not hold counts as
  // not read.
  const std::optional<std::uint16_t> id = load.bundle.molang.find(MolangNameTable::kQueries, query);
  if (!id) return false;
  return std::any_of(load.controllers.controllers.begin(), load.controllers.controllers.end(),
                     [&](const ControllerDef& controller) {
                       return states_use_query(controller.states, *id, load.bundle.animations);
                     });
}

}  // namespace

EmoteSettings read_emote_settings(JsonValue manifest, std::span<const std::string> clip_names,
                                  IssueReport& report) {
  EmoteSettings settings;
  settings.rules = read_rules(manifest, report);
  settings.requirement = read_requirement(manifest, report);
  // The fallback has to be read before the main clip: read_main needs it to choose a default and
  // to notice a main clip that repeats it.
  settings.fallback = storable(read_clip(manifest, "fallback", clip_names, true, report));
  settings.main = read_main(manifest, clip_names, settings.fallback, report);
  return settings;
}

// `clips` is taken by value, so the caller's own list is left as it was unless the result is
// assigned back to it.
std::vector<std::uint64_t> collect_role_clips(std::vector<std::uint64_t> clips,
                                              std::span<const RoleEntry> roles) {
  for (const RoleEntry& role : roles) clips.push_back(role.animation);
  sort_without_repeats(clips);
  return clips;
}

// The first case that fits returns: an effect bundle with moments, then a bundle with controllers,
// then everything else. The clips come out ascending and without repeats, except in the first
// case, where they follow the moments and may repeat.
PlayableClipSet playable_clip_set(const PlayableClipSources& sources) {
  PlayableClipSet set;
  // An effect bundle without moments goes on to the cases below like any other kind.
  if (sources.kind == BundleKind::effect && !sources.moments.empty()) {
    for (const EffectMoment& moment : sources.moments) {
      if (moment.has_clip != 0) set.clips.push_back(moment.clip);
    }
    return set;
  }
  if (sources.has_controllers) {
    set.use_controllers = true;
    if (sources.kind == BundleKind::pet) set.clips = collect_role_clips({}, sources.roles);
    if (sources.kind == BundleKind::emote) {
      // Role clips are listed only when no controller reads the role query, and the fallback only
      // when no controller reads its query and there are at least two clips.
      if (!sources.reads_emote_role) set.clips = collect_role_clips({}, sources.roles);
      if (sources.fallback && sources.clip_count >= 2 && !sources.reads_emote_fallback) {
        set.clips.push_back(*sources.fallback);
      }
      // With roles on clips 3 and 1 and a fallback at 2, neither query being read, the list is 1,
      // 3, 2 at this point and becomes 1, 2, 3.
      if (set.clips.size() >= 2) sort_without_repeats(set.clips);
    }
    return set;
  }
  // The first clip is assumed to play even when an emote names another main clip: main 2 and
  // fallback 1 without roles give 0, 1, 2.
  if (sources.clip_count >= 1) set.clips.push_back(0);
  if (sources.kind == BundleKind::pet) set.clips = collect_role_clips(set.clips, sources.roles);
  if (sources.kind == BundleKind::emote) {
    for (const RoleEntry& role : sources.roles) set.clips.push_back(role.animation);
    if (sources.main) set.clips.push_back(*sources.main);
    if (sources.fallback) set.clips.push_back(*sources.fallback);
    sort_without_repeats(set.clips);
  }
  return set;
}

void load_emote_rules(BundleLoad& load) {
  if (load.bundle.kind == BundleKind::emote) {
    const std::vector<std::string> names = load.animation_names();
    EmoteSettings settings = read_emote_settings(load.manifest(), names, load.sections);
    load.bundle.rules = settings.rules;
    load.bundle.requirement = settings.requirement;
    load.bundle.fallback = settings.fallback;
    load.bundle.main = settings.main;
  }
  const bool has_controllers = !load.controllers.controllers.empty();
  // The settings have to be in the bundle by now, since main and fallback are taken from there.
  // The spans point into the bundle and are used only during this call. The controller states are
  // searched for the two queries only when there are controllers.
  load.playable_clips = playable_clip_set({
      .kind = load.bundle.kind,
      .clip_count = load.bundle.animations.size(),
      .roles = load.bundle.roles,
      .moments = load.bundle.effects.moments,
      .has_controllers = has_controllers,
      .reads_emote_role = has_controllers && controllers_read_query(load, kEmoteRoleQuery),
      .reads_emote_fallback = has_controllers && controllers_read_query(load, kEmoteFallbackQuery),
      .main = load.bundle.main,
      .fallback = load.bundle.fallback,
  });
}

}  // namespace brisklume
