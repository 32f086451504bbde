#pragma once
// Walks a parsed nameplate field by field and checks that every index it holds points into the
// bundle's own lists: the layers that groups, masks, targets, variants and tracks name, the
// materials, textures and sprite sheets, the programs and the names they read, palette slots and
// tones, literal colours, flags and parameters; and the orders and counts the runtime relies on
// (group parents without cycles, breakpoints ascending, one variant slot per layer).
//
//   const std::vector<std::string> faults = nameplate_index_faults(*bundle);
//   if (!faults.empty()) ... faults[0] ...  // "layers[6].content.material: 4, past the 2
//   materials"
//
// Free of GoogleTest: the fuzz targets call it on every bundle they produce.
#include <string>
#include <vector>

#include "nameplate/format/nameplate_bundle.hpp"

namespace brisklume::testing {

// One readable line per fault found, in walking order; empty when every index holds.
std::vector<std::string> nameplate_index_faults(const NameplateBundle& bundle);

}  // namespace brisklume::testing
