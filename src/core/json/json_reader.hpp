#pragma once
// The library's own strict JSON reader (RFC 8259: UTF-8 text, no comments, no trailing commas,
// nothing but whitespace after the value). Strings must be valid UTF-8 and their escapes must
// form scalar values: invalid bytes and lone surrogate escapes are errors, \u0000 is allowed.
// Numbers that overflow a double become an infinity of their sign.
//
// Bundle JSON goes through parse_json_limited (json_limited.hpp), which bounds size and depth;
// this reader guarantees its own recursion limit or a tighter one its caller asks for.
#include <cstddef>
#include <optional>
#include <string_view>

#include "json/json_value.hpp"

namespace brisklume {

// Deepest nesting of arrays and objects the reader descends into.
inline constexpr std::size_t kJsonReaderMaxDepth = 128;

// Where a parse failed. Lines count from 1 and columns count bytes from 1 at the offending byte;
// a failure at the end of the input is placed just after the last byte, which is column 0 when
// the input ends with a line feed (or is empty).
struct JsonErrorPosition {
  std::size_t line = 0;
  std::size_t column = 0;
  bool operator==(const JsonErrorPosition&) const = default;
};

struct JsonParseResult {
  std::optional<JsonDocument> document;  // set on success
  JsonErrorPosition error;               // set on failure
  // Set on failure when an array or object opener outside strings stands deeper than the
  // nesting limit anywhere in the text, before or after the error, counted as
  // nests_deeper_than (json_scan.hpp) counts: a caller can tell text that is too deep from text
  // that is merely broken without a scan of its own.
  bool too_deep = false;
};

JsonParseResult parse_json(std::string_view text);
// The same under a tighter nesting limit (at most kJsonReaderMaxDepth).
JsonParseResult parse_json(std::string_view text, std::size_t max_depth);

// A call of read_parsed_json's caller on the document's root: any callable taking a JsonValue,
// borrowed for the length of the call.
class JsonRootRead {
 public:
  template <class Read>
  JsonRootRead(Read& read)  // NOLINT: made from the callable at the call
      : read_(&read),
        call_([](void* target, JsonValue root) { (*static_cast<Read*>(target))(root); }) {}
  void operator()(JsonValue root) const { call_(read_, root); }

 private:
  void* read_;
  void (*call_)(void*, JsonValue);
};

struct JsonParseFailure {
  JsonErrorPosition error;
  bool too_deep = false;  // as in JsonParseResult
};

// For a caller that reads a document once and keeps nothing of it: parses `text` as parse_json
// does and calls `read` with the root while the document still lies in the reader's working
// storage, which saves making a document of its own. Nothing from the root may outlive the call.
// A text that does not parse gives the failure parse_json would report, without a call.
std::optional<JsonParseFailure> read_parsed_json(std::string_view text, JsonRootRead read);

}  // namespace brisklume
