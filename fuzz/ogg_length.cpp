// Ogg files measured and checked as bundle sounds: no crash, a found length that keeps the
// granule rules, and exactly one issue for every refused file. Page checksums are not computed,
// so raw mutations reach every header; the same input is also read as the body of a setup header
// (first byte: the channel count) to reach the setup walk directly, and as codeword lengths
// (first three bytes: the entry count), read both windowed and checked, which must agree. Seeds:
// the tool-made files of tests/data/effects/ogg/ and, as setup_*, the setup headers of three of
// them without their "\x05vorbis" start, each behind a channel byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "effects/sound/codeword_lengths.hpp"
#include "effects/sound/lsb_bit_reader.hpp"
#include "effects/sound/ogg_vorbis_length.hpp"
#include "effects/sound/sound_file_checks.hpp"
#include "effects/sound/vorbis_setup.hpp"

namespace {

using namespace brisklume;

constexpr std::int64_t kLongestBlock = 8192;
constexpr std::size_t kMaxModes = 64;

void require(bool condition) {
  if (!condition) std::abort();
}

void measure_file(std::span<const std::uint8_t> bytes) {
  const OggVorbisLength length = ogg_vorbis_length(bytes);
  if (length.found) {
    require(length.rate >= 1 && length.channels >= 1);
    require(length.granule <= length.samples);
    require(length.granule >= length.samples - kLongestBlock && length.granule >= 0);
  }
  IssueReport report(false);
  const bool accepted =
      accept_sound_file(bytes, "manifest.json#sounds.fuzz", "sounds/fuzz.ogg", report);
  require(report.issues().size() == (accepted ? 0u : 1u));
  require(!accepted || length.found);
}

void walk_setup(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> packet = {5, 'v', 'o', 'r', 'b', 'i', 's'};
  packet.insert(packet.end(), data.begin() + 1, data.end());
  const auto flags = parse_vorbis_setup(packet, data[0]);
  if (!flags) return;
  require(!flags->empty() && flags->size() <= kMaxModes);
  for (std::uint8_t flag : *flags) require(flag <= 1);
}

void compare_codeword_lengths(std::span<const std::uint8_t> data) {
  const std::uint64_t entries = data[0] | data[1] << 8 | data[2] << 16;
  LsbBitReader windowed(data.subspan(3), 0);
  LsbBitReader checked(data.subspan(3), 0);
  require(read_codeword_lengths(windowed, entries) ==
          read_codeword_lengths_checked(checked, entries));
  require(windowed.position() == checked.position());
  require(windowed.exhausted() == checked.exhausted());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  measure_file(bytes);
  if (size >= 1) walk_setup(bytes);
  if (size >= 3) compare_codeword_lengths(bytes);
  return 0;
}
