/*
 * Checks a material's node graph against its budgets and lowers it to a flat op list with lanes,
 * textures, sprites and tone groups. lower_material_graph drives the work: CostWalk measures the
 * graph and reports, then reachable nodes get their lane, texture and sprite numbers, and
 * dependency flags are spread from feeders to readers. Lowering then emits ops recursively from
 * the output, sharing one op where a node is asked for under bindings that make no difference to
 * it. The loop analysis reads the finished list last. Errors end the work before an op is emitted,
 * and Lowering relies on numbers and flags set beforehand.
 */
#include "nameplate/material/material_lowering.hpp"

#include <algorithm>
#include <cmath>

#include "nameplate/material/material_loop.hpp"
#include "nameplate/material/material_paths.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

using enum NodeKind;

// Charged per link that reads a tone as a vec4, the case where emit_value_conversion adds a Slot
// op.
constexpr std::uint64_t kSlotColorCost = 6;
constexpr std::uint32_t kMaxSamples = 4;
// Op slots are 16-bit and 0xFFFF marks no op.
constexpr std::size_t kMaxOps = kNoOpSlot;

// Dependency flags: what a node's value depends on among the quantities a body rebinds.
constexpr std::uint8_t kOnPosition = 1;
constexpr std::uint8_t kOnFrame = 2;
constexpr std::uint8_t kOnRepeat = 4;

bool is_kind(const MaterialNode& node, NodeKind kind) {
  return node.kind == static_cast<std::uint8_t>(kind);
}

bool has_body(const MaterialNode& node) {
  return is_kind(node, SampleAt) || is_kind(node, Repeat);
}

bool samples_texture(const MaterialNode& node) {
  return is_kind(node, BundleTexture) || is_kind(node, VanillaTexture) ||
         is_kind(node, AtlasSprite);
}

// The values of a literal as an op of `type`: one number is spread over the type's components;
// several keep those the type has.
std::array<double, 4> literal_values(const NodeLiteral& literal, std::uint8_t type) {
  // A literal 0.5 for a type of four components becomes 0.5 four times; 1, 2, 3 for a type of two
  // keeps 1 and 2. A type without components still gets one value.
  const std::size_t width = std::max<std::size_t>(value_type_components(type), 1);
  std::array<double, 4> values{};
  for (std::size_t k = 0; k < width; ++k) {
    values[k] = literal.components == 1 ? literal.values[0] : literal.values[k];
  }
  return values;
}

// The nodes reached from `root` over linked inputs (and sources when `sources`), each once, in
// the order of the order walk.
std::vector<std::uint32_t> reached_nodes(const std::vector<MaterialNode>& nodes, std::uint32_t root,
                                         bool sources) {
  std::vector<std::uint8_t> seen(nodes.size(), 0);
  std::vector<std::uint32_t> stack{root};
  std::vector<std::uint32_t> reached;
  seen[root] = 1;
  const auto push = [&](std::uint32_t next) {
    if (!seen[next]) {
      seen[next] = 1;
      stack.push_back(next);
    }
  };
  while (!stack.empty()) {
    const std::uint32_t index = stack.back();
    stack.pop_back();
    reached.push_back(index);
    for (const NodeInput& input : nodes[index].inputs) {
      if (input.linked) push(input.node);
    }
    if (sources && nodes[index].source) push(*nodes[index].source);
  }
  // Orders are distinct, so sorting by order alone gives the stable order of the index list.
  std::sort(reached.begin(), reached.end(),
            [&](std::uint32_t a, std::uint32_t b) { return nodes[a].order < nodes[b].order; });
  return reached;
}

// The budget walk of one call of lower_material_graph.
class CostWalk {
 public:
  explicit CostWalk(MaterialContext& context) : context_(context) {}

  struct Totals {
    std::uint64_t cost = 0;
    std::uint64_t samples = 0;
  };

  // The cost and texture samples of the nodes reached from `root` over linked inputs; bodies
  // count once per repeat. `nested` is true inside a Repeat body.
  Totals measure(std::uint32_t root, bool nested);

