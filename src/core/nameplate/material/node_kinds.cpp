/*
 * Holds the constant tables that describe each material node kind and the lookups over them.
 * Names, sockets, settings and op costs sit in separate arrays of kNodeKindCount entries, each
 * indexed by the number of the NodeKind, so one number from find_node_kind leads to the rest. The
 * tables are built at compile time from small helper functions, and sockets and settings are
 * handed out as spans over static arrays, which callers may keep. Lookups check the index first
 * and answer with an empty result or a cost of 0 beyond the last kind. The output node has its own
 * lists, reached through the kind byte 255.
 */
#include "nameplate/material/node_kinds.hpp"

#include <algorithm>
#include <cmath>

#include "nameplate/material/material_graph.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

using enum NodeKind;

// Entry i names the kind numbered i, so the order must follow NodeKind exactly: entry 13 is
// "BodyEdge" because NodeKind::BodyEdge is 13. Leaving out an entry still compiles, but every
// later name moves down one kind and the last one becomes an empty text.
constexpr std::array<std::string_view, kNodeKindCount> kNodeKindNames = {"PixelPos",
                                                                         "PixelCell",
                                                                         "TagUV",
                                                                         "AreaSize",
                                                                         "BodyRect",
                                                                         "Frame",
                                                                         "SteppedTime",
                                                                         "ScreenPos",
                                                                         "PixelScreenPos",
                                                                         "Slot",
                                                                         "Constant",
                                                                         "Param",
                                                                         "Expr",
                                                                         "BodyEdge",
                                                                         "abs",
                                                                         "floor",
                                                                         "frac",
                                                                         "sin",
                                                                         "cos",
                                                                         "exp",
                                                                         "add",
                                                                         "sub",
                                                                         "mul",
                                                                         "div",
                                                                         "mod",
                                                                         "min",
                                                                         "max",
                                                                         "step",
                                                                         "pow",
                                                                         "atan2",
                                                                         "clamp",
                                                                         "mix",
                                                                         "smoothstep",
                                                                         "length",
                                                                         "dot",
                                                                         "polar",
                                                                         "Combine",
                                                                         "Component",
                                                                         "Select",
                                                                         "Noise",
                                                                         "Fbm",
                                                                         "Hash",
                                                                         "Bayer",
                                                                         "Checker",
                                                                         "Stripes",
                                                                         "Gradient",
                                                                         "Hsv",
                                                                         "Quantize",
                                                                         "DitherQuantize",
                                                                         "Cycle",
                                                                         "Lighten",
                                                                         "Darken",
                                                                         "Alpha",
                                                                         "SampleAt",
                                                                         "Repeat",
                                                                         "RepeatIndex",
                                                                         "Sprite",
                                                                         "BundleTexture",
                                                                         "VanillaTexture",
                                                                         "AtlasSprite"};

// Socket defaults.
constexpr SocketDefault kRequired{};
// PixelPos only fills the source field here and in the constant defaults; it has a meaning only
// when the form is implicit_source.
constexpr SocketDefault kOptional{DefaultForm::optional, 0, {}, PixelPos};
// The component count tells a one-number default from a pair, since the unused values are zero in
// both: constant(1.0) gives 1 component and {1, 0, 0, 0}.
constexpr SocketDefault constant(double x) {
  return {DefaultForm::constant, 1, {x, 0.0, 0.0, 0.0}, PixelPos};
}
// Two components, for vec2 sockets: constant(1.0, 0.0) holds the same four values as constant(1.0)
// and differs from it in the count alone.
constexpr SocketDefault constant(double x, double y) {
  return {DefaultForm::constant, 2, {x, y, 0.0, 0.0}, PixelPos};
}
// Names the kind of node that feeds the socket when nothing is connected; the values stay zero and
// the component count 0 because the value comes from that node.
constexpr SocketDefault fed_by(NodeKind kind) {
  return {DefaultForm::implicit_source, 0, {}, kind};
}

