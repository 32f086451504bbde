/*
 * Gives each node a result type and each of its inputs a target type, which lowering uses to
 * convert values. Nodes are visited feeders first, so a node's input types are already stored in
 * the nodes it links to. For each one a short-lived NodeTyping collects those types and picks a
 * rule by node kind; the rule returns the result and targets, or pushes one issue and returns
 * nothing. Results are written back only on success, and a node whose feeders are not typed is
 * passed over.
 */
#include "nameplate/material/material_typing.hpp"

#include <algorithm>
#include <string_view>

#include "nameplate/material/material_paths.hpp"

namespace brisklume {

namespace {

using enum NodeKind;

// Size of the fixed type arrays; the loops over inputs stop here even if a node has more.
constexpr std::size_t kMaxInputs = 4;
constexpr std::string_view kComponentLetters[] = {"x", "y", "z", "w"};

using Types = std::array<std::uint8_t, kMaxInputs>;

// The width of a value in arithmetic: its components, except that a tone counts as its colour.
std::uint8_t arithmetic_width(std::uint8_t type) {
  // A tone therefore mixes with a vec4 as an equal: both have width 4.
  return type == kToneType ? 4 : value_type_components(type);
}

// The vector type of `width` components (1 float .. 4 vec4).
std::uint8_t type_of_width(std::uint8_t width) {
  // Relies on the type numbers running from 0 for one component to 3 for four, so width 3 gives 2.
  // `width` must be at least 1, as 0 would wrap to 255.
  return static_cast<std::uint8_t>(width - 1);
}

// What one node's typing gives: its result and its inputs' targets, or a failure (pushed).
struct Typed {
  // A target left at kNoValueType marks an empty socket, for which there is nothing to convert.
  std::uint8_t result = kNoValueType;
  Types targets{kNoValueType, kNoValueType, kNoValueType, kNoValueType};
};

// Types one node without changing it. It holds a reference into context.nodes, so no node may be
// appended while it lives, and the node's feeders must be typed before it is built.
class NodeTyping {
 public:
  NodeTyping(MaterialContext& context, std::uint32_t index)
      : context_(context), node_(context.nodes.at(index)) {
    sockets_ = node_record_sockets(node_.kind);
    // The smallest of the three, so that the node's inputs, the socket table and the fixed arrays
    // can all be indexed below count_. Entries of types_ past it stay kNoValueType.
    count_ = std::min({node_.inputs.size(), sockets_.size(), kMaxInputs});
    for (std::size_t i = 0; i < count_; ++i) types_[i] = input_type(node_.inputs[i]);
  }

  std::optional<Typed> type();

 private:
  std::uint8_t input_type(const NodeInput& input) const {
    // Right only once the feeder is typed; type_material_nodes checks that first.
    if (input.linked) return context_.nodes.at(input.node).value_type;
    if (input.literal) return type_of_width(input.value.components);
    return kNoValueType;
  }

  // node_typing at nodes.<id> with the name details in order.
  void fail(std::initializer_list<std::pair<std::string_view, std::string_view>> details) {
    Issue issue = material_issue(IssueCode::node_typing, context_.file, node_pointer(node_.id));
    for (const auto& [key, text] : details) issue = with_name_detail(std::move(issue), key, text);
    push_issue(context_.report, std::move(issue));
  }
  void fail_socket(std::size_t i) {
    fail({{"socket", sockets_[i].name}, {"type", value_type_name(types_[i])}});
  }

  std::optional<Typed> socket_rule(std::uint8_t result);
  std::optional<Typed> arithmetic_rule(bool widest_result);
  std::optional<Typed> component_rule();
  std::optional<Typed> combine_rule();
  std::optional<Typed> select_rule();
  std::optional<Typed> source_rule();

