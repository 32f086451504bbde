#pragma once
// Bounded reading of bundle JSON: a size limit, then the strict reader under a nesting limit.
// Every failure becomes one error issue at the file's name; text that nests too deep gives the
// depth issue even where it is broken as well, before or after the deep part.
#include <cstddef>
#include <optional>
#include <string_view>

#include "issues/issue_report.hpp"
#include "json/json_value.hpp"

namespace brisklume {

// Published in the constants report under these names.
inline constexpr std::size_t json_max_bytes = 262144;  // the whole text, a byte-order mark included
inline constexpr std::size_t json_max_depth = 32;      // levels of arrays and objects

// True when the text is within both limits; otherwise pushes json_too_large ("bytes", "limit")
// or json_too_deep ("limit") and returns false. A quick scan that does not validate the JSON
// (brackets in strings do not count, stray closers do not make the depth negative);
// parse_json_limited reaches the same verdict within its parse.
bool check_json_limits(std::string_view text, std::string_view file_name, IssueReport& report);

// The document, or nothing after pushing one issue: a limit issue, or json_invalid with "line"
// and "column" of the error. A leading UTF-8 byte-order mark is skipped (it still counts toward
// the size limit; positions are counted after it).
std::optional<JsonDocument> parse_json_limited(std::string_view text, std::string_view file_name,
                                               IssueReport& report);

}  // namespace brisklume
