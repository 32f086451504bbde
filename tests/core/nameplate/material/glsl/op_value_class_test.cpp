/*
 * Checks op_value_class, which decides whether an op's colour is known to be opaque, on small
 * graphs built by hand. The caller passes a memo with one byte per op, filled with
 * kOpClassUndecided, which the function reads and fills while it follows input slots. The first
 * test runs a table of single ops over a fixed set of input ops, with a new graph and memo for
 * each row. The second uses one long chain to pin down the depth limit, the kept answers and a
 * slot outside the graph.
 */
#include "nameplate/material/glsl/op_value_class.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "../cpu/op_graph.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::kNoInputs;
using testing::OpGraph;

// Marks an unused input; 0 cannot do that, since slot 0 is a real op.
constexpr std::uint16_t kNone = kNoOpSlot;

// Asks about the graph's output with a fresh memo and depth 0, so no row sees answers kept for
// another.
bool opaque(const MaterialGraph& graph) {
  std::vector<std::uint8_t> memo(graph.ops.size(), kOpClassUndecided);
  return op_value_class(graph, memo, graph.output, 0);
}

TEST(OpValueClass, KindsByTheirRule) {
  // r0 opaque colour, r1 half-transparent colour, r2 float 1, r3 float 0.5, r4 vec4 t of alpha
  // 0.5, r5 vec4 t of alpha 2, r6 float 2; then the tested op.
  struct Row {
    const char* name;
    NodeKind kind;
    ValueType type;
    std::array<std::uint16_t, 4> inputs;
    std::array<double, 4> values;
    bool expected;
  };
  // Inputs are the slot numbers listed above, and empty braces mean four zeros. The Repeat rows
  // share an opaque input and differ only in the last two values: 2 and 2 is opaque, while 2 and
  // 3, 0 and 0, or a NaN is not.
  const Row rows[] = {
      {"constant opaque", NodeKind::Constant, ValueType::vec4, kNoInputs, {0, 0, 0, 1}, true},
      {"constant clear", NodeKind::Constant, ValueType::vec4, kNoInputs, {0, 0, 0, 0.9}, false},
      {"min both", NodeKind::min, ValueType::vec4, {0, 0, kNone, kNone}, {}, true},
      {"min one", NodeKind::min, ValueType::vec4, {0, 1, kNone, kNone}, {}, false},
      {"max one", NodeKind::max, ValueType::vec4, {1, 0, kNone, kNone}, {}, true},
      {"max none", NodeKind::max, ValueType::vec4, {1, 1, kNone, kNone}, {}, false},
      {"mix unit t", NodeKind::mix, ValueType::vec4, {0, 0, 4, kNone}, {}, true},
      // nMix does not clamp: alpha 2 extrapolates past the inputs.
      {"mix t beyond one", NodeKind::mix, ValueType::vec4, {0, 0, 5, kNone}, {}, false},
      {"mix unknown t", NodeKind::mix, ValueType::vec4, {0, 0, 7, kNone}, {}, false},
      {"combine w 1", NodeKind::Combine, ValueType::vec4, {3, 3, 3, 2}, {}, true},
      {"combine w 0.5", NodeKind::Combine, ValueType::vec4, {2, 2, 2, 3}, {}, false},
      {"select", NodeKind::Select, ValueType::vec4, {3, 0, 0, kNone}, {}, true},
      {"select one clear", NodeKind::Select, ValueType::vec4, {3, 0, 1, kNone}, {}, false},
      {"hsv", NodeKind::Hsv, ValueType::vec4, {3, kNone, kNone, kNone}, {}, true},
      {"lighten", NodeKind::Lighten, ValueType::vec4, {0, 3, kNone, kNone}, {}, true},
      {"darken clear", NodeKind::Darken, ValueType::vec4, {1, 3, kNone, kNone}, {}, false},
      {"alpha 1", NodeKind::Alpha, ValueType::vec4, {0, 2, kNone, kNone}, {}, true},
      {"alpha 2", NodeKind::Alpha, ValueType::vec4, {0, 6, kNone, kNone}, {}, true},
      {"alpha 0.5", NodeKind::Alpha, ValueType::vec4, {0, 3, kNone, kNone}, {}, false},
      {"sample at",
       NodeKind::SampleAt,
       ValueType::vec4,
       {kNone, kNone, 0, kNone},
       {7, 7, 0, 0},
       true},
      {"repeat max",
       NodeKind::Repeat,
       ValueType::vec4,
       {0, kNone, kNone, kNone},
       {7, 7, 2, 2},
       true},
      {"repeat first",
       NodeKind::Repeat,
       ValueType::vec4,
       {0, kNone, kNone, kNone},
       {7, 7, 2, 3},
       false},
      {"repeat none",
       NodeKind::Repeat,
       ValueType::vec4,
       {0, kNone, kNone, kNone},
       {7, 7, 0, 0},
       false},
      {"repeat nan count",
       NodeKind::Repeat,
       ValueType::vec4,
       {0, kNone, kNone, kNone},
       {7, 7, std::nan(""), 0},
       false},
      {"texture", NodeKind::BundleTexture, ValueType::vec4, kNoInputs, {}, false},
  };
  for (const Row& row : rows) {
    // The order of these calls fixes the slot numbers the table relies on. An op added among them
    // would shift the later slots; the tested op lands in slot 8.
    OpGraph g;
    g.constant(ValueType::vec4, {1, 1, 1, 1});
    g.constant(ValueType::vec4, {1, 1, 1, 0.5});
    g.number(1);
    g.number(0.5);
    g.constant(ValueType::vec4, {0.5, 0.5, 0.5, 0.5});
    g.constant(ValueType::vec4, {0.5, 0.5, 0.5, 2});
    g.number(2);
    g.add(NodeKind::PixelPos, ValueType::vec2);  // r7, nothing known
    g.output(g.add(row.kind, row.type, row.inputs, row.values));
    EXPECT_EQ(opaque(g.graph), row.expected) << row.name;
  }
}

