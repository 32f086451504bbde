/*
 * Decides, slot by slot, whether anything is drawn and with which channel values. A slot is first
 * mapped to a layer, then passes width, group and visibility gates; the first refusal ends the
 * choice with no result. Slot and layer numbers are different things here: disabled bits and group
 * lists go by slot, while breakpoints and channel words go by layer. The painted frame is worked
 * out separately, from the same slot map and channel lookup. Nothing is kept between calls.
 */
#include "nameplate/raster/slot_choice.hpp"

#include <algorithm>
#include <vector>

#include "nameplate/motion/plate_state.hpp"
#include "nameplate/place/layer_frames.hpp"

namespace brisklume {

// An entry without a max has no upper bound. Because max is exclusive, ranges 0 to 80 and 80 up
// share no width: 80 fits only the second.
bool width_allowed(std::span<const WidthBreakpoint> breakpoints, std::int64_t width) {
  if (breakpoints.empty()) return true;
  return std::any_of(breakpoints.begin(), breakpoints.end(), [width](const WidthBreakpoint& b) {
    return width >= b.min && (!b.max || width < *b.max);
  });
}

std::optional<std::size_t> slot_layer(const NameplateBundle& bundle,
                                      const NameplateVariant& variant, std::size_t slot) {
  std::size_t layer = slot;
  // A slot past the end of the variant's list is not hidden; it shows the layer with its own
  // number.
  if (slot < variant.layers.size()) {
    const VariantLayerSlot& entry = variant.layers[slot];
    if (entry.shown == 0) return std::nullopt;
    layer = entry.layer;
  }
  if (layer >= bundle.layers.size()) return std::nullopt;
  return layer;
}

bool groups_allow_slot(const NameplateBundle& bundle, std::size_t slot, std::int64_t width) {
  const std::vector<NameplateGroup>& groups = bundle.groups;
  const auto first = std::find_if(groups.begin(), groups.end(), [slot](const NameplateGroup& g) {
    return std::find(g.layers.begin(), g.layers.end(), slot) != g.layers.end();
  });
  // A slot that no group lists gives groups.size() here, so the loop is skipped and the slot is
  // allowed.
  std::size_t group = static_cast<std::size_t>(first - groups.begin());
  // Groups read from a bundle have no cycles; a hand-built one may, and a chain that outlasts
  // the group count can only be one, so it refuses rather than loops.
  for (std::size_t steps = 0; group < groups.size(); ++steps) {
    // Two groups that are each other's parent are checked at steps 0 and 1, then refused at step
    // 2.
    if (steps >= groups.size()) return false;
    if (!width_allowed(groups[group].breakpoints, width)) return false;
    const std::optional<std::uint8_t>& parent = groups[group].parent;
    if (!parent) break;
    group = *parent;  // past the list: the chain ends
  }
  return true;
}

LayerChannelState slot_channels(std::span<const LayerChannelState> channels, std::size_t layer) {
  if (layer >= kChannelLayers || layer >= channels.size()) return LayerChannelState{};
  return channels[layer];
}

std::optional<ChosenSlot> choose_slot(const NameplateBundle& bundle,
                                      const NameplateVariant& variant, std::int64_t name_width,
                                      std::span<const LayerChannelState> channels,
                                      std::uint32_t disabled, std::size_t slot) {
  // Shifting a 32-bit word by 32 or more is undefined, so slots from 32 up skip the test and
  // cannot be disabled.
  if (slot < 32 && ((disabled >> slot) & 1U) != 0) return std::nullopt;
  const std::optional<std::size_t> layer = slot_layer(bundle, variant, slot);
  if (!layer) return std::nullopt;
  if (!width_allowed(bundle.layers[*layer].breakpoints, name_width)) return std::nullopt;
  if (!groups_allow_slot(bundle, slot, name_width)) return std::nullopt;
  const LayerChannelState word = slot_channels(channels, *layer);
  if (!word.visible()) return std::nullopt;
  return ChosenSlot{*layer, word};
}

std::uint16_t reference_frame(const NameplateBundle& bundle, const NameplateVariant& variant,
                              std::span<const LayerChannelState> channels, std::size_t layer,
                              std::uint16_t frame) {
  if (layer >= bundle.layers.size()) return frame;
  const LayerMask& mask = bundle.layers[layer].mask;
  if (mask.mode > 1) return frame;
  const std::uint64_t cycle = layer_cycle_frames(bundle, mask.mode, mask.index);
  // Leaving here on a cycle of 0 also keeps the modulo below from dividing by zero.
  if (cycle < 2) return frame;
  const std::optional<std::size_t> target = slot_layer(bundle, variant, mask.index);
  // The mask names a slot, so it goes through the variant's map as well; a hidden target counts as
  // frame 0.
  const std::uint64_t target_frame = target ? slot_channels(channels, *target).frame() : 0;
  // frame < 2^16 and cycle < 2^32: the 64-bit sum cannot wrap, so one cap at the end gives what
  // saturating each step would.
  const std::uint64_t combined = std::uint64_t{frame} * cycle + target_frame % cycle;
  return static_cast<std::uint16_t>(std::min<std::uint64_t>(combined, 65535));
}

}  // namespace brisklume
