#pragma once
// What one wearer's record holds for a nameplate bundle: its Molang variables, its one-shots (at
// most as many as a wearer plays at once; the runtime evicts the oldest), the tail and reaction
// floats of animations whose tracks release particles, the speed floats of animations whose
// tracks have a speed, and one flag bit per layer.
//
//   const WearerRecordCounts counts = wearer_record_counts(context, animations);
//   check_wearer_record(context, counts);
#include "nameplate/format/load_context.hpp"
#include "nameplate/format/nameplate_animations.hpp"
#include "wearer/record_layout.hpp"

namespace brisklume {

// Floats a one-shot, and a reaction, needs when one of its tracks releases particles.
inline constexpr std::uint64_t kOneShotBurstFloats = 2;
inline constexpr std::uint64_t kReactionBurstFloats = 9;
// Floats an animation needs when one of its tracks has a speed, and the one an equip one-shot
// adds to the whole record.
inline constexpr std::uint64_t kSpeedFloats = 2;
inline constexpr std::uint64_t kEquipFloats = 1;

WearerRecordCounts wearer_record_counts(const NameplateLoadContext& context,
                                        const NameplateAnimations& animations);

// Plans the record; a refused plan is an error issue at manifest.json, which refuses the bundle.
void check_wearer_record(NameplateLoadContext& context, const WearerRecordCounts& counts);

}  // namespace brisklume
