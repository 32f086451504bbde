/*
 * Turns a parsed JSON value into compact text without recursion. A scalar is appended at once,
 * while an array or object is opened and pushed on a stack with the index of its next child; the
 * loop serves the innermost open container until the stack is empty.
 */
#include "json/json_compact.hpp"

#include <charconv>
#include <cstddef>
#include <vector>

#include "json/json_writer.hpp"
#include "util/float_text.hpp"

namespace brisklume {

namespace {

template <class Int>
void append_integer(std::string& out, Int value) {
  // The longest 64-bit integers take 20 characters, sign included, so the conversion always fits
  // and its error code needs no look.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_scalar(std::string& out, JsonValue value) {
  switch (value.kind()) {
    case JsonKind::null:
      out += "null";
      break;
    case JsonKind::boolean:
      out += *value.bool_value() ? "true" : "false";
      break;
    case JsonKind::unsigned_integer:
      append_integer(out, *value.u64_value());
      break;
    case JsonKind::negative_integer:
      append_integer(out, *value.i64_value());
      break;
    case JsonKind::floating:
      append_float_text(out, *value.number_value());
      break;
    case JsonKind::string:
      write_json_string(out, *value.string_value());
      break;
    // Not reached from append_compact_json, which puts containers on its stack instead.
    case JsonKind::array:
    case JsonKind::object:
      break;
  }
}

// An open array or object and the next child to write.
struct Open {
  JsonValue container;
  std::size_t next;
};

}  // namespace

void append_compact_json(std::string& out, JsonValue value) {
  // An explicit stack: the depth is the document's, which only the reader bounds.
  std::vector<Open> stack;
  auto enter = [&](JsonValue v) {
    if (v.is_array() || v.is_object()) {
      out += v.is_array() ? '[' : '{';
      stack.push_back(Open{v, 0});
    } else {
      append_scalar(out, v);
    }
  };
  enter(value);
  while (!stack.empty()) {
    Open& top = stack.back();
    if (top.next == top.container.size()) {
      out += top.container.is_array() ? ']' : '}';
      stack.pop_back();
      continue;
    }
    // Advanced before the child is entered, so the container resumes at the following child. For
    // [1,[2]] the inner array is pushed while the outer one already stands at 2, and closing it
    // leads straight to the outer bracket.
    const std::size_t index = top.next++;
    if (index > 0) out += ',';
    if (top.container.is_array()) {
      enter(top.container.at(index));
    } else {
      const JsonMember member = top.container.member_at(index);
      write_json_string(out, member.key);
      out += ':';
      enter(member.value);  // may grow the stack: `top` is not used after this
    }
  }
}

std::string compact_json(JsonValue value) {
  std::string out;
  append_compact_json(out, value);
  return out;
}

}  // namespace brisklume
