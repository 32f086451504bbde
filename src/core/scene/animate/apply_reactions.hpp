#pragma once
// The whole reaction step of one slot for one wearer: the palette the reactions choose, the
// `while` animations and one-shot plays blended into the slot's pose, and a PlayWindow for every
// reaction animation with events that ran.
//
//   ReactionOutcome outcome;
//   apply_reactions(outcome, rules, context, eval, view, slot.poses, windows, &frame);
//   slot.palette_override = outcome.palette;
//
// A reaction animation changes only the channels it animates: it is sampled twice, once with a
// NaN weight to find those channels and once at full weight, and each bone it moves is blended
// toward that pose by the reaction's weight. The two pose lists this takes are per thread and
// grow to the largest bone count seen; a call that finds them in use (a reaction step run from
// inside another) leaves the pose alone. Nothing else allocates except the window list growing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "animation/animation.hpp"
#include "animation/animation_sampling.hpp"
#include "asset/cosmetic_reaction.hpp"
#include "asset/part_bones.hpp"
#include "molang/eval.hpp"
#include "scene/animate/play_window.hpp"
#include "scene/animate/reactions.hpp"

namespace brisklume {

// What the reactions may animate: the slot's animations and where their channels go.
struct ReactionAnimationView {
  std::span<const Animation> animations{};
  std::span<const AnimationBoneMapping> bone_maps{};  // per animation, onto the slot's poses
  std::span<std::uint32_t> failed_words{};            // the row's failed-channel bits
  std::span<const std::uint64_t> failed_bases{};      // per animation, its first bit
  bool still = false;  // the scene's motion is off: animations show their first frame
};

struct ReactionOutcome {
  std::optional<std::uint16_t> palette;
  std::uint32_t active = 0;  // bit i: `while` rule i is on
  std::uint32_t fired = 0;   // bit i: rule i triggered in this frame
};

// The two pose lists of one blend: which channels the animation animates, and its pose.
struct ReactionPoseScratch {
  std::vector<PoseAccumulator> animated;
  std::vector<PoseAccumulator> sampled;
};

// Blends animation `animation` at `time` into the poses by `weight`: runs its pre_animation
// scripts, then moves each bone it animates toward its pose. Nothing happens for an index past
// the animations or a weight not above 0. The scratch lists must hold a pose per bone to blend.
void blend_reaction_animation(std::size_t animation, float time, float weight,
                              const ReactionAnimationView& view, MolangEvalState& eval,
                              ReactionPoseScratch& scratch, std::span<PoseAccumulator> poses);

// Runs the slot's reactions into the outcome, the poses and the windows (appended to). With
// `evaluated` the rules were already evaluated and their plays expired in this frame: its masks
// and finished plays are used. Without rules, or with a reaction area too short for them, the
// outcome is empty and nothing else happens.
void apply_reactions(ReactionOutcome& outcome, std::span<const CosmeticReaction> rules,
                     const ReactionContext& context, MolangEvalState& eval,
                     const ReactionAnimationView& view, std::span<PoseAccumulator> poses,
                     std::vector<PlayWindow>& windows, const ReactionFrame* evaluated);

}  // namespace brisklume
