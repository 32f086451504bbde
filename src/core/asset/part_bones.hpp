#pragma once
// Which model bones an asset's animations drive, as the channel entries of a wearer's row: every
// animated channel of a bound bone gets one three-float entry, numbered
// 3 * (base + bone) + channel (0 rotation, 1 position, 2 scale).
//
//   const std::vector<AnimationBoneMapping> mapping = map_animation_bones(animations, bones);
//   const BoneMappingSource sources[] = {{mapping, 0}};
//   const std::vector<std::uint32_t> entries = collect_part_bones(animations, sources);
//
// An emote maps its animations twice, to the player model and to its own bones hung on it, the
// second source based past the player's bones.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "animation/animation.hpp"
#include "model/geometry_model.hpp"

namespace brisklume {

// Per animation, the model bone each of its bone channels drives (none when unbound).
using AnimationBoneMapping = std::vector<std::optional<std::uint32_t>>;

// Every animation's bone channels bound to `bones` (exact names, then rig names).
std::vector<AnimationBoneMapping> map_animation_bones(std::span<const Animation> animations,
                                                      std::span<const ModelBone> bones);

// One model the animations drive: their bone mappings and the model's first bone in the row's
// channel numbering.
struct BoneMappingSource {
  std::span<const AnimationBoneMapping> mappings = {};
  std::uint64_t base = 0;
};

// The channel entries a row needs: 3 * (base + bone) + channel for every non-empty channel of a
// mapped bone, over all sources; ascending, distinct. A source with fewer mappings than
// animations covers only the animations it has mappings for.
std::vector<std::uint32_t> collect_part_bones(std::span<const Animation> animations,
                                              std::span<const BoneMappingSource> sources);

}  // namespace brisklume
