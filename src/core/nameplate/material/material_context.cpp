/*
 * Builds the errors of the material stages by joining file path and pointer into one location
 * text, where a missing pointer counts as an empty one.
 */
#include "nameplate/material/material_context.hpp"

#include "issues/issue_location.hpp"

namespace brisklume {

Issue material_issue(IssueCode code, std::string_view location,
                     std::optional<std::string_view> pointer) {
  const IssueLocation at{std::string(location), std::string(pointer.value_or(""))};
  return new_issue(code, Severity::error, path_text(at));
}

void push_material_issue(MaterialContext& context, IssueCode code, std::string_view pointer) {
  push_issue(context.report, material_issue(code, context.file, pointer));
}

}  // namespace brisklume