// Short names for the common accept rules, which keep the lists below readable. kNumber takes any
// width from float to vec4, while kFloat takes a single float.
constexpr SocketAccept kNumber = SocketAccept::number;
constexpr SocketAccept kFloat = SocketAccept::scalar;
constexpr SocketAccept kVec2 = SocketAccept::vec2;

// Socket lists; kinds with the same sockets share one.
constexpr std::array<InputSocket, 1> kBodyEdgeSockets = {{{"p", kVec2, fed_by(PixelPos)}}};
// Shared by abs, floor, frac, sin, cos and exp; a change to this list changes all six kinds.
constexpr std::array<InputSocket, 1> kUnarySockets = {{{"x", kNumber, kRequired}}};
// Shared by add, sub, mul, div, mod, min, max and also dot, which therefore takes "a" and "b"
// rather than a "v" socket.
constexpr std::array<InputSocket, 2> kBinarySockets = {
    {{"a", kNumber, kRequired}, {"b", kNumber, kRequired}}};
// Order matters as well as names: sockets are listed in input order, so the edge is input 0 and
// the tested value input 1.
constexpr std::array<InputSocket, 2> kStepSockets = {
    {{"edge", kNumber, kRequired}, {"x", kNumber, kRequired}}};
constexpr std::array<InputSocket, 2> kPowSockets = {
    {{"x", kNumber, kRequired}, {"y", kNumber, kRequired}}};
// The y input comes first, as in the usual atan2(y, x), unlike pow above, whose first input is x.
constexpr std::array<InputSocket, 2> kAtan2Sockets = {
    {{"y", kNumber, kRequired}, {"x", kNumber, kRequired}}};
constexpr std::array<InputSocket, 3> kClampSockets = {
    {{"x", kNumber, kRequired}, {"min", kNumber, kRequired}, {"max", kNumber, kRequired}}};
constexpr std::array<InputSocket, 3> kMixSockets = {
    {{"a", kNumber, kRequired}, {"b", kNumber, kRequired}, {"t", kNumber, kRequired}}};
constexpr std::array<InputSocket, 3> kSmoothstepSockets = {
    {{"edge0", kNumber, kRequired}, {"edge1", kNumber, kRequired}, {"x", kNumber, kRequired}}};
// Shared by length and Component, which accept any width; polar has its own list because it needs
// exactly a vec2.
constexpr std::array<InputSocket, 1> kVectorSockets = {{{"v", kNumber, kRequired}}};
constexpr std::array<InputSocket, 1> kPolarSockets = {{{"v", kVec2, kRequired}}};
// Two components are the least that can be combined, so x and y are required while z and w may
// stay empty. A maintainer walking these inputs has to allow for an empty z or w.
constexpr std::array<InputSocket, 4> kCombineSockets = {{{"x", kFloat, kRequired},
                                                         {"y", kFloat, kRequired},
                                                         {"z", kFloat, kOptional},
                                                         {"w", kFloat, kOptional}}};
// The condition is a single float, whereas "a" and "b" accept anything, tone references included.
constexpr std::array<InputSocket, 3> kSelectSockets = {{{"condition", kFloat, kRequired},
                                                        {"a", SocketAccept::any, kRequired},
                                                        {"b", SocketAccept::any, kRequired}}};
// Shared by Noise, Fbm and Hash. Unlike the pattern kinds below, they have no implicit position,
// so leaving "p" unconnected is an error.
constexpr std::array<InputSocket, 1> kNoiseSockets = {{{"p", kVec2, kRequired}}};
// Shared by Bayer, Checker and Stripes, which fall back to a PixelCell node for their position.
constexpr std::array<InputSocket, 1> kPatternSockets = {{{"p", kVec2, fed_by(PixelCell)}}};
// With nothing connected, the gradient runs over TagUV from (0, 0) to (1, 0), that is along x.
constexpr std::array<InputSocket, 3> kGradientSockets = {{{"p", kVec2, fed_by(TagUV)},
                                                          {"from", kVec2, constant(0.0, 0.0)},
                                                          {"to", kVec2, constant(1.0, 0.0)}}};
constexpr std::array<InputSocket, 3> kHsvSockets = {
    {{"h", kFloat, kRequired}, {"s", kFloat, constant(1.0)}, {"v", kFloat, constant(1.0)}}};
