#pragma once
// The library's own JSON writer. Every JSON text the library returns is written with it, byte for
// byte the same: no whitespace, members in the order written, one escaping rule, one number form.
// Callers write the braces and brackets; the writer writes members and strings.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisklume {

void write_json_string(std::string& out, std::string_view text);
void write_string_array(std::string& out, const std::vector<std::string>& texts);
void write_owned_string_array(std::string& out, std::vector<std::string> texts);

// The member writer of one object: the caller writes "{", the members through this, then "}".
// A nested object or array member starts with `key` and continues with the caller's own brackets.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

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

  std::string& out() { return out_; }

 private:
  std::string& out_;
  bool first_ = true;
};

}  // namespace brisklume
