/*
 * Feeds small JSON materials to read_material_text and checks either the issues it reports or the
 * graph it builds. Failure cases compare the issues; successful reads go through graph_of, which
 * also runs the rule checker on the result. The builders material, lane_nodes and costed write the
 * JSON, so a test can vary one node or one amount and keep the rest. One loop test skips the
 * reader and hands op lists straight to analyse_material_loop; the other ties that analysis back
 * to materials that were read.
 */
#include "nameplate/material/material_lowering.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/material_graph_check.hpp"
#include "core/nameplate/material_test_support.hpp"
#include "nameplate/material/material_loop.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;
using testing::read_material_text;

const std::string kFile = testing::kMaterialFile;

// A material of the given nodes and members; every node is {"id":..,"type":..,...}.
std::string material(const std::vector<std::string>& nodes, const std::string& members = "") {
  // members is the text of further top-level members without a trailing comma, such as
  // "outline":"accent". The comma before nodes is added only when there is such text, so the JSON
  // stays valid either way.
  std::string out = "{" + members + (members.empty() ? "" : ",") + R"("nodes":[)";
  for (std::size_t i = 0; i < nodes.size(); ++i) out += (i ? "," : "") + nodes[i];
  return out + "]}";
}

// A read that must give a sound graph.
MaterialGraph graph_of(const std::string& text) {
  // Prints the code and path of the first issue if there are any. The checks here are non-fatal,
  // so a read without a graph returns an empty one and the calling test goes on to its own checks.
  testing::MaterialRead read = read_material_text(text);
  EXPECT_TRUE(read.issues.empty())
      << (read.issues.empty() ? "" : issue_code_name(read.issues[0].code)) << " "
      << (read.issues.empty() ? "" : read.issues[0].path);
  if (!read.graph) return {};
  EXPECT_EQ(testing::material_graph_violations(*read.graph), std::vector<std::string>{});
  return *read.graph;
}

// Counts ops in the lowered graph, not nodes in the text. Conversions add ops, sharing saves them
// and a body can need a second copy, and those are the effects the tests measure.
std::size_t count_kind(const MaterialGraph& graph, NodeKind kind) {
  return static_cast<std::size_t>(
      std::count_if(graph.ops.begin(), graph.ops.end(),
                    [kind](const MaterialOp& op) { return op.kind == kind; }));
}

// For an issue blamed on one node, whose id ends the path. Budget issues concern the nodes as a
// whole, end in #nodes and are written out in full by their tests.
ExpectedIssue typing(const std::string& id, std::vector<IssueName> names) {
  return {IssueCode::node_typing, kError, kFile + "#nodes." + id, std::move(names)};
}

// Links the output colour to a node called a, so a material that uses this must give its final
// node that id.
const std::string kOutA = R"({"id":"out","type":"Output","in":{"color":"a"}})";

