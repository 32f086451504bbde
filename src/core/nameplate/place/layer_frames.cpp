/*
 * Counts animation frames from the sheets in a bundle. layer_frame_count picks the rule by the
 * layer's content, and layer_cycle_frames applies it to a mask's target and to the layers variants
 * show in that place, keeping the largest. Sums and maxima are taken in 64 bits and narrowed once
 * at the end.
 */
#include "nameplate/place/layer_frames.hpp"

#include <algorithm>
#include <limits>
#include <variant>

#include "nameplate/format/nameplate_layer.hpp"

namespace brisklume {
namespace {

// An index past the sprites counts as 0 frames, so a dangling reference adds nothing to a sum or
// maximum.
std::uint64_t layer_sheet_frames(const NameplateBundle& bundle, std::uint16_t sprite) {
  if (sprite >= bundle.sprites.size()) return 0;
  return bundle.sprites[sprite].frames.size();
}

std::uint64_t sprite_layer_frames(const NameplateBundle& bundle, const NameplateLayer& layer,
                                  const SpriteLayer& sprite) {
  std::uint64_t most = 0;
  bool any = false;
  for (const WidthBreakpoint& breakpoint : layer.breakpoints) {
    if (!breakpoint.sprite) continue;
    most = std::max(most, layer_sheet_frames(bundle, *breakpoint.sprite));
    any = true;
  }
  // The layer's own sprite counts beside breakpoint sprites, and alone without them.
  const std::uint64_t own = layer_sheet_frames(bundle, sprite.sprite);
  return any ? std::max(most, own) : own;
}

// An emitter without sprites still has one frame; with sheets of 4 and 6 frames it has 10.
std::uint64_t emitter_layer_frames(const NameplateBundle& bundle, const EmitterLayer& emitter) {
  if (emitter.sprites.empty()) return 1;
  std::uint64_t sum = 0;
  for (const std::uint16_t sprite : emitter.sprites) sum += layer_sheet_frames(bundle, sprite);
  return sum;
}

}  // namespace

std::uint32_t layer_frame_count(const NameplateBundle& bundle, std::size_t layer) {
  if (layer >= bundle.layers.size()) return 0;
  const NameplateLayer& record = bundle.layers[layer];
  std::uint64_t frames = 0;
  if (const auto* sprite = std::get_if<SpriteLayer>(&record.content)) {
    frames = sprite_layer_frames(bundle, record, *sprite);
  } else if (const auto* emitter = std::get_if<EmitterLayer>(&record.content)) {
    frames = emitter_layer_frames(bundle, *emitter);
  } else {
    // Returns ahead of the clamp below, which would otherwise raise the 0 of the remaining
    // contents to 1.
    return std::holds_alternative<BodyLayer>(record.content) ? 1 : 0;
  }
  // Lifts a sprite or emitter whose sheets are all missing or empty from 0 to 1, and caps a sum
  // too large for 32 bits.
  frames = std::clamp<std::uint64_t>(frames, 1, std::numeric_limits<std::uint32_t>::max());
  return static_cast<std::uint32_t>(frames);
}

std::uint32_t layer_cycle_frames(const NameplateBundle& bundle, std::uint8_t kind,
                                 std::size_t target) {
  if (kind == 1 || kind == 2 || kind == kNoMask) return 1;
  std::uint32_t most = layer_frame_count(bundle, target);
  for (const NameplateVariant& variant : bundle.variants) {
    // A variant's list may be shorter than the target index, and a hidden layer does not lengthen
    // the cycle.
    if (target < variant.layers.size() && variant.layers[target].shown) {
      most = std::max(most, layer_frame_count(bundle, variant.layers[target].layer));
    }
  }
  // A target past the layers or without frames gives 0, which becomes 1 here so that the cycle is
  // never empty.
  return std::max<std::uint32_t>(most, 1);
}

}  // namespace brisklume
