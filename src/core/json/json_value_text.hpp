#pragma once
// A parsed JSON value written back as compact text: no whitespace, members in the document's
// order, strings escaped by write_json_string. Reading the text again gives an equal value: a
// number keeps its kind and its exact value (an infinity from an out-of-range literal included).
//
//   std::optional<JsonDocument> doc = parse_json_limited(bytes, file, report);
//   std::string text = compact_json_text(doc->root());
#include <string>

#include "json/json_value.hpp"

namespace brisklume {

// Works with an explicit stack: any nesting a document holds costs no recursion.
std::string compact_json_text(JsonValue value);

}  // namespace brisklume