TEST(MaterialTyping, EachRuleAndItsFailure) {
  struct Case {
    const char* what;
    std::vector<std::string> nodes;
    std::vector<ExpectedIssue> issues;
  };
  // An issue sits on the node whose input is wrong, so a Frame linked to the output is blamed on
  // out, not on a. In the vec2 + vec3 case the first operand is blamed and the second one's type
  // is the expected one. The Repeat sets no reduce, so it is the default that a tone refuses. In
  // the last case use, a and out all depend on bad, yet only bad is listed.
  const std::vector<Case> cases = {
      {"add vec2 + vec3 fails on a",
       {R"({"id":"a","type":"add","in":{"a":[1,2],"b":[1,2,3]}})", kOutA},
       {typing("a", {{"socket", "a"}, {"type", "vec2"}, {"expected", "vec3"}})}},
      {"Combine x, y, w",
       {R"({"id":"a","type":"Combine","in":{"x":1,"y":1,"w":1}})", kOutA},
       {typing("a", {{"reason", "w needs z"}})}},
      {"Select float + Slot",
       {R"({"id":"t","type":"Slot","set":{"slot":"glow"}})",
        R"({"id":"a","type":"Select","in":{"condition":1,"a":1,"b":"t"}})", kOutA},
       {typing("a", {{"a", "float"}, {"b", "slot"}})}},
      {"Select condition vec2",
       {R"({"id":"a","type":"Select","in":{"condition":[1,1],"a":[1,1,1,1],"b":1}})", kOutA},
       {typing("a", {{"socket", "condition"}, {"type", "vec2"}})}},
      {"Repeat over Slot with max",
       {R"({"id":"t","type":"Slot","set":{"slot":"glow"}})",
        R"({"id":"a","type":"Repeat","set":{"source":"t","count":2}})", kOutA},
       {typing("a", {{"reason", "slots only reduce with first"}})}},
      {"Component z of a vec2",
       {R"({"id":"a","type":"Component","in":{"v":[1,2]},"set":{"component":"z"}})",
        R"({"id":"c","type":"Combine","in":{"x":"a","y":"a","z":"a","w":1}})",
        R"({"id":"out","type":"Output","in":{"color":"c"}})"},
       {typing("a", {{"type", "vec2"}, {"component", "z"}})}},
      {"Lighten of a vec3",
       {R"({"id":"a","type":"Lighten","in":{"color":[1,1,1],"amount":1}})", kOutA},
       {typing("a", {{"socket", "color"}, {"type", "vec3"}})}},
      {"output colour float",
       {R"({"id":"a","type":"Frame"})", kOutA},
       {typing("out", {{"socket", "color"}, {"type", "float"}})}},
      {"a failed node silences its users",
       {R"({"id":"bad","type":"add","in":{"a":[1,2],"b":[1,2,3]}})",
        R"({"id":"use","type":"mul","in":{"a":"bad","b":[1,2]}})",
        R"({"id":"a","type":"Alpha","in":{"color":"use","alpha":1}})", kOutA},
       {typing("bad", {{"socket", "a"}, {"type", "vec2"}, {"expected", "vec3"}})}},
  };
  for (const Case& c : cases) {
    const testing::MaterialRead read = read_material_text(material(c.nodes));
    testing::expect_issues(read.issues, c.issues, c.what);
    // One node that fails typing is enough to withhold the whole graph.
    EXPECT_FALSE(read.graph.has_value()) << c.what;
  }
}

// Node a is listed before the f it reads, so the order of nodes in the text does not have to
// follow the links.
TEST(MaterialTyping, SuccessesGiveResultAndTargets) {
  // mul of a tone and a float is a colour; the float is spread by a vec4 Combine and the tone
  // turned into its colour.
  const MaterialGraph graph =
      graph_of(material({R"({"id":"t","type":"Slot","set":{"slot":"glow[2]"}})",
                         R"({"id":"a","type":"mul","in":{"a":"t","b":"f"}})",
                         R"({"id":"f","type":"Frame"})", kOutA}));
  // The mul is already a vec4, so it is the output op itself. Its inputs lead to conversion ops
  // and not straight to the ops of t and f: a Slot op typed vec4 for the tone, and a Combine for
  // the float.
  const MaterialOp& mul = graph.ops.at(graph.output);
  EXPECT_EQ(mul.kind, NodeKind::mul);
  EXPECT_EQ(mul.value_type, static_cast<std::uint8_t>(ValueType::vec4));
  EXPECT_EQ(graph.ops.at(mul.inputs[0]).kind, NodeKind::Slot);
  EXPECT_EQ(graph.ops.at(mul.inputs[0]).value_type, static_cast<std::uint8_t>(ValueType::vec4));
  EXPECT_EQ(graph.ops.at(mul.inputs[1]).kind, NodeKind::Combine);
  EXPECT_EQ(graph.tone_groups, std::vector<std::uint8_t>{1});
}