constexpr std::array<InputSocket, 1> kQuantizeSockets = {{{"level", kFloat, kRequired}}};
constexpr std::array<InputSocket, 2> kDitherQuantizeSockets = {
    {{"level", kFloat, kRequired}, {"p", kVec2, fed_by(PixelCell)}}};
// An unconnected shift is fed by a Frame node instead of a constant, so it follows the frame
// unless a material connects something else, such as a Constant of 0.
constexpr std::array<InputSocket, 2> kCycleSockets = {
    {{"index", kFloat, kRequired}, {"shift", kFloat, fed_by(Frame)}}};
// Lighten and Darken share this list. Its color socket turns a tone reference into a colour, while
// the output node's surface socket passes the reference on unchanged.
constexpr std::array<InputSocket, 2> kShadeSockets = {
    {{"color", SocketAccept::color, kRequired}, {"amount", kFloat, kRequired}}};
constexpr std::array<InputSocket, 2> kAlphaSockets = {
    {{"color", SocketAccept::color, kRequired}, {"alpha", kFloat, kRequired}}};
// Both offsets default to zero, so a SampleAt with no connections is valid; the node it samples
// comes from the "source" setting, not from a socket.
constexpr std::array<InputSocket, 2> kSampleAtSockets = {
    {{"offset", kVec2, constant(0.0, 0.0)}, {"frameOffset", kFloat, constant(0.0)}}};
constexpr std::array<InputSocket, 2> kSpriteSockets = {
    {{"at", kVec2, fed_by(PixelCell)}, {"frame", kFloat, constant(0.0)}}};
constexpr std::array<InputSocket, 1> kTextureSockets = {{{"uv", kVec2, fed_by(TagUV)}}};
// Kept out of kKindSockets because the output node is no NodeKind. Only the color must be
// connected; coverage falls back to the constant 1.
constexpr std::array<InputSocket, 2> kOutputSockets = {
    {{"color", SocketAccept::surface, kRequired}, {"coverage", kFloat, constant(1.0)}}};

using Sockets = std::span<const InputSocket>;
// Position is the kind number, as the range notes show, so a new kind needs its entry at the same
// place here, in the names and in the costs. Kinds 0..12, SampleAt's neighbours Repeat (54) and
// RepeatIndex (55) have no sockets and hold empty spans.
constexpr std::array<Sockets, kNodeKindCount> kKindSockets = {
    Sockets(),          Sockets(),       Sockets(),        Sockets(),
    Sockets(),          Sockets(),       Sockets(),  // 0..6
    Sockets(),          Sockets(),       Sockets(),        Sockets(),
    Sockets(),          Sockets(),  // 7..12
    kBodyEdgeSockets,               // 13
    kUnarySockets,      kUnarySockets,   kUnarySockets,    kUnarySockets,
    kUnarySockets,                                                          // 14..18
    kUnarySockets,                                                          // 19 exp
    kBinarySockets,     kBinarySockets,  kBinarySockets,   kBinarySockets,  // 20..23
    kBinarySockets,     kBinarySockets,  kBinarySockets,                    // 24..26
    kStepSockets,       kPowSockets,     kAtan2Sockets,    kClampSockets,
    kMixSockets,                                                                    // 27..31
    kSmoothstepSockets, kVectorSockets,  kBinarySockets,   kPolarSockets,           // 32..35
    kCombineSockets,    kVectorSockets,  kSelectSockets,                            // 36..38
    kNoiseSockets,      kNoiseSockets,   kNoiseSockets,                             // 39..41
    kPatternSockets,    kPatternSockets, kPatternSockets,                           // 42..44
    kGradientSockets,   kHsvSockets,     kQuantizeSockets, kDitherQuantizeSockets,  // 45..48
    kCycleSockets,      kShadeSockets,   kShadeSockets,    kAlphaSockets,           // 49..52
    kSampleAtSockets,   Sockets(),       Sockets(),                                 // 53..55
    kSpriteSockets,     kTextureSockets, kTextureSockets,  kTextureSockets,         // 56..59
};