TEST(OpValueClass, MemoAndDepth) {
  // A chain of 300 Lighten ops over an opaque constant: asked from the end, the constant is
  // more than 256 links away and counts as not opaque.
  OpGraph g;
  // The constant is slot 0 and the amount slot 1, so pass i adds slot i + 2 and the chain ends at
  // slot 301, 300 links from the constant.
  std::uint16_t slot = g.constant(ValueType::vec4, {1, 1, 1, 1});
  const std::uint16_t amount = g.number(0.5);
  for (int i = 0; i < 300; ++i) {
    slot = g.add(NodeKind::Lighten, ValueType::vec4, {slot, amount, kNone, kNone});
  }
  g.output(slot);
  std::vector<std::uint8_t> memo(g.graph.ops.size(), kOpClassUndecided);
  EXPECT_FALSE(op_value_class(g.graph, memo, slot, 0));
  // Asked close to the constant, the answer is true and kept.
  std::vector<std::uint8_t> near(g.graph.ops.size(), kOpClassUndecided);
  // Slot 10 is 9 links from the constant, well within the limit. The separate memo keeps the first
  // query's answers from deciding this one.
  EXPECT_TRUE(op_value_class(g.graph, near, 10, 0));
  // Both ends of the walk are kept, the constant as well as the slot that was asked for.
  EXPECT_EQ(near[0], 1);
  EXPECT_EQ(near[10], 1);
  // A kept answer is returned as it stands.
  near[10] = 0;
  // The 0 planted above contradicts the graph, so getting false shows that the memo is read and
  // the op not evaluated again.
  EXPECT_FALSE(op_value_class(g.graph, near, 10, 0));
  // The graph has 302 ops; a slot past the end has to answer false.
  EXPECT_FALSE(op_value_class(g.graph, near, 999, 0));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
