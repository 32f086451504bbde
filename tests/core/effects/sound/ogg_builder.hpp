#pragma once
// Ogg Vorbis streams made to order for the sound tests: identification and comment headers, a
// setup header described field by field, one-byte audio packets naming a mode, and pages with
// granule positions computed the way an encoder sets them. Page checksums are left zero (the
// reader does not compute them). Also a page table to damage real files in place.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brisklume::testing {

using Bytes = std::vector<std::uint8_t>;

// Writes fields least significant bit first, as the Vorbis headers pack them.
class BitWriter {
 public:
  void put(std::uint64_t value, std::uint32_t bits) {
    for (std::uint32_t i = 0; i < bits; ++i, ++position_) {
      if (position_ % 8 == 0) bytes_.push_back(0);
      if (i < 64 && (value >> i & 1) != 0)
        bytes_.back() |= static_cast<std::uint8_t>(1u << position_ % 8);
    }
  }
  Bytes take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
  std::uint64_t position_ = 0;
};

inline void put_le32(Bytes& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline Bytes vorbis_packet_start(std::uint8_t type) {
  return {type, 'v', 'o', 'r', 'b', 'i', 's'};
}

inline Bytes vorbis_identification(std::uint8_t channels, std::uint32_t rate,
                                   std::uint32_t short_exponent, std::uint32_t long_exponent) {
  Bytes packet = vorbis_packet_start(1);
  put_le32(packet, 0);  // version
  packet.push_back(channels);
  put_le32(packet, rate);
  for (int i = 0; i < 3; ++i) put_le32(packet, 0);  // bitrates
  packet.push_back(static_cast<std::uint8_t>(long_exponent << 4 | short_exponent));
  packet.push_back(1);  // framing
  return packet;
}

inline Bytes vorbis_comment(const std::vector<std::string>& comments = {"TITLE=tone"}) {
  Bytes packet = vorbis_packet_start(3);
  const std::string vendor = "brisklume tests";
  put_le32(packet, static_cast<std::uint32_t>(vendor.size()));
  packet.insert(packet.end(), vendor.begin(), vendor.end());
  put_le32(packet, static_cast<std::uint32_t>(comments.size()));
  for (const std::string& comment : comments) {
    put_le32(packet, static_cast<std::uint32_t>(comment.size()));
    packet.insert(packet.end(), comment.begin(), comment.end());
  }
  packet.push_back(1);  // framing
  return packet;
}

inline std::uint32_t bit_count(std::uint64_t x) {
  std::uint32_t bits = 0;
  for (; x != 0; x >>= 1) ++bits;
  return bits;
}

struct CodebookSpec {
  std::uint32_t dimensions = 1;
  // Codeword length per entry, 0 for an unused entry (which makes the codebook sparse). An
  // ordered codebook needs lengths that never decrease and no unused entry.
  std::vector<std::uint32_t> lengths{1, 1};
  bool ordered = false;
  std::uint32_t lookup_type = 1;
};

struct FloorSpec {
  std::vector<std::uint32_t> partition_classes{0};
  std::vector<std::uint32_t> class_dimensions{2};  // 1..8 each
  std::uint32_t range_bits = 8;
  std::vector<std::uint32_t> xs{64, 128};  // the values the partitions add, in order
};

struct SetupSpec {
  std::vector<CodebookSpec> codebooks{CodebookSpec{}};
  FloorSpec floor;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> coupling;  // (magnitude, angle) steps
  std::vector<std::uint8_t> mode_block_flags{0, 1};
};

inline void put_codebook(BitWriter& bits, const CodebookSpec& book) {
  const auto entries = static_cast<std::uint32_t>(book.lengths.size());
  bits.put(0x564342, 24);
  bits.put(book.dimensions, 16);
  bits.put(entries, 24);
  bits.put(book.ordered ? 1 : 0, 1);
  if (book.ordered) {
    std::uint32_t length = book.lengths.empty() ? 1 : book.lengths.front();
    bits.put(length - 1, 5);
    std::uint32_t entry = 0;
    while (entry < entries) {
      const auto count =
          static_cast<std::uint32_t>(std::count(book.lengths.begin(), book.lengths.end(), length));
      bits.put(count, bit_count(entries - entry));
      entry += count;
      ++length;
    }
  } else {
    const bool sparse = std::count(book.lengths.begin(), book.lengths.end(), 0u) != 0;
    bits.put(sparse ? 1 : 0, 1);
    for (std::uint32_t length : book.lengths) {
      if (sparse) bits.put(length != 0 ? 1 : 0, 1);
      if (length != 0) bits.put(length - 1, 5);
    }
  }
  bits.put(book.lookup_type, 4);
  if (book.lookup_type == 1 || book.lookup_type == 2) {
    bits.put(0, 32);  // minimum
    bits.put(0, 32);  // delta
    bits.put(0, 4);   // one bit a value
    bits.put(0, 1);   // sequence flag
    std::uint64_t values = std::uint64_t{entries} * book.dimensions;
    if (book.lookup_type == 1) {
      values = 0;
      for (std::uint64_t r = 1; r <= entries; ++r) {
        std::uint64_t power = 1;
        for (std::uint32_t d = 0; d < book.dimensions && power <= entries; ++d) power *= r;
        if (book.dimensions != 0 && power <= entries) values = r;
      }
    }
    bits.put(0, static_cast<std::uint32_t>(values));  // values, one bit each
  }
}

inline Bytes vorbis_setup(const SetupSpec& spec, std::uint32_t channels) {
  Bytes packet = vorbis_packet_start(5);
  BitWriter bits;
  bits.put(spec.codebooks.size() - 1, 8);
  for (const CodebookSpec& book : spec.codebooks) put_codebook(bits, book);
  bits.put(0, 6);  // one time domain transform
  bits.put(0, 16);
  bits.put(0, 6);  // one floor, type 1
  bits.put(1, 16);
  const FloorSpec& floor = spec.floor;
  bits.put(floor.partition_classes.size(), 5);
  for (std::uint32_t c : floor.partition_classes) bits.put(c, 4);
  for (std::uint32_t dimensions : floor.class_dimensions) {
    bits.put(dimensions - 1, 3);
    bits.put(0, 2);  // no subclasses
    bits.put(0, 8);  // its one book field names no book
  }
  bits.put(0, 2);  // multiplier
  bits.put(floor.range_bits, 4);
  for (std::uint32_t x : floor.xs) bits.put(x, floor.range_bits);
  bits.put(0, 6);  // one residue, type 0
  bits.put(0, 16);
  bits.put(0, 24 * 3);
  bits.put(0, 6);  // one classification
  bits.put(0, 8);  // classbook 0
  bits.put(0, 3);  // an empty cascade
  bits.put(0, 1);
  bits.put(0, 6);  // one mapping, type 0
  bits.put(0, 16);
  bits.put(0, 1);  // one submap
  bits.put(spec.coupling.empty() ? 0 : 1, 1);
  if (!spec.coupling.empty()) {
    bits.put(spec.coupling.size() - 1, 8);
    for (auto [magnitude, angle] : spec.coupling) {
      bits.put(magnitude, bit_count(channels - 1));
      bits.put(angle, bit_count(channels - 1));
    }
  }
  bits.put(0, 2);  // reserved
  bits.put(0, 8);  // time configuration
  bits.put(0, 8);  // floor 0
  bits.put(0, 8);  // residue 0
  bits.put(spec.mode_block_flags.size() - 1, 6);
  for (std::uint8_t flag : spec.mode_block_flags) {
    bits.put(flag, 1);
    bits.put(0, 16);  // window type
    bits.put(0, 16);  // transform type
    bits.put(0, 8);   // mapping 0
  }
  bits.put(1, 1);  // framing
  Bytes fields = bits.take();
  packet.insert(packet.end(), fields.begin(), fields.end());
  return packet;
}

inline Bytes ogg_page(std::uint8_t header_type, std::int64_t granule, std::uint32_t serial,
                      std::uint32_t sequence, const std::vector<Bytes>& packets) {
  Bytes lacing;
  Bytes body;
  for (const Bytes& packet : packets) {
    std::size_t left = packet.size();
    while (left >= 255) {
      lacing.push_back(255);
      left -= 255;
    }
    lacing.push_back(static_cast<std::uint8_t>(left));
    body.insert(body.end(), packet.begin(), packet.end());
  }
  Bytes page = {'O', 'g', 'g', 'S', 0, header_type};
  for (int i = 0; i < 8; ++i) {
    page.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(granule) >> (8 * i)));
  }
  put_le32(page, serial);
  put_le32(page, sequence);
  put_le32(page, 0);  // checksum
  page.push_back(static_cast<std::uint8_t>(lacing.size()));
  page.insert(page.end(), lacing.begin(), lacing.end());
  page.insert(page.end(), body.begin(), body.end());
  return page;
}

