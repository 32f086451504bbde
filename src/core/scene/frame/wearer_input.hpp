#pragma once
// One wearer's input record of a batched frame read as the frame update's input. Nothing in a
// record is an error: values out of range decode to their defaults.
//
//   const FrameInput input = decode_wearer_input(record, layout, ordinal, wearer_id);
//   frame_core(root, scene, input);     // input borrows the record: keep it alive until then
//
//   signal bits  a positive finite value truncated to 32 bits (saturating), else 0
//   motion       below 0.5 or NaN: full; else rounded to the nearest level, at most still
//   root         the record's transform, or the identity without one
//   play         a finite clip id that is not negative (-0 counts as 0), truncated, with its age
//                (0 when not finite); anything else plays nothing
//   role         a finite index from 0 to 65535, truncated; placement values that are not
//                finite become 0
//   hold         on at 0.5 and above
#include <cstdint>
#include <span>

#include "scene/frame/wearer_layouts.hpp"
#include "scene/record/frame_input.hpp"

namespace brisklume {

// `record` holds at least wearer_input_stride(layout) floats.
FrameInput decode_wearer_input(std::span<const float> record, const WearerLayout& layout,
                               std::uint64_t ordinal, std::uint64_t wearer_id);

}  // namespace brisklume
