#pragma once
// The colours that can ever appear behind the name text and behind the badge of a plate: every
// animation the plate can play is sampled (at most about kBackdropSampleFrames frames in all),
// and every colour a drawn layer puts over the text rectangle or the badge box is collected,
// composited over grey when it is translucent. The text colour choice and its contrast mend read
// the result.
//
//   const BackdropColors colors = plate_backdrop_colors(
//       {slot.painted_layers, registry.paint_cache, registry.frame_counter, asset}, bundle,
//       variant, layout_entry, slot_tone_counts(bundle, variant));
//
// Costly: it samples and paints up to thousands of frames, so callers keep the result per layout
// entry and palette identity. Layers whose placement moves with time in ways a sample cannot
// stand for (emitters, path and repeat sprites) are left out.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/motion/channels.hpp"
#include "nameplate/motion/slot_tone_counts.hpp"
#include "nameplate/paint/paint_cache.hpp"
#include "nameplate/place/layout_cache.hpp"

namespace brisklume {

// The frames sampled over all sources together, give or take the rounding of the stride.
inline constexpr std::uint64_t kBackdropSampleFrames = 2400;

// Distinct opaque colours, ascending.
struct BackdropColors {
  std::vector<std::uint32_t> text{};
  std::vector<std::uint32_t> badge{};
  bool operator==(const BackdropColors&) const = default;
};

// Where painted layers come from: a slot's map and the shared cache, as for the frame step.
struct PaintedLayerCaches {
  PaintSlotMap& slot;
  SharedPaintCache& shared;
  std::uint64_t stamp = 0;
  std::uint32_t asset = 0;
};

// The frames of every source sampled: the plate without animation and each reaction for the loop
// length, each one-shot and schedule event for its length (at least 1 each).
std::uint64_t backdrop_source_frames(const NameplateBundle& bundle);

// Every `stride`-th frame of each source is sampled: ceil(total / kBackdropSampleFrames), at
// least 1.
std::uint64_t backdrop_sample_stride(std::uint64_t total_frames);

// Calls `visit` with the active instances of every sampled frame, source by source: the plate
// without animation (the loop alone), each reaction, each one-shot, each schedule event, each
// beside the loop and started at 0.
using BackdropSampleVisit = std::function<void(std::span<const ActiveInstance>)>;
void for_each_backdrop_sample(const NameplateBundle& bundle, const BackdropSampleVisit& visit);

// `tone_counts` are the variant's: they size the tone strips and a material's tone slots.
BackdropColors plate_backdrop_colors(const PaintedLayerCaches& caches,
                                     const NameplateBundle& bundle, const NameplateVariant& variant,
                                     const LayoutCacheEntry& entry,
                                     const SlotToneCounts& tone_counts);

}  // namespace brisklume
