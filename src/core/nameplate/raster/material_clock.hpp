#pragma once
// The clock of one material pass: the frame number its expressions see and the step number its
// uniforms carry. A looping material counts within the loop, a free-running one from the start
// of the animation; a mirrored twin runs `delay` layer steps behind.
//
//   const MaterialClock clock = material_pass_clock(frame + phase, loop_frame, delay, layer.step,
//                                                   bundle.loop_frames, material.drift);
//
// Taken in 64 bits with saturation; a value that does not fit a signed 32-bit integer is 0.
#include <cstdint>

namespace brisklume {

struct MaterialClock {
  std::int32_t frame_no = 0;
  std::int32_t step_no = 0;
  std::int32_t steps_per_loop = 1;
  std::int32_t step = 1;
  bool operator==(const MaterialClock&) const = default;
};

MaterialClock material_pass_clock(std::int64_t running_frame, std::uint16_t loop_frame,
                                  std::uint16_t delay, std::uint16_t layer_step,
                                  std::uint16_t loop_frames, bool free_running);

}  // namespace brisklume
