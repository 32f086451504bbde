/*
 * Writes issues as JSON through the writer's nested callbacks, which open and close the arrays and
 * objects around what each lambda adds. write_issue_list_members adds the kept issues and, if
 * needed, the left-out counts to an object the caller has open.
 */
#include "json/issues_json.hpp"

#include <cstdint>

#include "util/saturate.hpp"

namespace brisklume {

void write_issues_json(JsonWriter& writer, std::span<const Issue> issues) {
  writer.write_array_value([issues](JsonArrayWriter& list) {
    for (const Issue& issue : issues) {
      list.write_object([&issue](JsonWriter& members) {
        members.write_string_member("code", issue_code_name(issue.code));
        members.write_string_member("level", severity_word(issue.level));
        members.write_string_member("path", issue.path);
        // Written for an issue without details too, as an empty object, so the members of an issue
        // are the same throughout.
        members.write_object_member("values", [&issue](JsonWriter& values) {
          for (const IssueValue& detail : issue.values) {
            values.write_float_member(detail.key, detail.value);
          }
        });
        members.write_object_member("names", [&issue](JsonWriter& names) {
          for (const IssueName& detail : issue.names) {
            names.write_string_member(detail.key, detail.text);
          }
        });
      });
    }
  });
}

void write_issue_list_members(JsonWriter& writer, const IssueList& list) {
  // The key has to come first, because write_issues_json appends a bare value.
  writer.key("issues");
  write_issues_json(writer, list.kept);
  const SeverityCounts& left_out = list.left_out;
  if (left_out.total() == 0) return;
  writer.write_object_member("issues_left_out", [&left_out](JsonWriter& counts) {
    // Once the member exists it carries all three levels, zeros included.
    counts.write_int_member(severity_word(Severity::error),
                            saturate_cast<std::int64_t>(left_out.errors));
    counts.write_int_member(severity_word(Severity::warning),
                            saturate_cast<std::int64_t>(left_out.warnings));
    counts.write_int_member(severity_word(Severity::info),
                            saturate_cast<std::int64_t>(left_out.infos));
  });
}

}  // namespace brisklume