TEST(MaterialLowering, SharingOfConversionsAndLanes) {
  // One float feeding two vec3 inputs in one scope: one Combine.
  const MaterialGraph shared = graph_of(material(
      {R"({"id":"f","type":"Frame"})", R"({"id":"x","type":"add","in":{"a":"f","b":[1,2,3]}})",
       R"({"id":"y","type":"mul","in":{"a":"f","b":[1,2,3]}})",
       R"({"id":"s","type":"add","in":{"a":"x","b":"y"}})",
       R"({"id":"a","type":"Combine","in":{"x":"c0","y":"c0","z":"c0","w":1}})",
       R"({"id":"c0","type":"Component","in":{"v":"s"}})", kOutA}));
  EXPECT_EQ(count_kind(shared, NodeKind::Combine), 2u);  // the float's, and the node's own

  const MaterialGraph lanes =
      graph_of(material({R"({"id":"p","type":"Param","set":{"name":"hue"}})",
                         R"({"id":"q","type":"Param","set":{"name":"hue"}})",
                         R"({"id":"e","type":"Expr","set":{"expr":"q.width"}})",
                         R"({"id":"g","type":"Expr","set":{"expr":"q.width"}})",
                         R"({"id":"s","type":"add","in":{"a":"p","b":"q"}})",
                         R"({"id":"t","type":"add","in":{"a":"e","b":"g"}})",
                         R"({"id":"a","type":"Combine","in":{"x":"s","y":"t"}})",
                         R"({"id":"o","type":"Hsv","in":{"h":"s","s":"t"}})",
                         R"({"id":"out","type":"Output","in":{"color":"o","coverage":"p"}})"}));
  // The two Param nodes name the same parameter and share a lane, while the two Expr nodes keep
  // one each although their text is equal: 1 + 2 = 3. The Param lane comes first, and the last
  // number, 0 or 1, tells the expressions apart.
  ASSERT_EQ(lanes.lanes.size(), 3u);
  EXPECT_EQ(lanes.lanes[0], (MaterialLane{0, 0, 1, 0}));
  EXPECT_EQ(lanes.lanes[1], (MaterialLane{1, 0, 0, 0}));
  EXPECT_EQ(lanes.lanes[2], (MaterialLane{1, 0, 0, 1}));
  ASSERT_TRUE(lanes.coverage.has_value());
  // p feeds both the colour and the coverage. Coverage is an index into the same op list, here
  // that of the Param op.
  EXPECT_EQ(lanes.ops.at(*lanes.coverage).kind, NodeKind::Param);
}

// SampleAt evaluates its source under a changed position or frame. An op that depends on nothing
// changed has the same value inside and outside, so one copy ahead of the body serves both. An op
// that does depend on it needs a copy of its own in the body.
TEST(MaterialLowering, BodiesRebindOnlyWhatTheyChange) {
  // offset [0, 0] and a linked frameOffset: only the frame is rebound; the position-only noise
  // is hoisted before the body and shared with its use outside.
  const MaterialGraph frame_only = graph_of(material(
      {R"({"id":"uv","type":"TagUV"})", R"({"id":"n","type":"Noise","in":{"p":"uv"}})",
       R"({"id":"f","type":"Frame"})", R"({"id":"b","type":"add","in":{"a":"n","b":"f"}})",
       R"({"id":"s","type":"SampleAt","in":{"offset":[0,0],"frameOffset":"f"},"set":{"source":"b"}})",
       R"({"id":"m","type":"add","in":{"a":"s","b":"n"}})",
       R"({"id":"a","type":"Hsv","in":{"h":"m"}})", kOutA}));
  EXPECT_EQ(count_kind(frame_only, NodeKind::Noise), 1u);
  const auto sample =
      std::find_if(frame_only.ops.begin(), frame_only.ops.end(),
                   [](const MaterialOp& op) { return op.kind == NodeKind::SampleAt; });
  ASSERT_NE(sample, frame_only.ops.end());
  const auto noise = std::find_if(frame_only.ops.begin(), frame_only.ops.end(),
                                  [](const MaterialOp& op) { return op.kind == NodeKind::Noise; });
  // A SampleAt's values[0] is the first op of its body. It is stored as a double, hence the cast.
  EXPECT_LT(static_cast<double>(noise->slot), sample->values[0]);  // before the body

  // A shifting offset: the position node used inside and outside becomes two ops, the inner one
  // inside the body.
  const MaterialGraph shifted = graph_of(
      material({R"({"id":"uv","type":"TagUV"})", R"({"id":"n","type":"Noise","in":{"p":"uv"}})",
                R"({"id":"s","type":"SampleAt","in":{"offset":[1,0]},"set":{"source":"n"}})",
                R"({"id":"m","type":"add","in":{"a":"s","b":"n"}})",
                R"({"id":"a","type":"Hsv","in":{"h":"m"}})", kOutA}));
  // The offset moves the position that n reads through uv, so the inner noise cannot reuse the
  // outer result.
  EXPECT_EQ(count_kind(shifted, NodeKind::Noise), 2u);

  // A nested Repeat is reported once, however many paths reach it.
  const testing::MaterialRead nested = read_material_text(
      material({R"({"id":"i","type":"RepeatIndex"})",
                R"({"id":"inner","type":"Repeat","set":{"source":"i","count":2}})",
                R"({"id":"x","type":"add","in":{"a":"inner","b":"inner"}})",
                R"({"id":"y","type":"mul","in":{"a":"inner","b":"x"}})",
                R"({"id":"outer","type":"Repeat","set":{"source":"y","count":2}})",
                R"({"id":"a","type":"Hsv","in":{"h":"outer"}})", kOutA}));
  // x links to inner twice and y once more, so three links lead to the same nested Repeat. The
  // issue names inner, not outer.
  testing::expect_issues(
      nested.issues,
      {{IssueCode::node_repeat, kError, kFile + "#nodes.inner", {{"reason", "nested"}}}}, "nested");
  EXPECT_FALSE(nested.graph.has_value());
}