 private:
  // nested does not alter the totals, but it decides which misuse of Repeat is reported, so both
  // settings need a walk of their own.
  struct Memo {
    std::uint32_t root;
    bool nested;
    Totals totals;
  };

  void report_repeat(std::uint32_t node, std::string_view reason);

  MaterialContext& context_;
  std::vector<Memo> memo_;
  std::vector<std::uint32_t> reported_;
};

void CostWalk::report_repeat(std::uint32_t node, std::string_view reason) {
  if (std::find(reported_.begin(), reported_.end(), node) != reported_.end()) return;
  reported_.push_back(node);
  push_issue(context_.report,
             with_name_detail(material_issue(IssueCode::node_repeat, context_.file,
                                             node_pointer(context_.nodes[node].id)),
                              "reason", reason));
}

// A node shared by several readers below one root counts once. A body is measured as a root of its
// own, so a node used both inside and outside it counts in both. The recursion goes through
// sources only, and needs a graph without cycles there.
CostWalk::Totals CostWalk::measure(std::uint32_t root, bool nested) {
  for (const Memo& entry : memo_) {
    if (entry.root == root && entry.nested == nested) return entry.totals;
  }
  const std::vector<MaterialNode>& nodes = context_.nodes;
  // Post order over linked inputs on an explicit stack: a node after its inputs.
  std::vector<std::uint8_t> seen(nodes.size(), 0);
  struct Step {
    std::uint32_t node;
    std::size_t next;
  };
  std::vector<Step> stack{{root, 0}};
  seen[root] = 1;
  Totals totals;
  while (!stack.empty()) {
    Step& top = stack.back();
    const MaterialNode& node = nodes[top.node];
    if (top.next < node.inputs.size()) {
      // next is advanced before the push below, which may move the stack and leave top dangling;
      // the loop then fetches top afresh.
      const NodeInput& input = node.inputs[top.next++];
      if (input.linked && !seen[input.node]) {
        seen[input.node] = 1;
        stack.push_back({input.node, 0});
      }
      continue;
    }
    const std::uint32_t index = top.node;
    stack.pop_back();

    if (is_kind(node, Repeat) && nested) report_repeat(index, "nested");
    if (is_kind(node, RepeatIndex) && !nested) report_repeat(index, "outside");
    Totals body;
    if (node.source) body = measure(*node.source, nested || is_kind(node, Repeat));
    // A Repeat of count 5 over a body of cost 10 adds 50 besides its own cost; counts of 0 and 1
    // charge the body once.
    const std::uint64_t factor = is_kind(node, Repeat) && node.count >= 2 ? node.count : 1;
    if (samples_texture(node)) totals.samples = saturating_add<std::uint64_t>(totals.samples, 1);
    std::uint64_t node_cost = 1;
    if (node.kind != kOutputNodeKind) {
      MaterialOp op;
      // Lane, texture and sprite numbers are assigned after this walk, so they go in as 0 here.
      op.values = node_op_values(node, std::nullopt, std::nullopt, std::nullopt);
      op.kind = static_cast<NodeKind>(node.kind);
      op.value_type = node.value_type;
      node_cost = material_node_cost(op);
    }
    for (const NodeInput& input : node.inputs) {
      if (input.linked && nodes[input.node].value_type == kToneType &&
          input.target_type == kVec4Type) {
        node_cost = saturating_add(node_cost, kSlotColorCost);
      }
    }
    totals.cost = saturating_add(totals.cost, node_cost);
    totals.cost = saturating_add(totals.cost, saturating_mul(body.cost, factor));
    totals.samples = saturating_add(totals.samples, saturating_mul(body.samples, factor));
  }
  // Saturating sums keep a huge repeat from wrapping to a small cost; the cap then bounds what is
  // memoized and reused by outer bodies.
  totals.cost = std::min(totals.cost, kMaterialCountCap);
  totals.samples = std::min(totals.samples, kMaterialCountCap);
  memo_.push_back({root, nested, totals});
  return totals;
}

