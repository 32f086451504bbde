/*
 * Builds JSON trees with JsonNode, writes them with json_node_text and parses the text again to
 * see that nothing changed on the way. The recursive same_json walks the built tree and the parsed
 * value side by side, which lets one check serve both layouts. Exact expected texts fix the
 * compact form, and the last test fixes that using a node as the wrong kind throws Fault.
 */
#include "json/json_node.hpp"

#include <string>

#include <gtest/gtest.h>

#include "json/json_reader.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Whether a parsed value holds exactly what the node holds: same kinds, members in the same
// order, same texts and numbers.
bool same_json(const JsonNode& node, JsonValue value) {
  // The node's kind picks the comparison. A parsed value of another kind fails it, since the
  // parsed accessors answer with an empty optional that never equals a held value.
  switch (node.kind()) {
    case JsonKind::null:
      return value.is_null();
    case JsonKind::boolean:
      return value.bool_value() == node.bool_value();
    case JsonKind::floating:
      // Numbers are compared by value and not by kind: a node built from -2 is written as -2 and
      // read back as a negative integer, whose number_value is still -2.
      return value.number_value() == node.number_value();
    case JsonKind::string:
      return value.string_value() == node.string_value();
    case JsonKind::array: {
      // Sizes are compared first, so the index below stays in range on both sides.
      if (!value.is_array() || value.size() != node.elements().size()) return false;
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (!same_json(node.elements()[i], value.at(i))) return false;
      }
      return true;
    }
    case JsonKind::object: {
      if (!value.is_object() || value.size() != node.members().size()) return false;
      for (std::size_t i = 0; i < value.size(); ++i) {
        const JsonMember member = value.member_at(i);
        // Keys are compared position by position, so the same members in another order do not
        // match.
        if (member.key != node.members()[i].key) return false;
        if (!same_json(node.members()[i].value, member.value)) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

TEST(JsonNode, WritesWhatWasBuiltInOrderAndReadsBackToTheSameValue) {
  JsonNode doc = JsonNode::object();
  doc.add("z", JsonNode::number(0.3));
  doc.add("a", JsonNode::number(-2));
  // Texts from outside: quotes, backslashes, control characters and non-ASCII are escaped by
  // the writer, never spliced in.
  const std::string hostile = "x\"],\"y\":{\\\n\x01\xC3\xA9";
  // add returns a reference to the stored node, so pushing through it changes doc itself. It is
  // used for the last time before the next add to doc.
  JsonNode& list = doc.add(hostile, JsonNode::array());
  list.push(JsonNode::string(hostile));
  list.push(JsonNode());
  list.push(JsonNode::boolean(false));
  // push also returns the stored node, which lets the inner member be added in the same statement.
  list.push(JsonNode::object()).add("inner", JsonNode::array());
  doc.add("empty", JsonNode::object());

  EXPECT_EQ(json_node_text(doc, JsonLayout::compact), R"({"z":0.3,"a":-2,"x\"],\"y\":{\\\n\u0001)"
                                                      "\xC3\xA9"
                                                      R"(":["x\"],\"y\":{\\\n\u0001)"
                                                      "\xC3\xA9"
                                                      R"(",null,false,{"inner":[]}],"empty":{}})");
  for (JsonLayout layout : {JsonLayout::compact, JsonLayout::pretty}) {
    const std::string text = json_node_text(doc, layout);
    JsonParseResult read = parse_json(text);
    // This must stop the test on failure, because the next line dereferences the document.
    ASSERT_TRUE(read.document) << text;
    EXPECT_TRUE(same_json(doc, read.document->root())) << text;
  }
}

TEST(JsonNode, ScalarsAloneAreWholeTexts) {
  EXPECT_EQ(json_node_text(JsonNode::string("a\tb"), JsonLayout::pretty), R"("a\tb")");
  EXPECT_EQ(json_node_text(JsonNode::number(2.5), JsonLayout::pretty), "2.5");
  EXPECT_EQ(json_node_text(JsonNode(), JsonLayout::compact), "null");
  // An empty array gets no line break or indentation, even in the pretty layout.
  EXPECT_EQ(json_node_text(JsonNode::array(), JsonLayout::pretty), "[]");
}

TEST(JsonNode, BuildingOrReadingTheWrongKindIsAFault) {
  JsonNode text = JsonNode::string("a");
  EXPECT_THROW(text.push(JsonNode()), Fault);
  EXPECT_THROW(text.add("k", JsonNode()), Fault);
  EXPECT_THROW(JsonNode::array().add("k", JsonNode()), Fault);
  EXPECT_THROW(JsonNode::object().push(JsonNode()), Fault);
  // Reading a node as the wrong kind throws, whereas a parsed JsonValue answers the same question
  // with an empty optional.
  EXPECT_THROW((void)text.number_value(), Fault);
  EXPECT_THROW((void)JsonNode().members(), Fault);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
