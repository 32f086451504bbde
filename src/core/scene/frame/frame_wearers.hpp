#pragma once
// The batched frame: the same installed cosmetics animated for many wearers in one call. The
// clock advances once; then, wearer after wearer, the wearer's game parts and query values go
// into the scene, the frame update runs with the wearer's decoded input record, and the
// wearer's output record is written in place.
//
//   const FrameWearersResult result = frame_wearers(scene, time, ids, layout, input,
//                                                   output_transform(space), out, true);
//   if (result.outcome == FrameWearersOutcome::ok) read(out);   // result.bones per record
//
// Lengths are checked before anything moves: input first (count x the input stride), then,
// after the skin is brought up to date (and in the shaped form the locators resolved), the
// output (count x the output stride). Floats beyond the records are left untouched. After the
// call the scene's game parts and query slots hold the last wearer's values. A steady frame
// allocates nothing.
//
// The shaped record adds, per wearer: one transform per registered locator (zeros for one that
// names nothing drawn), the colorway (the palette override of the first slot that has one this
// frame, else -1), one part delta per game part of the layout and the emote's play value. With
// the actor rig (2) its bones and locators are placed by the wearer's root.
#include <cstdint>
#include <span>

#include "scene/frame/wearer_layouts.hpp"
#include "scene/rig/affine.hpp"
#include "scene/scene.hpp"

namespace brisklume {

enum class FrameWearersOutcome : std::uint8_t { ok, input_too_short, output_too_short };

struct FrameWearersResult {
  FrameWearersOutcome outcome = FrameWearersOutcome::ok;
  std::uint32_t bones = 0;  // the skin bone count, when ok
  // When too short: the floats the buffer holds and those the records need.
  std::uint64_t held = 0;
  std::uint64_t needed = 0;
};

// The plain frame ignores the layout's variables and flags: its records are the game parts,
// the queries, the owner block, then bones and sheet offsets.
FrameWearersResult frame_wearers(Scene& scene, double time,
                                 std::span<const std::uint64_t> wearer_ids,
                                 const WearerLayout& layout, std::span<const float> input,
                                 const Affine& output, std::span<float> out, bool shaped);

}  // namespace brisklume
