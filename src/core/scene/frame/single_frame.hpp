#pragma once
// The frame of the host's own player, one call per drawn game frame: the host's game parts and
// query values go into the scene, the clock moves on, the frame update runs for the host wearer,
// the skin mesh is brought up to date, and the bone transforms and sheet offsets the host draws
// the skin with are written into scene.skin.
//
//   const std::uint32_t bones = single_frame(scene, time, part_floats, query_values, space);
//   draw(scene.skin);   // transforms: 12 floats per bone; offsets: one per run
//
// Short input is no error: parts without a whole 12-float group are marked absent, query slots
// beyond the values keep their last value, and extra floats and values are ignored. A steady
// frame allocates nothing.
#include <cstdint>
#include <span>

#include "scene/rig/affine.hpp"
#include "scene/scene.hpp"

namespace brisklume {

// The output space that turns model pixels into blocks: scaled by 1/16, y and z flipped and
// lifted by 1.5 blocks, so that the host draws at its player's origin.
inline constexpr std::uint32_t kBlockOutputSpace = 1;
inline constexpr Affine kBlockOutputTransform{0.0625f, 0,    0, 0, 0,        -0.0625f,
                                              0,       1.5f, 0, 0, -0.0625f, 0};

// kBlockOutputTransform for kBlockOutputSpace, the identity (model pixels) for any other value.
Affine output_transform(std::uint32_t space);

// Part i takes 12-float group i: rest pivot (3), position (3), rotation in radians (3), scale
// (3), in the host's part frame. A part without a whole group is marked absent and keeps its
// transform, pivot and last input.
void set_game_parts(Scene& scene, std::span<const float> floats);

// Value i goes to registered host query slot i while both last; slots beyond the values keep
// theirs.
void set_query_values(Scene& scene, std::span<const float> values);

// Fills `bones` with output·matrix for every bone matrix of every visible installed slot, in
// slot and bone order, while whole 12-float blocks fit; and `offsets` with the sheet offset of
// each skin run that fits: the fraction of the texture height at which the run's slot's current
// sheet frame starts (0 for a slot that is gone, and whenever the scene is still).
void write_bone_output(const Scene& scene, const Affine& output, std::span<float> bones,
                       std::span<float> offsets);

// The whole frame of the host's own player; returns the skin bone count. scene.skin.transforms
// then holds 12 floats per skin bone and scene.skin.offsets one per run. A fault while writing
// leaves both empty; the next frame sizes them again.
std::uint32_t single_frame(Scene& scene, double time, std::span<const float> part_floats,
                           std::span<const float> query_values, std::uint32_t space);

}  // namespace brisklume
