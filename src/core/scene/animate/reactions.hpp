#pragma once
// A cosmetic's reactions to its wearer: each rule watches one owner signal (or the one-off
// equip and appear triggers) and answers with a one-shot play, a palette, an animation ramped in
// while the signal holds, or a change of speed of the slot's played clip. This file evaluates the
// rules against the wearer's signals once per slot and frame; reaction_plays.hpp keeps the
// one-shot plays and apply_reactions.hpp turns both into the slot's pose and palette.
//
//   ReactionContext context{.play_rules = areas.one_shot_rules, ..., .now = row.relative_time};
//   ReactionFrame frame;
//   frame.finished_count = expire_reaction_plays(rules, context, animations, eval, frame.finished);
//   evaluate_reactions(frame, rules, context);
//   // frame.envelopes go to the speed warp and the controllers, the frame to apply_reactions
//
// Every state lives in the wearer's row (the reaction area: kReactionStateFloats per rule, then
// the speed-warp floats when some rule has a speed), so every wearer reacts on its own and the
// state expires with the row. Only the first kMaxReactionRules rules count; a reaction area
// too short for them disables every reaction of the slot for the frame. Nothing allocates.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "asset/cosmetic_reaction.hpp"
#include "wearer/reaction_envelopes.hpp"

namespace brisklume {

inline constexpr std::size_t kMaxReactionRules = 32;
inline constexpr std::size_t kMaxFinishedPlays = 8;
// The trigger of a rule watching the derived jump channel.
inline constexpr std::uint8_t kReactionSignalJumping = 23;
// A one-shot that only sets a palette holds it this long.
inline constexpr float kPaletteOnlyPlaySeconds = 3.0f;
// An on/off signal at or above this counts as on.
inline constexpr float kSignalOnThreshold = 0.5f;

// Where one slot's reactions keep their state for one wearer, and the wearer's frame.
struct ReactionContext {
  std::span<std::uint32_t> play_rules{};  // the one-shot table: rule index, kNoOneShot when free
  std::span<float> play_starts{};         // relative start times, as long as play_rules
  std::span<float> states{};              // the reaction area
  std::span<float> delay_cache{};         // a header entry, then one entry per rule
  double time_base = 0.0;                 // the row's base time
  std::span<const float> signals{};       // the row's signal block
  float now = 0.0f;                       // relative to the base time
  float shift = 0.0f;                     // how far the row's base time moved in this frame
  bool appear = false;                    // the row was made in this frame
  bool equip = false;                     // the wearer's equip event bit
  bool fresh = false;                     // the row is new or was reset
};

// A one-shot play that ended in this frame.
struct FinishedPlay {
  float start = 0.0f;
  std::uint32_t rule = 0;
};

// What evaluating the rules gives the rest of the frame.
struct ReactionFrame {
  ReactionEnvelopes envelopes;  // one per `while` rule with a speed
  std::uint32_t active = 0;     // bit i: `while` rule i is on
  std::uint32_t fired = 0;      // bit i: rule i triggered in this frame
  std::array<FinishedPlay, kMaxFinishedPlays> finished{};
  std::size_t finished_count = 0;
};

// The rules that count: the first kMaxReactionRules.
std::span<const CosmeticReaction> counted_reaction_rules(std::span<const CosmeticReaction> rules);

// The floats the reaction area must hold for the rules: kReactionStateFloats per counted rule,
// plus the speed-warp floats when some counted rule has a speed.
std::size_t reaction_area_floats(std::span<const CosmeticReaction> rules);

// Whether the rule starts a one-shot play when it triggers: it plays an animation or sets a
// palette.
bool starts_reaction_play(const CosmeticReaction& rule);

// The element of the signal block holding when the trigger's signal last changed; none for the
// number signals and the one-off triggers.
std::optional<std::size_t> trigger_stamp_element(std::uint8_t trigger);

// Evaluates the counted rules in order: starts the one-shots of the rules that trigger, moves
// every `while` rule's ramp, and fills the frame's envelopes and masks (the finished plays are
// left as they are). A fresh row takes the signals as they are without firing or ramping; the
// appear trigger fires on the frame the row is made.
void evaluate_reactions(ReactionFrame& frame, std::span<const CosmeticReaction> rules,
                        const ReactionContext& context);

}  // namespace brisklume
