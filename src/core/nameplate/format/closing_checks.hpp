#pragma once
// The checks over the whole bundle once every reader has run, in order: colorway tones, the
// capabilities used, those "requires" leaves out, and the wearer record. Gives the counts the
// wearer record is planned from.
//
//   const WearerRecordCounts counts = run_closing_checks(context, animations, variants);
#include <span>

#include "nameplate/format/load_context.hpp"
#include "nameplate/format/nameplate_animations.hpp"
#include "nameplate/format/nameplate_variant.hpp"
#include "wearer/record_layout.hpp"

namespace brisklume {

WearerRecordCounts run_closing_checks(NameplateLoadContext& context,
                                      const NameplateAnimations& animations,
                                      std::span<const NameplateVariant> variants);

}  // namespace brisklume
