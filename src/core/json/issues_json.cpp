#include "json/issues_json.hpp"

namespace brisklume {

void write_issues_json(JsonWriter& writer, std::span<const Issue> issues) {
  writer.write_array_value([issues](JsonArrayWriter& list) {
    for (const Issue& issue : issues) {
      list.write_object([&issue](JsonWriter& members) {
        members.write_string_member("code", issue_code_name(issue.code));
        members.write_string_member("level", severity_word(issue.level));
        members.write_string_member("path", issue.path);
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

}  // namespace brisklume
