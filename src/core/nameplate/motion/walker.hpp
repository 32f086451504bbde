#pragma once
// One walker of a path layer at one step: the route point it stands on and the sprite frame it
// shows, facing the way it moves. Speed windows shift walkers through a gap function: the extra
// distance (1/256 pixel, positive ahead) at a step.
//
//   const WalkerFrame at = walker_frame(path, motion, route, walker, step,
//                                       WalkerGap([&](std::int64_t t) { return gaps(t); }));
//
// Allocates nothing; the gap function is borrowed for the call.
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "nameplate/format/path_layer.hpp"
#include "nameplate/motion/path_motion.hpp"
#include "nameplate/place/route.hpp"

namespace brisklume {

// A borrowed callable from a step to a gap; the default one gives 0.
class WalkerGap {
 public:
  WalkerGap() = default;
  template <class Gap>
  requires(!std::same_as<std::remove_cvref_t<Gap>, WalkerGap> &&
           std::invocable<const Gap&, std::int64_t>) explicit WalkerGap(const Gap& gap)
      : context_(&gap), call_([](const void* context, std::int64_t t) -> std::int64_t {
          return (*static_cast<const Gap*>(context))(t);
        }) {}

  std::int64_t operator()(std::int64_t t) const { return call_ ? call_(context_, t) : 0; }

 private:
  const void* context_ = nullptr;
  std::int64_t (*call_)(const void*, std::int64_t) = nullptr;
};

struct WalkerFrame {
  bool has_frame = false;
  std::uint16_t frame = 0;  // an index of the layer's sheet, when has_frame
  std::int32_t x = 0;       // the route point
  std::int32_t y = 0;
  bool mirrored = false;
  bool operator==(const WalkerFrame&) const = default;
};

// Walker `walker` (0 leads) at step t.
WalkerFrame walker_frame(const PathSpec& path, const PathMotion& motion, const Route& route,
                         std::uint32_t walker, std::int64_t t, WalkerGap gap = {});

}  // namespace brisklume
