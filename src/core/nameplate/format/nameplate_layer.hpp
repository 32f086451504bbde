#pragma once
// A layer of a nameplate as the bundle keeps it, one per manifest layer entry and at the same
// position. Here only what every layer takes from its entry; the layer readers give it its
// content (body, sprite, emitter or material).
#include <cstdint>
#include <string>

namespace brisklume {

// Where a layer is drawn relative to the plate's background and text.
enum class LayerDepth : std::uint8_t {
  behind = 0,
  background = 1,  // the default
  over_background = 2,
  over_text = 3,
};

struct NameplateLayer {
  std::string id{};
  std::uint16_t step = 1;  // frames per layer step
  LayerDepth depth = LayerDepth::background;
};

}  // namespace brisklume
