#pragma once
// What a custom sound file of a bundle must be: Ogg Vorbis, at most sound_seconds long, at most
// sound_decoded_bytes once decoded to 16-bit samples, at most sound_rate samples a second and
// sound_channels channels. The sounds section runs the checks right after reading the file:
//
//   if (!accept_sound_file(bytes, "manifest.json#sounds.ding", "sounds/ding.ogg", report)) {
//     // one error issue was pushed; the sound is left out
//   }
//
// The checks run in that order and the first that fails gives the only issue. The codec is told
// from the first packet of the first page; a Vorbis stream that the page walk refuses, or whose
// length is not above zero, counts as an unknown codec.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "effects/sound/ogg_vorbis_length.hpp"
#include "issues/issue_report.hpp"

namespace brisklume {

// Limits of custom sounds, published in the constants report.
inline constexpr float sound_seconds = 3.0f;
inline constexpr std::uint64_t sound_decoded_bytes = 8388608;  // at 2 bytes a sample
inline constexpr std::uint32_t sound_rate = 96000;
inline constexpr std::uint32_t sound_channels = 2;

enum class SoundCodec : std::uint8_t { unknown, vorbis, opus, flac, speex };

// "unknown", "vorbis", "opus", "flac" or "speex".
std::string_view sound_codec_name(SoundCodec codec);

// The codec of the Ogg stream in `bytes`; `length` is what ogg_vorbis_length said of them.
SoundCodec sniff_sound_codec(std::span<const std::uint8_t> bytes, const OggVorbisLength& length);

// The length in seconds, rounded to single precision: granule / rate taken in double precision.
float sound_length_seconds(const OggVorbisLength& length);

// Runs the checks; on the first failure pushes its error at `location` with the name detail
// "file" = `file` (sound_unsupported, sound_too_long, sound_too_big, sound_rate_unsupported or
// sound_channels_unsupported) and returns false.
bool accept_sound_file(std::span<const std::uint8_t> bytes, const std::string& location,
                       std::string_view file, IssueReport& report);

}  // namespace brisklume
