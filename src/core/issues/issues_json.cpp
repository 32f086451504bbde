/*
 * Appends issues as a JSON array straight to the writer's output string, placing brackets and
 * separating commas by hand.
 */
#include "issues/issues_json.hpp"

namespace brisklume {

void write_issues_json(JsonWriter& writer, std::span<const Issue> issues) {
  std::string& out = writer.out();
  out += '[';
  for (std::size_t i = 0; i < issues.size(); ++i) {
    const Issue& issue = issues[i];
    if (i > 0) out += ',';
    out += '{';
    // The three writers share one string, so call order is text order: the values object must
    // close before members writes the next key.
    JsonWriter members(out);
    members.write_string_member("code", issue_code_name(issue.code));
    members.write_string_member("level", severity_word(issue.level));
    members.write_string_member("path", issue.path);
    members.key("values");
    out += '{';
    JsonWriter values(out);
    for (const IssueValue& detail : issue.values)
      values.write_float_member(detail.key, detail.value);
    out += '}';
    members.key("names");
    out += '{';
    JsonWriter names(out);
    for (const IssueName& detail : issue.names) names.write_string_member(detail.key, detail.text);
    // Closes names first, then the issue object.
    out += "}}";
  }
  out += ']';
}

}  // namespace brisklume
