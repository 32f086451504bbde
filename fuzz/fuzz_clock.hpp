#pragma once
// The frame clock of the scene fuzz targets: each frame moves it on by a fuzzed step, sometimes
// by any float (no number, infinities), sometimes back by five seconds, and the scene's clock step
// opens the frame with it. A step that leaves it not finite is dropped.
//
//   double clock = 0.0;
//   step_fuzz_clock(scene, in, kind, clock);   // kind: the frame's first byte
#include <cmath>
#include <cstdint>

#include "fuzz_bytes.hpp"
#include "scene/frame/frame_clock.hpp"
#include "scene/scene.hpp"

namespace brisklume::fuzzing {

inline void step_fuzz_clock(Scene& scene, FuzzBytes& in, std::uint8_t kind, double& clock) {
  const float step = in.small_float();
  clock += kind >= 250 ? static_cast<double>(in.any_float()) : std::fabs(step) / 4.0;
  if (kind == 249) clock -= 5.0;  // the clock goes back
  advance_clock(scene, clock);
  clock = scene.clock;
}

}  // namespace brisklume::fuzzing