// n param nodes reading distinct params (the bundle has two, so the rest repeat... use Expr).
std::vector<std::string> lane_nodes(std::size_t exprs, bool body_edge) {
  // Chains the expressions into one sum so that the output reaches them all, as unreachable nodes
  // would take no lanes. With exprs = 2, s0 is e0 + 0, s1 is e1 + s0, and a reads s1. exprs must
  // be at least 1, because sum is quoted as a node id after the loop.
  std::vector<std::string> nodes;
  std::string sum = "0";
  for (std::size_t i = 0; i < exprs; ++i) {
    const std::string id = "e" + std::to_string(i);
    nodes.push_back(R"({"id":")" + id + R"(","type":"Expr","set":{"expr":"q.width"}})");
    const std::string next = "s" + std::to_string(i);
    // The first add takes a plain number 0; later ones quote the id of the add before, which makes
    // it a link.
    nodes.push_back(R"({"id":")" + next + R"(","type":"add","in":{"a":")" + id + R"(","b":)" +
                    (i == 0 ? std::string("0") : "\"" + sum + "\"") + "}}");
    sum = next;
  }
  if (body_edge) {
    nodes.push_back(R"({"id":"be","type":"BodyEdge"})");
    nodes.push_back(R"({"id":"sb","type":"add","in":{"a":"be","b":")" + sum + R"("}})");
    sum = "sb";
  }
  nodes.push_back(R"({"id":"a","type":"Hsv","in":{"h":")" + sum + R"("}})");
  nodes.push_back(kOutA);
  return nodes;
}

TEST(MaterialLowering, BudgetsAreAllCheckedBeforeDeciding) {
  // 12 expressions and a BodyEdge: 17 lanes.
  const testing::MaterialRead lanes = read_material_text(material(lane_nodes(12, true)));
  // Each Expr takes its own lane despite the equal text, and the BodyEdge takes five: 12 + 5 = 17,
  // one over the limit.
  testing::expect_issues(
      lanes.issues,
      {{IssueCode::material_inputs, kError, kFile + "#nodes", {}, {{"inputs", 17}, {"limit", 16}}}},
      "17 lanes");
  EXPECT_TRUE(read_material_text(material(lane_nodes(11, false))).issues.empty());

  // Texture samples against the budget of 4: a Repeat counts its body's samples once per copy.
  const std::string t = R"({"id":"t","type":"BundleTexture","set":{"texture":"stars"}})";
  const std::string v = R"({"id":"v","type":"VanillaTexture","set":{"texture":"glint"}})";
  const std::string s =
      R"({"id":"s","type":"AtlasSprite","set":{"sprite":"minecraft:block/stone"}})";
  // m joins two textures and ms adds the third, so a Repeat over m takes 2 samples per copy and
  // one over ms takes 3.
  const std::string tv = R"({"id":"m","type":"add","in":{"a":"t","b":"v"}})";
  const std::string tvs = R"({"id":"ms","type":"add","in":{"a":"m","b":"s"}})";
  // The Repeat is named a so that kOutA links to it.
  const auto repeat = [](const std::string& source, int count) {
    return R"({"id":"a","type":"Repeat","set":{"source":")" + source + R"(","count":)" +
           std::to_string(count) + R"(,"reduce":"sum"}})";
  };
  // 3 x 2 and 2 x 3 both give 6 samples and are refused, while 2 x 2 = 4 sits exactly on the limit
  // and must pass. Three textures are within the limit on textures, so the second case fails on
  // samples alone.
  const struct {
    const char* what;
    std::vector<std::string> nodes;
    std::optional<double> refused;  // the samples counted
  } sample_cases[] = {
      {"Repeat 3 over two textures", {t, v, tv, repeat("m", 3), kOutA}, 6},
      {"Repeat 2 over three textures", {t, v, s, tv, tvs, repeat("ms", 2), kOutA}, 6},
      {"Repeat 2 over two textures", {t, v, tv, repeat("m", 2), kOutA}, std::nullopt},
  };
  for (const auto& c : sample_cases) {
    const testing::MaterialRead read = read_material_text(material(c.nodes));
    std::vector<ExpectedIssue> expected;
    if (c.refused) {
      expected.push_back({IssueCode::material_samples,
                          kError,
                          kFile + "#nodes",
                          {},
                          {{"samples", *c.refused}, {"limit", 4}}});
    }
    testing::expect_issues(read.issues, expected, c.what);
    EXPECT_EQ(read.graph.has_value(), !c.refused) << c.what;
  }
}

