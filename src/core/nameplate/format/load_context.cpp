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

}  // namespace brisklume
