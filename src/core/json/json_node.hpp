#pragma once
// JSON built in code: the documents the library generates for its own readers (a pet's animation
// controller, the manifest of a converted legacy bundle). Objects keep their members in the order
// added; the text comes from the JSON writer, so keys and strings taken from a bundle are escaped
// there and never spliced into the text.
//
//   JsonNode doc = JsonNode::object();
//   doc.add("format_version", JsonNode::string("1.10.0"));
//   JsonNode& names = doc.add("names", JsonNode::array());
//   names.push(JsonNode::string(name));
//   std::string text = json_node_text(doc, JsonLayout::pretty);
//
// Numbers are doubles, written in the writer's shortest form (1 as "1", 0.3 as "0.3").
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/json_value.hpp"
#include "json/json_writer.hpp"

namespace brisklume {

struct JsonNodeMember;

class JsonNode {
 public:
  using Array = std::vector<JsonNode>;
  using Object = std::vector<JsonNodeMember>;

  JsonNode() = default;  // null
  static JsonNode boolean(bool value);
  static JsonNode number(double value);
  static JsonNode string(std::string_view value);
  static JsonNode array();
  static JsonNode object();

  // The kinds used: null, boolean, floating, string, array and object.
  JsonKind kind() const;

  // Appends an element to an array and returns it; a Fault for any other kind.
  JsonNode& push(JsonNode element);
  // Appends a member to an object and returns its value; a Fault for any other kind. Keys are
  // not checked for repeats: the caller builds each object with its own fixed or distinct keys.
  JsonNode& add(std::string_view key, JsonNode value);

  // Each a Fault for a node of another kind.
  bool bool_value() const;
  double number_value() const;
  const std::string& string_value() const;
  const Array& elements() const;
  const Object& members() const;

 private:
  std::variant<std::monostate, bool, double, std::string, Array, Object> value_;
};

struct JsonNodeMember {
  std::string key;
  JsonNode value;
};

// The node as one JSON text.
std::string json_node_text(const JsonNode& node, JsonLayout layout);

// The node as the value of the key just written, or as the next element of an array.
void write_json_node_value(JsonWriter& object, const JsonNode& node);
void write_json_node_element(JsonArrayWriter& array, const JsonNode& node);

}  // namespace brisklume