// Settings.
constexpr std::array<std::string_view, 2> kEdgeChoices = {"fill", "outer"};
// Settings keep a choice as its index, so the order is part of the meaning: "z" is stored as 2.
// Reordering one of these lists changes what a stored index selects.
constexpr std::array<std::string_view, 4> kComponentChoices = {"x", "y", "z", "w"};
constexpr std::array<std::string_view, 4> kReduceChoices = {"sum", "min", "max", "first"};
constexpr std::array<std::string_view, 2> kBlendChoices = {"alpha", "additive"};

// Setting bounds are whole numbers while the limit is a double; 1,000,000 converts exactly, so the
// bounds of a "literal" setting are -1000000 and 1000000.
constexpr std::int64_t kLiteral = static_cast<std::int64_t>(kNodeLiteralLimit);
constexpr std::int64_t kSeedMax = 2147483647;

// For required settings that refer to something by name or hold a text: no bounds, no default and
// no choices, hence the zeros.
constexpr NodeSetting named(std::string_view name, SettingType type) {
  return {name, type, true, 0, 0, {0, 0}, {}};
}
// The default goes into the first of the two default numbers and the second stays 0, which is how
// readers of an "int" setting expect it.
constexpr NodeSetting integer(std::string_view name, bool required, std::int64_t min,
                              std::int64_t max, std::int64_t fallback) {
  return {name, SettingType::integer, required, min, max, {fallback, 0}, {}};
}
// One min and max apply to both numbers, and a pair made here is optional, so x and y are the
// values a material gets when it leaves the setting out.
constexpr NodeSetting pair(std::string_view name, std::int64_t min, std::int64_t max,
                           std::int64_t x, std::int64_t y) {
  return {name, SettingType::pair, false, min, max, {x, y}, {}};
}
// The upper bound is derived from the list, so it stays right when a choice is added: four choices
// give 0..3. The span refers to the caller's array, which therefore has to outlive the setting;
// the lists used here are static.
constexpr NodeSetting choice(std::string_view name, bool required,
                             std::span<const std::string_view> choices, std::int64_t fallback) {
  return {name,
          SettingType::choice,
          required,
          0,
          static_cast<std::int64_t>(choices.size()) - 1,
          {fallback, 0},
          choices};
}

// One definition for Noise, Fbm and Hash, so their seed keeps the same name, range and default;
// kNoisePeriod does the same for Noise and Fbm.
constexpr NodeSetting kSeed = integer("seed", false, 0, kSeedMax, 0);
constexpr NodeSetting kNoisePeriod = pair("period", 0, 65536, 0, 0);

// The bounds 0..15 limit the tone in brackets, not the slot id itself.
constexpr std::array<NodeSetting, 1> kSlotSettings = {
    {{"slot", SettingType::slot, true, 0, 15, {0, 0}, {}}}};
constexpr std::array<NodeSetting, 1> kConstantSettings = {
    {{"value", SettingType::literal, true, -kLiteral, kLiteral, {0, 0}, {}}}};
constexpr std::array<NodeSetting, 1> kParamSettings = {{named("name", SettingType::param)}};
constexpr std::array<NodeSetting, 1> kExprSettings = {{named("expr", SettingType::molang)}};
constexpr std::array<NodeSetting, 1> kBodyEdgeSettings = {{choice("edge", false, kEdgeChoices, 0)}};
constexpr std::array<NodeSetting, 1> kComponentSettings = {
    {choice("component", false, kComponentChoices, 0)}};
constexpr std::array<NodeSetting, 2> kNoiseSettings = {{kSeed, kNoisePeriod}};
// Fbm reads what Noise reads plus "octaves", with 3 as the default. The upper bound is the shared
// kMaterialMaxOctaves, which the cost cap kMaxOctaves has to match.
constexpr std::array<NodeSetting, 3> kFbmSettings = {
    {kSeed, kNoisePeriod, integer("octaves", false, 1, kMaterialMaxOctaves, 3)}};
