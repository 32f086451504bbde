#pragma once
// How long one sound of a bundle plays: the game's own sounds from a fixed table of lengths, a
// custom sound from the headers of its Ogg Vorbis file; then divided by the pitch it plays at.
//
//   float seconds = sound_duration(set.sounds, bundle.sound_data, entry.sound);
//
// Never fails: an index past the list, a missing or refused file give 0 seconds, a vanilla id
// outside the table gives positive infinity at any pitch.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "effects/sound/sound_entry.hpp"

namespace brisklume {

struct VanillaSoundLength {
  std::string_view id;  // namespaced sound event id
  float seconds;
};

// The vanilla sounds a bundle may play, with their lengths; also the allow-list of vanilla sound
// ids. Two of them last longer than a custom sound may.
inline constexpr std::array<VanillaSoundLength, 21> vanilla_sound_lengths = {{
    {"minecraft:block.amethyst_block.chime", 4.33f},
    {"minecraft:block.beacon.activate", 2.96f},
    {"minecraft:block.bubble_column.bubble_pop", 0.38f},
    {"minecraft:block.enchantment_table.use", 1.71f},
    {"minecraft:block.end_portal_frame.fill", 1.75f},
    {"minecraft:block.fire.extinguish", 1.25f},
    {"minecraft:block.note_block.bell", 0.44f},
    {"minecraft:block.note_block.chime", 1.11f},
    {"minecraft:block.note_block.flute", 0.62f},
    {"minecraft:block.note_block.harp", 0.58f},
    {"minecraft:block.note_block.pling", 0.65f},
    {"minecraft:block.note_block.xylophone", 0.15f},
    {"minecraft:block.respawn_anchor.charge", 4.21f},
    {"minecraft:entity.allay.ambient_without_item", 3.0f},
    {"minecraft:entity.evoker.cast_spell", 1.98f},
    {"minecraft:entity.experience_orb.pickup", 0.75f},
    {"minecraft:entity.firework_rocket.blast", 1.0f},
    {"minecraft:entity.firework_rocket.launch", 1.63f},
    {"minecraft:entity.firework_rocket.twinkle", 1.34f},
    {"minecraft:entity.illusioner.cast_spell", 1.98f},
    {"minecraft:entity.player.levelup", 1.75f},
}};

// The length of the vanilla sound of exactly that id (namespace included), or none.
std::optional<float> vanilla_sound_seconds(std::string_view id);

// Seconds that sound `index` of `sounds` plays; `sound_files` holds the file bytes of custom
// sounds at the same positions.
float sound_duration(std::span<const SoundEntry> sounds,
                     std::span<const std::vector<std::uint8_t>> sound_files, std::uint16_t index);

}  // namespace brisklume