// A material of exactly `target` cost: Frame (1), a float chain of pow (70 each) and abs (1
// each), an Hsv (12) and the output (1).
std::string costed(std::uint32_t target, bool outline) {
  std::vector<std::string> nodes = {R"({"id":"f","type":"Frame"})"};
  // Frame, Hsv and output are paid for up front, although the last two nodes are added after the
  // loop. These 14 are the least a material can cost here, whatever the target.
  std::uint32_t cost = 1 + 12 + 1;
  std::string last = "f";
  for (std::size_t i = 0; cost < target; ++i) {
    const std::string id = "p" + std::to_string(i);
    // Takes a pow while 70 still fits and fills the rest by ones, which keeps the node count low.
    // For 2000, 1986 remain after the fixed 14: 28 pow make 1960 and 26 abs make 26, so with
    // Frame, Hsv and output there are 57 nodes.
    if (cost + 70 <= target) {
      // Both inputs link to the same node, which is lowered once, so reading it twice does not
      // raise the cost.
      nodes.push_back(R"({"id":")" + id + R"(","type":"pow","in":{"x":")" + last + R"(","y":")" +
                      last + R"("}})");
      cost += 70;
    } else {
      nodes.push_back(R"({"id":")" + id + R"(","type":"abs","in":{"x":")" + last + R"("}})");
      cost += 1;
    }
    last = id;
  }
  nodes.push_back(R"({"id":"a","type":"Hsv","in":{"h":")" + last + R"("}})");
  nodes.push_back(kOutA);
  // Cost must be the only budget under test, so the chain has to stay within the node limit.
  EXPECT_LE(nodes.size(), kMaterialMaxNodes);
  return material(nodes, outline ? R"("outline":"accent")" : "");
}

TEST(MaterialLowering, CostBudgetWithAndWithoutOutline) {
  EXPECT_EQ(graph_of(costed(2000, false)).cost, 2000u);
  // An outline multiplies the cost by 5, and the graph stores the multiplied number: 400 x 5 =
  // 2000 is just allowed. At 401 the total is 2005, and the issue below gives that total along
  // with its two factors.
  EXPECT_EQ(graph_of(costed(400, true)).cost, 2000u);
  const testing::MaterialRead over = read_material_text(costed(401, true));
  testing::expect_issues(over.issues,
                         {{IssueCode::material_cost,
                           kError,
                           kFile + "#nodes",
                           {},
                           {{"ops", 2005}, {"limit", 2000}, {"graph", 401}, {"factor", 5}}}},
                         "outline");
  EXPECT_FALSE(over.graph.has_value());
}

TEST(MaterialLowering, ToneOutputEndsInAColourAndUnreachableNodesAddNothing) {
  const MaterialGraph graph = graph_of(
      material({R"({"id":"t","type":"Slot","set":{"slot":"glow[2]"}})",
                R"({"id":"lost","type":"BundleTexture","set":{"texture":"stars"}})",
                R"({"id":"lp","type":"Param","set":{"name":"speed"}})",
                R"({"id":"lq","type":"Quantize","in":{"level":"lp"},"set":{"slot":"accent"}})",
                R"({"id":"out","type":"Output","in":{"color":"t"}})"}));
  // The two ops are the tone and its conversion to a colour; the Output node has no op of its own.
  // lost, lp and lq are reached by nothing the output reads, so they leave no op, lane or texture,
  // and accent adds no tone group.
  ASSERT_EQ(graph.ops.size(), 2u);
  EXPECT_EQ(graph.ops[0].kind, NodeKind::Slot);
  EXPECT_EQ(graph.ops[0].value_type, static_cast<std::uint8_t>(ValueType::slot));
  // glow is group 1, so glow[2] packs to 1 * 16 + 2 = 18.
  EXPECT_EQ(graph.ops[0].values[0], 1 * 16 + 2);
  EXPECT_EQ(graph.ops[1].kind, NodeKind::Slot);
  EXPECT_EQ(graph.ops[1].inputs[0], 0);
  EXPECT_EQ(graph.output, 1);
  EXPECT_TRUE(graph.lanes.empty());
  EXPECT_TRUE(graph.textures.empty());
  EXPECT_EQ(graph.tone_groups, std::vector<std::uint8_t>{1});
  // The output (1) and the tone (0): turning the output's tone into its colour is not counted.
  EXPECT_EQ(graph.cost, 1u);
}

