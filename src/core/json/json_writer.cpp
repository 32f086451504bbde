/*
 * Appends JSON to a caller's string, with each scope tracking its own separators. Member and
 * element writers first call begin_item, directly or through key, which rejects writes while a
 * nested scope is open and places the comma and line break; only then does the value follow.
 * Strings and keys share one escaping routine.
 */
#include "json/json_writer.hpp"

#include <charconv>

#include "util/fault.hpp"
#include "util/float_text.hpp"
#include "util/owner_query.hpp"

namespace brisklume {
namespace {

void append_int(std::string& out, std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters. to_chars adds no terminator, so
  // the end pointer sets the length.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_bool(std::string& out, bool value) {
  out += value ? "true" : "false";
}

}  // namespace

void write_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    // As a signed char, a UTF-8 byte such as 0xC3 would be negative and pass the control test
    // below; unsigned, it is 195.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += c;  // Everything else, non-ASCII included, stays as its UTF-8 bytes.
        }
    }
  }
  out += '"';
}

// Places no comma before the bracket, so it can follow a key just written; an empty vector gives
// [].
void write_string_array(std::string& out, const std::vector<std::string>& texts) {
  write_json_array(out, [&texts](JsonArrayWriter& array) {
    for (const std::string& text : texts) array.write_string(text);
  });
}

void write_owned_string_array(std::string& out, std::vector<std::string> texts) {
  write_string_array(out, texts);
}

void json_outer_scope_written() {
  raise_fault("JSON written to an outer scope while an inner one is open");
}

// The check comes before any output, so a misplaced write leaves the text untouched. Clearing
// first_ also tells the enclosing nest that the scope has items and, in the pretty layout, needs a
// line break before its closing bracket.
void JsonScope::begin_item() {
  if (inner_open_) json_outer_scope_written();
  if (!first_) out_ += ',';
  first_ = false;
  break_line(depth_);
}

void JsonScope::end_key() {
  out_ += layout_ == JsonLayout::pretty ? ": " : ":";
}

// Depth 2 gives a line feed and four spaces; the compact layout adds nothing.
void JsonScope::break_line(std::uint32_t depth) {
  if (layout_ != JsonLayout::pretty) return;
  out_ += '\n';
  out_.append(std::size_t{2} * depth, ' ');
}

// Nothing records that a value is still due: the caller must append exactly one before the next
// item, or a comma would follow the colon.
void JsonWriter::key(std::string_view name) {
  begin_item();
  write_json_string(out_, name);
  end_key();
}

void JsonWriter::write_int_member(std::string_view name, std::int64_t value) {
  key(name);
  append_int(out_, value);
}

void JsonWriter::write_float_member(std::string_view name, double value) {
  key(name);
  append_float_text(out_, value);
}

void JsonWriter::write_bool_member(std::string_view name, bool value) {
  key(name);
  append_bool(out_, value);
}

void JsonWriter::write_null_member(std::string_view name) {
  key(name);
  out_ += "null";
}

void JsonWriter::write_string_member(std::string_view name, std::string_view value) {
  key(name);
  write_json_string(out_, value);
}

void JsonWriter::write_opt_string_member(std::string_view name,
                                         const std::optional<std::string>& value) {
  if (value) {
    write_string_member(name, *value);
  } else {
    write_null_member(name);
  }
}

// The bound is tested before the table is indexed. An index past the table still appears as a
// number in signal_index, beside a null signal.
void JsonWriter::write_signal_members(std::uint8_t signal_index) {
  if (signal_index < kOwnerQueryCount) {
    write_string_member("signal", kOwnerQueries[signal_index].name);
  } else {
    write_null_member("signal");
  }
  write_int_member("signal_index", signal_index);
}

void JsonArrayWriter::write_int(std::int64_t value) {
  begin_item();
  append_int(out_, value);
}

void JsonArrayWriter::write_float(double value) {
  begin_item();
  append_float_text(out_, value);
}

void JsonArrayWriter::write_bool(bool value) {
  begin_item();
  append_bool(out_, value);
}

void JsonArrayWriter::write_null() {
  begin_item();
  out_ += "null";
}

void JsonArrayWriter::write_string(std::string_view value) {
  begin_item();
  write_json_string(out_, value);
}

}  // namespace brisklume
