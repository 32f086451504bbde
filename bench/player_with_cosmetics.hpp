#pragma once
// The scene of the benchmarks of the host's frames: the built-in player in slot 0 and four
// cosmetics on it, two of the springs-and-effects item (tests/core/scene/effect_spring_bundle.hpp)
// and two of the animated item with controllers and reactions
// (tests/core/scene/animated_bundle.hpp), each played, with the player's six game parts and the
// host queries is_sneaking and is_sprinting registered.
//
//   const std::uint16_t chime = install_player_with_cosmetics(scene, "chime");
//   scene.fired_effects.push_back({wearer, 1, scene.clock, chime});   // slots 1 and 2
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "../tests/core/scene/animated_bundle.hpp"
#include "../tests/core/scene/effect_spring_bundle.hpp"
#include "model/builtin_models.hpp"
#include "scene/load/install.hpp"
#include "scene/record/scene_registrations.hpp"

namespace brisklume::bench {

inline constexpr std::array<const char*, 6> kPlayerParts = {"head",    "body",     "rightArm",
                                                            "leftArm", "rightLeg", "leftLeg"};

// The position of `effect` among the springs item's named effects.
inline std::uint16_t install_player_with_cosmetics(Scene& scene, std::string_view effect) {
  const SharedCosmeticBundle effects = testing::effect_spring_bundle();
  const SharedCosmeticBundle animated = testing::animated_bundle();
  if (!effects || !animated) throw std::runtime_error("a bundle did not load");
  install_part(scene, 0, baked_player_model(false), 1, kPartSheetFrames, kPartSheetFrameTime);
  scene.player_slot = 0;
  for (std::size_t slot = 1; slot <= 4; ++slot) {
    if (install_asset(scene, slot, slot <= 2 ? effects : animated, false)) {
      throw std::runtime_error("install failed");
    }
    scene.slots[slot].play_start = 0.0;
  }
  for (const char* name : kPlayerParts) game_part_id(scene, name);
  host_query_id(scene, "is_sneaking");
  host_query_id(scene, "is_sprinting");
  for (std::size_t n = 0; n < effects->effects.named.size(); ++n) {
    if (effects->effects.named[n].name == effect) return static_cast<std::uint16_t>(n);
  }
  throw std::runtime_error("no such effect");
}

}  // namespace brisklume::bench