TEST(MaterialLowering, LengthAndDotCountTheWidthTheyReceive) {
  // dot(float, vec3): the float is widened, so the op sums 3 components.
  const MaterialGraph graph =
      graph_of(material({R"({"id":"d","type":"dot","in":{"a":1,"b":[1,2,3]}})",
                         R"({"id":"l","type":"length","in":{"v":"t"}})",
                         R"({"id":"t","type":"Slot","set":{"slot":"glow"}})",
                         R"({"id":"a","type":"Hsv","in":{"h":"d","s":"l"}})", kOutA}));
  // Returns a copy of the first op of the kind; the graph must hold one, because the search result
  // is dereferenced directly.
  const auto op_of = [&](NodeKind kind) {
    return *std::find_if(graph.ops.begin(), graph.ops.end(),
                         [kind](const MaterialOp& op) { return op.kind == kind; });
  };
  // values[0] is the component count after conversion, not that of the input as written: the plain
  // 1 counts as 3 beside a vec3.
  EXPECT_EQ(op_of(NodeKind::dot).values[0], 3.0);
  EXPECT_EQ(op_of(NodeKind::length).values[0], 4.0);  // a tone is read as its colour
}

// Loop analysis over small op lists.
MaterialOp op(NodeKind kind, std::uint8_t type,
              std::array<std::uint16_t, 4> inputs = {kNoOpSlot, kNoOpSlot, kNoOpSlot, kNoOpSlot},
              std::array<double, 4> values = {}) {
  // Inputs come before values here and the type is a raw number, whereas the op helper of the
  // graph test takes values first. slot is left for the test to fill in.
  MaterialOp made;
  made.kind = kind;
  made.value_type = type;
  made.inputs = inputs;
  made.values = values;
  return made;
}

// These follow the numbering of ValueType: float 0, vec2 1, vec4 3, slot 4. Number 2, vec3, is not
// needed by these lists.
constexpr std::uint8_t kF = 0;
constexpr std::uint8_t kV2 = 1;
constexpr std::uint8_t kV4 = 3;
constexpr std::uint8_t kS = 4;
constexpr std::uint16_t kNo = kNoOpSlot;

