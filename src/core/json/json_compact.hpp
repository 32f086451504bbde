#pragma once
// A parsed JSON value written back as compact text: no whitespace, object members in the order
// read, strings escaped by write_json_string, integers exactly and other numbers in the shortest
// positional form (an infinity, from a number too large for a double, as null).
#include <string>

#include "json/json_value.hpp"

namespace brisklume {

void append_compact_json(std::string& out, JsonValue value);
std::string compact_json(JsonValue value);

}  // namespace brisklume
