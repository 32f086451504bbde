#include "json/json_limited.hpp"

#include <string>

#include "json/json_reader.hpp"
#include "json/json_scan.hpp"

namespace brisklume {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

static_assert(json_max_depth < kJsonReaderMaxDepth,
              "the prescan must keep the reader's own recursion limit out of reach");

}  // namespace

bool check_json_limits(std::string_view text, std::string_view file_name, IssueReport& report) {
  if (text.size() > json_max_bytes) {
    Issue issue = new_issue(IssueCode::json_too_large, Severity::error, std::string(file_name));
    issue = with_value_detail(std::move(issue), "bytes", static_cast<double>(text.size()));
    push_issue(report,
               with_value_detail(std::move(issue), "limit", static_cast<double>(json_max_bytes)));
    return false;
  }
  JsonStringTracker tracker;
  std::size_t depth = 0;
  for (char c : text) {
    if (!tracker.outside(c)) continue;
    if (c == '[' || c == '{') {
      if (++depth > json_max_depth) {
        push_issue(report, with_value_detail(new_issue(IssueCode::json_too_deep, Severity::error,
                                                       std::string(file_name)),
                                             "limit", static_cast<double>(json_max_depth)));
        return false;
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

std::optional<JsonDocument> parse_json_limited(std::string_view text, std::string_view file_name,
                                               IssueReport& report) {
  if (!check_json_limits(text, file_name, report)) return std::nullopt;
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  JsonParseResult parsed = parse_json(text);
  if (!parsed.document) {
    Issue issue = new_issue(IssueCode::json_invalid, Severity::error, std::string(file_name));
    issue = with_value_detail(std::move(issue), "line", static_cast<double>(parsed.error.line));
    push_issue(report, with_value_detail(std::move(issue), "column",
                                         static_cast<double>(parsed.error.column)));
    return std::nullopt;
  }
  return std::move(parsed.document);
}

}  // namespace brisklume
