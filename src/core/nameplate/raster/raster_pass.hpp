#pragma once
// The middle stage of the CPU raster: one animated frame of one nameplate becomes the ordered
// runs the compositor draws. Slots are walked in order through the slot choice; each layer
// gives one run (a body, a single sprite), one per walker, repeat copy or particle, a mirrored
// twin, or one or two material passes; masks are set last.
//
//   RasterPassContext context{.bundle = bundle, .variant = variant, .layout = layout, ...};
//   raster_plate_pass(runs, context, paint, expression, textures);
//   composite_runs(canvas, runs);   // the compositor
//
// Painting and expressions are the caller's callbacks. One paint call serves every repeat copy
// and a mirrored twin. Nothing is kept between calls; the runs share what they draw.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/format/nameplate_variant.hpp"
#include "nameplate/material/cpu/texture_lookup.hpp"
#include "nameplate/motion/particles.hpp"
#include "nameplate/motion/plate_state.hpp"
#include "nameplate/motion/speed_window.hpp"
#include "nameplate/place/body_rects.hpp"
#include "nameplate/place/plate_layout.hpp"
#include "nameplate/raster/draw_run.hpp"

namespace brisklume {

struct RasterPassContext {
  std::span<const ParticleWord> particles{};  // of every emitter layer, alive this frame
  std::span<const PathSpeedState> path_speeds{};
  std::uint64_t wearer = 0;
  std::uint32_t frame = 0;  // since the start of the animation
  std::uint32_t phase = 0;  // the wearer's offset in frames
  std::uint32_t cycle = 0;
  std::uint16_t loop_frame = 0;  // (frame + phase) mod the loop length
  const NameplateBundle& bundle;
  const NameplateVariant& variant;
  const PlateLayout& layout;
  const BodyRects& body_rects;
  const WearerNameplateState& plate_state;
  std::uint32_t disabled = 0;  // bit i: slot i is not drawn
  bool display = false;        // read by the compositor only
  bool animate_walkers = false;
};

// (bundle, layer capped at 255, frame, layout, body rectangles) to the layer's painted image.
using RasterPaint = std::function<PaintedLayer(const NameplateBundle&, std::uint8_t, std::uint16_t,
                                               const PlateLayout&, const BodyRects&)>;
// (expression index, frame number) to its value; the caller turns a non-finite result into 0.
using RasterExpression = std::function<double(std::uint32_t, std::int32_t)>;

// Replaces `out` with the runs of this frame.
void raster_plate_pass(std::vector<DrawRun>& out, const RasterPassContext& context,
                       const RasterPaint& paint, const RasterExpression& expression,
                       const TextureLookup& textures);

}  // namespace brisklume
