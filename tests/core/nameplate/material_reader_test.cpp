/*
 * Checks how a material document becomes a graph, and which issues it raises when it does not.
 * JSON texts are pasted together from small node strings and then go one of two ways. A whole read
 * shows just the graph and the issues, while Passes runs the object, node, link and order passes
 * itself and keeps the context, so that linked inputs, implicit nodes and positions can be looked
 * at. Those passes share the context and must run in that order. Slot references are tested on
 * their own, directly against a palette set.
 */
#include "nameplate/material/material_reader.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/material_graph_check.hpp"
#include "core/nameplate/material_test_support.hpp"
#include "nameplate/material/slot_ref.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::expect_issues;
using testing::ExpectedIssue;
using testing::kError;
using testing::material_graph_violations;
using testing::MaterialBundle;
using testing::parse_material;
using testing::read_material_text;

// Expected paths start with this name, so it has to be the one that read_material_text gives its
// context; both come from the same constant.
const std::string kFile = testing::kMaterialFile;
// The slot must exist in the test palettes: with another name there, each sound row built on this
// node would turn into a failing one.
const std::string kTone = R"({"id":"tone","type":"Slot","set":{"slot":"accent"}})";
// Links to whatever node has the id "tone", not to kTone as such. Rows may therefore put their own
// "tone" node in its place, but a list without one gets a link error.
const std::string kOut = R"({"id":"out","type":"Output","in":{"color":"tone"}})";

// A material object: `members` (without braces) and then "nodes" with the given elements.
std::string material(const std::string& members, const std::vector<std::string>& nodes) {
  // The elements are pasted in as raw text, so a row can pass "[]" or "7" to get a node that is
  // not an object. The comma after the members is left out when there are none, since "{," would
  // not parse.
  std::string out = "{" + members + (members.empty() ? "" : ",") + R"("nodes":[)";
  for (std::size_t i = 0; i < nodes.size(); ++i) out += (i ? "," : "") + nodes[i];
  return out + "]}";
}

// The nodes have distinct ids, n0 upwards, and no inputs, so nothing but their number can be
// refused by the node pass. None is an Output, which is why a count within the limit still ends in
// a material_outputs issue with count 0.
std::string many_nodes(std::size_t count) {
  std::vector<std::string> nodes;
  for (std::size_t i = 0; i < count; ++i) {
    nodes.push_back(R"({"id":"n)" + std::to_string(i) + R"(","type":"PixelPos"})");
  }
  // With no members the text starts with exactly ten characters, {"nodes":[, and one row of the
  // table cuts off that many to put another opening in front. Adding members here would break that
  // row.
  return material("", nodes);
}

// An empty pointer stands for the file as a whole and gets no "#": at(C::material, "") expects
// "materials/glow.json", while "resolution" expects "materials/glow.json#resolution".
ExpectedIssue at(IssueCode code, const std::string& pointer, std::vector<IssueName> names = {},
                 std::vector<IssueValue> values = {}) {
  return {code, kError, pointer.empty() ? kFile : kFile + "#" + pointer, std::move(names),
          std::move(values)};
}

// One row of the table: the label shown on failure, the text to read, and the issues expected from
// it. An empty list means that the text must be accepted without remark. With keep_all set, the
// read also reports unknown keys and sockets, which a plain read passes over.
struct IssueCase {
  const char* what;
  std::string document;
  std::vector<ExpectedIssue> issues;
  bool keep_all = false;
};

