#pragma once
// Bounded reading of bundle JSON: a size limit and a nesting limit checked by a cheap prescan,
// then the strict reader. Every failure becomes one error issue at the file's name.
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
// or json_too_deep ("limit") and returns false. The prescan does not validate the JSON: it only
// bounds what the parser will see (brackets in strings do not count, stray closers do not make
// the depth negative).
bool check_json_limits(std::string_view text, std::string_view file_name, IssueReport& report);

// The document, or nothing after pushing one issue: a limit issue, or json_invalid with "line"
// and "column" of the error. A leading UTF-8 byte-order mark is skipped (it still counts toward
// the size limit; positions are counted after it).
std::optional<JsonDocument> parse_json_limited(std::string_view text, std::string_view file_name,
                                               IssueReport& report);

}  // namespace brisklume