// A whole stream: the identification header alone on the first page, comment and setup on the
// second, then the audio packets (one byte each, naming `modes[i]`; an empty packet for a mode
// of 255) on pages of `per_page` packets whose granule is the samples produced so far. The last
// page carries `final_granule` when given.
struct StreamSpec {
  std::uint8_t channels = 2;
  std::uint32_t rate = 48000;
  std::uint32_t short_exponent = 8;
  std::uint32_t long_exponent = 11;
  SetupSpec setup;
  std::vector<std::uint8_t> modes{1, 1, 0, 0, 1};
  std::size_t per_page = 4;
  std::optional<std::int64_t> final_granule;
  std::uint32_t serial = 0x5eed;
};

inline std::vector<std::uint8_t> repeated_modes(std::uint8_t mode, std::size_t count) {
  return std::vector<std::uint8_t>(count, mode);
}

// The samples per channel that the audio packets of `spec` produce.
inline std::int64_t stream_samples(const StreamSpec& spec) {
  std::int64_t samples = 0;
  std::int64_t previous = 0;
  for (std::uint8_t mode : spec.modes) {
    if (mode == 255) continue;
    const std::int64_t block = std::int64_t{1}
                               << (spec.setup.mode_block_flags.at(mode) != 0 ? spec.long_exponent
                                                                             : spec.short_exponent);
    if (previous != 0) samples += previous / 4 + block / 4;
    previous = block;
  }
  return samples;
}

