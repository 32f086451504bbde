#include "effects/sound/ogg_vorbis_length.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "effects/sound/vorbis_setup.hpp"
#include "util/fault.hpp"
#include "util/little_endian.hpp"

namespace brisklume {
namespace {

constexpr std::string_view kCapturePattern = "OggS";
constexpr std::uint8_t kMaxHeaderType = 7;
constexpr std::uint8_t kContinuedPacket = 0x01;
constexpr std::uint8_t kFirstPage = 0x02;
constexpr std::uint8_t kLastPage = 0x04;
constexpr std::uint8_t kLacingContinues = 255;
constexpr std::int64_t kNoGranule = -1;

constexpr std::uint64_t kIdentificationBytes = 30;
constexpr std::uint64_t kCommentMinBytes = 11;
constexpr std::uint32_t kMinBlockExponent = 6;
constexpr std::uint32_t kMaxBlockExponent = 13;
constexpr std::uint64_t kHeaderPackets = 3;
// The setup header's 6-bit mode count is one less than the modes.
constexpr std::size_t kMaxModes = 64;

struct OggPage {
  std::uint8_t header_type = 0;
  std::int64_t granule = 0;
  std::uint32_t serial = 0;
  std::uint32_t sequence = 0;
  std::uint64_t lacing_at = 0;  // first lacing value
  std::uint64_t segments = 0;
  std::uint64_t end = 0;  // one past the body
};

std::uint64_t load_le64(std::span<const std::uint8_t> bytes, std::uint64_t at) {
  return std::uint64_t{load_le32(bytes, at)} | std::uint64_t{load_le32(bytes, at + 4)} << 32;
}

bool has_text_at(std::span<const std::uint8_t> bytes, std::uint64_t at, std::string_view text) {
  return at <= bytes.size() && bytes.size() - at >= text.size() &&
         std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// The page whose capture pattern starts at `at`, when its header and body lie inside the bytes.
std::optional<OggPage> read_page(std::span<const std::uint8_t> bytes, std::uint64_t at) {
  const std::uint64_t size = bytes.size();
  if (at > size || size - at < kOggPageHeaderBytes) return std::nullopt;
  if (!has_text_at(bytes, at, kCapturePattern) || bytes[at + 4] != 0) return std::nullopt;
  OggPage page;
  page.header_type = bytes[at + 5];
  if (page.header_type > kMaxHeaderType) return std::nullopt;
  page.granule = static_cast<std::int64_t>(load_le64(bytes, at + 6));
  page.serial = load_le32(bytes, at + 14);
  page.sequence = load_le32(bytes, at + 18);
  page.segments = bytes[at + 26];
  page.lacing_at = at + kOggPageHeaderBytes;
  if (size - page.lacing_at < page.segments) return std::nullopt;
  std::uint64_t body = 0;
  for (std::uint64_t i = 0; i < page.segments; ++i) body += bytes[page.lacing_at + i];
  const std::uint64_t body_at = page.lacing_at + page.segments;
  if (size - body_at < body) return std::nullopt;
  page.end = body_at + body;
  return page;
}

struct StreamInfo {
  std::uint8_t channels = 0;
  std::uint32_t rate = 0;
  std::int64_t short_block = 0;
  std::int64_t long_block = 0;
};

std::optional<StreamInfo> read_identification(std::span<const std::uint8_t> packet) {
  if (packet.size() != kIdentificationBytes || packet[0] != 1) return std::nullopt;
  if (!has_text_at(packet, 1, kVorbisMagic) || load_le32(packet, 7) != 0) return std::nullopt;
  StreamInfo info;
  info.channels = packet[11];
  info.rate = load_le32(packet, 12);
  const std::uint32_t short_exponent = packet[28] & 0x0F;
  const std::uint32_t long_exponent = packet[28] >> 4;
  if (info.channels == 0 || info.rate == 0) return std::nullopt;
  if (short_exponent < kMinBlockExponent || long_exponent > kMaxBlockExponent ||
      short_exponent > long_exponent || (packet[29] & 1) == 0) {
    return std::nullopt;
  }
  info.short_block = std::int64_t{1} << short_exponent;
  info.long_block = std::int64_t{1} << long_exponent;
  return info;
}

bool comment_header_valid(std::span<const std::uint8_t> packet) {
  const std::uint64_t size = packet.size();
  if (size < kCommentMinBytes || packet[0] != 3 || !has_text_at(packet, 1, kVorbisMagic)) {
    return false;
  }
  const std::uint64_t vendor = load_le32(packet, 7);
  if (vendor + 15 > size) return false;
  const std::uint64_t comments = load_le32(packet, vendor + 11);
  std::uint64_t at = vendor + 15;
  // Every comment takes at least its four length bytes, so a count the packet cannot hold ends
  // the loop within the packet's size.
  for (std::uint64_t i = 0; i < comments; ++i) {
    if (size - at < 4) return false;
    const std::uint64_t length = load_le32(packet, at);
    at += 4;
    if (size - at < length) return false;
    at += length;
  }
  return at < size && (packet[at] & 1) != 0;
}

// The samples the audio packets so far produce.
struct AudioCount {
  bool has_first_byte = false;  // of the packet under way
  std::uint8_t first_byte = 0;
  std::uint64_t packets = 0;          // audio packets that named a mode
  std::int64_t previous_quarter = 0;  // a quarter of the last of those packets' block
  std::int64_t samples = 0;
};

class VorbisWalk {
 public:
  explicit VorbisWalk(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  OggVorbisLength run() {
    std::optional<OggPage> page = read_page(bytes_, 0);
    if (!page || (page->header_type & kFirstPage) == 0 ||
        (page->header_type & kContinuedPacket) != 0 || page->granule != 0) {
      return {};
    }
    const std::uint32_t serial = page->serial;
    bool first = true;
    while (true) {
      if (((page->header_type & kContinuedPacket) != 0) != pending_) return {};
      if (!walk_segments(*page)) return {};
      if (first && (packets_ != 1 || pending_)) return {};
      first = false;
      if (page->granule != kNoGranule) {
        if (page->granule < last_granule_) return {};
        last_granule_ = page->granule;
        if (last_granule_ > audio_.samples) return {};
      }
      if (page->end == bytes_.size()) return finish(*page);
      std::optional<OggPage> next = read_page(bytes_, page->end);
      if (!next || page->sequence == UINT32_MAX || (next->header_type & kFirstPage) != 0 ||
          (page->header_type & kLastPage) != 0 || next->serial != serial ||
          next->sequence != page->sequence + 1) {
        return {};
      }
      page = next;
    }
  }

 private:
  bool walk_segments(const OggPage& page) {
    std::uint64_t body = page.lacing_at + page.segments;
    std::uint64_t i = 0;
    for (; i < page.segments && packets_ < kHeaderPackets; ++i) {
      const std::uint8_t lacing = bytes_[page.lacing_at + i];
      add_header_bytes(body, lacing);
      body += lacing;
      pending_ = lacing == kLacingContinues;
      if (pending_) continue;
      if (!finish_header()) return false;
      ++packets_;
      header_size_ = 0;
      header_copied_ = false;
      header_copy_.clear();
    }
    return walk_audio_segments(page, i, body);
  }

  // Audio packets are read no further than their first byte, whose mode gives the block size.
  // The count is kept in locals over a page, as a page holds many packets.
  bool walk_audio_segments(const OggPage& page, std::uint64_t first_segment, std::uint64_t body) {
    AudioCount count = audio_;
    std::uint64_t packets = packets_;
    bool pending = pending_;
    for (std::uint64_t i = first_segment; i < page.segments; ++i) {
      const std::uint8_t lacing = bytes_[page.lacing_at + i];
      if (!count.has_first_byte && lacing != 0) {
        count.first_byte = bytes_[body];
        count.has_first_byte = true;
      }
      body += lacing;
      pending = lacing == kLacingContinues;
      if (pending) continue;
      if (count.has_first_byte) {  // else an empty audio packet
        const std::uint32_t mode = (count.first_byte >> 1) & mode_mask_;
        // Not an audio packet, or a mode the setup did not give.
        if (((count.first_byte & 1) != 0) | (mode >= mode_count_)) return false;
        const std::int64_t quarter = mode_quarters_[mode];
        if (count.packets != 0) count.samples += count.previous_quarter + quarter;
        count.previous_quarter = quarter;
        ++count.packets;
      }
      ++packets;
      count.has_first_byte = false;
    }
    audio_ = count;
    packets_ = packets;
    pending_ = pending;
    return true;
  }
  // A header packet is read where it lies in the file while its segments follow each other
  // there, and copied only once it goes on across a page boundary.
  void add_header_bytes(std::uint64_t at, std::uint64_t size) {
    if (!header_copied_ && header_size_ != 0 && at != header_at_ + header_size_) {
      const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(header_at_);
      header_copy_.assign(first, first + static_cast<std::ptrdiff_t>(header_size_));
      header_copied_ = true;
    }
    if (header_copied_) {
      const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(at);
      header_copy_.insert(header_copy_.end(), first, first + static_cast<std::ptrdiff_t>(size));
      return;
    }
    if (header_size_ == 0) header_at_ = at;
    header_size_ += size;
  }

  std::span<const std::uint8_t> header() const {
    if (header_copied_) return header_copy_;
    return bytes_.subspan(static_cast<std::size_t>(header_at_),
                          static_cast<std::size_t>(header_size_));
  }

  bool finish_header() {
    if (packets_ == 0) {
      std::optional<StreamInfo> info = read_identification(header());
      if (!info) return false;
      info_ = *info;
      return true;
    }
    if (packets_ == 1) return comment_header_valid(header());
    std::optional<std::vector<std::uint8_t>> flags = parse_vorbis_setup(header(), info_.channels);
    if (!flags) return false;
    // The setup gives 1 to kMaxModes modes.
    check(!flags->empty() && flags->size() <= kMaxModes, "vorbis mode count out of range");
    mode_count_ = static_cast<std::uint32_t>(flags->size());
    mode_mask_ = (1u << ilog(mode_count_ - 1)) - 1;
    for (std::uint32_t mode = 0; mode < mode_count_; ++mode) {
      mode_quarters_[mode] = ((*flags)[mode] != 0 ? info_.long_block : info_.short_block) / 4;
    }
    return true;
  }

  OggVorbisLength finish(const OggPage& last) const {
    if ((last.header_type & kLastPage) == 0 || last.granule == kNoGranule || pending_ ||
        packets_ < kHeaderPackets + 1 || audio_.packets == 0) {
      return {};
    }
    // The encoder may trim the end of the last block, never by more than one long block.
    if (last_granule_ < std::max<std::int64_t>(audio_.samples - info_.long_block, 0)) return {};
    return {.found = true,
            .granule = last_granule_,
            .samples = audio_.samples,
            .rate = info_.rate,
            .channels = info_.channels};
  }

  std::span<const std::uint8_t> bytes_;
  std::uint64_t packets_ = 0;    // completed packets; 0..2 are the headers
  bool pending_ = false;         // a packet goes on across the page boundary
  std::uint64_t header_at_ = 0;  // the header packet so far: where it starts in the file
  std::uint64_t header_size_ = 0;
  bool header_copied_ = false;  // it went on across a page boundary: header_copy_ holds it
  std::vector<std::uint8_t> header_copy_;
  StreamInfo info_;
  // Per mode of the setup, a quarter of its block: each audio packet adds its own quarter and
  // the one of the packet before.
  std::array<std::int64_t, kMaxModes> mode_quarters_{};
  std::uint32_t mode_count_ = 0;
  std::uint32_t mode_mask_ = 0;  // the bits of an audio packet's first byte after the type bit
  AudioCount audio_;
  std::int64_t last_granule_ = 0;
};

}  // namespace

OggVorbisLength ogg_vorbis_length(std::span<const std::uint8_t> bytes) {
  return VorbisWalk(bytes).run();
}

}  // namespace brisklume
