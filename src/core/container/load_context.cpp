/*
 * Ties a context to an open container by reference, so the container must outlive it.
 */
#include "container/load_context.hpp"

namespace brisklume {

AssetLoadContext new_load_context(ManifestContainer& container) {
  return AssetLoadContext{
      .container = container,
      .id = container.id,
      .keep_all = container.report.keep_all(),
  };
}

}  // namespace brisklume
