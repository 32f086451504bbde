#pragma once
// Bits of a packet, least significant bit of each byte first, as Vorbis headers pack them.
//
//   LsbBitReader bits(packet, 7);          // fields start after the seventh byte
//   const std::uint32_t count = bits.read(8) + 1;
//   if (bits.exhausted()) ...              // some read ran past the end
//
// A read past the end yields 0 and leaves the reader exhausted for good, so a walk may read on
// and look once at the end; loops whose length the packet chooses look after every step. Loops
// that have proven that their bits remain may take 57 bits or more at a time with peek_at() and
// step over what they used with skip(), with no check per field.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace brisklume {

class LsbBitReader {
 public:
  LsbBitReader(std::span<const std::uint8_t> bytes, std::uint64_t first_byte)
      : bytes_(bytes),
        position_(first_byte * 8),
        end_(std::uint64_t{bytes.size()} * 8),
        whole_load_end_(std::endian::native == std::endian::little &&
                                bytes.size() >= sizeof(std::uint64_t)
                            ? (std::uint64_t{bytes.size()} - sizeof(std::uint64_t) + 1) * 8
                            : 0) {}

  // 0 to 32 bits.
  std::uint32_t read(std::uint32_t count) {
    const std::uint64_t mask = (std::uint64_t{1} << count) - 1;
    // Where 8 bytes load from the first bit's byte, at least 57 bits remain: more than any read
    // takes, so one test covers both the end and the load.
    if (position_ < whole_load_end_) {
      const auto value = static_cast<std::uint32_t>(peek_whole_at(position_) & mask);
      position_ += count;
      return value;
    }
    // Once exhausted the reader stands at the end, so only a read of nothing gets past this.
    if (count > end_ - position_) {
      exhausted_ = true;
      position_ = end_;
      return 0;
    }
    const auto value = static_cast<std::uint32_t>(peek() & mask);
    position_ += count;
    return value;
  }

  void skip(std::uint64_t count) {
    if (count > end_ - position_) {
      exhausted_ = true;
      position_ = end_;
      return;
    }
    position_ += count;
  }

  // The next bits without moving, the next one lowest: 57 bits or more, those past the end of the
  // packet 0, then 0 bits up to the top.
  std::uint64_t peek() const { return peek_at(position_); }

  // The bits from bit `position` of the packet on, as peek() gives them; the position may lie
  // anywhere up to the end.
  std::uint64_t peek_at(std::uint64_t position) const {
    // Load the 8 bytes from the one that holds the first bit where the packet holds them, else
    // byte by byte up to its end.
    if (position < whole_load_end_) return peek_whole_at(position);
    const auto first = static_cast<std::size_t>(position >> 3);
    const std::size_t last = std::min<std::size_t>(bytes_.size(), first + sizeof(std::uint64_t));
    std::uint64_t window = 0;
    for (std::size_t i = first; i < last; ++i) {
      window |= static_cast<std::uint64_t>(bytes_[i]) << (8 * (i - first));
    }
    return window >> (position & 7);
  }

  // Positions below this are more than 56 bits from the end, and 8 bytes load from their byte;
  // 0 where a load does not give the bits in packet order.
  std::uint64_t whole_load_end() const { return whole_load_end_; }

  // peek_at for a position below whole_load_end(), with no test: for loops that keep below it.
  std::uint64_t peek_whole_at(std::uint64_t position) const {
    std::uint64_t window;
    std::memcpy(&window, bytes_.data() + (position >> 3), sizeof window);
    return window >> (position & 7);
  }

  // Bits left before the end; 0 once exhausted.
  std::uint64_t remaining() const { return end_ - position_; }

  bool exhausted() const { return exhausted_; }

  // Bits read or skipped since the start of the packet.
  std::uint64_t position() const { return position_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t position_;
  std::uint64_t end_;
  std::uint64_t whole_load_end_;  // below this position 8 bytes load from the first bit's byte
  bool exhausted_ = false;
};

}  // namespace brisklume
