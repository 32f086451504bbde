/*
 * Decides whether the bytes of a custom sound may be used, and reports why not. accept_sound_file
 * walks the pages once with ogg_vorbis_length and hands that one result to the codec sniff, the
 * length in seconds and the limit checks. Each check returns at its first failure, so a refused
 * file pushes exactly one error, and the later checks rely on the earlier ones having passed.
 */
#include "effects/sound/sound_file_checks.hpp"

#include <algorithm>
#include <limits>

#include "effects/sound/ogg_vorbis_length.hpp"

namespace brisklume {
namespace {

constexpr std::uint64_t kDecodedSampleBytes = 2;
// Counted over all channels: 8388608 / 2 = 4194304 samples, or 2097152 per channel in stereo.
constexpr std::uint64_t kMaxDecodedSamples = sound_decoded_bytes / kDecodedSampleBytes;

// The sum must not wrap, so `at` has to stay small; the callers here pass at most 27 + 255 = 282.
bool has_bytes_at(std::span<const std::uint8_t> bytes, std::uint64_t at, std::string_view text) {
  return bytes.size() >= at + text.size() &&
         std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

Issue sound_issue(IssueCode code, const std::string& location, std::string_view file) {
  return with_name_detail(new_issue(code, Severity::error, location), "file", file);
}

}  // namespace

std::string_view sound_codec_name(SoundCodec codec) {
  switch (codec) {
    case SoundCodec::vorbis:
      return "vorbis";
    case SoundCodec::opus:
      return "opus";
    case SoundCodec::flac:
      return "flac";
    case SoundCodec::speex:
      return "speex";
    case SoundCodec::unknown:
      break;
  }
  return "unknown";
}

float sound_length_seconds(const OggVorbisLength& length) {
  // A length that was not found keeps rate 0, and this avoids dividing by it.
  if (length.rate == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(length.granule) / static_cast<double>(length.rate));
}

SoundCodec sniff_sound_codec(std::span<const std::uint8_t> bytes, const OggVorbisLength& length) {
  if (bytes.size() < kOggPageHeaderBytes || !has_bytes_at(bytes, 0, "OggS") || bytes[4] != 0) {
    return SoundCodec::unknown;
  }
  // Byte 26 counts the lacing values between the fixed header and the body; with one of them the
  // first packet starts at 27 + 1 = 28.
  const std::uint64_t packet = kOggPageHeaderBytes + bytes[26];
  if (has_bytes_at(bytes, packet, "OpusHead")) return SoundCodec::opus;
  // The literal is split because a hex escape takes every hex digit after it, and the F of FLAC
  // would become part of \x7F.
  if (has_bytes_at(bytes, packet,
                   "\x7F"
                   "FLAC"))
    return SoundCodec::flac;
  if (has_bytes_at(bytes, packet, "Speex   ")) return SoundCodec::speex;
  if (has_bytes_at(bytes, packet, "\x01vorbis") && length.found &&
      sound_length_seconds(length) > 0.0f) {
    return SoundCodec::vorbis;
  }
  return SoundCodec::unknown;
}

bool accept_sound_file(std::span<const std::uint8_t> bytes, const std::string& location,
                       std::string_view file, IssueReport& report) {
  const OggVorbisLength length = ogg_vorbis_length(bytes);
  const SoundCodec codec = sniff_sound_codec(bytes, length);
  // Past this point the length was found, so rate and channels are not zero.
  if (codec != SoundCodec::vorbis) {
    push_issue(report, with_name_detail(sound_issue(IssueCode::sound_unsupported, location, file),
                                        "codec", sound_codec_name(codec)));
    return false;
  }
  const float seconds = sound_length_seconds(length);
  if (seconds > sound_seconds) {
    push_issue(report, with_value_detail(
                           with_value_detail(sound_issue(IssueCode::sound_too_long, location, file),
                                             "seconds", seconds),
                           "limit", sound_seconds));
    return false;
  }
  // Samples over all channels of whichever is longer, the blocks or the granule position.
  const std::uint64_t per_channel = static_cast<std::uint64_t>(
      std::max<std::int64_t>(length.samples, std::max<std::int64_t>(length.granule, 0)));
  std::uint64_t decoded = 0;
  const bool overflows =
      __builtin_mul_overflow(per_channel, std::uint64_t{length.channels}, &decoded);
  // At 3 seconds, 96000 samples a second and 2 channels the count stays far below this limit, so
  // what fails here also breaks the rate or channel limit but is reported as too big.
  if (overflows || decoded > kMaxDecodedSamples) {
    std::uint64_t decoded_bytes = 0;
    // The doubling can overflow even where the sample count did not; the reported size then stops
    // at the largest 64-bit value instead of wrapping to a small one.
    if (overflows || __builtin_mul_overflow(decoded, kDecodedSampleBytes, &decoded_bytes)) {
      decoded_bytes = std::numeric_limits<std::uint64_t>::max();
    }
    push_issue(report, with_value_detail(
                           with_value_detail(sound_issue(IssueCode::sound_too_big, location, file),
                                             "bytes", static_cast<double>(decoded_bytes)),
                           "limit", static_cast<double>(sound_decoded_bytes)));
    return false;
  }
  if (length.rate > sound_rate) {
    push_issue(report,
               with_value_detail(
                   with_value_detail(sound_issue(IssueCode::sound_rate_unsupported, location, file),
                                     "rate", length.rate),
                   "limit", sound_rate));
    return false;
  }
  if (length.channels > sound_channels) {
    push_issue(report, with_value_detail(
                           with_value_detail(
                               sound_issue(IssueCode::sound_channels_unsupported, location, file),
                               "channels", length.channels),
                           "limit", sound_channels));
    return false;
  }
  return true;
}

}  // namespace brisklume
