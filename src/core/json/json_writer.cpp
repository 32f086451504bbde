#include "json/json_writer.hpp"

#include <charconv>

#include "util/float_text.hpp"
#include "util/owner_query.hpp"

namespace brisklume {

void write_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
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

void write_string_array(std::string& out, const std::vector<std::string>& texts) {
  out += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ',';
    write_json_string(out, texts[i]);
  }
  out += ']';
}

void write_owned_string_array(std::string& out, std::vector<std::string> texts) {
  write_string_array(out, texts);
}

void JsonWriter::key(std::string_view name) {
  if (!first_) out_ += ',';
  first_ = false;
  write_json_string(out_, name);
  out_ += ':';
}

void JsonWriter::write_int_member(std::string_view name, std::int64_t value) {
  key(name);
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void JsonWriter::write_float_member(std::string_view name, double value) {
  key(name);
  append_float_text(out_, value);
}

void JsonWriter::write_bool_member(std::string_view name, bool value) {
  key(name);
  out_ += value ? "true" : "false";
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

void JsonWriter::write_signal_members(std::uint8_t signal_index) {
  if (signal_index < kOwnerQueryCount) {
    write_string_member("signal", kOwnerQueries[signal_index].name);
  } else {
    write_null_member("signal");
  }
  write_int_member("signal_index", signal_index);
}

}  // namespace brisklume
