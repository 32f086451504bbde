#pragma once
// The tone counts of the colorways: a colorway that gives a slot which a gradient fill or a
// palette cycle walks through a different number of tones than the slot has is reported.
//
//   check_colorway_tones(context);   // consumes the gradient and cycled slots
//
// The findings are excused errors: they never refuse the bundle.
#include "nameplate/format/load_context.hpp"

namespace brisklume {

void check_colorway_tones(NameplateLoadContext& context);

}  // namespace brisklume
