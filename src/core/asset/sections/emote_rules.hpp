#pragma once
// How an emote may be performed: the movements it allows ("rules"), where it may be performed
// ("requirement"), its main clip and the clip that stands in for it ("fallback"):
//
//   "rules": {"allow_walking": true, "absoluteHead": false},
//   "requirement": "ledge", "fallback": "sit", "main": "wave"
//
// and, for every kind of bundle, the clips whose effects must be assumed to play. Problems are
// emote_rules_invalid errors at manifest.json#<key>; each leaves its field at the default.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "asset/cosmetic_bundle.hpp"
#include "effects/read/effect_set.hpp"
#include "issues/issue_report.hpp"
#include "json/json_value.hpp"

namespace brisklume {

struct BundleLoad;

struct EmoteSettings {
  EmoteRules rules;
  EmoteRequirement requirement = EmoteRequirement::floor;
  std::optional<std::uint16_t> fallback{};
  std::optional<std::uint16_t> main{};
};

// The four keys of an emote manifest; `clip_names` are the bundle's animation names in order.
EmoteSettings read_emote_settings(JsonValue manifest, std::span<const std::string> clip_names,
                                  IssueReport& report);

// The clips an effect estimate must assume can play, and whether the bundle's controllers decide
// what plays (then their states are walked as well).
struct PlayableClipSet {
  std::vector<std::uint64_t> clips{};
  bool use_controllers = false;

  friend bool operator==(const PlayableClipSet&, const PlayableClipSet&) = default;
};

// What the playable clips are built from. A query counts as read when the selected controllers
// read it.
struct PlayableClipSources {
  BundleKind kind = BundleKind::item;
  std::size_t clip_count = 0;
  std::span<const RoleEntry> roles{};
  std::span<const EffectMoment> moments{};
  bool has_controllers = false;
  bool reads_emote_role = false;
  bool reads_emote_fallback = false;
  std::optional<std::uint16_t> main{};
  std::optional<std::uint16_t> fallback{};
};

PlayableClipSet playable_clip_set(const PlayableClipSources& sources);

// `clips` with every role's clip appended, sorted ascending without repeats.
std::vector<std::uint64_t> collect_role_clips(std::vector<std::uint64_t> clips,
                                              std::span<const RoleEntry> roles);

// The emote's rules, requirement, fallback and main clip, and every bundle's playable clips.
void load_emote_rules(BundleLoad& load);

}  // namespace brisklume
