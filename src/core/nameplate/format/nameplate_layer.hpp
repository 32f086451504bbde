#pragma once
// A layer of a nameplate as the bundle keeps it, one per manifest layer entry and at the same
// position: what it draws (a body, a sprite, an emitter or a material), what it is bound to, its
// width breakpoints, its mirrored twin, its mask and what it takes from its entry.
//
// The runtime asks what a layer draws through the content's alternative: is an emitter, is a
// sprite (with or without `at`), is a body, is a material. No content number is stored.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "nameplate/format/body_layer.hpp"
#include "nameplate/format/layer_mirror.hpp"
#include "nameplate/format/layer_target.hpp"
#include "nameplate/format/material_layer.hpp"
#include "nameplate/format/particle_layer.hpp"
#include "nameplate/format/sprite_layer.hpp"
#include "nameplate/format/width_breakpoints.hpp"

namespace brisklume {

// Where a layer is drawn relative to the plate's background and text.
enum class LayerDepth : std::uint8_t {
  behind = 0,
  background = 1,  // the default
  over_background = 2,
  over_text = 3,
};

inline constexpr std::uint8_t kNoMask = 255;

// The layer that masks or clips this one; the manifest reader sets it from the entry.
struct LayerMask {
  std::uint8_t mode = kNoMask;
  std::uint8_t index = 0;  // the mask layer's entry position
  bool operator==(const LayerMask&) const = default;
};

using LayerContent = std::variant<BodyLayer, SpriteLayer, EmitterLayer, MaterialLayer>;

struct NameplateLayer {
  LayerContent content{};
  std::string id{};
  std::vector<WidthBreakpoint> breakpoints{};  // sprite and emitter layers only
  LayerMirror mirror{};
  LayerTarget of{};
  LayerMask mask{};
  std::uint16_t step = 1;  // frames per layer step
  LayerDepth depth = LayerDepth::background;
};

}  // namespace brisklume
