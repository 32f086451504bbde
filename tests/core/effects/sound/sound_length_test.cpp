/*
 * Pins the seconds that sound_duration gives for one entry of a sound list, and the lookup of a
 * vanilla id's length. Each case hands over the list, the raw bytes of the custom files and an
 * index. At a pitch above zero the length is divided by the pitch. An unknown vanilla id lasts
 * forever, while a custom sound that cannot be read and an index past the list last 0 s.
 */
#include "effects/sound/sound_length.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/effects/sound/ogg_test_files.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

SoundEntry vanilla_sound(const std::string& id, float pitch) {
  return {.id = "s", .file = std::nullopt, .vanilla = id, .volume = 1.0f, .pitch = pitch};
}

SoundEntry custom_sound(float pitch) {
  return {
      .id = "s", .file = "sounds/s.ogg", .vanilla = std::nullopt, .volume = 1.0f, .pitch = pitch};
}

TEST(SoundDuration, VanillaAndCustomSoundsAtTheirPitch) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const testing::Bytes two_and_a_half = testing::ogg_fixture("stereo_48000_2_5s.ogg");
  // One stray byte after a valid file is enough to have it refused, so its case expects 0 s and
  // not 2.5 s.
  testing::Bytes refused = two_and_a_half;
  refused.push_back(0);
  struct Case {
    const char* name;
    std::vector<SoundEntry> sounds;
    std::vector<std::vector<std::uint8_t>> files;
    std::uint16_t index;
    float seconds;
  };
  // The levelup sound falls from 1.75 s to 0.875 s at pitch 2, but pitch 0 and -1 leave it at 1.75
  // s.
  const std::vector<Case> cases = {
      {"levelup at pitch 2",
       {vanilla_sound("minecraft:entity.player.levelup", 2.0f)},
       {},
       0,
       0.875f},
      {"levelup at pitch 0",
       {vanilla_sound("minecraft:entity.player.levelup", 0.0f)},
       {},
       0,
       1.75f},
      {"levelup at pitch -1",
       {vanilla_sound("minecraft:entity.player.levelup", -1.0f)},
       {},
       0,
       1.75f},
      {"the longest vanilla sound",
       {vanilla_sound("minecraft:block.amethyst_block.chime", 1.0f)},
       {},
       0,
       4.33f},
      {"an unknown vanilla id",
       {vanilla_sound("minecraft:entity.player.burp", 1.0f)},
       {},
       0,
       kInfinity},
      {"an unknown vanilla id at pitch 2",
       {vanilla_sound("minecraft:entity.player.burp", 2.0f)},
       {},
       0,
       kInfinity},
      {"a vanilla id without its namespace",
       {vanilla_sound("entity.player.levelup", 1.0f)},
       {},
       0,
       kInfinity},
      {"the second sound",
       {vanilla_sound("minecraft:block.note_block.bell", 1.0f),
        vanilla_sound("minecraft:block.note_block.chime", 0.5f)},
       {},
       1,
       2.22f},
      {"an index past the list",
       {vanilla_sound("minecraft:entity.player.levelup", 1.0f)},
       {},
       1,
       0.0f},
      {"a custom sound", {custom_sound(1.0f)}, {two_and_a_half}, 0, 2.5f},
      {"a custom sound at pitch 2", {custom_sound(2.0f)}, {two_and_a_half}, 0, 1.25f},
      {"a custom sound without its file", {custom_sound(1.0f)}, {}, 0, 0.0f},
      {"a custom sound of refused bytes", {custom_sound(1.0f)}, {refused}, 0, 0.0f},
  };
  for (const Case& c : cases) {
    // The comparison has no tolerance, and infinity equals itself, so unknown ids need no case of
    // their own.
    EXPECT_EQ(sound_duration(c.sounds, c.files, c.index), c.seconds) << c.name;
  }
}

// One letter short, a trailing space and a capital M must each miss, which rules out matching by
// prefix or without regard to case.
TEST(SoundDuration, VanillaIdsMatchWhole) {
  EXPECT_EQ(vanilla_sound_seconds("minecraft:block.note_block.xylophone"), 0.15f);
  EXPECT_EQ(vanilla_sound_seconds("minecraft:block.note_block.xylophon"), std::nullopt);
  EXPECT_EQ(vanilla_sound_seconds("minecraft:block.note_block.xylophone "), std::nullopt);
  EXPECT_EQ(vanilla_sound_seconds("Minecraft:block.note_block.xylophone"), std::nullopt);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
