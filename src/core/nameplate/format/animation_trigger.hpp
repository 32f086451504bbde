#pragma once
// The "trigger" of a nameplate animation: what starts it, or keeps it running. The text forms
// are "equip" and "appear" (five seconds after the plate appears); the object form names an owner
// signal with "reaction" and "on" ("while", "start", "stop"), or the seconds of "appear".
//
//   const std::optional<AnimationTrigger> trigger =
//       parse_animation_trigger(context, value, child_location(animation, "trigger"));
//   if (trigger && trigger->while_on) ...  // a reaction to trigger->signal
//
// A trigger that cannot drive anything is none after its issues (code reaction); the animation
// is then skipped without further word.
#include <cstdint>
#include <optional>

#include "issues/lazy_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/load_context.hpp"

namespace brisklume {

// When a one-shot plays, as its record stores it.
enum class OneShotTrigger : std::uint8_t { start = 0, stop = 1, appear = 2, equip = 3 };

// "appear" written as text waits this many seconds.
inline constexpr std::uint8_t kDefaultAppearSeconds = 5;
// The seconds an "appear" object member may name.
inline constexpr std::int64_t kMaxAppearSeconds = 30;

struct AnimationTrigger {
  bool while_on = false;  // a reaction: plays while the signal holds; one_shot is not used
  OneShotTrigger one_shot = OneShotTrigger::start;
  // The owner query index of the signal (reactions, start, stop), the appear seconds, or 0.
  std::uint8_t signal = 0;
  bool operator==(const AnimationTrigger&) const = default;
};

// `trigger` is the member's value and `location` the member's own location.
std::optional<AnimationTrigger> parse_animation_trigger(NameplateLoadContext& context,
                                                        JsonValue trigger,
                                                        const LazyLocation& location);

}  // namespace brisklume