// Bindings in force while lowering: which position, frame and repeat index a node sees, and the
// scope conversions are shared in.
struct Scope {
  // Numbers name bindings, and 0 is the outermost one; repeat 0 thus means that no Repeat is open.
  std::int32_t position = 0;
  std::int32_t frame = 0;
  std::int32_t repeat = 0;
  std::int32_t id = 0;
};

// The op lists under construction and the memos that make each (node, bindings) pair one op and
// each conversion one op per scope. Memo entries hang in per-node (per-slot) chains, so a lookup
// touches only the few entries of one node.
class Lowering {
 public:
  // Keeps references to the nodes and flags. The flags may be filled after construction, but
  // before the first lower_node.
  Lowering(const MaterialContext& context, const std::vector<std::uint8_t>& flags)
      : lanes(context.nodes.size()),
        textures(context.nodes.size()),
        sprites(context.nodes.size()),
        nodes_(context.nodes),
        flags_(flags),
        node_heads_(context.nodes.size(), kNoEntry) {}

  std::uint16_t lower_node(std::uint32_t n, const Scope& scope);
  std::uint16_t emit_material_op(const NodeInput& input, const Scope& scope);
  std::uint16_t emit_value_conversion(std::uint16_t slot, std::uint8_t from, std::uint8_t to,
                                      std::int32_t scope_id);

  std::vector<MaterialOp> ops;
  // More ops than slots can name were asked for.
  bool overflow = false;
  // Indices per node, to be filled in before lowering; a node left empty gets 0 in its op.
  std::vector<std::optional<std::uint32_t>> lanes;
  std::vector<std::optional<std::uint32_t>> textures;
  std::vector<std::optional<std::uint32_t>> sprites;

 private:
  static constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
  struct NodeEntry {
    std::int32_t position, frame, repeat;
    std::uint16_t slot;
    std::uint32_t next;
  };
  struct ConversionEntry {
    std::uint8_t to;
    std::int32_t scope_id;
    std::uint16_t result;
    std::uint32_t next;
  };

  std::uint16_t append(MaterialOp op);
  // One counter serves positions, frames, repeats and scope ids, so a fresh number has not been
  // used for another binding.
  std::int32_t fresh() { return ++scope_counter_; }

  const std::vector<MaterialNode>& nodes_;
  const std::vector<std::uint8_t>& flags_;
  std::vector<std::uint32_t> node_heads_;
  std::vector<NodeEntry> node_entries_;
  std::vector<std::uint32_t> conversion_heads_;  // by op slot
  std::vector<ConversionEntry> conversion_entries_;
  std::int32_t scope_counter_ = 1;
};

// Op slots equal list positions, so an op can refer only to what was appended before it. When the
// list is full nothing is added: overflow is set, callers get kNoOpSlot, and lower_material_graph
// checks the flag at the end.
std::uint16_t Lowering::append(MaterialOp op) {
  if (ops.size() >= kMaxOps) {
    overflow = true;
    return kNoOpSlot;
  }
  op.slot = static_cast<std::uint16_t>(ops.size());
  ops.push_back(op);
  return op.slot;
}

// Tone to vec4 adds a Slot op, and a float is spread by a Combine that reads the same slot per
// component: float to a type of three gives inputs slot, slot, slot and none. Other pairs keep the
// slot. The memo is keyed by scope too, because a conversion emitted inside a body lies in that
// body's op range.
std::uint16_t Lowering::emit_value_conversion(std::uint16_t slot, std::uint8_t from,
                                              std::uint8_t to, std::int32_t scope_id) {
  if (slot == kNoOpSlot || from == to) return slot;
  if (conversion_heads_.size() <= slot) conversion_heads_.resize(slot + 1u, kNoEntry);
  for (std::uint32_t e = conversion_heads_[slot]; e != kNoEntry; e = conversion_entries_[e].next) {
    const ConversionEntry& entry = conversion_entries_[e];
    if (entry.to == to && entry.scope_id == scope_id) return entry.result;
  }
  std::uint16_t result = slot;
  if (from == kToneType && to == kVec4Type) {
    MaterialOp op;
    op.inputs[0] = slot;
    op.kind = Slot;
    op.value_type = kVec4Type;
    result = append(op);
  } else if (from == kFloatType) {
    MaterialOp op;
    const std::size_t width = value_type_components(to);
    for (std::size_t k = 0; k < width && k < op.inputs.size(); ++k) op.inputs[k] = slot;
    op.kind = Combine;
    op.value_type = to;
    result = append(op);
  }
  conversion_entries_.push_back({to, scope_id, result, conversion_heads_[slot]});
  conversion_heads_[slot] = static_cast<std::uint32_t>(conversion_entries_.size() - 1);
  return result;
}

