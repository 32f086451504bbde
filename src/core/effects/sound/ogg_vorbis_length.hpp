#pragma once
// The length of an Ogg Vorbis file from its pages and headers alone, without decoding audio:
// one strict pass over the pages of a single logical stream that reads the identification,
// comment and setup headers, takes each audio packet's block size from the mode its first byte
// names, and checks the granule positions against the samples those blocks produce.
//
//   OggVorbisLength length = ogg_vorbis_length(bytes);
//   if (length.found) seconds = double(length.granule) / length.rate;
//
// The walk is deliberately strict: pages must follow each other with no gap and no stray byte,
// one serial number, sequence numbers counting up by one, a first page holding only the
// identification header and a last page carrying the end-of-stream flag. Nothing is resynchronised
// and page checksums are not computed. Any refusal gives found = false and nothing else; there is
// no partial result. Only the three header packets are copied; audio packets are never read past
// their first byte.
#include <cstdint>
#include <span>

namespace brisklume {

// The fixed part of an Ogg page header, before its segment table.
inline constexpr std::uint64_t kOggPageHeaderBytes = 27;

struct OggVorbisLength {
  bool found = false;        // the other fields mean something only when set
  std::int64_t granule = 0;  // granule position of the last page: samples per channel
  std::int64_t samples = 0;  // samples per channel the audio packets' block sizes produce
  std::uint32_t rate = 0;    // samples per second
  std::uint8_t channels = 0;
};

OggVorbisLength ogg_vorbis_length(std::span<const std::uint8_t> bytes);

}  // namespace brisklume
