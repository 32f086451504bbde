#pragma once
// A reaction of a cosmetic: what it does when it is equipped, when its wearer appears, or when a
// switch signal of its owner starts, stops or holds. The scene runs reactions; the bundle only
// holds them, every response resolved to an index that stays valid for the bundle's life.
#include <cstdint>
#include <optional>

namespace brisklume {

// Values of CosmeticReaction::on.
inline constexpr std::uint8_t kReactionOnStart = 0;
inline constexpr std::uint8_t kReactionOnStop = 1;
inline constexpr std::uint8_t kReactionWhile = 2;
// Values of CosmeticReaction::signal beside the owner query indices.
inline constexpr std::uint8_t kReactionSignalEquip = 254;
inline constexpr std::uint8_t kReactionSignalAppear = 255;

struct CosmeticReaction {
  std::optional<float> speed;             // > 0; only while a signal holds
  std::optional<std::uint16_t> play;      // index into the bundle's animations
  std::optional<std::uint16_t> colorway;  // index into the palette's colorways
  std::optional<std::uint16_t> effect;    // index into the named effects
  float blend = 0.0f;                     // >= 0
  bool restart = false;
  std::uint8_t on = kReactionOnStart;  // the signal edge; kReactionOnStart for equip and appear
  std::uint8_t signal = 0;             // an owner query index, or equip or appear
};

// Whether the reaction answers one of its owner's signals, which may come again and again, rather
// than equip or appear.
constexpr bool on_owner_signal(const CosmeticReaction& reaction) {
  return reaction.signal < kReactionSignalEquip;
}

}  // namespace brisklume