// An input without a type gives no op. A literal is appended as a new Constant per reader, while a
// link goes through the memos of lower_node and the conversion.
std::uint16_t Lowering::emit_material_op(const NodeInput& input, const Scope& scope) {
  if (input.target_type == kNoValueType) return kNoOpSlot;
  if (input.literal) {
    MaterialOp op;
    op.values = literal_values(input.value, input.target_type);
    op.kind = Constant;
    op.value_type = input.target_type;
    return append(op);
  }
  if (input.linked) {
    const std::uint16_t slot = lower_node(input.node, scope);
    return emit_value_conversion(slot, nodes_[input.node].value_type, input.target_type, scope.id);
  }
  return kNoOpSlot;
}

// Returns the op of a node under the given bindings, emitting it and what it reads on the first
// request. Recursion runs through emit_material_op for the inputs and directly for bodies, so the
// inputs get lower slots than the node.
std::uint16_t Lowering::lower_node(std::uint32_t n, const Scope& scope) {
  const std::uint8_t flags = flags_[n];
  // A binding the node does not depend on becomes -1, so that the lookup matches whatever its
  // number: a node without kOnFrame asked for under frame 0 and frame 3 is one op.
  const std::int32_t position = flags & kOnPosition ? scope.position : -1;
  const std::int32_t frame = flags & kOnFrame ? scope.frame : -1;
  const std::int32_t repeat = flags & kOnRepeat ? scope.repeat : -1;
  for (std::uint32_t e = node_heads_[n]; e != kNoEntry; e = node_entries_[e].next) {
    const NodeEntry& entry = node_entries_[e];
    if (entry.position == position && entry.frame == frame && entry.repeat == repeat) {
      return entry.slot;
    }
  }
  const MaterialNode& node = nodes_[n];
  if (node.kind == kOutputNodeKind) return kNoOpSlot;

  std::array<std::uint16_t, 4> inputs{kNoOpSlot, kNoOpSlot, kNoOpSlot, kNoOpSlot};
  for (std::size_t i = 0; i < node.inputs.size() && i < inputs.size(); ++i) {
    // The inputs of a body node are lowered in the outer scope; its new bindings apply to the
    // source alone.
    inputs[i] = emit_material_op(node.inputs[i], scope);
  }
  std::uint16_t slot = kNoOpSlot;
  if (!has_body(node)) {
    MaterialOp op;
    op.values = node_op_values(node, lanes[n], textures[n], sprites[n]);
    op.inputs = inputs;
    op.kind = static_cast<NodeKind>(node.kind);
    op.value_type = node.value_type;
    slot = append(op);
  } else if (node.source) {
    const bool repeat_node = is_kind(node, Repeat);
    // A shift that is a literal zero leaves the binding as it is outside, so the body can share
    // ops with the outer scope. A linked input counts as a shift whatever it yields.
    const auto zero_literal = [&](std::size_t i) {
      if (i >= node.inputs.size()) return false;
      const NodeInput& input = node.inputs[i];
      return !input.linked && input.literal &&
             std::all_of(input.value.values.begin(), input.value.values.end(),
                         [](double v) { return v == 0.0; });
    };
    std::uint8_t rebound = kOnRepeat;
    if (!repeat_node) {
      rebound = static_cast<std::uint8_t>((zero_literal(0) ? 0 : kOnPosition) |
                                          (zero_literal(1) ? 0 : kOnFrame));
    }
    // What the body does not depend on is lowered out here, once, and shared.
    for (const std::uint32_t m : reached_nodes(nodes_, *node.source, true)) {
      if (flags_[m] & rebound) continue;
      // With no Repeat open, such a node belongs to a Repeat further inside, which lowers it under
      // its own index.
      if ((flags_[m] & kOnRepeat) && scope.repeat == 0) continue;
      lower_node(m, scope);
    }
    // Bindings that are not rebound keep their outer numbers, so the memo finds ops that were
    // lowered outside.
    Scope inner = scope;
    if (rebound & kOnPosition) inner.position = fresh();
    if (rebound & kOnFrame) inner.frame = fresh();
    if (rebound & kOnRepeat) inner.repeat = fresh();
    inner.id = fresh();
    // Taken after the shared nodes, so those fall outside the range. With 5 ops before and 3 in
    // the body, start is 5, end is 8 and the body node itself takes slot 8. A source shared
    // entirely leaves start equal to end and body pointing to an earlier slot.
    const auto start = static_cast<double>(ops.size());
    const std::uint16_t body = lower_node(*node.source, inner);
    const auto end = static_cast<double>(ops.size());
    MaterialOp op;
    if (repeat_node) {
      op.values = {start, end, static_cast<double>(node.count), static_cast<double>(node.reduce)};
      op.inputs = {body, kNoOpSlot, kNoOpSlot, kNoOpSlot};
    } else {
      op.values = {start, end, 0.0, 0.0};
      op.inputs = {inputs[0], inputs[1], body, kNoOpSlot};
    }
    op.kind = static_cast<NodeKind>(node.kind);
    op.value_type = node.value_type;
    slot = append(op);
  }
  node_entries_.push_back({position, frame, repeat, slot, node_heads_[n]});
  node_heads_[n] = static_cast<std::uint32_t>(node_entries_.size() - 1);
  return slot;
}

