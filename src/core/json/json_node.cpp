/*
 * Builds a JSON tree whose nodes each hold one variant, and writes it as text. The factories
 * choose the variant's alternative, kind() reads it back, and push and add grow a container in
 * place. Writing starts in json_node_text and alternates between the two public write functions
 * and the helpers write_members and write_elements, so the recursion goes as deep as the tree.
 */
#include "json/json_node.hpp"

#include <utility>

#include "util/fault.hpp"
#include "util/float_text.hpp"

namespace brisklume {
namespace {

template <class T>
const T& node_as(const std::variant<std::monostate, bool, double, std::string, JsonNode::Array,
                                    JsonNode::Object>& value) {
  const T* held = std::get_if<T>(&value);
  // The dereference below relies on raise_fault not returning.
  if (held == nullptr) raise_fault("JSON node of another kind");
  return *held;
}

void write_members(JsonWriter& object, const JsonNode::Object& members) {
  for (const JsonNodeMember& member : members) {
    // The key goes first, as write_json_node_value writes a bare value.
    object.key(member.key);
    write_json_node_value(object, member.value);
  }
}

void write_elements(JsonArrayWriter& array, const JsonNode::Array& elements) {
  for (const JsonNode& element : elements) write_json_node_element(array, element);
}

// A scalar's text; nothing for an array or object.
void append_scalar(std::string& out, const JsonNode& node) {
  // kind() reports any number as floating, so the integer kinds need no case here.
  switch (node.kind()) {
    case JsonKind::boolean:
      out += node.bool_value() ? "true" : "false";
      break;
    case JsonKind::floating:
      append_float_text(out, node.number_value());
      break;
    case JsonKind::string:
      write_json_string(out, node.string_value());
      break;
    case JsonKind::null:
      out += "null";
      break;
    default:
      break;
  }
}

}  // namespace

JsonNode JsonNode::boolean(bool value) {
  JsonNode node;
  node.value_ = value;
  return node;
}

JsonNode JsonNode::number(double value) {
  JsonNode node;
  node.value_ = value;
  return node;
}

JsonNode JsonNode::string(std::string_view value) {
  JsonNode node;
  node.value_ = std::string(value);
  return node;
}

JsonNode JsonNode::array() {
  JsonNode node;
  // Needed although empty: the alternative makes the node an array, and push raises a fault on a
  // node without it.
  node.value_ = Array{};
  return node;
}

JsonNode JsonNode::object() {
  JsonNode node;
  node.value_ = Object{};
  return node;
}

JsonKind JsonNode::kind() const {
  // Indexed by the variant's alternative, so the order must match the variant's: a double is
  // alternative 2 and gives floating. A new alternative needs its entry at the same position.
  static constexpr JsonKind kKinds[] = {JsonKind::null,   JsonKind::boolean, JsonKind::floating,
                                        JsonKind::string, JsonKind::array,   JsonKind::object};
  return kKinds[value_.index()];
}

JsonNode& JsonNode::push(JsonNode element) {
  Array* array = std::get_if<Array>(&value_);
  if (array == nullptr) raise_fault("JSON element pushed to a node that is not an array");
  // The reference is to the element inside this node, so a caller can go on filling it there. Keep
  // it past another push only if Array leaves references valid when it grows.
  return array->emplace_back(std::move(element));
}

JsonNode& JsonNode::add(std::string_view key, JsonNode value) {
  Object* object = std::get_if<Object>(&value_);
  if (object == nullptr) raise_fault("JSON member added to a node that is not an object");
  // Keys are not compared: adding one twice gives two members, written in the order added.
  return object->emplace_back(JsonNodeMember{std::string(key), std::move(value)}).value;
}

bool JsonNode::bool_value() const {
  return node_as<bool>(value_);
}

double JsonNode::number_value() const {
  return node_as<double>(value_);
}

const std::string& JsonNode::string_value() const {
  return node_as<std::string>(value_);
}

const JsonNode::Array& JsonNode::elements() const {
  return node_as<Array>(value_);
}

const JsonNode::Object& JsonNode::members() const {
  return node_as<Object>(value_);
}

std::string json_node_text(const JsonNode& node, JsonLayout layout) {
  std::string out;
  JsonWriter top(out, layout);
  write_json_node_value(top, node);
  return out;
}

void write_json_node_value(JsonWriter& object, const JsonNode& node) {
  if (node.kind() == JsonKind::object) {
    object.write_object_value([&](JsonWriter& inner) { write_members(inner, node.members()); });
  } else if (node.kind() == JsonKind::array) {
    object.write_array_value(
        [&](JsonArrayWriter& inner) { write_elements(inner, node.elements()); });
  } else {
    // Goes into the output string directly, as a member's value needs no separator of its own.
    append_scalar(object.out(), node);
  }
}

void write_json_node_element(JsonArrayWriter& array, const JsonNode& node) {
  // Scalars go through the array writer here, unlike in write_json_node_value: write_elements
  // places no commas itself and leaves them to that writer.
  switch (node.kind()) {
    case JsonKind::object:
      array.write_object([&](JsonWriter& inner) { write_members(inner, node.members()); });
      break;
    case JsonKind::array:
      array.write_array([&](JsonArrayWriter& inner) { write_elements(inner, node.elements()); });
      break;
    case JsonKind::boolean:
      array.write_bool(node.bool_value());
      break;
    case JsonKind::floating:
      array.write_float(node.number_value());
      break;
    case JsonKind::string:
      array.write_string(node.string_value());
      break;
    default:
      array.write_null();
      break;
  }
}

}  // namespace brisklume
