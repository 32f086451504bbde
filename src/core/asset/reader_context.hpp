#pragma once
// The working state of a format reader over an open manifest bundle: the bundle id, the palettes
// read so far, the Molang names the reader compiles against and the capabilities it records.
// The container stays owned by whoever opened it and outlives the context; every file read and
// issue goes through it. The cosmetic loader makes one only to read palettes.json:
//
//   ReaderContext reader = new_load_context(container);
//   read_palettes_file(reader.container, reader.palettes);
//   bundle.palette = std::move(reader.palettes);
#include <string>
#include <vector>

#include "container/manifest_container.hpp"
#include "molang/names.hpp"
#include "palette/palette_set.hpp"

namespace brisklume {

struct ReaderContext {
  std::string id;  // copy of the container's id
  PaletteSet palettes;
  MolangNames names;
  std::vector<std::string> capabilities;  // starts with "nameplate" alone
  ManifestContainer& container;
  bool keep_all = false;  // copy of the report's mode

  IssueReport& report() { return container.report; }
};

ReaderContext new_load_context(ManifestContainer& container);

}  // namespace brisklume
