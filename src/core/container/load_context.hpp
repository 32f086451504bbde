#pragma once
// The working state of one bundle parse, shared by the cosmetic bundle loader and the nameplate
// parse: the open container through which readers fetch files, the parse's issue report, the id
// and mode of the bundle, and the palettes being built. The container stays owned by whoever
// opened it, who ends it with close_load_context once the readers are done.
#include <string>

#include "container/manifest_container.hpp"
#include "issues/issue_report.hpp"
#include "palette/palette_set.hpp"

namespace brisklume {

struct AssetLoadContext {
  ManifestContainer& container;
  std::string id;         // copy of the container's id
  bool keep_all = false;  // copy of the report's mode
  PaletteSet palettes;    // filled by the palettes reader, moved into the parsed bundle

  IssueReport& report() { return container.report; }
};

AssetLoadContext new_load_context(ManifestContainer& container);

}  // namespace brisklume
