#include "nameplate/format/load_context.hpp"

#include <utility>

namespace brisklume {

NameplateLoadContext new_nameplate_context(ManifestContainer& container) {
  return NameplateLoadContext{.reader = new_load_context(container)};
}

void raise_excused(NameplateLoadContext& context, Issue issue) {
  if (!context.keep_all()) return;
  ++context.excused_errors;
  push_issue(context.report(), std::move(issue));
}

bool has_unexcused_errors(const NameplateLoadContext& context) {
  std::uint64_t errors = 0;
  for (const Issue& issue : context.reader.container.report.issues()) {
    if (issue.level == Severity::error && issue.code != IssueCode::unknown_key) ++errors;
  }
  return errors > context.excused_errors;
}

}  // namespace brisklume
