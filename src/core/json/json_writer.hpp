#pragma once
// The library's own JSON writer. Every JSON text the library returns is written with it, byte for
// byte the same: no whitespace, members in the order written, one escaping rule, one number form.
// JSON that the library generates for its own readers (a pet's controller, a converted legacy
// manifest) is written the same way but pretty: one item a line, two spaces a level of nesting,
// ": " after a key, and empty arrays and objects as "[]" and "{}".
//
// Objects and arrays are written through scopes that place the commas and close what they open,
// so that a report cannot come out unbalanced:
//   write_json_object(out, [&](JsonWriter& report) {
//     report.write_int_member("count", 2);
//     report.write_array_member("names", [&](JsonArrayWriter& names) {
//       for (const std::string& name : list) names.write_string(name);
//     });
//   });                                          // {"count":2,"names":["a","b"]}
// A scope is open while its fill runs; writing to an outer scope then is a Fault. Where the layout
// of the text is decided (the separator before an item and after a key, the brackets around a
// scope) is JsonScope alone; write_pretty_json_object chooses the pretty layout.
//
// The older protocol still holds for a caller that writes "{" itself: it makes a JsonWriter on the
// text, writes the members and writes "}"; `key` followed by the caller's own value also works.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brisklume {

void write_json_string(std::string& out, std::string_view text);
void write_string_array(std::string& out, const std::vector<std::string>& texts);
void write_owned_string_array(std::string& out, std::vector<std::string> texts);

class JsonWriter;
class JsonArrayWriter;

enum class JsonLayout : std::uint8_t {
  compact = 0,  // no whitespace at all
  pretty = 1,   // an item a line, indented two spaces a level
};

// What every object and array scope shares: the text, its layout and nesting depth, whether an
// item was written yet, and whether a nested scope is open.
class JsonScope {
 public:
  std::string& out() { return out_; }

 protected:
  JsonScope(std::string& out, JsonLayout layout, std::uint32_t depth)
      : out_(out), layout_(layout), depth_(depth) {}

  // Before each member or element: the comma after the first, and in the pretty layout the line
  // break and the indentation of this scope's items.
  void begin_item();
  // Between a member's key and its value.
  void end_key();
  // The opening bracket, what `fill` writes into a new scope of type Inner, the closing bracket
  // (on a line of its own in the pretty layout, unless the scope stayed empty).
  template <typename Inner, typename Fill>
  void nest(char open, char close, Fill&& fill);

  std::string& out_;

 private:
  void break_line(std::uint32_t depth);

  JsonLayout layout_;
  std::uint32_t depth_;  // pretty items of this scope are indented by two spaces per level
  bool first_ = true;
  bool inner_open_ = false;
};

// The member writer of one object.
class JsonWriter : public JsonScope {
 public:
  explicit JsonWriter(std::string& out, JsonLayout layout = JsonLayout::compact,
                      std::uint32_t depth = 0)
      : JsonScope(out, layout, depth) {}

  // Writes the separating comma when needed, then the key and the colon.
  void key(std::string_view name);

  void write_int_member(std::string_view name, std::int64_t value);
  void write_float_member(std::string_view name, double value);
  void write_bool_member(std::string_view name, bool value);
  void write_null_member(std::string_view name);
  void write_string_member(std::string_view name, std::string_view value);
  void write_opt_string_member(std::string_view name, const std::optional<std::string>& value);
  // "signal" with the owner query name of the index (null above 22), then "signal_index".
  void write_signal_members(std::uint8_t signal_index);

  // A nested object or array member: the key, then the value as below.
  template <std::invocable<JsonWriter&> Fill>
  void write_object_member(std::string_view name, Fill&& fill);
  template <std::invocable<JsonArrayWriter&> Fill>
  void write_array_member(std::string_view name, Fill&& fill);

  // An object or array as the value of the key just written, for a helper that writes a whole
  // value after its caller's key: the bracket, what `fill` writes into the nested scope, the
  // closing bracket.
  template <std::invocable<JsonWriter&> Fill>
  void write_object_value(Fill&& fill);
  template <std::invocable<JsonArrayWriter&> Fill>
  void write_array_value(Fill&& fill);
};

// The element writer of one array.
class JsonArrayWriter : public JsonScope {
 public:
  explicit JsonArrayWriter(std::string& out, JsonLayout layout = JsonLayout::compact,
                           std::uint32_t depth = 0)
      : JsonScope(out, layout, depth) {}

  void write_int(std::int64_t value);
  void write_float(double value);
  void write_bool(bool value);
  void write_null();
  void write_string(std::string_view value);
  template <std::invocable<JsonWriter&> Fill>
  void write_object(Fill&& fill);
  template <std::invocable<JsonArrayWriter&> Fill>
  void write_array(Fill&& fill);
};

// A whole object or array as one JSON text (or appended where a value belongs).
template <std::invocable<JsonWriter&> Fill>
void write_json_object(std::string& out, Fill&& fill) {
  JsonWriter(out).write_object_value(std::forward<Fill>(fill));
}

template <std::invocable<JsonArrayWriter&> Fill>
void write_json_array(std::string& out, Fill&& fill) {
  JsonWriter(out).write_array_value(std::forward<Fill>(fill));
}

// A whole object in the pretty layout.
template <std::invocable<JsonWriter&> Fill>
void write_pretty_json_object(std::string& out, Fill&& fill) {
  JsonWriter(out, JsonLayout::pretty).write_object_value(std::forward<Fill>(fill));
}

// Raises a Fault: something was written to a scope while a scope nested in it was open.
[[noreturn]] void json_outer_scope_written();

template <typename Inner, typename Fill>
void JsonScope::nest(char open, char close, Fill&& fill) {
  if (inner_open_) json_outer_scope_written();
  out_ += open;
  inner_open_ = true;
  Inner inner(out_, layout_, depth_ + 1);
  std::forward<Fill>(fill)(inner);
  inner_open_ = false;
  if (!inner.first_) break_line(depth_);
  out_ += close;
}

template <std::invocable<JsonWriter&> Fill>
void JsonWriter::write_object_member(std::string_view name, Fill&& fill) {
  key(name);
  write_object_value(std::forward<Fill>(fill));
}

template <std::invocable<JsonArrayWriter&> Fill>
void JsonWriter::write_array_member(std::string_view name, Fill&& fill) {
  key(name);
  write_array_value(std::forward<Fill>(fill));
}

template <std::invocable<JsonWriter&> Fill>
void JsonWriter::write_object_value(Fill&& fill) {
  nest<JsonWriter>('{', '}', std::forward<Fill>(fill));
}

template <std::invocable<JsonArrayWriter&> Fill>
void JsonWriter::write_array_value(Fill&& fill) {
  nest<JsonArrayWriter>('[', ']', std::forward<Fill>(fill));
}

template <std::invocable<JsonWriter&> Fill>
void JsonArrayWriter::write_object(Fill&& fill) {
  begin_item();
  nest<JsonWriter>('{', '}', std::forward<Fill>(fill));
}

template <std::invocable<JsonArrayWriter&> Fill>
void JsonArrayWriter::write_array(Fill&& fill) {
  begin_item();
  nest<JsonArrayWriter>('[', ']', std::forward<Fill>(fill));
}

}  // namespace brisklume