// The palette slot of a packed colour reference: a tone reference (top bits 0) gives its slot,
// a literal colour (top bits 1) gives slot 0, and any other form its slot bits 21..25.
std::uint8_t outline_tone_group(std::uint32_t reference) {
  // 0x35 has form 0 and gives slot 3; 0x20600000 has form 2 and gives slot 3 from bits 21 and 22.
  const std::uint32_t form = reference >> 28;
  if (form == 0) return static_cast<std::uint8_t>((reference >> 4) & 0xFF);
  if (form == 1) return 0;
  return static_cast<std::uint8_t>((reference >> 21) & 0x1F);
}

void push_budget(MaterialContext& context, IssueCode code,
                 std::initializer_list<std::pair<std::string_view, double>> values) {
  Issue issue = material_issue(code, context.file, "nodes");
  for (const auto& [key, value] : values) issue = with_value_detail(std::move(issue), key, value);
  push_issue(context.report, std::move(issue));
}

}  // namespace

// Fixes the layout of op.values per kind, which the cost walk, the lowering and the loop analysis
// rely on. Numbers that are not assigned become 0, and kinds without a case give four zeros.
std::array<double, 4> node_op_values(const MaterialNode& node, std::optional<std::uint32_t> lane,
                                     std::optional<std::uint32_t> texture,
                                     std::optional<std::uint32_t> sprite) {
  const auto number = [](auto value) { return static_cast<double>(value); };
  if (node.kind == kOutputNodeKind) return {};
  switch (static_cast<NodeKind>(node.kind)) {
    case Slot:
      // Slot 3 with tone 5 becomes 53, or 0x35, with the slot above the low four bits.
      return {number(node.slot * 16 + node.tone), 0, 0, 0};
    case Constant:
      return node.literal ? literal_values(*node.literal, node.value_type)
                          : std::array<double, 4>{};
    case Param:
    case Expr:
      return {number(lane.value_or(0)), 0, 0, 0};
    case BodyEdge:
      return {number(lane.value_or(0)), node.edge_outer ? 1.0 : 0.0, 0, 0};
    case length:
    case dot: {
      // The width the op really receives: its first input's converted type, which is what
      // the shader's length() and dot() sum over, so CPU and GPU agree.
      const std::uint8_t width =
          node.inputs.empty() ? 0 : value_type_components(node.inputs[0].target_type);
      return {number(width == 0 ? 1 : width), 0, 0, 0};
    }
    case Component:
      return {number(node.component), 0, 0, 0};
    case Noise:
    case Fbm:
      return {number(node.seed), number(node.period[0]), number(node.period[1]),
              is_kind(node, Fbm) ? number(node.octaves) : 1.0};
    case Hash:
      return {number(node.seed), 0, 0, 0};
    case Checker:
      return {number(node.size), 0, 0, 0};
    case Stripes:
      return {number(node.size), number(node.width), number(node.direction[0]),
              number(node.direction[1])};
    case Quantize:
    case DitherQuantize:
    case Cycle:
      // The clamp keeps the tone count at 1 to 16; for Cycle the loop analysis takes it as a
      // period.
      return {number(node.slot), number(std::clamp<std::uint32_t>(node.tone_count, 1, 16)), 0, 0};
    case Sprite:
      return {number(sprite.value_or(0)), 0, 0, 0};
    case BundleTexture:
    case VanillaTexture:
    case AtlasSprite:
      return {number(texture.value_or(0)), 0, 0, 0};
    default:
      return {};
  }
}

