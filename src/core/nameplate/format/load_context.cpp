/*
 * Creates the parse context and routes its errors, keeping excused ones apart from those that
 * refuse the bundle.
 */
#include "nameplate/format/load_context.hpp"

#include <utility>

#include "nameplate/format/field_readers.hpp"

namespace brisklume {

NameplateLoadContext new_nameplate_context(ManifestContainer& container) {
  // Everything but the reader starts from its member default.
  return NameplateLoadContext{.reader = new_load_context(container)};
}

void push_error(NameplateLoadContext& context, Issue issue) {
  push_issue(context.report(), std::move(issue));
}

void push_error(NameplateLoadContext& context, const LazyLocation& at, IssueCode code) {
  push_issue(context.report(), new_error_issue(at, code));
}

void raise_excused(NameplateLoadContext& context, Issue issue) {
  // Returning before the increment keeps excused_errors equal to the number of findings pushed
  // here.
  if (!context.keep_all()) return;
  ++context.excused_errors;
  context.report().push_full_only(std::move(issue));
}

bool has_unexcused_errors(const NameplateLoadContext& context) {
  return context.reader.container.report.plain_error_count() > 0;
}

}  // namespace brisklume
