#pragma once
// Which layer a slot draws in a frame, and with which channel values; and the frame a layer
// paints when its mask or clip cycles with another layer. The raster pass, the frame step's
// layer pass and the backdrop colours all walk the slots through these same rules.
//
//   for (std::size_t slot = 0; slot < bundle.layers.size(); ++slot) {
//     const std::optional<ChosenSlot> chosen =
//         choose_slot(bundle, variant, layout.name_width, state.layers, disabled, slot);
//     if (!chosen) continue;
//     const std::uint16_t frame = reference_frame(bundle, variant, state.layers, chosen->layer,
//                                                 chosen->channels.frame());
//   }
//
// Channel words are read for layer indices below 32 (and below the span's size); every other
// layer takes the reset word: no offset, frame 0, opaque and visible.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/format/nameplate_variant.hpp"
#include "nameplate/format/width_breakpoints.hpp"
#include "nameplate/motion/layer_channel_state.hpp"

namespace brisklume {

// A slot the pass draws: the layer it shows and that layer's channel values.
struct ChosenSlot {
  std::size_t layer = 0;
  LayerChannelState channels{};
  bool operator==(const ChosenSlot&) const = default;
};

// True when the list is empty or one entry holds `width` (min <= width < max).
bool width_allowed(std::span<const WidthBreakpoint> breakpoints, std::int64_t width);

// The layer slot `slot` shows under the variant's slot map; none when the map hides it or the
// layer is not below the bundle's layer count.
std::optional<std::size_t> slot_layer(const NameplateBundle& bundle,
                                      const NameplateVariant& variant, std::size_t slot);

// The group gate: the first group listing `slot` and its ancestors must all allow `width`. An
// invalid parent ends the chain; a chain of more steps than there are groups refuses.
bool groups_allow_slot(const NameplateBundle& bundle, std::size_t slot, std::int64_t width);

// The channel word of a layer: the reset word at 32 and past the span.
LayerChannelState slot_channels(std::span<const LayerChannelState> channels, std::size_t layer);

// The whole choice for one slot: disabled bits, slot map, width gate, group gate, channel gate.
std::optional<ChosenSlot> choose_slot(const NameplateBundle& bundle,
                                      const NameplateVariant& variant, std::int64_t name_width,
                                      std::span<const LayerChannelState> channels,
                                      std::uint32_t disabled, std::size_t slot);

// The frame layer `layer` paints for channel frame `frame`: with a mask or clip of kind 0 or 1
// whose cycle n is at least 2, frame x n + (the target's frame mod n), saturated at 65535, so
// the painted result can depend on both; `frame` unchanged otherwise.
std::uint16_t reference_frame(const NameplateBundle& bundle, const NameplateVariant& variant,
                              std::span<const LayerChannelState> channels, std::size_t layer,
                              std::uint16_t frame);

}  // namespace brisklume