constexpr std::array<NodeSetting, 1> kHashSettings = {{kSeed}};
constexpr std::array<NodeSetting, 1> kCheckerSettings = {{integer("size", false, 1, 256, 1)}};
// Each bound is applied to its own number. With the defaults the period is 2, the width 1 and the
// direction (1, 0).
constexpr std::array<NodeSetting, 3> kStripesSettings = {{integer("period", false, 1, 256, 2),
                                                          integer("width", false, 1, 256, 1),
                                                          pair("direction", -16, 16, 1, 0)}};
constexpr std::array<NodeSetting, 1> kSampleAtSettings = {{named("source", SettingType::node)}};
// The default reduce index 2 means "max" in kReduceChoices. The count is required, so a material
// always states how often it repeats, from 1 to 16.
constexpr std::array<NodeSetting, 3> kRepeatSettings = {
    {named("source", SettingType::node), integer("count", true, 1, kMaterialMaxRepeat, 1),
     choice("reduce", false, kReduceChoices, 2)}};
constexpr std::array<NodeSetting, 1> kSpriteSettings = {{named("sprite", SettingType::sprite)}};
constexpr std::array<NodeSetting, 1> kBundleTextureSettings = {
    {named("texture", SettingType::texture)}};
// The choices are the shared kVanillaTextureNames, so the stored index is the same number that
// compare_vanilla_texture_name returns.
constexpr std::array<NodeSetting, 1> kVanillaTextureSettings = {
    {choice("texture", true, kVanillaTextureNames, 0)}};
constexpr std::array<NodeSetting, 1> kAtlasSpriteSettings = {{named("sprite", SettingType::atlas)}};
constexpr std::array<NodeSetting, 1> kOutputSettings = {{choice("blend", false, kBlendChoices, 0)}};

using Settings = std::span<const NodeSetting>;
// Filled by kind instead of by position, because most kinds read no settings. The function runs at
// compile time, so the finished table is constant data.
constexpr std::array<Settings, kNodeKindCount> kKindSettings = [] {
  // The braces start every entry as an empty span, which is the right answer for each kind not set
  // below.
  std::array<Settings, kNodeKindCount> table{};
  const auto set = [&table](NodeKind kind, Settings settings) {
    table[static_cast<std::size_t>(kind)] = settings;
  };
  // Quantize, DitherQuantize and Cycle read the same "slot" setting as a Slot node, so a change to
  // kSlotSettings reaches all four.
  for (NodeKind kind : {Slot, Quantize, DitherQuantize, Cycle}) set(kind, kSlotSettings);
  set(Constant, kConstantSettings);
  set(Param, kParamSettings);
  set(Expr, kExprSettings);
  set(BodyEdge, kBodyEdgeSettings);
  set(Component, kComponentSettings);
  set(Noise, kNoiseSettings);
  set(Fbm, kFbmSettings);
  set(Hash, kHashSettings);
  set(Checker, kCheckerSettings);
  set(Stripes, kStripesSettings);
  set(SampleAt, kSampleAtSettings);
  set(Repeat, kRepeatSettings);
  set(Sprite, kSpriteSettings);
  set(BundleTexture, kBundleTextureSettings);
  set(VanillaTexture, kVanillaTextureSettings);
  set(AtlasSprite, kAtlasSpriteSettings);
  return table;
}();

// Cost of one op: flat `base`; by width `scale` * w + `base`; by the input width n (length, dot)
// 2n + `base`; by octaves 52n. n counts at least 1, so a value that gives 0 or is not finite
// costs as n = 1.
enum class CostRule : std::uint8_t { flat, width, inputs, octaves, tone_colour };
// How scale and base are read depends on the rule: flat uses base alone, octaves uses scale alone,
// and tone_colour uses neither but takes kToneColourCost.
struct NodeCost {
  CostRule rule;
  std::uint32_t scale;
  std::uint32_t base;
};
constexpr NodeCost flat(std::uint32_t cost) {
  return {CostRule::flat, 0, cost};
}
// Charges each component of the op's value type. With a scale of 2, as for div, a vec3 costs 2 * 3
// = 6; Select uses (1, 1), so a vec4 costs 1 * 4 + 1 = 5.
constexpr NodeCost per_width(std::uint32_t scale, std::uint32_t base = 0) {
  return {CostRule::width, scale, base};
}