inline Bytes build_vorbis_stream(const StreamSpec& spec) {
  std::uint32_t sequence = 0;
  Bytes out = ogg_page(
      0x02, 0, spec.serial, sequence++,
      {vorbis_identification(spec.channels, spec.rate, spec.short_exponent, spec.long_exponent)});
  const bool no_audio = spec.modes.empty();
  Bytes headers = ogg_page(no_audio ? 0x04 : 0x00, 0, spec.serial, sequence++,
                           {vorbis_comment(), vorbis_setup(spec.setup, spec.channels)});
  out.insert(out.end(), headers.begin(), headers.end());
  StreamSpec so_far = spec;
  for (std::size_t first = 0; first < spec.modes.size(); first += spec.per_page) {
    const std::size_t end = std::min(spec.modes.size(), first + spec.per_page);
    std::vector<Bytes> packets;
    for (std::size_t i = first; i < end; ++i) {
      packets.push_back(
          spec.modes[i] == 255 ? Bytes{} : Bytes{static_cast<std::uint8_t>(spec.modes[i] << 1)});
    }
    so_far.modes.assign(spec.modes.begin(), spec.modes.begin() + static_cast<std::ptrdiff_t>(end));
    const bool last = end == spec.modes.size();
    const std::int64_t granule =
        last && spec.final_granule ? *spec.final_granule : stream_samples(so_far);
    Bytes page = ogg_page(last ? 0x04 : 0x00, granule, spec.serial, sequence++, packets);
    out.insert(out.end(), page.begin(), page.end());
  }
  return out;
}

// Where each page of a well-formed stream starts, from the header sizes alone.
inline std::vector<std::size_t> page_offsets(const Bytes& bytes) {
  std::vector<std::size_t> offsets;
  std::size_t at = 0;
  while (at + 27 <= bytes.size()) {
    offsets.push_back(at);
    const std::size_t segments = bytes[at + 26];
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) body += bytes.at(at + 27 + i);
    at += 27 + segments + body;
  }
  return offsets;
}

inline std::int64_t page_granule(const Bytes& bytes, std::size_t page_at) {
  std::uint64_t granule = 0;
  for (int i = 0; i < 8; ++i) granule |= std::uint64_t{bytes.at(page_at + 6 + i)} << (8 * i);
  return static_cast<std::int64_t>(granule);
}

inline void set_page_granule(Bytes& bytes, std::size_t page_at, std::int64_t granule) {
  for (int i = 0; i < 8; ++i) {
    bytes.at(page_at + 6 + i) =
        static_cast<std::uint8_t>(static_cast<std::uint64_t>(granule) >> (8 * i));
  }
}

}  // namespace brisklume::testing
