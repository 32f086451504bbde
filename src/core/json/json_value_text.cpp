#include "json/json_value_text.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

#include "json/json_writer.hpp"

namespace brisklume {
namespace {

// Out-of-range literals read as infinities; this text reads back as the same infinity.
constexpr std::string_view kInfinityText = "1e999";

void append_number(std::string& out, JsonValue value) {
  switch (value.kind()) {
    case JsonKind::unsigned_integer:
      out += std::to_string(*value.u64_value());
      return;
    case JsonKind::negative_integer:
      out += std::to_string(*value.i64_value());
      return;
    default:
      break;
  }
  const double number = *value.number_value();
  if (std::isinf(number)) {
    if (number < 0) out += '-';
    out += kInfinityText;
    return;
  }
  // The shortest text that reads back to the same double, made to read back as a double too:
  // 100.0 and -0.0 would otherwise come back as the integers 100 and 0.
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, number);
  const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  out += text;
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void append_value_scalar(std::string& out, JsonValue value) {
  switch (value.kind()) {
    case JsonKind::null:
      out += "null";
      return;
    case JsonKind::boolean:
      out += *value.bool_value() ? "true" : "false";
      return;
    case JsonKind::string:
      write_json_string(out, *value.string_value());
      return;
    default:
      append_number(out, value);
  }
}

// An array or object being written and the position of its next item.
struct OpenScope {
  JsonValue value;
  std::size_t next = 0;
};

}  // namespace

std::string compact_json_text(JsonValue value) {
  std::string out;
  std::vector<OpenScope> open;
  // Writes a value; an array or object is opened and its items follow from the loop below.
  const auto begin_value = [&](JsonValue item) {
    if (item.is_array()) {
      out += '[';
      open.push_back({item});
    } else if (item.is_object()) {
      out += '{';
      open.push_back({item});
    } else {
      append_value_scalar(out, item);
    }
  };
  begin_value(value);
  while (!open.empty()) {
    OpenScope& scope = open.back();
    const bool is_object = scope.value.is_object();
    if (scope.next == scope.value.size()) {
      out += is_object ? '}' : ']';
      open.pop_back();
      continue;
    }
    if (scope.next > 0) out += ',';
    const std::size_t index = scope.next++;
    if (is_object) {
      const JsonMember member = scope.value.member_at(index);
      write_json_string(out, member.key);
      out += ':';
      begin_value(member.value);  // may grow `open`; `scope` is not used after this
    } else {
      begin_value(scope.value.at(index));
    }
  }
  return out;
}

}  // namespace brisklume