// Equal to the flat cost of Noise in the table below, so an Fbm of one octave costs the same as
// one Noise; keep the two in step when changing either.
constexpr std::uint32_t kFbmOctaveCost = 52;
// Caps the octaves that are charged. It repeats the value of kMaterialMaxOctaves, so raising the
// setting's limit alone would leave the extra octaves out of the cost.
constexpr std::uint32_t kMaxOctaves = 8;
constexpr std::uint32_t kMaxInputWidth = 4;
// A Slot op of type vec4 turns a tone reference into its colour; of type slot it is free.
constexpr std::uint32_t kToneColourCost = 6;

// Read by position like the name table, so each group note must keep matching the NodeKind order.
// An entry left out would give every later kind its neighbour's cost and leave the last kind with
// a flat cost of 0.
constexpr std::array<NodeCost, kNodeKindCount> kNodeCosts = {
    flat(1),
    flat(1),
    flat(3),
    flat(1),
    flat(1),
    flat(1),
    flat(1),
    flat(3),  // 0..7
    flat(3),
    {CostRule::tone_colour, 0, 0},
    flat(0),
    flat(1),
    flat(1),  // 8..12
    flat(6),  // 13 BodyEdge
    per_width(1),
    per_width(1),
    per_width(1),
    per_width(9),
    per_width(9),   // abs .. cos
    per_width(14),  // exp
    per_width(1),
    per_width(1),
    per_width(1),
    per_width(2),
    per_width(3),  // add .. mod
    per_width(1),
    per_width(1),
    per_width(1),
    per_width(70),
    per_width(40),  // min .. atan2
    per_width(2),
    per_width(2),
    per_width(5),  // clamp .. smoothstep
    {CostRule::inputs, 2, 5},
    {CostRule::inputs, 2, 1},
    flat(44),  // length, dot, polar
    flat(1),
    flat(1),
    per_width(1, 1),  // Combine, Component, Select
    flat(52),
    {CostRule::octaves, kFbmOctaveCost, 0},
    flat(10),  // Noise, Fbm, Hash
    flat(6),
    flat(5),
    flat(5),
    flat(8),
    flat(12),
    flat(3),
    flat(8),
    flat(4),  // Bayer .. Cycle
    flat(6),
    flat(6),
    flat(6),
    flat(2),
    flat(2),
    flat(1),
    flat(6),  // Lighten .. Sprite
    flat(16),
    flat(16),
    flat(16),  // the textures
};

// The whole-number count of `value` within 1..cap; 1 when it is not finite or below 1.
std::uint32_t counted(double value, std::uint32_t cap) {
  // Infinity and NaN are turned away before the conversion, as they have no whole-number value;
  // they count as 1 rather than as the cap.
  if (!std::isfinite(value)) return 1;
  // Saturating first matters because converting a double outside the range of uint32 is undefined
  // in C++. The cap then applies: with a cap of 4, a value of 9 counts as 4 and a value of 3 stays
  // 3.
  const std::uint32_t n = std::min(saturate_cast<std::uint32_t>(value), cap);
  return n == 0 ? 1 : n;
}

}  // namespace

// The view points at a string literal, so it stays valid for the whole run. The bounds check is
// needed because a NodeKind can be cast from any byte, such as 60..254 from a node record.
std::string_view node_kind_name(NodeKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kNodeKindNames.size() ? kNodeKindNames[index] : std::string_view();
}

// A linear scan over the names, whose position gives the kind: "add" is found at index 20 and
// returned as NodeKind::add.
std::optional<NodeKind> find_node_kind(std::string_view name) {
  // An empty text has no first letter to compare, so it has to leave before the loop reads
  // name[0].
  if (name.empty()) return std::nullopt;
  for (std::size_t i = 0; i < kNodeKindNames.size(); ++i) {
    // Most names differ in length or first letter; only the others need a whole comparison.
    const std::string_view candidate = kNodeKindNames[i];
    // The length test comes first for a second reason: once the sizes are equal and the name is
    // not empty, reading candidate[0] is within bounds.
    if (candidate.size() == name.size() && candidate[0] == name[0] && candidate == name) {
      return static_cast<NodeKind>(i);
    }
  }
  return std::nullopt;
}

