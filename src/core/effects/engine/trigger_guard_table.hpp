#pragma once
// A wearer's trigger guards: the effect set's guards (ascending by entry, key and sub), each
// with the time of the last fire it let through in one float of the wearer's effect state. A
// guard lets one fire of its entry through per window, so that a trigger repeating every frame
// (a held reaction, a controller state entered again and again, a clip restarted) cannot start
// an instance every frame.
//
//   TriggerGuardTable guards(set.trigger_guards, state.subspan(layout.guards, count));
//   if (const auto guard = guards.find(entry, key, sub)) {
//     if (!guards.admit(*guard, kTriggerGuardSeconds, time)) return;  // refused
//   }
//
// Fires with no guard of their (entry, key, sub) are never refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "effects/read/effect_set.hpp"

namespace brisklume {

// Guard keys: reaction r guards its effect with key r and the events of the clip it plays with
// r + kPlayGuardKeyFirst; controller c guards its state effects with c + kStateGuardKeyFirst, at
// most kStateGuardKeyLast; expression-driven emitters guard with kEmitterGuardKey. A sum past 32
// bits gives all ones.
inline constexpr std::uint32_t kPlayGuardKeyFirst = 32;
inline constexpr std::uint32_t kStateGuardKeyFirst = 64;
inline constexpr std::uint32_t kStateGuardKeyLast = 0xFFFFFFFEu;
inline constexpr std::uint32_t kEmitterGuardKey = 0xFFFFFFFFu;

// The position of the guard (entry, key, sub) in a list sorted as the effect set keeps it.
std::optional<std::size_t> find_trigger_guard(std::span<const TriggerGuard> guards,
                                              std::size_t entry, std::uint32_t key,
                                              std::uint32_t sub);

class TriggerGuardTable {
 public:
  // `last_fires` holds one float per guard; guards past its end are never found.
  TriggerGuardTable(std::span<const TriggerGuard> guards, std::span<float> last_fires)
      : guards_(guards.first(std::min(guards.size(), last_fires.size()))),
        last_fires_(last_fires) {}

  // The position of the guard (entry, key, sub).
  std::optional<std::size_t> find(std::size_t entry, std::uint32_t key, std::uint32_t sub) const {
    return find_trigger_guard(guards_, entry, key, sub);
  }

  // The time of the guard's last fire; not finite before the first.
  float& last_fire(std::size_t guard) const { return last_fires_[guard]; }

  // Refuses a fire at `time` less than `window` seconds from the guard's last fire (measured in
  // doubles); else the fire becomes the last one and is let through.
  bool admit(std::size_t guard, double window, float time) const;

 private:
  std::span<const TriggerGuard> guards_;
  std::span<float> last_fires_;
};

}  // namespace brisklume
