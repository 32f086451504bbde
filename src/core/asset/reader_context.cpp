/*
 * Builds a reader's starting state around an open container.
 */
#include "asset/reader_context.hpp"

namespace brisklume {

// Later changes to the container's id or report mode don't reach the context.
ReaderContext new_load_context(ManifestContainer& container) {
  return ReaderContext{
      .id = container.id,
      .palettes = {},
      .names = {},
      .capabilities = {"nameplate"},
      .container = container,
      .keep_all = container.report.keep_all(),
  };
}

}  // namespace brisklume
