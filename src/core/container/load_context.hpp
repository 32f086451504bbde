#pragma once
// The container side of one bundle parse, shared by the cosmetic bundle loader and the nameplate
// parse: the open container through which readers fetch files, the parse's issue report, and the
// id and mode of the bundle. What the readers build along the way (palettes and the like) belongs
// to the loaders above this module, which keep it beside this context. The container stays owned
// by whoever opened it, who ends it with close_load_context once the readers are done.
#include <string>

#include "container/manifest_container.hpp"
#include "issues/issue_report.hpp"

namespace brisklume {

struct AssetLoadContext {
  ManifestContainer& container;
  std::string id;         // copy of the container's id
  bool keep_all = false;  // copy of the report's mode

  IssueReport& report() { return container.report; }
};

AssetLoadContext new_load_context(ManifestContainer& container);

}  // namespace brisklume