// A loop is written {kind, period}. Kind 0 does not change with the frame, kind 1 repeats after
// period frames, and kind 2 changes without a period the analysis accepts. Kinds 0 and 2 go with
// period 0.
TEST(MaterialLoop, KindAndPeriodOfSmallOpLists) {
  struct Case {
    const char* what;
    std::vector<MaterialOp> ops;
    MaterialLoop loop;
  };
  const MaterialOp frame = op(NodeKind::Frame, kF);
  const auto constant = [](double v) {
    return op(NodeKind::Constant, kF, {kNo, kNo, kNo, kNo}, {v});
  };
  const auto binary = [](NodeKind kind, std::uint16_t a, std::uint16_t b) {
    return op(kind, kF, {a, b, kNo, kNo});
  };
  // mod needs a constant whole divisor and a whole step per frame, so 2.5, a Param or a step of
  // 0.5 gives kind 2. The period is the divisor, not the shortest one: 3 x Frame mod 6 repeats
  // after 2 frames, yet 6 is expected. Joined loops take the least common multiple: 6 and 4 give
  // 12, while 1048576 and 3 give 3145728, above the largest period of 1048576, hence kind 2.
  // frac(Frame) is static because frames are whole numbers.
  const std::vector<Case> cases = {
      {"static", {constant(1)}, {0, 0}},
      {"mod(Frame, 24)", {frame, constant(24), binary(NodeKind::mod, 0, 1)}, {1, 24}},
      {"mod by 2.5", {frame, constant(2.5), binary(NodeKind::mod, 0, 1)}, {2, 0}},
      {"mod by a Param", {frame, op(NodeKind::Param, kF), binary(NodeKind::mod, 0, 1)}, {2, 0}},
      {"Frame x 3 frame-linear", {frame, constant(3), binary(NodeKind::mul, 0, 1)}, {2, 0}},
      {"(Frame x 3) mod 6",
       {frame, constant(3), binary(NodeKind::mul, 0, 1), constant(6), binary(NodeKind::mod, 2, 3)},
       {1, 6}},
      {"(Frame x 0.5) mod 6",
       {frame, constant(0.5), binary(NodeKind::mul, 0, 1), constant(6),
        binary(NodeKind::mod, 2, 3)},
       {2, 0}},
      {"frac(Frame)", {frame, op(NodeKind::frac, kF, {0, kNo, kNo, kNo})}, {0, 0}},
      {"sin(Frame)", {frame, op(NodeKind::sin, kF, {0, kNo, kNo, kNo})}, {2, 0}},
      {"Cycle of 6 tones joined with mod(Frame, 4)",
       {frame, op(NodeKind::Cycle, kS, {3, 0, kNo, kNo}, {1, 6}), constant(4),
        binary(NodeKind::mod, 0, 2), op(NodeKind::Slot, kV4, {1, kNo, kNo, kNo}),
        op(NodeKind::Combine, kV4, {3, 3, 3, 3}), binary(NodeKind::add, 4, 5)},
       {1, 12}},
      {"Stripes period 8 along x",
       {frame, constant(0), op(NodeKind::Combine, kV2, {0, 1, kNo, kNo}),
        op(NodeKind::Stripes, kF, {2, kNo, kNo, kNo}, {8, 1, 1, 0})},
       {1, 8}},
      {"8-frame sprite driven by Frame",
       {op(NodeKind::PixelCell, kV2), frame, op(NodeKind::Sprite, kS, {0, 1, kNo, kNo}, {0})},
       {1, 8}},
      {"periods 1048576 and 3",
       {frame, constant(1048576), binary(NodeKind::mod, 0, 1), constant(3),
        binary(NodeKind::mod, 0, 3), binary(NodeKind::add, 2, 4)},
       {2, 0}},
      {"varying expression", {op(NodeKind::Expr, kF, {kNo, kNo, kNo, kNo}, {1})}, {2, 0}},
      {"steady expression", {op(NodeKind::Expr, kF, {kNo, kNo, kNo, kNo}, {0})}, {0, 0}},
  };
  // Both tables are indexed by an op's values[0]: an Expr with 0 is steady and one with 1 varies,
  // and sprite 0 has 8 frames.
  const std::vector<std::uint8_t> lane_varies = {0, 1};
  const std::vector<std::size_t> sprite_frames = {8};
  for (const Case& c : cases) {
    // The last op is taken as the output, so a case must end with the op that gives its result.
    // None has a coverage.
    const auto last = static_cast<std::uint16_t>(c.ops.size() - 1);
    std::vector<MaterialOp> ops = c.ops;
    // The ops come without slots, so the copy is numbered by position before the analysis, as a
    // real graph would be.
    for (std::size_t i = 0; i < ops.size(); ++i) ops[i].slot = static_cast<std::uint16_t>(i);
    EXPECT_EQ(analyse_material_loop(ops, lane_varies, sprite_frames, last, std::nullopt), c.loop)
        << c.what;
  }
}

TEST(MaterialLoop, ReadMaterialClassifiesTheGraph) {
  // The index is a constant 0, so the loop comes from the Cycle itself, which steps through its
  // tones one per frame.
  const MaterialGraph cycle =
      graph_of(material({R"({"id":"c","type":"Cycle","in":{"index":0},"set":{"slot":"accent"}})",
                         R"({"id":"out","type":"Output","in":{"color":"c"}})"}));
  EXPECT_EQ(cycle.loop_kind, 1u);
  EXPECT_EQ(cycle.loop_period, 4u);  // accent has four tones
  // The raw string needs the x delimiter because the expression ends in )" and would close a plain
  // one early. A random value follows no period, so the graph must be kind 2.
  const MaterialGraph random =
      graph_of(material({R"x({"id":"e","type":"Expr","set":{"expr":"Math.Random(0, 1)"}})x",
                         R"({"id":"a","type":"Hsv","in":{"h":"e"}})", kOutA}));
  EXPECT_EQ(random.loop_kind, 2u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