  MaterialContext& context_;
  const MaterialNode& node_;
  std::span<const InputSocket> sockets_;
  std::size_t count_ = 0;
  Types types_{kNoValueType, kNoValueType, kNoValueType, kNoValueType};
};

// Checks each present input against what its socket accepts and sets its target; the result type
// is the caller's choice and does not depend on the inputs. The first refused socket ends the
// rule, so a node reports one issue at most.
std::optional<Typed> NodeTyping::socket_rule(std::uint8_t result) {
  Typed typed{result};
  for (std::size_t i = 0; i < count_ && i < kMaxInputs; ++i) {
    const std::uint8_t t = types_[i];
    if (t == kNoValueType) continue;
    bool accepted = true;
    // By default an input keeps its own type; the cases below change the target only where a
    // conversion is wanted.
    std::uint8_t target = t;
    switch (sockets_[i].accepts) {
      case SocketAccept::scalar:
        accepted = t == kFloatType;
        break;
      case SocketAccept::vec2:
        accepted = t == kFloatType || t == kVec2Type;
        // A float is let in here and widened, so one number can feed a position or scale socket.
        target = kVec2Type;
        break;
      case SocketAccept::color:
        accepted = t == kVec4Type || t == kToneType;
        target = kVec4Type;
        break;
      case SocketAccept::surface:
        // Unlike `color`, the target is left alone, so a tone stays a tone reference instead of
        // becoming a vec4.
        accepted = t == kVec4Type || t == kToneType;
        break;
      case SocketAccept::any:
        break;
      case SocketAccept::number:
        if (t == kToneType) target = kVec4Type;
        break;
    }
    if (!accepted) {
      fail_socket(i);
      return std::nullopt;
    }
    typed.targets[i] = target;
  }
  return typed;
}

// Every present input is a float or as wide as the widest, and is converted to the widest type.
std::optional<Typed> NodeTyping::arithmetic_rule(bool widest_result) {
  // Two passes, because the width to compare with is known only after all inputs are seen. A float
  // with a vec3 gives width 3 and both targets vec3; a vec2 with a vec3 fails at the vec2, with
  // vec3 as the expected type.
  std::uint8_t width = 1;
  for (std::size_t i = 0; i < count_ && i < kMaxInputs; ++i) {
    if (types_[i] != kNoValueType) width = std::max(width, arithmetic_width(types_[i]));
  }
  const std::uint8_t widest = type_of_width(width);
  // Either way the inputs are converted to the widest type; only the result differs, as length and
  // dot give one float.
  Typed typed{widest_result ? widest : kFloatType};
  for (std::size_t i = 0; i < count_ && i < kMaxInputs; ++i) {
    if (types_[i] == kNoValueType) continue;
    const std::uint8_t own = arithmetic_width(types_[i]);
    if (own != 1 && own != width) {
      fail({{"socket", sockets_[i].name},
            {"type", value_type_name(types_[i])},
            {"expected", value_type_name(widest)}});
      return std::nullopt;
    }
    typed.targets[i] = widest;
  }
  return typed;
}

std::optional<Typed> NodeTyping::component_rule() {
  std::optional<Typed> typed = arithmetic_rule(false);
  if (!typed) return typed;
  // Compared with the input's own component count: a vec2 allows 0 and 1, and component 2 fails
  // with the letter "z".
  if (node_.component >= value_type_components(types_[0])) {
    fail({{"type", value_type_name(types_[0])},
          {"component", kComponentLetters[std::min<std::size_t>(node_.component, 3)]}});
    return std::nullopt;
  }
  return typed;
}

// The present inputs lead: x and y, then z, then w. Their count decides the vector.
std::optional<Typed> NodeTyping::combine_rule() {
  // With x, y and w given but not z, `leading` stops at 2 and the loop below finds w at index 3.
  // Without that check w would be lost from the count.
  std::size_t leading = 0;
  while (leading < count_ && types_[leading] != kNoValueType) ++leading;
  for (std::size_t i = leading; i < count_; ++i) {
    if (types_[i] != kNoValueType) {
      fail({{"reason", "w needs z"}});
      return std::nullopt;
    }
  }
  // Two leading inputs give vec2, three vec3, four vec4. The lower bound of 2 keeps the result a
  // vector in any case.
  return socket_rule(type_of_width(static_cast<std::uint8_t>(std::max<std::size_t>(leading, 2))));
}

// Brings both branches to one type, since either may be the result. Equal types stay, a float
// widens to the other side's vector, and a tone beside a vec4 becomes vec4. A float beside a tone
// fails, as does a vec2 beside a vec3.
std::optional<Typed> NodeTyping::select_rule() {
  const std::uint8_t c = types_[0];
  const std::uint8_t a = types_[1];
  const std::uint8_t b = types_[2];
  std::optional<std::uint8_t> unified;
  if (a == b) {
    unified = a;
  } else if (a == kFloatType && b != kToneType) {
    unified = b;
  } else if (b == kFloatType && a != kToneType) {
    unified = a;
  } else if ((a == kVec4Type && b == kToneType) || (a == kToneType && b == kVec4Type)) {
    unified = kVec4Type;
  }
  // Two empty inputs unify to nothing; a read never gets here, as both sockets are required.
  if (!unified || *unified == kNoValueType) {
    // Also reached when a float stands beside an empty socket, as the float then takes on
    // kNoValueType.
    fail({{"a", value_type_name(a)}, {"b", value_type_name(b)}});
    return std::nullopt;
  }
  if (c != kFloatType) {
    fail({{"socket", "condition"}, {"type", value_type_name(c)}});
    return std::nullopt;
  }
  return Typed{*unified, {kFloatType, *unified, *unified, kNoValueType}};
}

// The result has the type of the body's root, while the node's own sockets are checked separately
// by socket_rule.
std::optional<Typed> NodeTyping::source_rule() {
  if (!node_.source) {
    fail({{"reason", "needs a source"}});
    return std::nullopt;
  }
  const std::uint8_t source = context_.nodes.at(*node_.source).value_type;
  if (node_.kind == static_cast<std::uint8_t>(Repeat)) {
    // Only the first of several tones is a tone; a sum or extreme of references is no colour.
    if (source == kToneType && node_.reduce != 3) {
      fail({{"reason", "slots only reduce with first"}});
      return std::nullopt;
    }
  }
  return socket_rule(source);
}

std::optional<Typed> NodeTyping::type() {
  // Must come before the switch, as kOutputNodeKind lies outside NodeKind and would otherwise be
  // cast to it.
  if (node_.kind == kOutputNodeKind) return socket_rule(kFloatType);
  switch (static_cast<NodeKind>(node_.kind)) {
    case PixelPos:
    case PixelCell:
    case TagUV:
    case AreaSize:
    case ScreenPos:
    case PixelScreenPos:
      return Typed{kVec2Type};
    case BodyRect:
      return Typed{kVec4Type};
    case Frame:
    case SteppedTime:
    case Param:
    case Expr:
    case RepeatIndex:
      return Typed{kFloatType};
    case Slot:
      return Typed{kToneType};
    case Constant:
      // The literal's length decides: three numbers make a vec3, and no literal counts as a float.
      return Typed{node_.literal ? type_of_width(node_.literal->components) : kFloatType};
    case BodyEdge:
    case Noise:
    case Fbm:
    case Hash:
    case Bayer:
    case Checker:
    case Stripes:
    case Gradient:
      return socket_rule(kFloatType);
    case polar:
      return socket_rule(kVec2Type);
    case Hsv:
    case Lighten:
    case Darken:
    case Alpha:
    case BundleTexture:
    case VanillaTexture:
    case AtlasSprite:
      return socket_rule(kVec4Type);
    case Quantize:
    case DitherQuantize:
    case Cycle:
    case Sprite:
      return socket_rule(kToneType);
    case length:
    case dot:
      return arithmetic_rule(false);
    case Component:
      return component_rule();
    case Combine:
      return combine_rule();
    case Select:
      return select_rule();
    case SampleAt:
    case Repeat:
      return source_rule();
    // A kind added to NodeKind without a case here is typed by the arithmetic rule.
    default:  // abs .. smoothstep
      return arithmetic_rule(true);
  }
}

// Every linked input and the source are typed.
bool feeders_typed(const MaterialContext& context, const MaterialNode& node) {
  const auto typed = [&](std::uint32_t index) { return context.nodes.at(index).typed; };
  for (const NodeInput& input : node.inputs) {
    if (input.linked && !typed(input.node)) return false;
  }
  return !node.source || typed(*node.source);
}

}  // namespace

// A node that fails keeps `typed` false, and so do the nodes that depend on it. They are skipped
// without an issue, so one mistake is reported once, at its origin, while unrelated nodes are
// still checked. `order` must list feeders first, or sound nodes would be skipped too.
void type_material_nodes(MaterialContext& context, std::span<const std::uint32_t> order) {
  for (const std::uint32_t index : order) {
    if (!feeders_typed(context, context.nodes.at(index))) continue;
    const std::optional<Typed> typed = NodeTyping(context, index).type();
    if (!typed) continue;
    MaterialNode& node = context.nodes.at(index);
    node.value_type = typed->result;
    for (std::size_t i = 0; i < node.inputs.size() && i < kMaxInputs; ++i) {
      node.inputs[i].target_type = typed->targets[i];
    }
    node.typed = true;
  }
}

}  // namespace brisklume
