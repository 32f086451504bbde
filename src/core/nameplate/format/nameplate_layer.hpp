#pragma once
// A layer of a nameplate as the bundle keeps it, one per manifest layer entry and at the same
// position. Here what every layer takes from its entry, and its content as the layer readers give
// it (body, sprite, emitter or material; only the material content has its record yet).
#include <cstdint>
#include <string>
#include <variant>

namespace brisklume {

// Where a layer is drawn relative to the plate's background and text.
enum class LayerDepth : std::uint8_t {
  behind = 0,
  background = 1,  // the default
  over_background = 2,
  over_text = 3,
};

// A layer drawn by one of the bundle's materials.
struct MaterialLayer {
  std::uint16_t material = 0;  // index into the bundle's materials
  bool drift = false;
  bool operator==(const MaterialLayer&) const = default;
};

// What a layer draws; std::monostate stands for the contents whose records are still to come.
using LayerContent = std::variant<std::monostate, MaterialLayer>;

struct NameplateLayer {
  LayerContent content{};
  std::string id{};
  std::uint16_t step = 1;  // frames per layer step
  LayerDepth depth = LayerDepth::background;
};

}  // namespace brisklume