// Every problem of a material is one error at its path with its details in order, and a material
// with a new error gives no graph. A node-pass error stops everything after it.
TEST(ReadMaterial, EachProblemIsOneIssueAtItsPath) {
  using C = IssueCode;
  // Made of plain lowercase letters, so that its length is the one thing that can be wrong with
  // it.
  const std::string id65(65, 'a');
  // In the loop rows kOut may stand first and read "tone", yet the issue belongs to "tone",
  // because the output is not part of the loop. The margins rows expect one issue for the whole
  // array, without an index, whereas toneHint reports each bad element at its own index. A key
  // that is an empty string still gets a path, which then ends in a dot: "nodes.out.in.". The
  // control byte in an id comes back as "?" in the issue's name.
  const std::vector<IssueCase> cases = {
      {"sound", material("", {kTone, kOut}), {}},
      {"sound, keep-all",
       material(R"("resolution":"smooth","emissive":true)", {kTone, kOut}),
       {},
       true},
      {"not an object", "[1]", {at(C::material, "")}},
      {"resolution",
       material(R"("resolution":"crisp")", {kTone, kOut}),
       {at(C::material, "resolution")}},
      {"resolution not text",
       material(R"("resolution":1)", {kTone, kOut}),
       {at(C::material, "resolution")}},
      {"emissive", material(R"("emissive":"yes")", {kTone, kOut}), {at(C::material, "emissive")}},
      {"outline unknown slot",
       material(R"("outline":"rim")", {kTone, kOut}),
       {at(C::material, "outline")}},
      {"outline not text", material(R"("outline":3)", {kTone, kOut}), {at(C::material, "outline")}},
      {"outline null", material(R"("outline":null)", {kTone, kOut}), {}},
      {"toneHint not array",
       material(R"("toneHint":"#ff0000")", {kTone, kOut}),
       {at(C::material, "toneHint")}},
      {"toneHint elements",
       material(R"("toneHint":["#ff0000",7,"accent[9]","glow[15]","#ff00001"])", {kTone, kOut}),
       {at(C::material, "toneHint[1]"), at(C::material, "toneHint[2]"),
        at(C::material, "toneHint[4]")}},
      {"nodes not array", R"({"nodes":{"id":"out"}})", {at(C::material, "nodes")}},
      {"65 nodes",
       many_nodes(65),
       {at(C::material_nodes, "nodes", {}, {{"nodes", 65}, {"limit", 64}})}},
      {"10,000 nodes after other problems",
       R"({"resolution":2,"nodes":[)" + many_nodes(10000).substr(10),
       {at(C::material, "resolution"),
        at(C::material_nodes, "nodes", {}, {{"nodes", 10000}, {"limit", 64}})}},
      {"64 nodes are read", many_nodes(64), {at(C::material_outputs, "nodes", {}, {{"count", 0}})}},
      {"no nodes", "{}", {at(C::material_outputs, "nodes", {}, {{"count", 0}})}},
      {"empty nodes", material("", {}), {at(C::material_outputs, "nodes", {}, {{"count", 0}})}},
      {"two outputs",
       material("", {kTone, kOut, R"({"id":"out2","type":"Output","in":{"color":"tone"}})"}),
       {at(C::material_outputs, "nodes", {}, {{"count", 2}})}},
      {"self link",
       material("", {R"({"id":"tone","type":"abs","in":{"x":"tone"}})", kOut}),
       {at(C::material_cycle, "nodes.tone")}},
      {"loop of three reported at its first node",
       material("", {kOut, R"({"id":"tone","type":"abs","in":{"x":"b"}})",
                     R"({"id":"b","type":"sin","in":{"x":"c"}})",
                     R"({"id":"c","type":"cos","in":{"x":"tone"}})"}),
       {at(C::material_cycle, "nodes.tone")}},
      {"loop through a source",
       material("", {kOut, R"({"id":"tone","type":"SampleAt","set":{"source":"tone"}})"}),
       {at(C::material_cycle, "nodes.tone")}},
      {"margins 33",
       material(R"("margins":[0,0,33,0])", {kTone, kOut}),
       {at(C::material_margins, "margins", {}, {{"limit", 32}})}},
      {"margins three",
       material(R"("margins":[0,0,0])", {kTone, kOut}),
       {at(C::material_margins, "margins", {}, {{"limit", 32}})}},
      {"margins text element",
       material(R"("margins":[0,"1",0,0])", {kTone, kOut}),
       {at(C::material_margins, "margins", {}, {{"limit", 32}})}},
      {"margins fraction and negative",
       material(R"("margins":[0.5,-1,0,0])", {kTone, kOut}),
       {at(C::material_margins, "margins", {}, {{"limit", 32}})}},
      {"margins whole floats", material(R"("margins":[2.0,0,0,32])", {kTone, kOut}), {}},
      {"node not an object",
       material("", {kTone, "[]", kOut, "7"}),
       {at(C::node_id, "nodes[1]"), at(C::node_id, "nodes[3]")}},
      {"capital in id",
       material("", {R"({"id":"Tone","type":"PixelPos"})", kTone, kOut}),
       {at(C::node_id, "nodes", {{"node", "Tone"}})}},
      {"id absent, not text, empty, too long, control byte",
       material("", {R"({"type":"PixelPos"})", R"({"id":7})", R"({"id":""})",
                     R"({"id":")" + id65 + R"("})", R"({"id":"a\u0001b"})", kTone, kOut}),
       {at(C::node_id, "nodes", {{"node", ""}}), at(C::node_id, "nodes", {{"node", ""}}),
        at(C::node_id, "nodes", {{"node", ""}}), at(C::node_id, "nodes", {{"node", id65}}),
        at(C::node_id, "nodes", {{"node", "a?b"}})}},
      {"duplicate id",
       material("", {kTone, R"({"id":"tone","type":"Nonsense"})", kOut}),
       {at(C::node_duplicate, "nodes.tone")}},
      {"unknown type",
       material("", {R"({"id":"a","type":"Abs"})", kTone, kOut}),
       {at(C::node_type, "nodes.a.type", {{"type", "Abs"}})}},
      {"type absent or not text",
       material("", {R"({"id":"a"})", R"({"id":"b","type":["abs"]})", kTone, kOut}),
       {at(C::node_type, "nodes.a.type", {{"type", ""}}),
        at(C::node_type, "nodes.b.type", {{"type", ""}})}},
      {"unknown socket, keep-all",
       material("",
                {kTone, R"({"id":"out","type":"Output","in":{"color":"tone","alpha":1,"":2}})"}),
       {at(C::node_input, "nodes.out.in.alpha", {{"type", "Output"}}),
        at(C::node_input, "nodes.out.in.", {{"type", "Output"}})},
       true},
      {"unknown socket of a kind, keep-all",
       material("", {kTone, R"({"id":"h","type":"Hsv","in":{"h":0,"hue":1}})", kOut}),
       {at(C::node_input, "nodes.h.in.hue", {{"type", "Hsv"}})},
       true},
      {"unknown socket ignored",
       material("", {kTone, R"({"id":"out","type":"Output","in":{"color":"tone","alpha":1}})"}),
       {}},
      {"in not an object",
       material("", {kTone, R"({"id":"out","type":"Output","in":["tone"]})"}),
       {at(C::node_input, "nodes.out.in"), at(C::node_required, "nodes.out.in.color")}},
      {"unknown link",
       material("", {R"({"id":"out","type":"Output","in":{"color":"ghost"}})"}),
       {at(C::node_link, "nodes.out.in.color", {{"node", "ghost"}})}},
      {"link to an implicit node's id",
       material("", {R"({"id":"g","type":"Gradient"})",
                     R"({"id":"out","type":"Output","in":{"color":"~TagUV"}})"}),
       {at(C::node_link, "nodes.out.in.color", {{"node", "~TagUV"}})}},
      {"unknown source",
       material("", {R"({"id":"s","type":"SampleAt","set":{"source":"ghost"}})",
                     R"({"id":"out","type":"Output","in":{"color":"s"}})"}),
       {at(C::node_link, "nodes.s.set.source", {{"node", "ghost"}})}},
      {"link to the output",
       material("", {R"({"id":"a","type":"abs","in":{"x":"out"}})",
                     R"({"id":"s","type":"Repeat","set":{"source":"out","count":2}})",
                     R"({"id":"out","type":"Output","in":{"color":"a","coverage":"out"}})"}),
       {at(C::node_output_link, "nodes.a.in.x"), at(C::node_output_link, "nodes.s.set.source"),
        at(C::node_output_link, "nodes.out.in.coverage")}},
      {"literals refused",
       material("", {R"({"id":"a","type":"mix","in":{"a":[1,2,3,4,5],"b":10000000,"t":true}})",
                     R"({"id":"b","type":"clamp","in":{"x":[],"min":[1,"2"],"max":null}})",
                     R"({"id":"c","type":"add","in":{"a":-1000000.5,"b":{}}})",
                     R"({"id":"out","type":"Output","in":{"color":"a"}})"}),
       {at(C::node_literal, "nodes.a.in.a"), at(C::node_literal, "nodes.a.in.b"),
        at(C::node_literal, "nodes.a.in.t"), at(C::node_literal, "nodes.b.in.x"),
        at(C::node_literal, "nodes.b.in.min"), at(C::node_literal, "nodes.b.in.max"),
        at(C::node_literal, "nodes.c.in.a"), at(C::node_literal, "nodes.c.in.b")}},
      {"literals at the limits",
       material("", {R"({"id":"a","type":"mix","in":{"a":[1,2,3,-1e6],"b":1000000,"t":[0.5]}})",
                     R"({"id":"out","type":"Output","in":{"color":"a"}})"}),
       {}},
      {"required sockets",
       material("", {R"({"id":"a","type":"smoothstep","in":{"edge1":1}})",
                     R"({"id":"out","type":"Output"})"}),
       {at(C::node_required, "nodes.a.in.edge0"), at(C::node_required, "nodes.a.in.x"),
        at(C::node_required, "nodes.out.in.color")}},
      {"set not an object",
       material("", {R"({"id":"tone","type":"Slot","set":"accent"})", kOut}),
       {at(C::node_setting, "nodes.tone.set"), at(C::node_required, "nodes.tone.set.slot")}},
      {"source absent or not text",
       material("", {R"({"id":"s","type":"SampleAt"})",
                     R"({"id":"r","type":"Repeat","set":{"source":1,"count":2}})",
                     R"({"id":"q","type":"Repeat","set":[]})", kTone, kOut}),
       {at(C::node_required, "nodes.s.set.source"), at(C::node_setting, "nodes.r.set.source"),
        at(C::node_setting, "nodes.q.set"), at(C::node_required, "nodes.q.set.source"),
        at(C::node_required, "nodes.q.set.count")}},
      {"unknown keys, keep-all",
       material(R"("extra":1)",
                {kTone, R"({"id":"out","type":"Output","in":{"color":"tone"},"x":0})"}),
       {at(C::unknown_key, "extra", {{"key", "extra"}}),
        at(C::unknown_key, "nodes.out.x", {{"key", "x"}})},
       true},
      {"unknown keys ignored",
       material(R"("extra":1)",
                {kTone, R"({"id":"out","type":"Output","in":{"color":"tone"},"x":0})"}),
       {}},
      // The stage rule: with a node-pass error nothing of linking, ordering or counting outputs
      // is reported, though each of them would fail.
      {"unknown type suppresses later stages",
       material("", {R"({"id":"a","type":"Mystery"})", R"({"id":"b","type":"abs","in":{"x":"b"}})",
                     R"({"id":"c","type":"add","in":{"a":"ghost"}})"}),
       {at(C::node_type, "nodes.a.type", {{"type", "Mystery"}})}},
      {"a material error also stops after the node pass",
       material(R"("emissive":0)", {R"({"id":"c","type":"add","in":{"a":"ghost"}})"}),
       {at(C::material, "emissive")}},
      {"link errors stop before ordering and counting outputs",
       material("", {R"({"id":"b","type":"abs","in":{"x":"b"}})",
                     R"({"id":"c","type":"add","in":{"a":"ghost"}})"}),
       {at(C::node_link, "nodes.c.in.a", {{"node", "ghost"}}),
        at(C::node_required, "nodes.c.in.b")}},
      {"a cycle stops before counting outputs",
       material("", {R"({"id":"b","type":"abs","in":{"x":"b"}})"}),
       {at(C::material_cycle, "nodes.b")}},
  };
  for (const IssueCase& c : cases) {
    // The bundle, context and report are built anew for each row, so no node, id or issue can
    // carry over from the row before.
    const testing::MaterialRead read = read_material_text(c.document, c.keep_all);
    expect_issues(read.issues, c.issues, c.what);
    // A graph exactly when a plain report finds nothing wrong, and a sound one: what only a full
    // report looks for (unknown keys, "in" keys and "set" keys) is recorded, never refused.
    const bool plain_finds_nothing = read_material_text(c.document, false).issues.empty();
    // Comparing with a plain read, not with an empty issue list, matters for the keep-all rows:
    // "unknown keys, keep-all" expects two issues and still has to give a graph.
    EXPECT_EQ(read.graph.has_value(), plain_finds_nothing) << c.what;
    if (read.graph) {
      // Violations are compared as a list of texts, so a failure prints what is wrong with the
      // graph and not merely that something is.
      EXPECT_EQ(material_graph_violations(*read.graph), std::vector<std::string>{}) << c.what;
    }
  }
}

// Reads twice through one context and one report, to show that neither old errors nor leftovers of
// an earlier read change the result of the next.
TEST(ReadMaterial, IssuesPushedBeforeStayAndCountAsOld) {
  MaterialBundle bundle;
  const MaterialLookup lookup = bundle.lookup();
  IssueReport report(false);
  // This has to be in the report before the read starts, and it names another file, so it cannot
  // be mistaken for an issue of the material.
  push_issue(report, new_issue(IssueCode::layer, Severity::error, "manifest.json#layers[0]"));
  const JsonDocument document = parse_material(material("", {kTone, kOut}));
  MaterialContext context(kFile, lookup, report);
  // An earlier error does not stop a sound material: only errors of this call count.
  const std::optional<MaterialGraph> graph = read_material(context, document.root());
  EXPECT_TRUE(graph.has_value());
  // The number of errors found on entry is what lets a read tell its own errors from older ones:
  // with 1 on entry and 1 at the end, this read added none.
  EXPECT_EQ(context.errors_at_entry, 1u);
  expect_issues(report.issues(), {{IssueCode::layer, kError, "manifest.json#layers[0]"}}, "kept");

  // The same "tone" node is read again. Had the first read left its ids in the context, a
  // node_duplicate issue would show up here; the missing Output is the one fault expected.
  const JsonDocument broken = parse_material(material("", {kTone}));
  (void)read_material(context, broken.root());
  // The second read appends to the report. The layer issue stays in front, and the sound first
  // read has left nothing between the two.
  expect_issues(report.issues(),
                {{IssueCode::layer, kError, "manifest.json#layers[0]"},
                 {IssueCode::material_outputs, kError, kFile + "#nodes", {}, {{"count", 0}}}},
                "second read");
}

// The node, link and order passes of a document, for looking at the nodes they leave.
struct Passes {
  // The order of these members matters, since they are initialised as declared: the lookup is made
  // from the bundle, and the context is given the lookup and the report. Moving the context above
  // either of them would hand it an object that does not exist yet.
  MaterialBundle bundle;
  MaterialLookup lookup = bundle.lookup();
  IssueReport report{false};
  JsonDocument document;
  MaterialContext context{kFile, lookup, report};
  std::optional<MaterialObject> object;
  // Stays empty when the constructor returns early. Otherwise it holds what the order pass
  // returned: indices into context.nodes, with feeders before their readers.
  std::optional<std::vector<std::uint32_t>> order;

  // Unlike a whole read, this does not stop between the passes when one reports an error, and it
  // does not clear the context, so the nodes of a faulty document can be looked at too. Outputs
  // are not counted here, so a test may leave out the Output node or give no nodes at all.
  explicit Passes(const std::string& text) : document(parse_material(text)) {
    object = read_material_object(context, document.root());
    // The settings can be read without usable nodes. In that case the object is still kept for the
    // settings tests, and the later passes are skipped because they have nothing to work on.
    if (!object || !object->nodes) return;
    const std::vector<NodeObject> kept = read_material_nodes(context, *object->nodes);
    // Linking appends the implicit nodes to context.nodes, so it has to come before the ordering,
    // which would otherwise miss them.
    link_material_nodes(context, kept);
    order = order_material_nodes(context);
  }
  // Uses the index in context.nodes: document order first, then the implicit nodes. An index past
  // the end throws and fails the test.
  const MaterialNode& node(std::size_t index) const { return context.nodes.at(index); }
};

// The value is four components and a width, with the unused components at 0: the pair [2,3] is
// {{2, 3, 0, 0}, 2}. The flag given tells a literal written in the document from a default filled
// in by linking, which can be equal in value.
void expect_literal(const NodeInput& input, NodeLiteral value, bool given, const char* what) {
  EXPECT_FALSE(input.linked) << what;
  EXPECT_TRUE(input.literal) << what;
  EXPECT_EQ(input.value, value) << what;
  EXPECT_EQ(input.given, given) << what;
  EXPECT_EQ(input.target_type, kNoValueType) << what;
}

// An input is either a link or a literal, so both flags are checked. A link to an implicit node
// has given as false, since the document did not write it.
void expect_link(const NodeInput& input, std::uint32_t node, bool given, const char* what) {
  EXPECT_TRUE(input.linked) << what;
  EXPECT_FALSE(input.literal) << what;
  EXPECT_EQ(input.node, node) << what;
  EXPECT_EQ(input.given, given) << what;
}

TEST(LinkMaterialNodes, UnconnectedSocketsTakeTheirDefaults) {
  // The indices used below follow from this list: g is 0, h is 1, c is 2, v is 3 and out is 4. A
  // node added in between would shift them all, along with the implicit ones.
  const Passes passes(material(
      "", {R"({"id":"g","type":"Gradient"})", R"({"id":"h","type":"Gradient","in":{"to":[2,3]}})",
           R"({"id":"c","type":"Combine","in":{"x":0.5,"y":"g","w":[1,2,3,4]}})",
           R"({"id":"v","type":"Hsv","in":{"h":"c"}})",
           R"({"id":"out","type":"Output","in":{"color":"v"}})"}));
  EXPECT_TRUE(passes.report.issues().empty());
  // Five written nodes and one implicit node for each of the two Gradients. The test stops here if
  // the count is off, because the checks below index into the list.
  ASSERT_EQ(passes.context.nodes.size(), 7u);

  // Each Gradient without "p" gets its own ~TagUV node, appended in link order.
  const MaterialNode& g = passes.node(0);
  // The inputs stand in the fixed order of the kind's sockets, p, from, to, and each socket has
  // its place whether or not the document wrote it. So "to" of h is at index 2 although it is the
  // only one written.
  ASSERT_EQ(g.inputs.size(), 3u);
  // Index 5 is the first one after the five written nodes.
  expect_link(g.inputs[0], 5, false, "g.p");
  expect_literal(g.inputs[1], {{0, 0, 0, 0}, 2}, false, "g.from");
  expect_literal(g.inputs[2], {{1, 0, 0, 0}, 2}, false, "g.to");
  const MaterialNode& h = passes.node(1);
  ASSERT_EQ(h.inputs.size(), 3u);
  expect_link(h.inputs[0], 6, false, "h.p");
  expect_literal(h.inputs[2], {{2, 3, 0, 0}, 2}, true, "h.to");
  // Both nodes have the same id and kind but remain separate nodes; they are not merged into one.
  for (const std::size_t implicit : {5u, 6u}) {
    EXPECT_EQ(passes.node(implicit).id, "~TagUV");
    EXPECT_EQ(passes.node(implicit).kind, static_cast<std::uint8_t>(NodeKind::TagUV));
    EXPECT_TRUE(passes.node(implicit).inputs.empty());
  }
  // Implicit nodes are kept out of the id table, so a document cannot link to them, and two with
  // the same id do not clash. Hence 5 ids for 7 nodes.
  EXPECT_EQ(passes.context.ids.find("~TagUV"), std::nullopt);
  EXPECT_EQ(passes.context.ids.size(), 5u);

  // Optional sockets stay empty; given literals keep their components.
  const MaterialNode& c = passes.node(2);
  // The unwritten "z" keeps its place at index 2, so "w" is still found at index 3.
  ASSERT_EQ(c.inputs.size(), 4u);
  expect_literal(c.inputs[0], {{0.5, 0, 0, 0}, 1}, true, "c.x");
  expect_link(c.inputs[1], 0, true, "c.y");
  // A third state besides link and literal: an optional socket without a default has none of the
  // flags set, so later code can tell it from a literal 0.
  EXPECT_FALSE(c.inputs[2].linked || c.inputs[2].literal || c.inputs[2].given);
  expect_literal(c.inputs[3], {{1, 2, 3, 4}, 4}, true, "c.w");

  // Hsv with only "h" reads s = 1 and v = 1; the output's coverage defaults to 1.
  const MaterialNode& v = passes.node(3);
  ASSERT_EQ(v.inputs.size(), 3u);
  expect_literal(v.inputs[1], {{1, 0, 0, 0}, 1}, false, "v.s");
  expect_literal(v.inputs[2], {{1, 0, 0, 0}, 1}, false, "v.v");
  const MaterialNode& out = passes.node(4);
  EXPECT_EQ(out.kind, kOutputNodeKind);
  ASSERT_EQ(out.inputs.size(), 2u);
  // Here the document itself wrote the link, so given is true, unlike for the links to ~TagUV
  // above.
  expect_link(out.inputs[0], 3, true, "out.color");
  expect_literal(out.inputs[1], {{1, 0, 0, 0}, 1}, false, "out.coverage");
}

TEST(LinkMaterialNodes, ImplicitSourcesOfEveryKind) {
  // The nodes leave out the sockets that are filled from an implicit node, except for t, which
  // writes its "uv". The missing Output does not matter, because only the linked nodes are looked
  // at.
  const Passes passes(material(
      "",
      {R"({"id":"e","type":"BodyEdge"})", R"({"id":"d","type":"DitherQuantize","in":{"level":1}})",
       R"({"id":"y","type":"Cycle","in":{"index":0}})", R"({"id":"s","type":"Sprite"})",
       R"({"id":"t","type":"VanillaTexture","in":{"uv":[0.5,0.5]}})"}));
  std::vector<std::string> ids;
  for (const MaterialNode& node : passes.context.nodes) ids.push_back(node.id);
  // The implicit nodes follow in the order in which linking needed them. ~PixelCell is there
  // twice, as nodes are not shared between readers even when they are alike.
  EXPECT_EQ(ids, (std::vector<std::string>{"e", "d", "y", "s", "t", "~PixelPos", "~PixelCell",
                                           "~Frame", "~PixelCell"}));
  // Position 7 in the list above is ~Frame: five written nodes, then ~PixelPos at 5 and ~PixelCell
  // at 6.
  expect_link(passes.node(2).inputs.at(1), 7, false, "y.shift");
  expect_literal(passes.node(3).inputs.at(1), {{0, 0, 0, 0}, 1}, false, "s.frame");
  expect_literal(passes.node(4).inputs.at(0), {{0.5, 0.5, 0, 0}, 2}, true, "t.uv");
}

TEST(LinkMaterialNodes, DuplicateKeepsTheFirstNode) {
  // The two nodes differ in type and in input, so it shows which one was kept. A whole read would
  // refuse the document and leave no nodes to look at.
  const Passes passes(material(
      "", {R"({"id":"a","type":"sin","in":{"x":1}})", R"({"id":"a","type":"cos","in":{"x":2}})"}));
  ASSERT_EQ(passes.context.nodes.size(), 1u);
  EXPECT_EQ(passes.node(0).kind, static_cast<std::uint8_t>(NodeKind::sin));
  // The id still leads to index 0. Had the second node replaced the entry, links to "a" would
  // point at a node that was never kept.
  EXPECT_EQ(passes.context.ids.find("a"), 0u);
  EXPECT_EQ(passes.context.ids.size(), 1u);
}

TEST(OrderMaterialNodes, FeedersComeFirstInSocketOrderThenTheSource) {
  // The indices are out 0, m 1, c1 2, c2 3, s 4 and lone 5. The output comes first in the document
  // and reads nearly everything, so document order would be wrong for almost every link.
  const Passes passes(
      material("", {R"({"id":"out","type":"Output","in":{"color":"s","coverage":"m"}})",
                    R"({"id":"m","type":"mul","in":{"a":"c2","b":"c1"}})",
                    R"({"id":"c1","type":"Frame"})", R"({"id":"c2","type":"AreaSize"})",
                    R"({"id":"s","type":"SampleAt","in":{"offset":"c1"},"set":{"source":"m"}})",
                    R"({"id":"lone","type":"PixelPos"})"}));
  ASSERT_TRUE(passes.report.issues().empty());
  ASSERT_TRUE(passes.order.has_value());
  // out -> s -> (offset c1, the literal frameOffset, source m -> c2, c1) -> out's coverage m.
  EXPECT_EQ(*passes.order, (std::vector<std::uint32_t>{2, 3, 1, 4, 0, 5}));
  // Each node also stores its own position, the inverse of the list: the list starts with 2, so
  // node 2 has order 0, and node 0 has order 4.
  for (std::uint32_t position = 0; position < passes.order->size(); ++position) {
    EXPECT_EQ(passes.node((*passes.order)[position]).order, position);
  }
}

TEST(OrderMaterialNodes, LongChainsNeedNoRecursion) {
  // 64 nodes in one chain, the last feeding the first: the cycle is found at the chain's end.
  std::vector<std::string> nodes;
  // Each node reads the next one, and the remainder closes the ring: for i = 63, (63 + 1) % 64 is
  // 0, so n63 reads n0. 64 nodes are also the most that a material may have, so no longer chain
  // can reach the order pass.
  for (int i = 0; i < 64; ++i) {
    nodes.push_back(R"({"id":"n)" + std::to_string(i) + R"(","type":"abs","in":{"x":"n)" +
                    std::to_string((i + 1) % 64) + R"("}})");
  }
  // The material has no Output either, but a cycle ends the read before outputs are counted, so
  // one issue is expected.
  const testing::MaterialRead looped = read_material_text(material("", nodes));
  expect_issues(looped.issues, {{IssueCode::material_cycle, kError, kFile + "#nodes.n0"}}, "loop");

  // Opens the ring. The last node becomes the Output that reads n0, and n62 has to take a literal,
  // because its old link to n63 would now be a refused link to the output.
  nodes.back() = R"({"id":"n63","type":"Output","in":{"color":"n0"}})";
  nodes[62] = R"({"id":"n62","type":"abs","in":{"x":0}})";
  const Passes chain(material("", nodes));
  ASSERT_TRUE(chain.order.has_value());
  ASSERT_EQ(chain.order->size(), 64u);
  // n0 reads n1 and so on up to n62, so the deepest node comes first: position 0 holds 62,
  // position 1 holds 61 and position 62 holds 0. The Output, 63, follows its whole chain.
  for (std::uint32_t i = 0; i < 63; ++i) EXPECT_EQ(chain.order->at(i), 62 - i);
  EXPECT_EQ(chain.order->back(), 63u);
}

