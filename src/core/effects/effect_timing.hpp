#pragma once
// The timing rules of effect fires that the effect engine applies every frame and the bundle
// loader's instance estimate counts with in advance. Both must use the same numbers, or the
// estimate could leave a wearer's record fewer instance slots than the engine fills.
//
//   if (std::fabs(newest_start - time) <= static_cast<float>(kSameStartSeconds)) ...  // engine
//   if (fire - last <= kSameStartSeconds) ...                                         // estimate
//
// The engine works in 32-bit floats and compares with the nearest float of each value; the
// estimate works in doubles.

namespace brisklume {

// A trigger guard lets one fire through per window of this many seconds.
inline constexpr float kTriggerGuardSeconds = 0.25f;

// The guard window of a looping animation's events stays at least this much shorter than one
// loop, so that the next loop's fire of the same event is never refused.
inline constexpr double kLoopGuardMargin = 0.002;

// Two fires of an entry at one place whose times are this close are one start: the second
// joins the instance of the first.
inline constexpr double kSameStartSeconds = 0.002;

}  // namespace brisklume
