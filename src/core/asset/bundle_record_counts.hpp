#pragma once
// The per-wearer record a loaded bundle needs, counted from the bundle itself: its Molang
// variables, reactions, effect tables and anchor slots, animations, controllers and model.
//
//   bundle.wearer_record = count_bundle_record(bundle);
//
// Call it once the controllers are in the bundle and the effect tables are filled.
#include "asset/cosmetic_bundle.hpp"
#include "wearer/record_layout.hpp"

namespace brisklume {

WearerRecordCounts count_bundle_record(const CosmeticBundle& bundle);

}  // namespace brisklume