TEST(ReadMaterialObject, SettingsAndTheirDefaults) {
  // No setting is written, so all the values below are defaults.
  const Passes defaults(material("", {}));
  ASSERT_TRUE(defaults.object.has_value());
  const MaterialSettings& plain = defaults.object->settings;
  EXPECT_EQ(plain.resolution, 0);
  EXPECT_EQ(plain.margins, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_FALSE(plain.emissive);
  EXPECT_FALSE(plain.outline.has_value());
  EXPECT_TRUE(plain.tone_hint_colors.empty() && plain.tone_hint_slots.empty());

  const Passes given(material(
      R"("resolution":"smooth","margins":[2.0,0,1,32],"emissive":true,"outline":"glow[12]",)"
      R"("toneHint":["#FF0000","#80ff0000","accent[3]","glow","#00Ff00","bad"])",
      {}));
  const MaterialSettings& settings = given.object->settings;
  EXPECT_EQ(settings.resolution, 1);
  // 2.0 is accepted as a whole number, and 32 is the largest margin allowed.
  EXPECT_EQ(settings.margins, (std::array<std::uint8_t, 4>{2, 0, 1, 32}));
  EXPECT_TRUE(settings.emissive);
  // A slot and its tone are packed into one number, slot index times 16 plus tone. "glow" is slot
  // 1, so glow[12] becomes 28.
  EXPECT_EQ(settings.outline, 1u * 16 + 12);
  // Six digits get full alpha, so #FF0000 becomes 0xFFFF0000. With eight digits the first two are
  // the alpha, and upper and lower case may be mixed.
  EXPECT_EQ(settings.tone_hint_colors,
            (std::vector<std::uint32_t>{0xFFFF0000u, 0x80FF0000u, 0xFF00FF00u}));
  // The same packing as for the outline: accent[3] is 0 * 16 + 3 = 3, and "glow" without a tone
  // means tone 0, so 16.
  EXPECT_EQ(settings.tone_hint_slots, (std::vector<std::uint32_t>{3, 16}));
  // The index counts through the whole array, colors and slots alike. One bad hint does not
  // discard the good ones around it.
  expect_issues(given.report.issues(), {{IssueCode::material, kError, kFile + "#toneHint[5]"}},
                "bad hint");

  // A refused "margins" leaves all four at 0, even those read before the bad one.
  const Passes refused(material(R"("margins":[5,6,40,1])", {}));
  EXPECT_EQ(refused.object->settings.margins, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(ParseSlotRef, SlotIdAndOptionalTone) {
  const PaletteSet palettes = testing::material_palettes();  // accent: 4 tones, glow: 16
  const std::string id65(65, 'a');
  // The three numbers of an expected SlotRef are the slot's index, the tone, and how many tones
  // the slot has.
  struct Case {
    std::string text;
    std::optional<SlotRef> ref;
  };
  // A tone is one or two digits and has to be below the slot's tone count: accent[03] is tone 3,
  // but accent[4] is refused with 4 tones. Without brackets the tone is 0. Spaces, signs and text
  // after the closing bracket are refused, not skipped.
  const std::vector<Case> cases = {
      {"accent", SlotRef{0, 0, 4}},
      {"accent[3]", SlotRef{0, 3, 4}},
      {"accent[03]", SlotRef{0, 3, 4}},
      {"accent[4]", std::nullopt},
      {"accent[16]", std::nullopt},
      {"accent[]", std::nullopt},
      {"accent[123]", std::nullopt},
      {"Accent", std::nullopt},
      {"", std::nullopt},
      {id65, std::nullopt},
      {id65 + "[0]", std::nullopt},
      {"glow[15]", SlotRef{1, 15, 16}},
      {"glow[16]", std::nullopt},
      {"glow[0]", SlotRef{1, 0, 16}},
      {"accent[3", std::nullopt},
      {"accent3]", std::nullopt},
      {"accent[3]]", std::nullopt},
      {"accent[[3]", std::nullopt},
      {"accent[-1]", std::nullopt},
      {"accent[ 3]", std::nullopt},
      {"[3]", std::nullopt},
      {"accent [3]", std::nullopt},
      {"rim", std::nullopt},
      {"accent[3][1]", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_slot_ref(palettes, c.text), c.ref) << c.text;

  // The length rule holds even for a slot of that id; the first of two equal ids counts.
  PaletteSet odd = palettes;
  odd.slots[1].id = id65;
  EXPECT_EQ(parse_slot_ref(odd, id65), std::nullopt);
  odd.slots[1].id = "accent";
  // Both slots are now named "accent". Tone 5 would fit the second with its 16 tones, but the
  // first has 4 and decides, so the reference is refused and the search does not go on.
  EXPECT_EQ(parse_slot_ref(odd, "accent[5]"), std::nullopt);
  EXPECT_EQ(parse_slot_ref(odd, "accent[2]"), (SlotRef{0, 2, 4}));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
