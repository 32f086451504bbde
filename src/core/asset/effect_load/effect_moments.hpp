#pragma once
// The moments of an effect bundle: how long each event effect (kMomentEffectNames: "respawn",
// "death", "join", "kill") shows, together with the clip that plays with it, so that the host
// can hold the event that long and no longer than event_effect_seconds.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "animation/animation.hpp"
#include "effects/read/effect_set.hpp"
#include "issues/issue_report.hpp"

namespace brisklume {

// The moment of every named effect called "respawn", "death", "join" or "kill": the clip that
// plays with it and how long both last, at most event_effect_seconds; a longer one is an
// effect_too_long error at the named effect. `sound_data` holds the custom sounds' file bytes.
std::vector<EffectMoment> measure_effect_moments(
    const EffectSet& set, std::span<const Animation> animations,
    std::span<const std::vector<std::uint8_t>> sound_data, IssueReport& report);

}  // namespace brisklume