// Follows a component back to a Constant. For a Constant 6 spread to two components by a Combine,
// k = 1 leads to the Constant's component 0 and gives 6. Other kinds, and an unset input, give
// nothing.
std::optional<double> constant_component(std::span<const MaterialOp> ops, std::uint16_t slot,
                                         std::size_t k) {
  // A Combine reads earlier ops only, so the chain ends; depth is at most one step per op.
  while (slot < ops.size() && k < 4) {
    const MaterialOp& op = ops[slot];
    if (op.kind == Constant) return op.values[k];
    if (op.kind != Combine) return std::nullopt;
    slot = op.inputs[k];
    k = 0;
  }
  return std::nullopt;
}

// Returns nothing after an error or when the op list overflows; the reasons are then in
// context.report. The numbered steps build on one another, so their order matters.
std::optional<MaterialGraph> lower_material_graph(MaterialContext& context, std::uint32_t output,
                                                  const MaterialSettings& settings) {
  std::vector<MaterialNode>& nodes = context.nodes;

  // 1, 2. Budgets; every check runs before anything is decided.
  CostWalk walk(context);
  const CostWalk::Totals totals = walk.measure(output, false);
  const std::uint64_t factor = settings.outline ? kOutlineFactor : 1;
  const std::uint64_t cost = saturating_mul(totals.cost, factor);
  if (cost > kMaterialMaxCost) {
    push_budget(context, IssueCode::material_cost,
                {{"ops", static_cast<double>(cost)},
                 {"limit", kMaterialMaxCost},
                 {"graph", static_cast<double>(totals.cost)},
                 {"factor", static_cast<double>(factor)}});
  }
  // Checked even when the cost is already too high, so that both findings are reported together.
  if (totals.samples > kMaxSamples) {
    push_budget(context, IssueCode::material_samples,
                {{"samples", static_cast<double>(totals.samples)}, {"limit", kMaxSamples}});
  }

  // 3, 4. Reachable nodes in order, and their lanes.
  const std::vector<std::uint32_t> reachable = reached_nodes(nodes, output, true);
  MaterialGraph graph;
  std::vector<std::uint8_t> lane_varies;
  std::vector<std::uint8_t> flags(nodes.size(), 0);
  Lowering lowering(context, flags);
  bool body_edge = false;
  for (const std::uint32_t n : reachable) {
    const MaterialNode& node = nodes[n];
    if (is_kind(node, Param)) {
      // Nodes reading one parameter share its lane.
      const auto same = std::find_if(graph.lanes.begin(), graph.lanes.end(), [&](const auto& l) {
        return l.source == static_cast<std::uint8_t>(LaneSource::param) && l.param == node.param;
      });
      // The index is taken before the push: for a new parameter, end minus begin is the position
      // the lane is about to get, and the push may invalidate same.
      lowering.lanes[n] = static_cast<std::uint32_t>(same - graph.lanes.begin());
      if (same == graph.lanes.end()) {
        graph.lanes.push_back({static_cast<std::uint8_t>(LaneSource::param), 0,
                               saturate_cast<std::uint16_t>(node.param), 0});
        lane_varies.push_back(0);
      }
    } else if (is_kind(node, Expr)) {
      // Expressions are not merged: two nodes with one expression get a lane each.
      lowering.lanes[n] = static_cast<std::uint32_t>(graph.lanes.size());
      graph.lanes.push_back(
          {static_cast<std::uint8_t>(LaneSource::expression), 0, 0, node.expression.value_or(0)});
      lane_varies.push_back(node.expression_varies ? 1 : 0);
    } else if (is_kind(node, BodyEdge)) {
      body_edge = true;
    }
  }
  // The edge lanes form one block that the BodyEdge nodes share, placed behind the others so that
  // lane numbers given out above stay valid.
  if (body_edge) {
    const auto first = static_cast<std::uint32_t>(graph.lanes.size());
    for (std::uint8_t edge = 0; edge < kBodyEdgeLanes; ++edge) {
      graph.lanes.push_back({static_cast<std::uint8_t>(LaneSource::body_edge), edge, 0, 0});
      lane_varies.push_back(0);
    }
    for (const std::uint32_t n : reachable) {
      if (is_kind(nodes[n], BodyEdge)) lowering.lanes[n] = first;
    }
  }
  // 5.
  if (graph.lanes.size() > kMaterialMaxLanes) {
    push_budget(context, IssueCode::material_inputs,
                {{"inputs", static_cast<double>(graph.lanes.size())},
                 {"limit", static_cast<double>(kMaterialMaxLanes)}});
  }
  // 6.
  if (context.has_new_error()) return std::nullopt;

  // 7. Textures and sprites, distinct, in node order.
  std::vector<std::uint32_t> sheets_used;
  for (const std::uint32_t n : reachable) {
    const MaterialNode& node = nodes[n];
    if (node.texture) {
      auto found = std::find(graph.textures.begin(), graph.textures.end(), *node.texture);
      if (found == graph.textures.end()) {
        graph.textures.push_back(*node.texture);
        found = graph.textures.end() - 1;
      }
      lowering.textures[n] = static_cast<std::uint32_t>(found - graph.textures.begin());
    }
    if (is_kind(node, Sprite) && node.sprite) {
      auto found = std::find(sheets_used.begin(), sheets_used.end(), *node.sprite);
      if (found == sheets_used.end()) {
        // sheets_used and graph.sprites grow in step, so an index into one is valid for the other.
        sheets_used.push_back(*node.sprite);
        const std::span<const SpriteSheet> sheets = context.lookup.sprites;
        // An unknown or unloaded sheet still takes a place, as a default sheet, to keep the
        // indices aligned.
        graph.sprites.push_back(*node.sprite < sheets.size() && sheets[*node.sprite].loaded
                                    ? sheets[*node.sprite]
                                    : SpriteSheet{});
        found = sheets_used.end() - 1;
      }
      lowering.sprites[n] = static_cast<std::uint32_t>(found - sheets_used.begin());
    }
  }

  // 8. Tone groups.
  std::array<bool, 256> groups{};
  if (settings.outline) groups[outline_tone_group(*settings.outline)] = true;
  for (const std::uint32_t n : reachable) {
    const MaterialNode& node = nodes[n];
    if (is_kind(node, Slot) || is_kind(node, Quantize) || is_kind(node, DitherQuantize) ||
        is_kind(node, Cycle)) {
      groups[node.slot & 0xFF] = true;
    }
    if (is_kind(node, Sprite) && lowering.sprites[n]) {
      for (const std::uint32_t color : graph.sprites[*lowering.sprites[n]].colors) {
        // Colours with the top four bits clear are tone references: 0x120 marks group 18.
        if (color <= 0x0FFFFFFFu) groups[(color >> 4) & 0xFF] = true;
      }
    }
  }
  for (std::size_t slot = 0; slot < groups.size(); ++slot) {
    if (groups[slot]) graph.tone_groups.push_back(static_cast<std::uint8_t>(slot));
  }

  // 9. Dependency flags of every node, feeders first.
  std::vector<std::uint32_t> by_order(nodes.size());
  // Orders must run from 0 to nodes.size() - 1 without repeats, as they are used as indices here;
  // a feeder needs a lower order than its readers.
  for (std::uint32_t n = 0; n < nodes.size(); ++n) by_order[nodes[n].order] = n;
  for (const std::uint32_t n : by_order) {
    const MaterialNode& node = nodes[n];
    std::uint8_t own = 0;
    if (node.kind != kOutputNodeKind) {
      switch (static_cast<NodeKind>(node.kind)) {
        case PixelPos:
        case PixelCell:
        case TagUV:
        case ScreenPos:
        case PixelScreenPos:
          own = kOnPosition;
          break;
        case Frame:
        case SteppedTime:
          own = kOnFrame;
          break;
        case RepeatIndex:
          own = kOnRepeat;
          break;
        default:
          break;
      }
    }
    for (const NodeInput& input : node.inputs) {
      if (input.linked) own |= flags[input.node];
    }
    if (node.source) {
      const std::uint8_t body = flags[*node.source];
      // A Repeat binds the index its body reads, so that dependency ends here. A SampleAt passes
      // its body's flags on, and so gets an op per outer position and frame where the body depends
      // on them.
      own |= is_kind(node, Repeat) ? static_cast<std::uint8_t>(body & ~kOnRepeat) : body;
    }
    flags[n] = own;
  }

  // 10. The output and its coverage, in the top scope.
  const MaterialNode& out = nodes[output];
  const Scope top;
  graph.output = out.inputs.empty() ? kNoOpSlot : lowering.emit_material_op(out.inputs[0], top);
  // A tone that reaches the output unconverted is turned into a vec4 here; an input already
  // converted is left alone.
  if (graph.output != kNoOpSlot && lowering.ops[graph.output].value_type == kToneType) {
    graph.output = lowering.emit_value_conversion(graph.output, kToneType, kVec4Type, 0);
  }
  // Coverage stays unset when not given, and the loop analysis then skips it.
  if (out.inputs.size() > 1 && out.inputs[1].given) {
    graph.coverage = lowering.emit_material_op(out.inputs[1], top);
  }
  if (lowering.overflow) {
    // Only sharing too little could get here; the cost budget normally stops far earlier.
    push_budget(context, IssueCode::material_cost,
                {{"ops", static_cast<double>(kMaxOps)},
                 {"limit", kMaterialMaxCost},
                 {"graph", static_cast<double>(totals.cost)},
                 {"factor", static_cast<double>(factor)}});
    return std::nullopt;
  }

  // 11. Loop analysis.
  std::vector<std::size_t> sprite_frames;
  sprite_frames.reserve(graph.sprites.size());
  for (const SpriteSheet& sheet : graph.sprites) sprite_frames.push_back(sheet.frames.size());
  // Reads lowering.ops, so it has to run before the move below. sprite_frames follows
  // graph.sprites, which is how Sprite ops number their sheets.
  const MaterialLoop loop =
      analyse_material_loop(lowering.ops, lane_varies, sprite_frames, graph.output, graph.coverage);

  // 12. Assemble.
  graph.ops = std::move(lowering.ops);
  graph.tone_hint_slots = settings.tone_hint_slots;
  graph.tone_hint_colors = settings.tone_hint_colors;
  graph.outline = settings.outline;
  graph.loop_kind = loop.kind;
  graph.loop_period = loop.period;
  graph.margins = settings.margins;
  graph.cost = saturate_cast<std::uint32_t>(cost);
  graph.resolution = settings.resolution;
  graph.blend = out.additive ? 1 : 0;
  graph.emissive = settings.emissive ? 1 : 0;
  return graph;
}

}  // namespace brisklume
