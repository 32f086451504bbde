/*
 * Turns a sound's index into playing seconds. A vanilla id is matched against the fixed table, any
 * other sound has its file bytes measured, and the pitch is applied last to either result.
 */
#include "effects/sound/sound_length.hpp"

#include <limits>

#include "effects/sound/ogg_vorbis_length.hpp"
#include "effects/sound/sound_file_checks.hpp"

namespace brisklume {

std::optional<float> vanilla_sound_seconds(std::string_view id) {
  for (const VanillaSoundLength& sound : vanilla_sound_lengths) {
    if (sound.id == id) return sound.seconds;
  }
  return std::nullopt;
}

float sound_duration(std::span<const SoundEntry> sounds,
                     std::span<const std::vector<std::uint8_t>> sound_files, std::uint16_t index) {
  if (index >= sounds.size()) return 0.0f;
  const SoundEntry& sound = sounds[index];
  float seconds = 0.0f;
  if (sound.vanilla) {
    seconds =
        vanilla_sound_seconds(*sound.vanilla).value_or(std::numeric_limits<float>::infinity());
  } else if (index < sound_files.size()) {
    const OggVorbisLength length = ogg_vorbis_length(sound_files[index]);
    if (length.found) seconds = sound_length_seconds(length);
  }
  // At pitch 2 a length of 1.98 becomes 0.99; a zero, negative or NaN pitch fails the test and
  // leaves it undivided.
  if (sound.pitch > 0.0f) seconds /= sound.pitch;
  return seconds;
}

}  // namespace brisklume
