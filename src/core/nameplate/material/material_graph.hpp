#pragma once
// A lowered nameplate material: a flat op list in evaluation order plus the side tables the ops
// index (per-frame lanes, sampled textures, sprite copies, palette tone groups) and the
// material's settings. Shader generation, the uniform words and the CPU evaluator all read the
// same graph; once built it never changes and points into nothing the reader kept.
//
// Every produced graph holds these rules (the lowering makes them true, the consumers rely on
// them without checking):
//   - an op's `slot` is its position, and its inputs are kNoOpSlot or earlier slots;
//   - a SampleAt or Repeat op owns the body of ops [values[0], values[1]) just before it, and no
//     op after the body reads into it; a Repeat body holds no Repeat, and RepeatIndex stands only
//     in a Repeat body;
//   - every lane, texture, sprite and palette tone group an op names exists; at most 16 lanes and
//     4 textures, and `cost` at most 2000.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nameplate/material/node_kinds.hpp"
#include "nameplate/sprite_sheet.hpp"

namespace brisklume {

// The type of an op's result and of what an op input expects; the names are the words that type
// issues print.
enum class ValueType : std::uint8_t {
  scalar = 0,  // "float", 1 component
  vec2 = 1,    // "vec2"
  vec3 = 2,    // "vec3"
  vec4 = 3,    // "vec4"; as a colour red, green, blue, alpha, each 0..1
  slot = 4,    // "slot": a tone reference, palette slot * 16 + tone; never read as a colour
};
// The types as the bytes ops and inputs store.
inline constexpr std::uint8_t kFloatType = static_cast<std::uint8_t>(ValueType::scalar);
inline constexpr std::uint8_t kVec2Type = static_cast<std::uint8_t>(ValueType::vec2);
inline constexpr std::uint8_t kVec4Type = static_cast<std::uint8_t>(ValueType::vec4);
inline constexpr std::uint8_t kToneType = static_cast<std::uint8_t>(ValueType::slot);
// An input that has no type yet, named "none".
inline constexpr std::uint8_t kNoValueType = 255;

// The components of a type: float 1, vec2 2, vec3 3, vec4 4, slot 1; 0 for no type.
std::uint8_t value_type_components(std::uint8_t type);
// "float", "vec2", "vec3", "vec4", "slot", or "none" for any other number.
std::string_view value_type_name(std::uint8_t type);

// An absent operand, and the absent `output`.
inline constexpr std::uint16_t kNoOpSlot = 0xFFFF;

// Budgets of a produced graph.
inline constexpr std::size_t kMaterialMaxLanes = 16;
inline constexpr std::size_t kMaterialMaxTextures = 4;
inline constexpr std::uint32_t kMaterialMaxCost = 2000;
// Body-edge lanes come as one run of this many, edge components 0..4.
inline constexpr std::uint8_t kBodyEdgeLanes = 5;
inline constexpr std::uint32_t kMaterialMaxLoopPeriod = 1'048'576;

struct MaterialOp {
  std::array<double, 4> values{};  // by kind; unused entries 0
  std::array<std::uint16_t, 4> inputs{kNoOpSlot, kNoOpSlot, kNoOpSlot, kNoOpSlot};
  std::uint16_t slot = 0;  // its own position in `ops`
  NodeKind kind = NodeKind::PixelPos;
  std::uint8_t value_type = 0;  // a ValueType

  bool operator==(const MaterialOp&) const = default;
};

enum class LaneSource : std::uint8_t { param = 0, expression = 1, body_edge = 2 };

// Where one per-frame input value of the material comes from; its position is the lane index.
struct MaterialLane {
  std::uint8_t source = 0;       // a LaneSource
  std::uint8_t edge = 0;         // body-edge component 0..4 for source 2, else 0
  std::uint16_t param = 0;       // bundle parameter index for source 0, else 0
  std::uint32_t expression = 0;  // expression program index for source 1, else 0

  bool operator==(const MaterialLane&) const = default;
};

// The three kinds of texture a material samples.
struct BundleTextureIndex {  // a PNG texture of the bundle, by its position
  std::uint16_t index = 0;
  bool operator==(const BundleTextureIndex&) const = default;
};
struct VanillaTextureId {  // a game texture, by its position in kVanillaTextureNames
  std::uint8_t id = 0;
  bool operator==(const VanillaTextureId&) const = default;
};
struct AtlasSpriteName {  // a sprite of the game's atlas, namespace:path
  std::string name{};
  bool operator==(const AtlasSpriteName&) const = default;
};

// Equal when the same kind with an equal payload (names byte for byte).
struct MaterialTexture {
  std::variant<BundleTextureIndex, VanillaTextureId, AtlasSpriteName> source{};
  bool operator==(const MaterialTexture&) const = default;
};

// The fields in the order and widths that reports and the uniform layout follow.
struct MaterialGraph {
  std::vector<MaterialOp> ops{};
  std::vector<MaterialLane> lanes{};
  std::vector<MaterialTexture> textures{};  // distinct, at most 4
  // Palette slots whose 16 tones the material needs, ascending, each once.
  std::vector<std::uint8_t> tone_groups{};
  std::vector<std::uint32_t> tone_hint_slots{};   // slot * 16 + tone, as given
  std::vector<SpriteSheet> sprites{};             // copies of the sheets Sprite ops draw
  std::vector<std::uint32_t> tone_hint_colors{};  // 0xAARRGGBB, as given
  std::optional<std::uint32_t> outline{};         // slot * 16 + tone
  std::uint32_t loop_kind = 0;              // 0 static, 1 looping, 2 changing without a known loop
  std::uint32_t loop_period = 0;            // frames, 1..1,048,576 when looping
  std::optional<std::uint16_t> coverage{};  // the op of the coverage, when the output gave one
  std::array<std::uint8_t, 4> margins{};    // each 0..32
  std::uint32_t cost = 0;                   // at most kMaterialMaxCost
  std::uint16_t output = kNoOpSlot;         // the op of the colour, a vec4
  std::uint8_t resolution = 0;              // 0 "pixel", 1 "smooth"
  std::uint8_t blend = 0;                   // 0 "alpha", 1 "additive"
  std::uint8_t emissive = 0;                // 0 or 1
};

}  // namespace brisklume
