/*
 * Guards JSON parsing with a size limit and a nesting limit, and turns a failure into one issue in
 * the report. The size is tested first in both entry points, so an oversized text is neither
 * scanned nor parsed. check_json_limits then scans for depth alone, while parse_json_limited
 * leaves the depth to the parser.
 */
#include "json/json_limited.hpp"

#include <string>

#include "json/json_reader.hpp"
#include "json/json_scan.hpp"

namespace brisklume {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

static_assert(json_max_depth < kJsonReaderMaxDepth,
              "the nesting limit must keep the reader's own recursion limit out of reach");

bool check_size(std::string_view text, std::string_view file_name, IssueReport& report) {
  // The limit itself is allowed: 262144 bytes pass, 262145 do not.
  if (text.size() <= json_max_bytes) return true;
  Issue issue = new_issue(IssueCode::json_too_large, Severity::error, std::string(file_name));
  issue = with_value_detail(std::move(issue), "bytes", static_cast<double>(text.size()));
  push_issue(report,
             with_value_detail(std::move(issue), "limit", static_cast<double>(json_max_bytes)));
  return false;
}

void push_too_deep(std::string_view file_name, IssueReport& report) {
  push_issue(report, with_value_detail(new_issue(IssueCode::json_too_deep, Severity::error,
                                                 std::string(file_name)),
                                       "limit", static_cast<double>(json_max_depth)));
}

}  // namespace

bool check_json_limits(std::string_view text, std::string_view file_name, IssueReport& report) {
  if (!check_size(text, file_name, report)) return false;
  // The scan starts outside any bracket, at depth 0, so 32 nested arrays pass and a 33rd is too
  // deep.
  if (nests_deeper_than(text, 0, json_max_depth)) {
    push_too_deep(file_name, report);
    return false;
  }
  return true;
}

std::optional<JsonDocument> parse_json_limited(std::string_view text, std::string_view file_name,
                                               IssueReport& report) {
  if (!check_size(text, file_name, report)) return std::nullopt;
  // Removed after the size check, which is why the mark counts toward the limit but not toward the
  // line and column below.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  // The depth is measured by the parse itself, which stops at the first level too deep and
  // tells it from a syntax error, wherever either stands.
  JsonParseResult parsed = parse_json(text, json_max_depth);
  // A member of a local is not moved implicitly on return, hence the explicit move.
  if (parsed.document) return std::move(parsed.document);
  // Tested before the syntax error is built, so that a failed parse pushes one issue, not two.
  if (parsed.too_deep) {
    push_too_deep(file_name, report);
    return std::nullopt;
  }
  Issue issue = new_issue(IssueCode::json_invalid, Severity::error, std::string(file_name));
  issue = with_value_detail(std::move(issue), "line", static_cast<double>(parsed.error.line));
  push_issue(report, with_value_detail(std::move(issue), "column",
                                       static_cast<double>(parsed.error.column)));
  return std::nullopt;
}

}  // namespace brisklume