// An empty span means either a kind without inputs or a number that is no kind; a caller that must
// tell them apart has to check the number itself.
std::span<const InputSocket> node_input_sockets(NodeKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kKindSockets.size() ? kKindSockets[index] : Sockets();
}

std::span<const InputSocket> output_node_sockets() {
  return kOutputSockets;
}

// Settings come back in the order of their list, for Repeat source, count, reduce. As with the
// sockets, an empty span does not tell a kind without settings from an unknown number.
std::span<const NodeSetting> node_settings(NodeKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kKindSettings.size() ? kKindSettings[index] : Settings();
}

std::span<const NodeSetting> output_node_settings() {
  return kOutputSettings;
}

// The output byte 255 is tested before the cast because it lies past the tables and would
// otherwise give an empty list instead of color and coverage.
std::span<const InputSocket> node_record_sockets(std::uint8_t kind) {
  return kind == kOutputNodeKind ? output_node_sockets()
                                 : node_input_sockets(static_cast<NodeKind>(kind));
}

// Makes the same split as node_record_sockets, so a record with byte 255 is named "Output" while
// 60..254 give an empty text.
std::string_view node_record_name(std::uint8_t kind) {
  return kind == kOutputNodeKind ? kOutputNodeName : node_kind_name(static_cast<NodeKind>(kind));
}

// Finds the index by switching on the length of the text, so the cases depend on
// kVanillaTextureNames: a new or renamed texture needs its length and index entered here too, or
// it will not be found.
std::uint8_t compare_vanilla_texture_name(std::string_view text) {
  // Only the names of the text's length can match; each is compared whole.
  const auto is = [text](std::uint8_t index) { return text == kVanillaTextureNames[index]; };
  switch (text.size()) {
    case 5:
      if (is(2)) return 2;
      break;
    case 7:
      if (is(0)) return 0;
      break;
    case 10:
      if (is(1)) return 1;
      break;
    // Two names have 11 bytes, "beacon_beam" and "breeze_wind", so both are tried before giving
    // up.
    case 11:
      if (is(3)) return 3;
      if (is(5)) return 5;
      break;
    case 13:
      if (is(4)) return 4;
      break;
    default:
      break;
  }
  return kNoVanillaTexture;
}

// Looks up the rule of the op's kind and applies it to the op's value type or values. The op must
// already be typed and lowered, since width-based costs read value_type and the inputs and octaves
// rules read values.
std::uint32_t material_node_cost(const MaterialOp& op) {
  const auto index = static_cast<std::size_t>(op.kind);
  if (index >= kNodeCosts.size()) return 0;
  const NodeCost cost = kNodeCosts[index];
  switch (cost.rule) {
    case CostRule::flat:
      return cost.base;
    case CostRule::width: {
      // A type without components is charged as one, so the scaled part never drops to zero for an
      // unusual type byte.
      const std::uint32_t components = value_type_components(op.value_type);
      return cost.scale * (components == 0 ? 1u : components) + cost.base;
    }
    case CostRule::inputs:
      // For length and dot, values[0] carries the width of the input, because the result alone
      // does not show it. A vec3 input costs 2 * 3 + 5 = 11 for length and 2 * 3 + 1 = 7 for dot.
      return cost.scale * counted(op.values[0], kMaxInputWidth) + cost.base;
    case CostRule::octaves:
      // For Fbm, values[3] carries the octaves. The default of 3 costs 52 * 3 = 156, and the cap
      // of 8 limits the cost to 416.
      return cost.scale * counted(op.values[3], kMaxOctaves);
    case CostRule::tone_colour:
      // Here the op's type decides, not its kind: the same Slot op costs 6 when it yields a vec4
      // and 0 otherwise.
      return op.value_type == static_cast<std::uint8_t>(ValueType::vec4) ? kToneColourCost : 0;
  }
  return 0;
}

}  // namespace brisklume
