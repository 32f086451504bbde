#pragma once
// The vocabulary of nameplate materials: the 60 node kinds, the input sockets of each kind (name,
// what it accepts, what an unconnected socket receives), the settings each kind reads from its
// "set" object, the output node's sockets and "blend" setting, the six game textures a material
// may sample, and the cost of one lowered op of each kind.
//
//   std::optional<NodeKind> kind = find_node_kind("Gradient");
//   for (const InputSocket& socket : node_input_sockets(*kind)) { ... }   // in input order
//   for (const NodeSetting& setting : node_settings(*kind)) { ... }       // in reading order
//   std::uint32_t cost = material_node_cost(op);                         // budgets
//
// Everything here is constant data: the constants report publishes these tables as they are, so
// names, orders and numbers are part of the bundle format. Nothing allocates or fails; a number
// that is no kind has no name, no sockets and no settings.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace brisklume {

struct MaterialOp;

// The kind a lowered op, shader generation and the CPU evaluator switch on; a node's "type" names
// it (case-sensitive).
enum class NodeKind : std::uint8_t {
  PixelPos,
  PixelCell,
  TagUV,
  AreaSize,
  BodyRect,
  Frame,
  SteppedTime,
  ScreenPos,
  PixelScreenPos,
  Slot,
  Constant,
  Param,
  Expr,
  BodyEdge,
  abs,
  floor,
  frac,
  sin,
  cos,
  exp,
  add,
  sub,
  mul,
  div,
  mod,
  min,
  max,
  step,
  pow,
  atan2,
  clamp,
  mix,
  smoothstep,
  length,
  dot,
  polar,
  Combine,
  Component,
  Select,
  Noise,
  Fbm,
  Hash,
  Bayer,
  Checker,
  Stripes,
  Gradient,
  Hsv,
  Quantize,
  DitherQuantize,
  Cycle,
  Lighten,
  Darken,
  Alpha,
  SampleAt,
  Repeat,
  RepeatIndex,
  Sprite,
  BundleTexture,
  VanillaTexture,
  AtlasSprite,
};
inline constexpr std::size_t kNodeKindCount = 60;

// The single output node of a material is no NodeKind: its "type" is "Output" and its node record
// carries this kind byte.
inline constexpr std::uint8_t kOutputNodeKind = 255;
inline constexpr std::string_view kOutputNodeName = "Output";

// What a socket accepts; the words are the constants report's "accepts".
enum class SocketAccept : std::uint8_t {
  number = 0,   // "number": float, vec2, vec3 or vec4; a tone reference as its colour
  scalar = 1,   // "float"
  vec2 = 2,     // "vec2": a float is spread to both components
  color = 3,    // "color": a vec4, or a tone reference turned into its colour
  surface = 4,  // "surface": a vec4 or a tone reference, passed on unchanged
  any = 5,      // "any"
};

enum class DefaultForm : std::uint8_t {
  required,         // unconnected is an error
  optional,         // may stay empty
  constant,         // receives `values` (`components` of them)
  implicit_source,  // fed by a new node of kind `source`, one per socket
};

struct SocketDefault {
  DefaultForm form = DefaultForm::required;
  std::uint8_t components = 0;  // 1..4 for a constant, else 0
  std::array<double, 4> values{};
  NodeKind source = NodeKind::PixelPos;  // meaningful for an implicit source only
};

struct InputSocket {
  std::string_view name;  // the key under the node's "in" object
  SocketAccept accepts;
  SocketDefault unconnected;
};

// The form of a setting; the words are the constants report's.
enum class SettingType : std::uint8_t {
  integer = 0,  // "int": a whole number within [min, max]
  pair = 1,     // "pair": two whole numbers, each within [min, max]
  choice = 2,   // "choice": one of `choices` exactly, kept as its index
  literal = 3,  // "literal": a number or 1..4 numbers, each finite, magnitude at most 1,000,000
  slot = 4,     // "slot": a palette slot id with an optional tone in brackets
  param = 5,    // "param": the name of a bundle parameter
  molang = 6,   // "molang": an expression text
  node = 7,     // "node": the id of another node of the material
  sprite = 8,   // "sprite": the name of a sprite sheet of the bundle
  texture = 9,  // "texture": the name of a texture of the bundle
  atlas = 10,   // "atlas": a game atlas sprite id, namespace:path
};

struct NodeSetting {
  std::string_view name;  // the key under the node's "set" object
  SettingType type;
  bool required;
  // Bounds of an "int" or "pair" (each number), of a "choice" (0 and the last index), of the tone
  // of a "slot", and of each number of a "literal"; 0 and 0 for forms without bounds.
  std::int64_t min;
  std::int64_t max;
  // An "int" or "choice" default is the first; a "pair" default is both; the "slot" default is
  // slot 0, tone 0. Required settings without a default hold 0 and 0.
  std::array<std::int64_t, 2> default_value;
  std::span<const std::string_view> choices;  // "choice" only
};

// Literal numbers (settings and inputs) are finite with at most this magnitude.
inline constexpr double kNodeLiteralLimit = 1'000'000.0;
// The largest "octaves" of a fractal noise node and "count" of a Repeat node.
inline constexpr std::int64_t kMaterialMaxOctaves = 8;
inline constexpr std::int64_t kMaterialMaxRepeat = 16;

// The game textures a material may sample, by index; 255 is no vanilla texture.
inline constexpr std::array<std::string_view, 6> kVanillaTextureNames = {
    "end_sky", "end_portal", "glint", "beacon_beam", "creeper_armor", "breeze_wind"};
inline constexpr std::uint8_t kNoVanillaTexture = 255;

// The name of a kind (0..59), or an empty text for a number that is no kind.
std::string_view node_kind_name(NodeKind kind);

// The kind whose name equals `name` byte for byte, or nothing ("Output" is no kind).
std::optional<NodeKind> find_node_kind(std::string_view name);

// The input sockets of a kind in input order; empty for kinds without inputs.
std::span<const InputSocket> node_input_sockets(NodeKind kind);
// The output node's sockets: "color", then "coverage".
std::span<const InputSocket> output_node_sockets();

// The settings of a kind in reading order; empty for kinds that read none.
std::span<const NodeSetting> node_settings(NodeKind kind);
// The output node's one setting, "blend".
std::span<const NodeSetting> output_node_settings();

// The same for the kind byte of a node record, the output node included.
std::span<const InputSocket> node_record_sockets(std::uint8_t kind);
std::string_view node_record_name(std::uint8_t kind);

// The index 0..5 of a vanilla texture name (exact bytes), or kNoVanillaTexture.
std::uint8_t compare_vanilla_texture_name(std::string_view text);

// The cost of one lowered op, from its kind, its value type (a type that is no ValueType counts
// one component) and, for length, dot and Fbm, one of its values. An op whose kind is no
// NodeKind costs 0.
std::uint32_t material_node_cost(const MaterialOp& op);

}  // namespace brisklume
