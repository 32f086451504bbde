#pragma once
// The manifest's "reactions": each ties a trigger ("on" equip or appear, or a switch signal of
// the owner that starts, stops or holds) to responses (play an animation, switch the colorway,
// fire a named effect, change the animation speed while the signal holds). Runs after the
// animations, palettes and effects, so every response resolves to an index:
//
//   const ReactionTargets targets{.animation_names = names, .palette = bundle.palette,
//                                 .named_effects = bundle.effects.named};
//   bundle.reactions = read_reactions(section_report, manifest_object, targets);
//
// A reaction with a malformed member is dropped with an error that is always recorded. Refused
// triggers, responses naming nothing and the other judgement calls are errors recorded only when
// the report keeps all issues: without it such a reaction is dropped, or loses the response,
// silently. Only the first kMaxReactions elements are read.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "asset/cosmetic_reaction.hpp"
#include "effects/read/effect_set.hpp"
#include "issues/issue_report.hpp"
#include "json/json_value.hpp"
#include "palette/palette_set.hpp"

namespace brisklume {

struct BundleLoad;

inline constexpr std::size_t kMaxReactions = 32;

// What a reaction's responses may name.
struct ReactionTargets {
  std::span<const std::string> animation_names;  // the bundle's animations, in order
  const PaletteSet& palette;
  std::span<const NamedEffect> named_effects;
};

std::vector<CosmeticReaction> read_reactions(IssueReport& report, JsonValue manifest,
                                             const ReactionTargets& targets);

// manifest.json#reactions.INDEX, then "." and the key unless it is empty.
std::string reaction_location(std::size_t index, std::string_view key);

// The first named effect called `name`, when its position fits 16 bits.
std::optional<std::uint16_t> find_named_effect_index(std::span<const NamedEffect> named,
                                                     std::string_view name);

void load_reactions_section(BundleLoad& load);

}  // namespace brisklume
