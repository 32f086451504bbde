// Any bytes through bounded JSON reading: no crash, exactly one issue on failure and none on
// success, valid UTF-8 in every string, member lookup that agrees with member order, and the
// same verdict as a scan for the limits followed by the bare reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/json_limited.hpp"
#include "json/json_reader.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

void require(bool condition) {
  if (!condition) std::abort();
}

void walk(JsonValue value) {
  switch (value.kind()) {
    case JsonKind::string:
      require(is_valid_utf8(*value.string_value()));
      break;
    case JsonKind::unsigned_integer:
      require(value.u64_value().has_value() && value.number_value().has_value());
      break;
    case JsonKind::negative_integer:
      require(*value.i64_value() < 0);
      break;
    case JsonKind::floating:
      require(value.number_value().has_value() && !value.is_integer());
      break;
    case JsonKind::array:
      for (const JsonValue element : value.elements()) walk(element);
      break;
    case JsonKind::object: {
      std::size_t index = 0;
      for (const JsonMember member : value.members()) {
        require(is_valid_utf8(member.key));
        // Keys are unique after merging, so the lookup finds this very member.
        const std::optional<JsonValue> found = value.find(member.key);
        require(found.has_value() && found->kind() == member.value.kind());
        for (std::size_t earlier = 0; earlier < index && earlier < 4; ++earlier) {
          require(value.member_at(earlier).key != member.key);
        }
        walk(member.value);
        ++index;
      }
      break;
    }
    case JsonKind::null:
    case JsonKind::boolean:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  IssueReport report(false);
  const std::optional<JsonDocument> doc = parse_json_limited(text, "fuzz.json", report);
  require(report.issues().size() == (doc ? 0u : 1u));
  if (doc) walk(doc->root());
  // The bare reader under its own recursion limit, on the same bytes.
  const JsonParseResult bare = parse_json(text);
  if (bare.document) {
    walk(bare.document->root());
  } else {
    require(bare.error.line >= 1);
  }
  // The bounded read measures depth within its parse; it must reach the verdict of a separate
  // scan of the whole text followed by the bare reader.
  IssueReport scanned(false);
  if (!check_json_limits(text, "fuzz.json", scanned)) {
    require(!doc && report.issues()[0].code == scanned.issues()[0].code);
  } else if (text.starts_with("\xEF\xBB\xBF")) {
    require(doc.has_value() == parse_json(text.substr(3)).document.has_value());
  } else if (!bare.document) {
    require(!doc && report.issues()[0].code == IssueCode::json_invalid);
    require(report.issues()[0].values[0].value == static_cast<double>(bare.error.line));
    require(report.issues()[0].values[1].value == static_cast<double>(bare.error.column));
  } else {
    require(doc.has_value());
  }
  return 0;
}
