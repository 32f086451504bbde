#pragma once
// One node of a material as the reader holds it between reading and lowering: its kind, its
// inputs after linking, the settings its "set" object gave, and what typing found. Nodes live in
// the reader's context for one read_material call and are dropped once lowered.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nameplate/material/material_graph.hpp"

namespace brisklume {

// A literal number or vector of 1..4 numbers; components past `components` are 0.
struct NodeLiteral {
  std::array<double, 4> values{};
  std::uint8_t components = 1;
  bool operator==(const NodeLiteral&) const = default;
};

// One socket of one node after linking. An empty optional socket is neither linked nor literal.
struct NodeInput {
  bool linked = false;
  std::uint32_t node = 0;  // the feeding node's index, when linked
  bool literal = false;
  NodeLiteral value{};  // when literal
  // True when the node's "in" object gave the value, false when the socket's default did.
  bool given = false;
  std::uint8_t target_type = kNoValueType;  // set by typing
};

struct MaterialNode {
  std::string id{};  // as written, or "~" and the kind name for an implicit source node
  std::uint8_t kind = kOutputNodeKind;  // a NodeKind, or kOutputNodeKind
  std::vector<NodeInput> inputs{};      // one per socket, in socket order, after linking

  // SampleAt and Repeat: the body's root as written under "source", and its index once linked.
  std::optional<std::string> source_id{};
  std::optional<std::uint32_t> source{};

  // Settings; a kind that does not read one keeps its default.
  std::optional<NodeLiteral> literal{};       // Constant
  std::optional<std::uint32_t> expression{};  // Expr: index into the expression programs
  bool expression_varies = false;
  std::optional<std::uint32_t> sprite{};  // Sprite: index into the bundle's sprite sheets
  std::optional<MaterialTexture> texture{};
  std::uint64_t seed = 0;
  std::array<std::uint64_t, 2> period{};
  std::uint64_t octaves = 1;
  std::uint64_t count = 1;
  std::uint64_t size = 1;  // the Checker size or the Stripes period
  std::uint64_t width = 1;
  std::array<std::int64_t, 2> direction{1, 0};
  std::uint32_t slot = 0;
  std::uint32_t tone = 0;
  std::uint32_t tone_count = 1;  // 1..16
  std::uint8_t component = 0;    // 0..3
  std::uint32_t param = 0;       // index into the bundle's params
  bool edge_outer = false;
  bool additive = false;
  std::uint8_t reduce = 2;  // 0 sum, 1 min, 2 max, 3 first

  std::uint32_t order = 0;  // position in the order walk, feeders first
  bool typed = false;
  std::uint8_t value_type = kNoValueType;
};

}  // namespace brisklume
